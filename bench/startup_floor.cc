// The cheapest program with Velt's start-up and ending: writes the first screen, reads one line
// (a byte at a time, as Velt reads a pipe) and writes the closing message. Nothing but system
// calls, so its time is that of starting and ending a process.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "startup_text.h"

namespace {

void write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

}  // namespace

int main() {
    write_all(STDOUT_FILENO, STARTUP_TEXT, STARTUP_LEN);
    char c = '\0';
    for (;;) {
        ssize_t r = ::read(STDIN_FILENO, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || c == '\n') break;
    }
    write_all(STDERR_FILENO, CLOSING_TEXT, CLOSING_LEN);
    return 0;
}
