// The command grammar: how a command reads the rest of its line. Tokens come from the tokenizer
// (shell/tokenizer.h), words are looked up in the command table, and every fault of a line is
// shown once.
#pragma once

#include <cstdint>

#include "common/types.h"
#include "shell/tokenizer.h"

// One command line being read.
struct command_line {
    line_scan scan;
    std::uint8_t err_exist;  // set once a fault of this line has been shown
    std::uint8_t quit_code;  // QUIT_CODE once bye or q has been accepted
};

constexpr std::uint8_t QUIT_CODE = 27;

// The next token with its words looked up: a command word becomes its command kind, any other
// word an error, and so does "dos" when anything but white space follows it. Writes nothing and
// runs nothing.
cmd_token read_token(line_scan& scan);

// The next token of the line as a command reads it: read_token, then a "dos" token starts the
// command interpreter at once, and a faulty token is shown (once per line).
cmd_token next_token(command_line& line);

// Reads the next token when it is a value: true, and v is its number; it shows nothing and runs
// nothing. Otherwise reads nothing and returns false, and next_token reads that token.
inline bool take_value(command_line& line, double& v) {
    return value_token(line.scan, v);
}

// The generic error: the bell and the message, only while no fault was shown for this line.
void show_error(command_line& line);

// Shows the generic error unless only white space is left on the line.
void end_of_line_check(command_line& line);

// The end-of-line check, then whether the line is still free of faults: the last word of a
// command that takes nothing after it.
bool ends_cleanly(command_line& line);

// Whether a command's last token is the end of the line or an option group of only the given
// letters (some of "tpf").
bool end_or_options(const cmd_token& tok, const char* letters);

// The pads an option group asks for: t or p alone chooses that pad, both or neither give both.
pad_kind kind_of(const cmd_token& options);
