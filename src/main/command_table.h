// The command table: one row per way of writing a command. It gives the tokenizer's words their
// meaning, picks the step that runs a line, and lists the words the line editor completes.
// Adding a command is one row here and its step in main/commands.h.
#pragma once

#include <cstddef>

#include "main/grammar.h"

// Runs a command whose first token has been read; it reads the rest of the line itself.
using command_step = void (*)(command_line& line, const cmd_token& first);

struct command_row {
    // As the help screen shows it: a word in lower case, or a sign. Held, like a token's word,
    // in MAX_WORD_LETTERS + 1 bytes with zeros after it, so that a word is found by comparing
    // the whole array at once.
    char name[MAX_WORD_LETTERS + 1];
    bool is_word;      // a word the tokenizer reads as letters (any letter case) and Tab completes
    bool stands_last;  // only white space may follow it on the line (the tokenizer itself checks
                       // this for the signs "?" and "q", which it reads without the table)
    token_kind kind;
    command_step step;
};

extern const command_row command_table[];
extern const std::size_t command_count;

// The row of a command word (lower case, zeros after it, as a token holds it), or nullptr.
const command_row* find_command_word(const char (&word)[MAX_WORD_LETTERS + 1]);

// The first row of a token kind, or nullptr when no command has that kind.
const command_row* find_command_kind(token_kind kind);

// Hands the command words to the line editor for completion.
void offer_command_words();
