// Seams of velt's file writing for a test build (velt_io_seam), put in by the linker's --wrap of
// write and ftruncate. Each acts only when its variable is set, and only on regular files other
// than the standard descriptors:
//   VELT_SEAM_FULL_AFTER=N    the disk is full after N bytes: a write beyond them is cut short,
//                             and then fails with ENOSPC
//   VELT_SEAM_STOP_IN_WRITE   the first write of more than a byte writes half of it and stops
//                             the process (SIGSTOP) before it returns, for a signal to arrive
//                             in the middle of a file
//   VELT_SEAM_BEFORE_CUT=DIR  before a file is cut back (ftruncate): writes a byte into the FIFO
//                             DIR/at-cut, then reads the FIFO DIR/go to its end
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

extern "C" ssize_t __real_write(int fd, const void* buf, size_t n);
extern "C" int __real_ftruncate(int fd, off_t length);

namespace {

bool regular_file(int fd) {
    struct stat info;
    return fd > 2 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

long long written = 0;
bool stopped = false;

}  // namespace

extern "C" ssize_t __wrap_write(int fd, const void* buf, size_t n) {
    if (!regular_file(fd)) return __real_write(fd, buf, n);
    if (const char* full = std::getenv("VELT_SEAM_FULL_AFTER")) {
        const long long room = std::atoll(full) - written;
        if (room <= 0) {
            errno = ENOSPC;
            return -1;
        }
        if (static_cast<long long>(n) > room) n = static_cast<size_t>(room);
        const ssize_t w = __real_write(fd, buf, n);
        if (w > 0) written += w;
        return w;
    }
    if (std::getenv("VELT_SEAM_STOP_IN_WRITE") && !stopped && n > 1) {
        stopped = true;
        const ssize_t w = __real_write(fd, buf, n / 2);
        raise(SIGSTOP);
        return w;
    }
    return __real_write(fd, buf, n);
}

extern "C" int __wrap_ftruncate(int fd, off_t length) {
    if (const char* dir = std::getenv("VELT_SEAM_BEFORE_CUT")) {
        const std::string d = dir;
        const int at = open((d + "/at-cut").c_str(), O_WRONLY | O_CLOEXEC);
        if (at >= 0) {
            if (__real_write(at, "x", 1) != 1) {
            }
            close(at);
        }
        const int go = open((d + "/go").c_str(), O_RDONLY | O_CLOEXEC);
        if (go >= 0) {
            char c;
            while (read(go, &c, 1) > 0) {
            }
            close(go);
        }
    }
    return __real_ftruncate(fd, length);
}
