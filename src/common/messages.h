// The bell, the read-failure message and ending the program, shared by every part of the
// interactive program. The texts themselves are in common/texts.h.
#pragma once

// Writes the bell (BEL, 0x07) to standard output.
void outbeep();

// A failed read: the bell and the message. When the input has ended for good, the program then
// ends as after "bye".
void show_read_failed(bool input_ended);

// An inconsistency inside Velt: the bell, the two messages, status 1.
[[noreturn]] void internal_error();

// Ends the program: standard output flushed, unread standard input put back where possible.
[[noreturn]] void velt_exit(int status);

// No memory after start-up: the start-up's message, status 1.
[[noreturn]] void out_of_memory();

// The closing message and status 0, as after "bye".
[[noreturn]] void velt_quit();
