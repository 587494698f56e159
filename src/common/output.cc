#include "common/output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef __wasi__
#include <signal.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/charset.h"
#include "common/g6_chars.h"
#include "common/hot.h"

namespace {

// Standard output is collected here and written in large blocks.
char out_buf[1 << 16];
std::size_t out_len = 0;

int stdout_fd = STDOUT_FILENO;
int stderr_fd = STDERR_FILENO;
// The report-file block, made on first use: no constructor runs at start-up for it.
std::string& file_block() {
    static std::string block;
    return block;
}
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
    std::string& block = file_block();
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == '\n') block.push_back('\r');
        block.push_back(p[i]);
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
    // %g's digits, exponent and trailing-zero removal, independent of the locale.
    return static_cast<std::size_t>(put_g_finite(buf, v) - buf);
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

// Out of line: a report has up to nine numbers, and one copy of the formatter serves them all.
[[gnu::noinline]] VELT_HOT char* put_g_finite(char* p, double v) {
    return g6::to_chars(p, v);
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
    file_block().clear();
}

const std::string& out_file_block() {
    return file_block();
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

#ifdef __wasi__
namespace {

// WASI has neither signals nor other processes: nothing can end Velt while a file is made, so
// there are no signals to hold and no handler that removes the file.
constexpr std::size_t PENDING_MAX = 4096;
char pending_path[PENDING_MAX];
int pending = 0;
struct held_signals {};
void hold_signals(held_signals&) {}
void release_signals(const held_signals&) {}
void catch_removing_signals() {}

void forget_pending(out_new_file& f) {
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    pending = 0;
}

}  // namespace
#else
namespace {

// The file being made, as the signal handler sees it: its temporary path in a buffer of its own
// (the handler may not touch a std::string), and the helper writing it.
constexpr std::size_t PENDING_MAX = 4096;
char pending_path[PENDING_MAX];
volatile sig_atomic_t pending = 0;
volatile pid_t pending_helper = 0;

constexpr int REMOVING_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// Removes the file being made, then lets the signal end Velt as it would have.
void remove_pending(int sig) {
    const pid_t helper = pending_helper;
    if (helper > 0) {
        ::kill(helper, SIGKILL);
        while (::waitpid(helper, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (pending) ::unlink(pending_path);
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, sig);
    ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// The handlers, once, for the signals that were not ignored when Velt started.
void catch_removing_signals() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    for (int sig : REMOVING_SIGNALS) {
        struct sigaction was = {};
        if (::sigaction(sig, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;
        struct sigaction on = {};
        on.sa_handler = remove_pending;
        sigfillset(&on.sa_mask);
        ::sigaction(sig, &on, nullptr);
    }
}

using held_signals = sigset_t;
void hold_signals(held_signals& old) {
    out_hold_signals(old);
}
void release_signals(const held_signals& old) {
    out_release_signals(old);
}

void forget_pending(out_new_file& f) {
    held_signals old;
    hold_signals(old);
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    pending = 0;
    release_signals(old);
}

}  // namespace

void out_hold_signals(sigset_t& old) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : REMOVING_SIGNALS)
        sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old);
}

void out_release_signals(const sigset_t& old) {
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void out_new_file_helper(int pid) {
    pending_helper = pid;
}
#endif

bool out_new_file_open(const char* path, out_new_file& f, std::string& error) {
    f = out_new_file{};
    if (!*path) {
        error = std::strerror(ENOENT);
        return false;
    }
    // What the path names now; a symbolic link is followed, so that the link stays and the file
    // it names is replaced.
    std::string target = path;
    struct stat info;
    bool exists = ::lstat(path, &info) == 0;
    if (!exists && errno != ENOENT) {
        error = std::strerror(errno);
        return false;
    }
#ifdef __wasi__
    // WASI has no absolute path to resolve a link to, and the module's file system holds none.
    if (exists && S_ISLNK(info.st_mode)) {
        error = "a symbolic link, which the module does not follow";
        return false;
    }
#else
    if (exists && S_ISLNK(info.st_mode)) {
        char* resolved = ::realpath(path, nullptr);
        if (!resolved) {
            error = std::strerror(errno);
            return false;
        }
        target = resolved;
        std::free(resolved);
        if (::stat(target.c_str(), &info) != 0) {
            error = std::strerror(errno);
            return false;
        }
    }
#endif
    if (exists && !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return false;
    }
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // A hidden name of the same folder, so that the rename is one step of the file system.
    const std::string stem =
        dir + "." + base.substr(0, 200) + ".velt-" + std::to_string(::getpid());
    catch_removing_signals();
    for (int attempt = 0;; ++attempt) {
        f.temp = stem + (attempt ? "-" + std::to_string(attempt) : "") + ".tmp";
        if (f.temp.size() >= PENDING_MAX) {
            error = std::strerror(ENAMETOOLONG);
            return false;
        }
        // The name is known to the handler before the file exists.
        held_signals old;
        hold_signals(old);
        std::memcpy(pending_path, f.temp.c_str(), f.temp.size() + 1);
        pending = 1;
        f.fd = ::open(f.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int open_error = errno;
        if (f.fd < 0) pending = 0;
        release_signals(old);
        if (f.fd >= 0) break;
        if (open_error != EEXIST || attempt == 100) {
            error = std::strerror(open_error);
            return false;
        }
    }
#ifndef __wasi__  // WASI has no permissions
    // A file replaced keeps its permissions.
    if (exists) ::fchmod(f.fd, info.st_mode & 07777);
#endif
    f.target = target;
    return true;
}

bool out_new_file_write(out_new_file& f, const std::string& bytes, std::string& error) {
    if (write_all(f.fd, bytes.data(), bytes.size())) return true;
    error = std::strerror(errno);
    return false;
}

void out_new_file_discard(out_new_file& f) {
    if (f.fd < 0) return;
    ::unlink(f.temp.c_str());
    forget_pending(f);
}

bool out_new_file_commit(out_new_file& f, std::string& error) {
    if (::fsync(f.fd) != 0) {
        error = std::strerror(errno);
        out_new_file_discard(f);
        return false;
    }
    const int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        ::unlink(f.temp.c_str());
        forget_pending(f);
        return false;
    }
    held_signals old;
    hold_signals(old);
    const bool renamed = ::rename(f.temp.c_str(), f.target.c_str()) == 0;
    if (!renamed) {
        error = std::strerror(errno);
        ::unlink(f.temp.c_str());
    }
    pending = 0;
    release_signals(old);
    return renamed;
}

bool out_write_file(const char* path, const std::string& bytes, std::string& error) {
    out_new_file f;
    if (!out_new_file_open(path, f, error)) return false;
    if (!out_new_file_write(f, bytes, error)) {
        out_new_file_discard(f);
        return false;
    }
    return out_new_file_commit(f, error);
}
