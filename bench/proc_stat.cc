// Runs a command several times with its standard streams redirected and prints one line per
// timed run:
//   WALL_NS MAX_RSS_KIB MINOR_FAULTS
// the wall time of the run (fork to reaped child, in nanoseconds), the child's peak resident
// set (in KiB) and its page faults served without reading the disk (those of the forked child
// before exec included, the same few for every program). Untimed warm-up runs come first. Ends with
// status 1 when a run does not exit with status 0.
//
//   velt_proc_stat [-n RUNS] [-w WARMUPS] [-m] [-i FILE | -p FILE] [-o FILE] [-e FILE]
//                  [-E NAME=VALUE]... -- COMMAND [ARG...]
//
//   -n RUNS     timed runs (default 5)
//   -w WARMUPS  untimed runs before them (default 1)
//   -m          exact peak memory: the child's own high-water mark (VmHWM), read from /proc when
//               it ends; the wall time then includes the tracing and should not be compared
//   -i FILE     standard input is FILE itself (a regular file, as "< FILE" gives)
//   -p FILE     standard input is a pipe fed with FILE's bytes (as "cat FILE |" gives)
//   -o FILE     standard output goes to FILE (default /dev/null)
//   -e FILE     standard error goes to FILE (default /dev/null)
//   -E NAME=VALUE  sets a variable in the child's environment (repeatable)
//
// Without -m the peak is ru_maxrss, which also counts what the forked child held before exec
// (the pages of this program it had copied), so a small program shows more than it uses.

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

enum class input_kind { none, file, pipe };

struct options {
    int runs = 5;
    int warmups = 1;
    bool exact_peak = false;
    input_kind in = input_kind::none;
    const char* in_path = nullptr;
    const char* out_path = "/dev/null";
    const char* err_path = "/dev/null";
    std::vector<char*> env;
    // The child's whole environment, made before any run, so that the forked child allocates
    // nothing (its copied heap pages would count in the time).
    std::vector<char*> envp;
    char** argv = nullptr;
};

struct run_result {
    bool ok;
    long long wall_ns;
    long max_rss_kib;
    long minor_faults;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: velt_proc_stat [-n RUNS] [-w WARMUPS] [-m] [-i FILE | -p FILE] "
                 "[-o FILE] [-e FILE] [-E NAME=VALUE]... -- COMMAND [ARG...]\n");
    std::exit(2);
}

options parse(int argc, char** argv) {
    options o;
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "-m") {
            o.exact_peak = true;
            continue;
        }
        if (i + 1 >= argc) usage();
        char* v = argv[++i];
        if (a == "-n") {
            o.runs = std::atoi(v);
            if (o.runs < 1) usage();
        } else if (a == "-w") {
            o.warmups = std::atoi(v);
            if (o.warmups < 0) usage();
        } else if (a == "-i") {
            o.in = input_kind::file;
            o.in_path = v;
        } else if (a == "-p") {
            o.in = input_kind::pipe;
            o.in_path = v;
        } else if (a == "-o") {
            o.out_path = v;
        } else if (a == "-e") {
            o.err_path = v;
        } else if (a == "-E") {
            if (std::strchr(v, '=') == nullptr) usage();
            o.env.push_back(v);
        } else {
            usage();
        }
    }
    if (i >= argc) usage();
    // A traced child that ends before reading all of a pipe would leave the writer waiting.
    if (o.exact_peak && o.in == input_kind::pipe) usage();
    o.argv = argv + i;
    return o;
}

std::string read_file(const char* path) {
    std::string data;
    int fd = ::open(path, O_RDONLY);
    if (fd < 0) {
        std::perror(path);
        std::exit(1);
    }
    char buf[1 << 16];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        data.append(buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    return data;
}

long long now_ns() {
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Waits for pid to stop or end; false on an error.
bool wait_for(pid_t pid, int& status) {
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("waitpid");
            return false;
        }
    }
    return true;
}

// VmHWM of a living process in KiB, or -1.
long high_water_kib(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return -1;
    long kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    }
    std::fclose(f);
    return kib;
}

// In the child: moves fd onto target, or ends the child.
void redirect(int fd, int target) {
    if (fd < 0 || ::dup2(fd, target) < 0) _exit(126);
    ::close(fd);
}

run_result run_once(const options& o, const std::string& pipe_data) {
    int pfd[2] = {-1, -1};
    if (o.in == input_kind::pipe && ::pipe(pfd) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    long long start = now_ns();
    pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        if (o.in == input_kind::pipe) {
            ::close(pfd[1]);
            redirect(pfd[0], STDIN_FILENO);
        } else if (o.in == input_kind::file) {
            redirect(::open(o.in_path, O_RDONLY), STDIN_FILENO);
        }
        redirect(::open(o.out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        redirect(::open(o.err_path, O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        if (o.exact_peak && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
        ::execvpe(o.argv[0], o.argv, o.envp.data());
        _exit(127);
    }
    int status = 0;
    long peak_kib = -1;
    if (o.exact_peak) {
        // Stopped after exec: ask to be stopped once more when it ends, with its memory still
        // there to read.
        if (!wait_for(pid, status) || !WIFSTOPPED(status)) return {false, 0, 0, 0};
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
        ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    }
    if (o.in == input_kind::pipe) {
        ::close(pfd[0]);
        // The child may end before it has read everything; what it leaves is simply dropped.
        const char* p = pipe_data.data();
        std::size_t n = pipe_data.size();
        while (n > 0) {
            ssize_t w = ::write(pfd[1], p, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                break;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        ::close(pfd[1]);
    }
    rusage ru = {};
    for (;;) {
        while (::wait4(pid, &status, 0, &ru) < 0) {
            if (errno != EINTR) {
                std::perror("wait4");
                std::exit(1);
            }
        }
        if (!WIFSTOPPED(status)) break;
        // Only a traced child stops: at its end, or for a signal that it is then given.
        long sig = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            peak_kib = high_water_kib(pid);
        } else {
            sig = WSTOPSIG(status);
        }
        ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(sig));
    }
    if (o.exact_peak) ru.ru_maxrss = peak_kib;
    long long wall = now_ns() - start;
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) {
        if (WIFEXITED(status)) {
            std::fprintf(stderr, "velt_proc_stat: %s exited with status %d\n", o.argv[0],
                         WEXITSTATUS(status));
        } else {
            std::fprintf(stderr, "velt_proc_stat: %s ended by signal %d\n", o.argv[0],
                         WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        }
    }
    return {ok, wall, ru.ru_maxrss, ru.ru_minflt};
}

}  // namespace

int main(int argc, char** argv) {
    options o = parse(argc, argv);
    for (char** e = environ; *e != nullptr; ++e) {
        bool replaced = false;
        for (char* v : o.env) {
            const std::size_t name_len = static_cast<std::size_t>(std::strchr(v, '=') - v) + 1;
            replaced = replaced || std::strncmp(*e, v, name_len) == 0;
        }
        if (!replaced) o.envp.push_back(*e);
    }
    o.envp.insert(o.envp.end(), o.env.begin(), o.env.end());
    o.envp.push_back(nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::string pipe_data;
    if (o.in == input_kind::pipe) pipe_data = read_file(o.in_path);

    for (int i = 0; i < o.warmups; ++i) {
        if (!run_once(o, pipe_data).ok) return 1;
    }
    for (int i = 0; i < o.runs; ++i) {
        run_result r = run_once(o, pipe_data);
        if (!r.ok) return 1;
        std::printf("%lld %ld %ld\n", r.wall_ns, r.max_rss_kib, r.minor_faults);
    }
    return 0;
}
