// The command tokenizer: cuts a command line into tokens, one per call. It only reads the line it
// is given; it writes nothing, starts nothing and knows no command. Which word is a command is
// the command table's business (main/command_table.h).
#pragma once

#include <cstdint>

// The kinds of token. The command kinds (design to reset) are what a word or a sign stands for;
// the tokenizer itself gives the signs "!!", "!n", "?" and "q" their kinds and every other word the
// kind word, which the command table then turns into a command kind or an error.
enum class token_kind : std::uint8_t {
    error = 0,
    eol = 1,
    option = 2,
    design = 3,
    history = 4,
    last = 5,
    nth = 6,
    fig = 7,
    help = 8,
    bye = 9,
    dos = 10,
    reset = 11,
    value = 12,
    word = 13,
};

// A word of up to seven letters fits; a longer one is an error.
constexpr int MAX_WORD_LETTERS = 7;

// One token. Only the member of its kind means anything; the others are zero.
struct cmd_token {
    token_kind kind;
    std::int32_t n;  // nth: the number of "!n"
    double value;    // value: the number of "[...]"
    // option, or an error inside an option group: the letters t, p and f seen so far
    bool t_flag, p_flag, f_flag;
    char word[MAX_WORD_LETTERS + 1];  // word: its letters in lower case, zero-terminated
};

// Where the tokenizer stands in a command line.
struct line_scan {
    const char* ch;
    const char* end = nullptr;  // the line's terminating zero, when known (else looked for)
};

// Reads the next token at scan.ch and moves scan.ch past it. An option group runs to the end of
// the line. "q" and "?" must stand last: only white space may follow them.
cmd_token comsel(line_scan& scan);

// When the next token is a value ("[number]" without fault), reads it: true, and v is its number.
// Otherwise reads nothing and returns false (comsel then reads that token as it stands).
bool value_token(line_scan& scan, double& v);

// Moves over white space and tells whether the line ends there: whether the token just read
// stands last.
bool stands_last(line_scan& scan);

// Reads an optionally signed decimal integer at text into *value and returns the characters
// consumed, the sign included. Beyond the 32-bit range the number saturates.
int trans_dec_int(const char* text, std::int32_t* value);
