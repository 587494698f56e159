#include "cli/plot_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/output.h"

extern char** environ;

namespace {

bool is_program(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string find_plotter(std::string& looked) {
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0 || buf[0] != '/') {
        looked = "the folder of the running program cannot be read from /proc/self/exe";
        return "";
    }
    const std::string self(buf.data(), static_cast<std::size_t>(n));
    const std::string dir = self.substr(0, self.rfind('/'));
    // Installed, the plotter is a helper of velt's own under libexec; in the build tree it stands
    // beside velt.
    const std::string installed = dir + "/../libexec/velt/velt-plot";
    const std::string beside = dir + "/velt-plot";
    if (is_program(installed)) return installed;
    if (is_program(beside)) return beside;
    looked = "no velt-plot in " + dir + "/../libexec/velt or in " + dir;
    return "";
}

std::string run_plotter(const std::string& plotter, const std::string& svg_path,
                        const std::string& input) {
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0) return std::string("no pipe: ") + std::strerror(errno);
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        return std::string("no pipe: ") + std::strerror(errno);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 2);
    std::vector<char*> argv = {const_cast<char*>(plotter.c_str()),
                               const_cast<char*>(svg_path.c_str()), nullptr};
    // The signals that remove the file being made are held from before the plotter starts until
    // it is known as the helper; the plotter itself starts with the mask there was.
    sigset_t old;
    out_hold_signals(old);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigmask(&attr, &old);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, plotter.c_str(), &actions, &attr, argv.data(), environ);
    if (spawned == 0) out_new_file_helper(pid);
    out_release_signals(old);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    if (spawned != 0) {
        close(to_child[1]);
        close(from_child[0]);
        return "cannot run " + plotter + ": " + std::strerror(spawned);
    }

    // A plotter that ends early must not end velt by SIGPIPE.
    struct sigaction ignore {
    }, old_pipe{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old_pipe);
    std::size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = write(to_child[1], input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(to_child[1]);
    sigaction(SIGPIPE, &old_pipe, nullptr);

    std::string message;
    char buf[512];
    for (;;) {
        const ssize_t n = read(from_child[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (message.size() < 4096) message.append(buf, static_cast<std::size_t>(n));
    }
    close(from_child[0]);
    // The plotter's end is waited for without taking its status, which is then taken with the
    // signals held and the helper forgotten in the same step.
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    int status = 0;
    out_hold_signals(old);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    out_new_file_helper(0);
    out_release_signals(old);
    // One line: the first of the plotter's message.
    message = message.substr(0, message.find_first_of("\r\n"));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    if (!message.empty()) return message;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "cannot run " + plotter;
    if (WIFSIGNALED(status))
        return plotter + " was ended by signal " + std::to_string(WTERMSIG(status));
    return plotter + " failed";
}

std::string plot_file_refusal(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return std::string("cannot read the plot: ") + std::strerror(errno);
    if (info.st_size == 0) return "the plotter made no plot";
    // The SVG document ends with its closing tag (and a line end).
    char tail[16] = {};
    const off_t at = info.st_size > 16 ? info.st_size - 16 : 0;
    const ssize_t n = ::pread(fd, tail, sizeof tail, at);
    const std::string end = n > 0 ? std::string(tail, static_cast<std::size_t>(n)) : "";
    if (end.find("</svg>") == std::string::npos) return "the plot the plotter made is not whole";
    return "";
}
