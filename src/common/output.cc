#include "common/output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/charset.h"
#include "common/hot.h"

namespace {

// Standard output is collected here and written in large blocks.
char out_buf[1 << 16];
std::size_t out_len = 0;

int stdout_fd = STDOUT_FILENO;
int stderr_fd = STDERR_FILENO;
std::string file_block;
bool console_utf8 = false;
bool stdout_failed = false;
const char* stdout_failure_text = nullptr;

// Waits until a descriptor in non-blocking mode can take bytes again.
void wait_writable(int fd) {
    struct pollfd p = {fd, POLLOUT, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// Writes all n bytes; false when the descriptor fails (a full disk, a closed pipe, EIO). A full
// non-blocking descriptor is waited out, not taken for a failure.
VELT_HOT bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                wait_writable(fd);
                continue;
            }
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

void console_write(int fd, const char* p, std::size_t n);

// Standard output has failed: nothing more is written to it, and the interactive program says so
// once on standard error (the command line reports it in its own words at the end).
void stdout_lost() {
    stdout_failed = true;
    if (stdout_failure_text)
        console_write(stderr_fd, stdout_failure_text, std::strlen(stdout_failure_text));
}

VELT_HOT void console_write(int fd, const char* p, std::size_t n) {
    if (fd == stdout_fd && stdout_failed) return;
    bool ok;
    if (!console_utf8) {
        ok = write_all(fd, p, n);
    } else {
        std::string u = sjis_to_utf8(p, n);
        ok = write_all(fd, u.data(), u.size());
    }
    if (!ok && fd == stdout_fd) stdout_lost();
}

void stdout_add(const char* p, std::size_t n) {
    if (n > sizeof out_buf - out_len) {
        out_flush();
        if (n > sizeof out_buf) {
            console_write(stdout_fd, p, n);
            return;
        }
    }
    std::memcpy(out_buf + out_len, p, n);
    out_len += n;
}

void file_add(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == '\n') file_block.push_back('\r');
        file_block.push_back(p[i]);
    }
}

}  // namespace

// Out of line: the composing writers call it only when the buffer is full.
[[gnu::noinline]] VELT_HOT void out_flush() {
    if (out_len == 0) return;
    // Conversion to UTF-8 works on whole texts: a flush never splits a double-byte character
    // because the buffer only ever holds whole texts.
    console_write(stdout_fd, out_buf, out_len);
    out_len = 0;
}

VELT_HOT void out_write(out_stream s, const char* p, std::size_t n) {
    switch (s) {
        case OUT_STDOUT:
            stdout_add(p, n);
            break;
        case OUT_STDERR:
            out_flush();
            console_write(stderr_fd, p, n);
            break;
        case OUT_FILE:
            file_add(p, n);
            break;
    }
}

VELT_HOT void out_str(out_stream s, const char* text) {
    out_write(s, text, std::strlen(text));
}

std::size_t format_g(char* buf, double v) {
    if (std::isnan(v)) {
        std::memcpy(buf, "NaN", 3);
        return 3;
    }
    if (std::isinf(v)) {
        if (v < 0) {
            std::memcpy(buf, "-Inf", 4);
            return 4;
        }
        std::memcpy(buf, "Inf", 3);
        return 3;
    }
    // General format with precision 6 is %g's rule: the same digits, exponent and trailing-zero
    // removal, independent of the locale.
    auto r = std::to_chars(buf, buf + 16, v, std::chars_format::general, 6);
    return static_cast<std::size_t>(r.ptr - buf);
}

char* out_room(std::size_t n) {
    if (n > sizeof out_buf - out_len) out_flush();
    return out_buf + out_len;
}

void out_took(const char* end) {
    out_len = static_cast<std::size_t>(end - out_buf);
}

char* put_g_special(char* p, double v) {
    return p + format_g(p, v);
}

VELT_HOT char* put_unsigned(char* p, unsigned v) {
    // The digits are gathered from the last one; a plain loop keeps this beside its callers
    // (the library's conversion would be placed with the rest of the library). The numbers of
    // designs have one or two digits.
    if (v < 10) {
        *p = static_cast<char>('0' + v);
        return p + 1;
    }
    if (v < 100) {
        p[0] = static_cast<char>('0' + v / 10);
        p[1] = static_cast<char>('0' + v % 10);
        return p + 2;
    }
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

void out_unsigned(out_stream s, unsigned v) {
    char num[10];
    out_write(s, num, static_cast<std::size_t>(put_unsigned(num, v) - num));
}

void out_file_begin() {
    file_block.clear();
}

const std::string& out_file_block() {
    return file_block;
}

void out_set_utf8(bool on) {
    console_utf8 = on;
}

void out_use_fds(int out_fd, int err_fd) {
    out_flush();
    stdout_fd = out_fd;
    stderr_fd = err_fd;
}

void out_set_stdout_failure_text(const char* text) {
    stdout_failure_text = text;
}

bool out_stdout_failed() {
    out_flush();
    return stdout_failed;
}

bool out_write_file(const char* path, const std::string& bytes, std::string& error) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = write_all(fd, bytes.data(), bytes.size());
    if (!ok) error = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    return ok;
}
