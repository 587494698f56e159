// The one output layer: every byte Velt writes to standard output, standard error or the report
// file goes through here. Standard output is buffered and always flushed before anything is
// written to standard error, so a capture of both streams shows the bytes in the order written.
// Texts are held as Shift_JIS bytes; the console may be switched to UTF-8, the report file never.
#pragma once

#ifndef __wasi__
#include <signal.h>
#endif

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/types.h"

enum out_stream : std::uint8_t {
    OUT_STDOUT,
    OUT_STDERR,
    OUT_FILE,  // the block of the report file being composed
};

// Writes n bytes, or a zero-terminated text, to a stream.
void out_write(out_stream s, const char* p, std::size_t n);
void out_str(out_stream s, const char* text);

// An unsigned number in decimal.
void out_unsigned(out_stream s, unsigned v);

// The stream of a report destination.
inline out_stream out_target(destination to) {
    return to == destination::file ? OUT_FILE : OUT_STDOUT;
}

// Makes everything written to standard output visible now.
void out_flush();

// The report-file block: composed in memory with CR LF line ends, taken whole by the file step.
void out_file_begin();
const std::string& out_file_block();

// Console encoding: false writes Shift_JIS (the default), true converts to UTF-8.
void out_set_utf8(bool on);

// Flushes standard output and tells whether any write to it has failed. After a failure nothing
// more is written to standard output; a full non-blocking descriptor is waited for instead.
bool out_stdout_failed();

// The text written once on standard error when standard output first fails (none: silent).
void out_set_stdout_failure_text(const char* text);

// Sends standard output and standard error to other descriptors from now on (tests; -1 for a
// standard output that was closed when Velt started, so that every write to it fails).
void out_use_fds(int out_fd, int err_fd);

// Composing straight into standard output's buffer: out_room(n) makes room for n bytes (at most
// OUT_ROOM_MAX) and returns where they go; out_took(end) keeps what was written there up to end.
// Only whole texts may be composed, as for out_write.
inline constexpr std::size_t OUT_ROOM_MAX = 4096;
char* out_room(std::size_t n);
void out_took(const char* end);

// The writers of a composition: each writes at p and returns the position after it.
template <std::size_t N>
inline char* put_text(char* p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}
char* put_g_special(char* p, double v);  // "Inf", "-Inf" or "NaN"
char* put_g_finite(char* p, double v);   // up to 14 bytes from p are written
// A number as %g writes it (six significant digits; "Inf", "-Inf", "NaN"), at most 16 bytes.
inline char* put_g(char* p, double v) {
    if (!std::isfinite(v)) return put_g_special(p, v);
    return put_g_finite(p, v);
}
char* put_unsigned(char* p, unsigned v);  // at most 10 bytes

// Formats a double as %g does, locale-free; returns the number of bytes written (at most 16).
std::size_t format_g(char* buf, double v);

// The files of the command line (--touchstone, --plot, --mc-dump) are whole or not there: a file
// is made under a temporary name in the folder of its target and renamed over the target only
// once it is complete and on the disk. On any failure, and on SIGHUP, SIGINT, SIGQUIT or SIGTERM
// while it is being made (after which the signal ends Velt as it would have), the temporary file
// is removed and the target is left as it was. One file is made at a time.
struct out_new_file {
    std::string target;  // the file replaced: the path, or the file a symbolic link names
    std::string temp;    // the temporary file beside it
    int fd = -1;         // open for reading and writing
};

// Makes the temporary file of `path`. False, with the reason in `error`, when the path names
// something other than a regular file (a FIFO, a directory, a device: nothing is opened, so
// nothing waits), a file that may not be written, or the temporary file cannot be made.
bool out_new_file_open(const char* path, out_new_file& f, std::string& error);
// Writes bytes into the temporary file; false with the system's reason.
bool out_new_file_write(out_new_file& f, const std::string& bytes, std::string& error);
// Puts the file in place: synced, closed and renamed over the target. False with the reason
// when any step fails, and the temporary file is removed.
bool out_new_file_commit(out_new_file& f, std::string& error);
// Removes the temporary file (after a failure of its maker).
void out_new_file_discard(out_new_file& f);

#ifndef __wasi__  // WASI has neither signals nor other processes
// A helper process that writes the file being made (the plotter): a signal that removes the file
// ends the helper first and waits for it. 0: none. Register it and clear it with the signals
// held (out_hold_signals), so that the handler never meets a process number that is no longer
// the helper's.
void out_new_file_helper(int pid);
// Holds the signals that remove a file being made, keeping the mask there was in `old`, and lets
// them through again.
void out_hold_signals(sigset_t& old);
void out_release_signals(const sigset_t& old);
#endif

// Writes a whole file of the command line (a Touchstone file, the Monte Carlo samples) by the
// steps above. False, with the reason in `error` (the system's message), when it cannot be made.
bool out_write_file(const char* path, const std::string& bytes, std::string& error);
