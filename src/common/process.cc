#include "common/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "common/hot.h"
#include "common/line_reader.h"
#include "common/output.h"

namespace {

constexpr int CHANGED_MAX = 4;
int changed_signals[CHANGED_MAX];
struct sigaction inherited[CHANGED_MAX];
int changed_count = 0;

// Gives fd /dev/null; it was closed.
void fill_closed(int fd) {
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
    }
}

}  // namespace

VELT_HOT void process_start() {
    // One poll for the three: a closed descriptor answers POLLNVAL, an open one never does.
    struct pollfd std_fds[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    while (poll(std_fds, 3, 0) < 0 && errno == EINTR) {
    }
    bool closed[3];
    for (int fd = 0; fd < 3; ++fd) {
        closed[fd] = (std_fds[fd].revents & POLLNVAL) != 0;
        if (closed[fd]) fill_closed(fd);
    }
    const bool in_closed = closed[STDIN_FILENO], out_closed = closed[STDOUT_FILENO];
    if (in_closed) input_use_fd(-1);
    if (out_closed) out_use_fds(-1, STDERR_FILENO);
    process_ignore(SIGXFSZ);
}

VELT_HOT void process_ignore(int sig) {
    if (changed_count == CHANGED_MAX) return;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(sig, &ignore, &inherited[changed_count]) == 0) {
        changed_signals[changed_count++] = sig;
    }
}

void process_restore_signals() {
    for (int i = 0; i < changed_count; ++i)
        sigaction(changed_signals[i], &inherited[i], nullptr);
}
