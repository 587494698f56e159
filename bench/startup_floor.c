/* The cheapest program with Velt's start-up and ending: writes the first screen, reads standard
 * input up to the end of the first line and writes the closing message. A C program of nothing
 * but system calls, linked statically, so that its time is that of starting and ending a
 * process. */

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "startup_text.h"

static void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= (size_t)w;
    }
}

int main(void) {
    char buf[4096];
    write_all(STDOUT_FILENO, STARTUP_TEXT, STARTUP_LEN);
    for (;;) {
        ssize_t r = read(STDIN_FILENO, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || memchr(buf, '\n', (size_t)r) != NULL) break;
    }
    write_all(STDERR_FILENO, CLOSING_TEXT, CLOSING_LEN);
    return 0;
}
