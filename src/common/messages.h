// Messages that several parts of Velt write, the bell, the per-line error rule and ending the
// program. The texts are written in UTF-8 here and compiled to Shift_JIS bytes.
#pragma once

#include <cstdint>

extern const char MSG_GENERIC_ERROR[];
extern const char MSG_READ_FAILED[];
extern const char MSG_CLOSING[];
extern const char MSG_FORCED_END[];
extern const char MSG_INTERNAL_ERROR[];
extern const char MSG_NO_MEMORY[];
extern const char MSG_STDOUT_FAILED[];
extern const char MSG_NO_PAST_DESIGNS[];
extern const char MSG_NO_SUCH_DESIGN[];
extern const char PROMPT[];

// Set once an error message has been shown for the current line; cleared after each read.
extern std::uint8_t err_exist;

// Writes the bell (BEL, 0x07) to standard output.
void outbeep();

// The generic error: the bell and the message, only while no error was shown for this line.
void show_error();

// A failed read: the bell and the message, and the line counts as failed. When the input has
// ended for good, the program then ends as after "bye".
void show_read_failed(bool input_ended);

// An inconsistency inside Velt: the bell, the two messages, status 1.
[[noreturn]] void internal_error();

// Ends the program: standard output flushed, unread standard input put back where possible.
[[noreturn]] void velt_exit(int status);

// No memory after start-up: the start-up's message, status 1.
[[noreturn]] void out_of_memory();

// The closing message and status 0, as after "bye".
[[noreturn]] void velt_quit();
