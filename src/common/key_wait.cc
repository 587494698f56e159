#include "common/key_wait.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "common/line_reader.h"
#include "common/output.h"

namespace {

// Bytes of one escape sequence arrive together; what comes within this time belongs to the key.
constexpr int SEQUENCE_GAP_MS = 50;

struct termios saved_mode;
struct termios raw_mode;
volatile sig_atomic_t mode_changed = 0;

const int caught_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};
struct sigaction saved_actions[sizeof caught_signals / sizeof caught_signals[0]];

void restore_mode() {
    if (mode_changed) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        mode_changed = 0;
    }
}

// Restores the terminal, then lets the signal do what it would have done. After a stop, the
// wait goes on in its own mode again.
void on_signal(int sig) {
    int saved_errno = errno;
    restore_mode();
    struct sigaction dfl = {}, mine;
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    sigaction(sig, &mine, nullptr);
    if (sig == SIGTSTP) {
        tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
        mode_changed = 1;
    }
    errno = saved_errno;
}

bool read_byte(char* c, int timeout_ms) {
    for (;;) {
        if (timeout_ms >= 0) {
            struct pollfd p = {STDIN_FILENO, POLLIN, 0};
            int r = poll(&p, 1, timeout_ms);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
        }
        ssize_t r = read(STDIN_FILENO, c, 1);
        if (r == 1) return true;
        if (r < 0 && errno == EINTR) continue;
        return false;
    }
}

}  // namespace

void wait_key() {
    out_flush();
    if (!input_is_terminal()) return;
    if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;

    struct sigaction act = {};
    act.sa_handler = on_signal;
    sigemptyset(&act.sa_mask);
    for (std::size_t i = 0; i < sizeof caught_signals / sizeof caught_signals[0]; ++i) {
        sigaction(caught_signals[i], &act, &saved_actions[i]);
    }

    raw_mode = saved_mode;
    raw_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw_mode.c_cc[VMIN] = 1;
    raw_mode.c_cc[VTIME] = 0;
    mode_changed = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);

    char c = 0;
    if (read_byte(&c, -1)) {
        auto lead = static_cast<unsigned char>(c);
        if (lead == 0x1b) {
            // A function or cursor key: the whole sequence is one key.
            while (read_byte(&c, SEQUENCE_GAP_MS)) {
            }
        } else if (lead >= 0x80) {
            // A character of a multi-byte encoding (Shift_JIS or UTF-8): its bytes arrive
            // together, and all of them are the one key.
            for (int more = 3; more > 0 && read_byte(&c, SEQUENCE_GAP_MS); --more) {
            }
        }
    }

    restore_mode();
    for (std::size_t i = 0; i < sizeof caught_signals / sizeof caught_signals[0]; ++i) {
        sigaction(caught_signals[i], &saved_actions[i], nullptr);
    }
}
