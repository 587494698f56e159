// Set-up of the session fuzz target: output to /dev/null and no interpreter to start (a "dos"
// line must not hand the fuzzer's bytes to a real shell). Sessions run in a private scratch folder
// whose report file swallows what is written; the process stays in its own working directory
// between inputs, so that relative corpus paths and the logs of -jobs work, and the folder is
// removed when the process ends.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/output.h"

inline void fuzz_setup() {
    setenv("SHELL", "/nonexistent/shell", 1);
    unsetenv("VELT_CHARSET");
    int null_fd = open("/dev/null", O_WRONLY);
    out_use_fds(null_fd, null_fd);
}

namespace fuzz_scratch {

inline std::string dir;
inline int dir_fd = -1;
inline int home_fd = -1;

inline void remove_dir() {
    if (dir.empty()) return;
    unlinkat(dir_fd, "VELTOUT.ATT", 0);
    rmdir(dir.c_str());
}

}  // namespace fuzz_scratch

// Makes the scratch folder (under $TMPDIR, else /tmp) with VELTOUT.ATT pointing to /dev/null.
inline void fuzz_scratch_setup() {
    const char* tmp = getenv("TMPDIR");
    std::string templ =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velt-fuzz-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) {
        std::perror("velt fuzz set-up");
        std::abort();
    }
    fuzz_scratch::dir = templ;
    fuzz_scratch::dir_fd = open(templ.c_str(), O_RDONLY | O_DIRECTORY);
    fuzz_scratch::home_fd = open(".", O_RDONLY | O_DIRECTORY);
    if (fuzz_scratch::dir_fd < 0 || fuzz_scratch::home_fd < 0 ||
        symlinkat("/dev/null", fuzz_scratch::dir_fd, "VELTOUT.ATT") != 0) {
        std::perror("velt fuzz set-up");
        std::abort();
    }
    std::atexit(fuzz_scratch::remove_dir);
}

// Runs the next session in the scratch folder, and returns to the process's own directory.
inline void fuzz_scratch_enter() {
    if (fchdir(fuzz_scratch::dir_fd) != 0) __builtin_trap();
}
inline void fuzz_scratch_leave() {
    if (fchdir(fuzz_scratch::home_fd) != 0) __builtin_trap();
}
