#include "common/line_reader.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/line_editor.h"
#include "common/output.h"

namespace {

// How standard input is read. A regular file is read in blocks, and the unread part is given back
// with lseek before another program reads it. A terminal in canonical mode never returns more
// than one line per read. Anything else (a pipe) is read byte by byte, so that nothing past the
// current line is taken from it.
enum input_mode : std::uint8_t { MODE_UNKNOWN, MODE_FILE, MODE_TERMINAL, MODE_STREAM };

int in_fd = STDIN_FILENO;
input_mode mode = MODE_UNKNOWN;
bool ended = false;

char in_buf[1 << 16];
std::size_t in_pos = 0;
std::size_t in_end = 0;

void detect_mode() {
    if (mode != MODE_UNKNOWN) return;
    struct stat st;
    if (::isatty(in_fd)) {
        mode = MODE_TERMINAL;
    } else if (::fstat(in_fd, &st) == 0 && S_ISREG(st.st_mode) &&
               ::lseek(in_fd, 0, SEEK_CUR) != static_cast<off_t>(-1)) {
        mode = MODE_FILE;
    } else {
        mode = MODE_STREAM;
    }
}

// The end-of-file key at a terminal is no end of the input; a hangup is.
bool terminal_hung_up() {
    struct pollfd p = {in_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

constexpr int END_AGAIN = -1;  // end of input, reading may go on
constexpr int END_FINAL = -2;  // end of input for good

int next_byte() {
    if (in_pos < in_end) return static_cast<unsigned char>(in_buf[in_pos++]);
    if (ended) return END_FINAL;
    detect_mode();
    // Everything written must be visible before a read that can wait.
    if (mode != MODE_FILE) out_flush();
    std::size_t want = mode == MODE_STREAM ? 1 : sizeof in_buf;
    for (;;) {
        ssize_t r = ::read(in_fd, in_buf, want);
        if (r > 0) {
            in_pos = 0;
            in_end = static_cast<std::size_t>(r);
            return static_cast<unsigned char>(in_buf[in_pos++]);
        }
        if (r < 0 && errno == EINTR) continue;
        if (r == 0 && mode == MODE_TERMINAL && !terminal_hung_up()) return END_AGAIN;
        ended = true;
        return END_FINAL;
    }
}

}  // namespace

read_status read_line(char* buf, const char* shown_prompt, line_kind kind) {
    if (in_fd == STDIN_FILENO && editor_active()) {
        return editor_read(buf, shown_prompt, kind == LINE_COMMAND);
    }
    std::size_t len = 0;  // characters of the line, counted beyond what the buffer holds
    bool any = false;
    bool has_nul = false;
    bool pending_cr = false;
    auto put = [&](char c) {
        if (len < MAX_LINE_CHARS) buf[len] = c;
        ++len;
    };

    for (;;) {
        int c = next_byte();
        if (c < 0) {
            if (!any) {
                buf[0] = '\0';
                return c == END_AGAIN ? READ_FAILED : READ_ENDED;
            }
            break;
        }
        any = true;
        if (c == '\n') {
            pending_cr = false;
            break;
        }
        if (pending_cr) put('\r');
        pending_cr = (c == '\r');
        if (pending_cr) continue;
        if (c == '\0') has_nul = true;
        put(static_cast<char>(c));
    }
    if (pending_cr) put('\r');

    if (has_nul || len > MAX_LINE_CHARS) {
        buf[0] = '\0';
        return READ_REFUSED;
    }
    buf[len] = '\0';
    return READ_OK;
}

bool input_is_terminal() {
    detect_mode();
    return mode == MODE_TERMINAL;
}

void input_release() {
    if (mode == MODE_FILE && in_pos < in_end) {
        ::lseek(in_fd, -static_cast<off_t>(in_end - in_pos), SEEK_CUR);
    }
    in_pos = in_end = 0;
}

void input_use_fd(int fd) {
    in_fd = fd;
    mode = MODE_UNKNOWN;
    ended = false;
    in_pos = in_end = 0;
}
