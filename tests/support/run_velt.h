// Runs the built velt binary as a user would: in a fresh temporary directory, with given
// standard input bytes, capturing standard output and standard error.
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/transcript.h"

struct velt_run {
    std::string out;     // standard output
    std::string err;     // standard error
    std::string merged;  // both streams into one pipe (2>&1), when asked for
    int status = -1;     // exit status, or 128 + signal
};

struct run_options {
    std::vector<std::string> env;  // extra NAME=VALUE entries
    std::string dir;               // working directory; a fresh one when empty
    bool merge = false;            // capture both streams through one pipe into merged
    bool stdin_file = false;       // give standard input as a regular file instead of a pipe
    int stdin_fd = -1;   // or this descriptor as standard input (then `input` is not written)
    int stdout_fd = -1;  // this descriptor as standard output (then `out` stays empty)
    bool nonblocking_stdin = false;   // the input pipe in non-blocking mode
    bool nonblocking_stdout = false;  // the output pipe non-blocking and one page small
    std::string input_after;  // hold the input back until standard output shows this and velt
                              // waits (or has ended)
    std::vector<std::string> prefix;  // command words in front of the binary (e.g. setpriv ...)
    std::vector<std::string> args;    // arguments of velt itself
    std::string binary;               // another copy of velt to run; the one built when empty
    long long file_size_limit = -1;   // RLIMIT_FSIZE of velt in bytes (ulimit -f); -1: none
};

velt_run run_velt(const std::string& input, const run_options& opt = {});

// A velt left running, for tests that act on it while it runs: standard input from a file of the
// given bytes, standard output to /dev/null, standard error into a pipe (opt.dir is its working
// directory; env, prefix, args, binary and file_size_limit as for run_velt).
struct velt_process {
    int pid = -1;
    int err_fd = -1;  // the read end of its standard error
};
velt_process start_velt(const std::string& input, const run_options& opt);
// Waits for its end and reads the rest of its standard error: the status as run_velt gives it.
int finish_velt(velt_process& p, std::string* err = nullptr);
// Waits until the process neither runs nor waits for the disk: it sleeps, or has ended.
void wait_until_asleep(int pid);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// The LD_PRELOAD entry for a library, copied into dir first: the loader splits LD_PRELOAD at
// white space, and the build may lie at a path that holds some.
std::string preload_entry(const std::string& library, const std::string& dir);

// The allocation-failure shim (support/fail_store_alloc.cc), where this build has one: preloaded
// into a dynamically linked velt, or linked into a test build of the statically linked one.
#if defined(VELT_FAIL_ALLOC_BINARY) || defined(VELT_FAIL_ALLOC_LIB)
#define VELT_HAVE_ALLOC_SHIM 1
// Makes the run take memory away from velt (a copy of the shim goes into dir).
inline void use_alloc_shim(run_options& o, const std::string& dir) {
#ifdef VELT_FAIL_ALLOC_BINARY
    (void)dir;
    o.binary = VELT_FAIL_ALLOC_BINARY;
#else
    o.env.push_back(preload_entry(VELT_FAIL_ALLOC_LIB, dir));
#endif
}
#endif
