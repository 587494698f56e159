// The one line reader: every command line and every answer is read here, from standard input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/output.h"
#include "common/types.h"

enum read_status : std::uint8_t {
    READ_OK,       // a line of at most 79 characters, without its line end, is in the buffer
    READ_REFUSED,  // a longer line, or one holding a NUL byte, was consumed whole; buffer is ""
    READ_FAILED,   // nothing could be read now, but reading may go on (end-of-file key at a
                   // terminal)
    READ_ENDED,    // the input has ended for good
};

enum line_kind : std::uint8_t { LINE_COMMAND, LINE_ANSWER };

// Reads one line into buf (COM_BUF_SIZE bytes). A line ends at LF; a CR right before the LF
// belongs to the line end. A last line without a line end still counts. The caller has already
// written shown_prompt (ASCII) to the stream prompt_on; at a terminal with line editing the
// editor learns from it where the line starts, and command lines (not answers) go into the
// recall list. When length is given, it receives the length of the text in buf.
read_status read_line(char* buf, const char* shown_prompt, out_stream prompt_on, line_kind kind,
                      std::size_t* length = nullptr);

// Whether reading happens at a terminal (then every read may wait for the user).
bool input_is_terminal();

// Puts back what was read ahead from a seekable standard input, so that a program started next
// (the command interpreter, or whatever runs after Velt) reads on right after the last line.
void input_release();

// True once a read has failed with an error (not the end of the input): the input has then
// ended for good, and the run does not count as a success.
bool input_failed();

// Reads from fd instead of standard input from now on (tests; -1 for a standard input that was
// closed when Velt started, so that the first read fails).
void input_use_fd(int fd);
