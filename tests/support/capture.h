// Captures what the output layer writes to standard output and standard error, in memory.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "common/output.h"

struct output_capture {
    int out_fd = memfd_create("velt-out", 0);
    int err_fd = memfd_create("velt-err", 0);

    output_capture() { out_use_fds(out_fd, err_fd); }
    ~output_capture() {
        out_use_fds(STDOUT_FILENO, STDERR_FILENO);
        close(out_fd);
        close(err_fd);
    }
    std::string out() { return contents(out_fd); }
    std::string err() { return contents(err_fd); }

private:
    static std::string contents(int fd) {
        out_flush();
        std::string s;
        char buf[4096];
        for (off_t off = 0;;) {
            ssize_t r = pread(fd, buf, sizeof buf, off);
            if (r <= 0) break;
            s.append(buf, static_cast<std::size_t>(r));
            off += r;
        }
        return s;
    }
};
