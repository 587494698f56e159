// The command tokenizer: cuts the current command line into tokens, one per call.
#pragma once

#include <cstdint>

#include "common/types.h"

// Scan pointer into the current command line; the command loop sets it to the line's start.
extern const char* ch;

// Reads the next token at ch and moves ch past it. Clears the three option flags, and sets those
// whose letters appear when the token is an option group. A malformed token is reported with the
// generic error and comes back as T_ERROR. The word "dos" standing last runs the interpreter.
cmd_token& comsel(std::uint8_t& t_flag, std::uint8_t& p_flag, std::uint8_t& f_flag);

// Moves ch over white space.
void skip_space();

// Reads an optionally signed decimal integer at text into *value and returns the characters
// consumed, the sign included. Beyond the 32-bit range the number saturates.
int trans_dec_int(const char* text, std::int32_t* value);
