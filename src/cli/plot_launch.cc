#include "cli/plot_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

std::string plotter_beside_program() {
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "velt-plot";
    std::string self(buf.data(), static_cast<std::size_t>(n));
    const std::size_t slash = self.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : self.substr(0, slash);
    // Installed, the plotter is a helper of velt's own under libexec; in the build tree it stands
    // beside velt.
    const std::string installed = dir + "/../libexec/velt/velt-plot";
    if (access(installed.c_str(), X_OK) == 0) return installed;
    return dir + "/velt-plot";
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
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, plotter.c_str(), &actions, nullptr, argv.data(), environ);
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
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    std::size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = write(to_child[1], input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(to_child[1]);
    sigaction(SIGPIPE, &old, nullptr);

    std::string message;
    char buf[512];
    for (;;) {
        const ssize_t n = read(from_child[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        message.append(buf, static_cast<std::size_t>(n));
    }
    close(from_child[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    if (!message.empty()) return message;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "cannot run " + plotter;
    return plotter + " failed";
}
