#include "common/key_wait.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/charset.h"
#include "common/line_reader.h"
#include "common/output.h"

namespace {

// Bytes of one escape sequence arrive together; what comes within this time belongs to the key.
constexpr int SEQUENCE_GAP_MS = 50;

struct termios saved_mode;
struct termios raw_mode;
volatile sig_atomic_t mode_changed = 0;
bool console_utf8 = false;

const int caught_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};
struct sigaction saved_actions[sizeof caught_signals / sizeof caught_signals[0]];

// tcsetattr, tried again when a signal interrupts it.
void set_mode(const struct termios* mode) {
    while (tcsetattr(STDIN_FILENO, TCSANOW, mode) != 0 && errno == EINTR) {
    }
}

void restore_mode() {
    if (mode_changed) {
        set_mode(&saved_mode);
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
        set_mode(&raw_mode);
        mode_changed = 1;
    }
    errno = saved_errno;
}

// How many bytes follow a lead byte in one character of the console's encoding.
int trail_bytes(unsigned char lead) {
    if (console_utf8) {
        if (lead >= 0xc2 && lead <= 0xdf) return 1;
        if (lead >= 0xe0 && lead <= 0xef) return 2;
        if (lead >= 0xf0 && lead <= 0xf4) return 3;
        return 0;
    }
    // Shift_JIS: double-byte lead bytes; 0xA1-0xDF are half-width katakana of one byte.
    return (lead >= 0x81 && lead <= 0x9f) || (lead >= 0xe0 && lead <= 0xfc) ? 1 : 0;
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
    // With no terminal to wait for, nothing waits, so the prompt need not be written out yet.
    if (!input_is_terminal()) return;
    out_flush();
    if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
    console_utf8 = charset_is_utf8(std::getenv("VELT_CHARSET"));

    // A signal that Velt was started with ignored (nohup, a background job) stays ignored.
    struct sigaction act = {};
    act.sa_handler = on_signal;
    sigemptyset(&act.sa_mask);
    for (std::size_t i = 0; i < sizeof caught_signals / sizeof caught_signals[0]; ++i) {
        sigaction(caught_signals[i], nullptr, &saved_actions[i]);
        if (saved_actions[i].sa_handler != SIG_IGN) sigaction(caught_signals[i], &act, nullptr);
    }

    raw_mode = saved_mode;
    raw_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw_mode.c_cc[VMIN] = 1;
    raw_mode.c_cc[VTIME] = 0;
    mode_changed = 1;
    set_mode(&raw_mode);

    // The NUL key (Ctrl-Space, Ctrl-@) alone does not continue; the key after it does.
    char c = 0;
    bool got = read_byte(&c, -1);
    while (got && c == '\0')
        got = read_byte(&c, -1);
    if (got) {
        auto lead = static_cast<unsigned char>(c);
        if (lead == 0x1b) {
            // A function or cursor key: the whole sequence is one key.
            while (read_byte(&c, SEQUENCE_GAP_MS)) {
            }
        } else {
            // A character of the console's encoding is one key, however many bytes it takes;
            // they arrive together. A key typed after it is a key of its own.
            for (int more = trail_bytes(lead); more > 0 && read_byte(&c, SEQUENCE_GAP_MS); --more) {
            }
        }
    }

    restore_mode();
    for (std::size_t i = 0; i < sizeof caught_signals / sizeof caught_signals[0]; ++i) {
        sigaction(caught_signals[i], &saved_actions[i], nullptr);
    }
}
