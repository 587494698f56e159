#include "common/line_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/hot.h"
#include "common/line_editor.h"
#include "common/output.h"

namespace {

// How standard input is read. A regular file is read in blocks, and the unread part is given back
// with lseek before another program reads it. A pipe is looked at in blocks without taking
// anything from it (tee(2) copies what it holds into a private pipe); the bytes of the lines used
// are then taken from it with read(2), exactly up to the end of the last line used, before it is
// looked at again, before Velt waits for it and before another program may read it (a run ended
// by a signal leaves the used lines of the current block in it). A terminal in canonical mode
// never returns more than one line per read. Anything else (a socket, a terminal in non-canonical
// mode, a pipe where tee(2) fails) is read byte by byte, so that nothing past the current line is
// taken from it.
enum input_mode : std::uint8_t { MODE_UNKNOWN, MODE_FILE, MODE_TERMINAL, MODE_PIPE, MODE_STREAM };

int in_fd = STDIN_FILENO;
input_mode mode = MODE_UNKNOWN;
bool ended = false;
bool read_error = false;

char in_buf[1 << 16];
std::size_t in_pos = 0;
std::size_t in_end = 0;

// A pipe: the private pipe that tee(2) copies into, and how much of in_buf (the copy of the
// pipe's head) has been taken from the pipe itself.
int peek_fds[2] = {-1, -1};
std::size_t taken = 0;

VELT_HOT void detect_mode() {
    if (mode != MODE_UNKNOWN) return;
    struct stat st;
    const bool known = ::fstat(in_fd, &st) == 0;
    // Only a character device can be a terminal: a file or a pipe is not asked.
    if ((!known || S_ISCHR(st.st_mode)) && ::isatty(in_fd)) {
        mode = MODE_TERMINAL;
    } else if (known && S_ISREG(st.st_mode) &&
               ::lseek(in_fd, 0, SEEK_CUR) != static_cast<off_t>(-1)) {
        mode = MODE_FILE;
    } else if (known && S_ISFIFO(st.st_mode) &&
               (peek_fds[0] >= 0 || ::pipe2(peek_fds, O_CLOEXEC) == 0)) {
        mode = MODE_PIPE;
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

// Waits until a descriptor has input, or has ended.
VELT_HOT void wait_readable(int fd) {
    struct pollfd p = {fd, POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// Takes from the pipe the bytes of in_buf used so far. They are read over their own copy in
// in_buf, which they equal: the pipe holds them at its head.
VELT_HOT void take_used() {
    while (taken < in_pos) {
        ssize_t r = ::read(in_fd, in_buf + taken, in_pos - taken);
        if (r > 0) {
            taken += static_cast<std::size_t>(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            wait_readable(in_fd);
        } else {
            break;
        }
    }
}

// Copies the pipe's head into in_buf, taking nothing from it; waits, with everything written
// visible, when the pipe is empty. 1 with input there, 0 at its end, -1 when tee(2) cannot be
// used on it.
VELT_HOT int peek_pipe() {
    for (;;) {
        ssize_t n = ::tee(in_fd, peek_fds[1], sizeof in_buf, SPLICE_F_NONBLOCK);
        if (n > 0) {
            std::size_t got = 0;
            while (got < static_cast<std::size_t>(n)) {
                ssize_t r = ::read(peek_fds[0], in_buf + got, static_cast<std::size_t>(n) - got);
                if (r > 0) {
                    got += static_cast<std::size_t>(r);
                } else if (r < 0 && errno == EINTR) {
                    continue;
                } else {
                    return -1;
                }
            }
            in_pos = taken = 0;
            in_end = got;
            return 1;
        }
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return -1;
        // Nothing in the pipe: a read now would wait.
        out_flush();
        wait_readable(in_fd);
    }
}

// Makes input available in in_buf; 1, or END_AGAIN / END_FINAL at the end of the input.
VELT_HOT int fill() {
    if (in_pos < in_end) return 1;
    if (ended) return END_FINAL;
    detect_mode();
    if (mode == MODE_PIPE) {
        take_used();
        in_pos = in_end = taken = 0;
        int st = peek_pipe();
        if (st > 0) return 1;
        if (st == 0) {
            ended = true;
            return END_FINAL;
        }
        mode = MODE_STREAM;  // tee(2) refuses this pipe: byte by byte
    }
    // Everything written must be visible before a read that can wait.
    if (mode != MODE_FILE) out_flush();
    std::size_t want = sizeof in_buf;
    struct termios tm;
    if (mode == MODE_STREAM ||
        (mode == MODE_TERMINAL && tcgetattr(in_fd, &tm) == 0 && !(tm.c_lflag & ICANON))) {
        want = 1;
    }
    for (;;) {
        ssize_t r = ::read(in_fd, in_buf, want);
        if (r > 0) {
            in_pos = 0;
            in_end = static_cast<std::size_t>(r);
            return 1;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking input with nothing in it yet: wait for the writer.
            struct pollfd p = {in_fd, POLLIN, 0};
            while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
            }
            continue;
        }
        if (r == 0 && mode == MODE_TERMINAL && !terminal_hung_up()) return END_AGAIN;
        // The end of the input, or a read error (a directory, a closed descriptor, EIO), which
        // ends it too but is no success.
        if (r < 0) read_error = true;
        ended = true;
        return END_FINAL;
    }
}

// Ends the line of len characters whose first COM_BUF_SIZE are in buf: refused when it is
// longer than MAX_LINE_CHARS or holds a NUL byte.
read_status end_line(char* buf, std::size_t len, bool has_nul, std::size_t* length) {
    if (len <= MAX_LINE_CHARS && !has_nul) {
        buf[len] = '\0';
        if (length != nullptr) *length = len;
        return READ_OK;
    }
    buf[0] = '\0';
    if (length != nullptr) *length = 0;
    return READ_REFUSED;
}

// The line taken in runs up to the next LF, reading as needed; the first COM_BUF_SIZE bytes are
// kept, the rest only counted. Out of line, so that the common case keeps a small frame.
[[gnu::noinline]] VELT_HOT read_status read_runs(char* buf, std::size_t* length) {
    std::size_t len = 0;
    bool any = false;
    bool has_nul = false;
    char last = '\0';
    for (;;) {
        int st = fill();
        if (st < 0) {
            if (!any) {
                buf[0] = '\0';
                if (length != nullptr) *length = 0;
                return st == END_AGAIN ? READ_FAILED : READ_ENDED;
            }
            break;  // a last line without a line end
        }
        any = true;
        const char* run = in_buf + in_pos;
        std::size_t avail = in_end - in_pos;
        const char* lf = static_cast<const char*>(std::memchr(run, '\n', avail));
        std::size_t n = lf ? static_cast<std::size_t>(lf - run) : avail;
        if (std::memchr(run, '\0', n)) has_nul = true;
        if (len < COM_BUF_SIZE) std::memcpy(buf + len, run, std::min(n, COM_BUF_SIZE - len));
        if (n > 0) last = run[n - 1];
        len += n;
        in_pos += n;
        if (lf) {
            ++in_pos;
            if (len > 0 && last == '\r') --len;  // CR LF is one line end
            break;
        }
    }
    return end_line(buf, len, has_nul, length);
}

}  // namespace

VELT_HOT read_status read_line(char* buf, const char* shown_prompt, out_stream prompt_on,
                               line_kind kind, std::size_t* length) {
    // The common case: the whole line, short enough to keep, lies in the block read ahead. Only
    // a reader without the line editor reads ahead, so the editor need not be asked.
    if (in_pos < in_end) {
        const char* run = in_buf + in_pos;
        const std::size_t look = std::min(in_end - in_pos, std::size_t{COM_BUF_SIZE} + 1);
        const char* lf = static_cast<const char*>(std::memchr(run, '\n', look));
        if (lf != nullptr) {
            std::size_t n = static_cast<std::size_t>(lf - run);  // at most COM_BUF_SIZE
            // The NUL check reads the block rather than the copy just written: a wide read of
            // bytes still on their way to the cache waits for them.
            const bool has_nul = std::memchr(run, '\0', n) != nullptr;
            std::memcpy(buf, run, n);
            in_pos += n + 1;
            if (n > 0 && run[n - 1] == '\r') --n;  // CR LF is one line end
            return end_line(buf, n, has_nul, length);
        }
    }
    // The editor needs a terminal on standard input: anything else is not asked about it.
    detect_mode();
    if (in_fd == STDIN_FILENO && mode == MODE_TERMINAL && editor_active()) {
        const read_status st = editor_read(buf, shown_prompt, prompt_on, kind == LINE_COMMAND);
        if (length != nullptr) *length = std::strlen(buf);
        return st;
    }
    return read_runs(buf, length);
}

bool input_is_terminal() {
    detect_mode();
    return mode == MODE_TERMINAL;
}

VELT_HOT void input_release() {
    if (mode == MODE_FILE && in_pos < in_end) {
        ::lseek(in_fd, -static_cast<off_t>(in_end - in_pos), SEEK_CUR);
    }
    if (mode == MODE_PIPE) take_used();
    in_pos = in_end = taken = 0;
}

bool input_failed() {
    return read_error;
}

void input_use_fd(int fd) {
    in_fd = fd;
    mode = MODE_UNKNOWN;
    ended = false;
    in_pos = in_end = taken = 0;
}
