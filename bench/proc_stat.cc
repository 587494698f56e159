// Runs a command several times with its standard streams redirected and prints one line per
// timed run:
//   WALL_NS MAX_RSS_KIB
// the wall time of the run (fork to reaped child, in nanoseconds) and the child's peak resident
// set (ru_maxrss, in KiB). Untimed warm-up runs come first. Ends with status 1 when a run does not
// exit with status 0.
//
//   velt_proc_stat [-n RUNS] [-w WARMUPS] [-i FILE | -p FILE] [-o FILE] [-e FILE]
//                  -- COMMAND [ARG...]
//
//   -n RUNS     timed runs (default 5)
//   -w WARMUPS  untimed runs before them (default 1)
//   -i FILE     standard input is FILE itself (a regular file, as "< FILE" gives)
//   -p FILE     standard input is a pipe fed with FILE's bytes (as "cat FILE |" gives)
//   -o FILE     standard output goes to FILE (default /dev/null)
//   -e FILE     standard error goes to FILE (default /dev/null)
//
// The child's peak also counts what it held between fork and exec, which is little because this
// program keeps almost nothing in memory; run.sh shows the least figure it gives.

#include <fcntl.h>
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

namespace {

enum class input_kind { none, file, pipe };

struct options {
    int runs = 5;
    int warmups = 1;
    input_kind in = input_kind::none;
    const char* in_path = nullptr;
    const char* out_path = "/dev/null";
    const char* err_path = "/dev/null";
    char** argv = nullptr;
};

struct run_result {
    bool ok;
    long long wall_ns;
    long max_rss_kib;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: velt_proc_stat [-n RUNS] [-w WARMUPS] [-i FILE | -p FILE] [-o FILE] "
                 "[-e FILE] -- "
                 "COMMAND [ARG...]\n");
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
        if (i + 1 >= argc) usage();
        const char* v = argv[++i];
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
        } else {
            usage();
        }
    }
    if (i >= argc) usage();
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
        ::execvp(o.argv[0], o.argv);
        _exit(127);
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
    int status = 0;
    rusage ru = {};
    while (::wait4(pid, &status, 0, &ru) < 0) {
        if (errno != EINTR) {
            std::perror("wait4");
            std::exit(1);
        }
    }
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
    return {ok, wall, ru.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
    options o = parse(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    std::string pipe_data;
    if (o.in == input_kind::pipe) pipe_data = read_file(o.in_path);

    for (int i = 0; i < o.warmups; ++i) {
        if (!run_once(o, pipe_data).ok) return 1;
    }
    for (int i = 0; i < o.runs; ++i) {
        run_result r = run_once(o, pipe_data);
        if (!r.ok) return 1;
        std::printf("%lld %ld\n", r.wall_ns, r.max_rss_kib);
    }
    return 0;
}
