// Fuzzes whole sessions: arbitrary bytes as standard input, from a file or from a pipe. Every
// session must end by itself, without a fault.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "common/line_reader.h"
#include "fuzz_setup.h"
#include "main/loop.h"
#include "session_end.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_setup();
    fuzz_scratch_setup();
    return 0;
}

namespace {

// Standard input as a regular file (read in blocks) or as a pipe (read byte by byte).
int input_from(const std::uint8_t* data, std::size_t size, bool as_pipe) {
    int fds[2];
    if (as_pipe && size < 60000 && pipe(fds) == 0) {
        if (write(fds[1], data, size) != static_cast<ssize_t>(size)) __builtin_trap();
        close(fds[1]);
        return fds[0];
    }
    int fd = memfd_create("velt-session", 0);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) __builtin_trap();
    lseek(fd, 0, SEEK_SET);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fd = input_from(data, size, size > 0 && (data[size - 1] & 1));
    input_use_fd(fd);
    int status = -1;
    fuzz_scratch_enter();
    try {
        command_loop();
    } catch (const session_end& end) {
        status = end.status;
    }
    fuzz_scratch_leave();
    close(fd);
    // The report file always opens here, so the only way out is the normal end.
    if (status != 0) __builtin_trap();
    return 0;
}
