#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

pty_session::pty_session(const std::string& dir, const std::vector<std::string>& env,
                         const std::vector<int>& ignored, unsigned short cols,
                         const char* stderr_path) {
    struct winsize ws = {};
    ws.ws_row = 40;
    ws.ws_col = cols;
    pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        for (int sig : ignored)
            signal(sig, SIG_IGN);
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (stderr_path != nullptr) {
            int fd = open(stderr_path, O_WRONLY);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
            close(fd);
        }
        unsetenv("VELT_CHARSET");
        setenv("TERM", "xterm", 1);
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
        for (const std::string& e : env) {
            if (e.find('=') == std::string::npos) {
                unsetenv(e.c_str());
            } else {
                putenv(const_cast<char*>(e.c_str()));
            }
        }
        execl(VELT_BINARY, VELT_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
}

pty_session::~pty_session() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
}

void pty_session::send(const std::string& bytes) {
    signal(SIGPIPE, SIG_IGN);  // a terminal whose program has ended only fails the write
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(master, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        done += static_cast<std::size_t>(w);
    }
}

bool pty_session::read_some(int timeout_ms) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    ssize_t r = read(master, buf, sizeof buf);
    if (r <= 0) return false;
    seen.append(buf, static_cast<std::size_t>(r));
    return true;
}

bool pty_session::expect(const std::string& needle, std::size_t from, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (seen.find(needle, from) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0 || !read_some(static_cast<int>(left))) {
            if (std::chrono::steady_clock::now() >= end) return false;
        }
    }
    return true;
}

bool pty_session::quiet_for(int ms) {
    return !read_some(ms);
}

int pty_session::wait_exit(int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        read_some(0);
        int status;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(10000);
    }
    return -1;
}

bool pty_session::running() {
    if (pid <= 0) return false;
    int status;
    if (waitpid(pid, &status, WNOHANG) != pid) return true;
    pid = -1;
    return false;
}

namespace {

// The mode the program set, which the slave side holds; all zero when it cannot be read.
struct termios slave_mode(int master) {
    struct termios t = {};
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) return t;
    if (tcgetattr(slave, &t) != 0) t = {};
    close(slave);
    return t;
}

}  // namespace

unsigned pty_session::local_flags() const {
    return static_cast<unsigned>(slave_mode(master).c_lflag);
}

unsigned pty_session::input_flags() const {
    return static_cast<unsigned>(slave_mode(master).c_iflag);
}

bool pty_session::wait_key_by_key(int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 5) {
        if (!(local_flags() & ICANON)) return true;
        read_some(5);
    }
    return false;
}
