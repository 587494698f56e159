#include "common/process.h"

#include <fcntl.h>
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

// True when fd was closed and now holds /dev/null.
VELT_HOT bool fill_closed(int fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
    }
    return true;
}

}  // namespace

void process_start() {
    bool in_closed = fill_closed(STDIN_FILENO);
    bool out_closed = fill_closed(STDOUT_FILENO);
    fill_closed(STDERR_FILENO);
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
