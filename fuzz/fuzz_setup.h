// Set-up of the session fuzz target: output to /dev/null, no interpreter to start (a "dos" line
// must not hand the fuzzer's bytes to a real shell), and a report file that swallows what is
// written, in a private working directory.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "common/output.h"

inline void fuzz_setup() {
    setenv("SHELL", "/nonexistent/shell", 1);
    unsetenv("VELT_CHARSET");
    char dir[] = "/tmp/velt-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        std::perror("velt fuzz set-up");
        std::abort();
    }
    if (symlink("/dev/null", "VELTOUT.ATT") != 0) std::perror("velt fuzz set-up");
    int null_fd = open("/dev/null", O_WRONLY);
    out_use_fds(null_fd, null_fd);
}
