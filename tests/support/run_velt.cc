#include "support/run_velt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef VELT_BINARY
#error "VELT_BINARY must name the velt binary under test"
#endif

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string preload_entry(const std::string& library, const std::string& dir) {
    std::string copy = dir + "/preload.so";
    write_file(copy, read_file(library));
    return "LD_PRELOAD=" + copy;
}

namespace {

// Waits until the process no longer runs: it sleeps (waits for input) or has ended.
void wait_until_idle(pid_t pid) {
    std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
    for (;;) {
        std::string stat = read_file(stat_path);
        std::size_t at = stat.rfind(')');
        if (at == std::string::npos || at + 2 >= stat.size() || stat[at + 2] != 'R') return;
        usleep(1000);
    }
}

void drain(int fd, std::string& into, bool& open) {
    char buf[65536];
    ssize_t r = read(fd, buf, sizeof buf);
    if (r > 0) {
        into.append(buf, static_cast<std::size_t>(r));
    } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        open = false;
    }
}

// In the child, with its standard descriptors in place: the rest as velt starts from a shell.
[[noreturn]] void exec_velt(const run_options& opt) {
    signal(SIGPIPE, SIG_DFL);
    for (int fd = 3; fd < 256; ++fd)
        close(fd);
    if (opt.file_size_limit >= 0) {
        const rlim_t limit = static_cast<rlim_t>(opt.file_size_limit);
        const struct rlimit r = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(126);
    }
    unsetenv("VELT_CHARSET");
    for (const std::string& e : opt.env)
        putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& w : opt.prefix)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(const_cast<char*>(opt.binary.empty() ? VELT_BINARY : opt.binary.c_str()));
    for (const std::string& a : opt.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

}  // namespace

void ignore_sigpipe() {
    // Velt may end before it has read all of its input: writing the rest then fails with EPIPE,
    // which ends the writing, instead of killing the test.
    signal(SIGPIPE, SIG_IGN);
}

velt_run run_velt(const std::string& input, const run_options& opt) {
    ignore_sigpipe();
    temp_dir fresh;
    std::string dir = opt.dir.empty() ? fresh.path : opt.dir;
    int in_pipe[2] = {-1, -1}, out_pipe[2], err_pipe[2];
    int in_fd = -1;
    bool own_stdin = opt.stdin_fd < 0;
    if (!own_stdin) {
        in_fd = opt.stdin_fd;
    } else if (opt.stdin_file) {
        std::string path = dir + "/.stdin";
        write_file(path, input);
        in_fd = open(path.c_str(), O_RDONLY);
        unlink(path.c_str());
    } else if (pipe(in_pipe) != 0) {
        throw std::runtime_error("pipe");
    }
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
    if (opt.nonblocking_stdin && in_pipe[0] >= 0) fcntl(in_pipe[0], F_SETFL, O_NONBLOCK);
    if (opt.nonblocking_stdout) {
        fcntl(out_pipe[1], F_SETFL, O_NONBLOCK);
        fcntl(out_pipe[1], F_SETPIPE_SZ, 4096);
    }

    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        dup2(opt.stdin_file || !own_stdin ? in_fd : in_pipe[0], 0);
        dup2(opt.stdout_fd >= 0 ? opt.stdout_fd : out_pipe[1], 1);
        dup2(opt.merge ? out_pipe[1] : err_pipe[1], 2);
        exec_velt(opt);
    }
    if (opt.stdin_file) {
        close(in_fd);
    } else if (own_stdin) {
        close(in_pipe[0]);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);

    velt_run run;
    std::size_t sent = 0;
    int in_w = opt.stdin_file || !own_stdin ? -1 : in_pipe[1];
    if (in_w >= 0 && input.empty()) {
        close(in_w);
        in_w = -1;
    }
    if (in_w >= 0) fcntl(in_w, F_SETFL, O_NONBLOCK);
    // Input for a program that has already ended fails with EPIPE instead of ending the test
    // by SIGPIPE (the program inherits the default action: it was forked before this).
    struct sigaction ignore_pipe {
    }, old_pipe{};
    ignore_pipe.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore_pipe, &old_pipe);
    bool out_open = true, err_open = true;
    std::string& out_into = opt.merge ? run.merged : run.out;
    while (out_open || err_open) {
        struct pollfd p[3];
        int n = 0;
        int io = -1, ie = -1, iw = -1;
        if (out_open) p[io = n++] = {out_pipe[0], POLLIN, 0};
        if (err_open) p[ie = n++] = {err_pipe[0], POLLIN, 0};
        bool input_due =
            opt.input_after.empty() || out_into.find(opt.input_after) != std::string::npos;
        if (in_w >= 0 && input_due && sent == 0 && !opt.input_after.empty()) {
            wait_until_idle(pid);
        }
        if (in_w >= 0 && input_due) p[iw = n++] = {in_w, POLLOUT, 0};
        if (poll(p, static_cast<nfds_t>(n), 20000) <= 0) break;  // a hung run fails its test
        if (io >= 0 && p[io].revents) drain(out_pipe[0], out_into, out_open);
        if (ie >= 0 && p[ie].revents) drain(err_pipe[0], run.err, err_open);
        if (iw >= 0 && p[iw].revents) {
            ssize_t w = write(in_w, input.data() + sent, input.size() - sent);
            if (w > 0) sent += static_cast<std::size_t>(w);
            if ((w < 0 && errno != EAGAIN) || sent == input.size()) {
                close(in_w);
                in_w = -1;
            }
        }
    }
    if (in_w >= 0) close(in_w);
    sigaction(SIGPIPE, &old_pipe, nullptr);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (out_open || err_open) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

velt_process start_velt(const std::string& input, const run_options& opt) {
    ignore_sigpipe();
    const std::string path = opt.dir + "/.stdin";
    write_file(path, input);
    const int in_fd = open(path.c_str(), O_RDONLY);
    unlink(path.c_str());
    int err_pipe[2];
    if (in_fd < 0 || pipe(err_pipe) != 0) throw std::runtime_error("start_velt");
    velt_process p;
    p.pid = fork();
    if (p.pid == 0) {
        if (chdir(opt.dir.c_str()) != 0) _exit(126);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(in_fd, 0);
        dup2(null_fd, 1);
        dup2(err_pipe[1], 2);
        exec_velt(opt);
    }
    close(in_fd);
    close(err_pipe[1]);
    p.err_fd = err_pipe[0];
    return p;
}

int finish_velt(velt_process& p, std::string* err) {
    std::string text;
    bool open_ = p.err_fd >= 0;
    while (open_)
        drain(p.err_fd, text, open_);
    if (p.err_fd >= 0) close(p.err_fd);
    p.err_fd = -1;
    int status = 0;
    while (waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (err) *err = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void wait_until_asleep(int pid) {
    const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
    for (;;) {
        const std::string stat = read_file(stat_path);
        const std::size_t at = stat.rfind(')');
        if (at == std::string::npos || at + 2 >= stat.size()) return;
        const char state = stat[at + 2];
        if (state != 'R' && state != 'D') return;
        usleep(1000);
    }
}
