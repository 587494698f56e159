#include "shell/tokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/texts.h"
#include "main/grammar.h"
#include "support/capture.h"

namespace {

using K = token_kind;

struct token_case {
    const char* line;
    token_kind kind;
    std::int32_t n;
    double value;
    const char* flags;  // the option letters the token carries, as "tpf"
    int ch_at;          // where the scan stands after the call, as an offset into the line
    bool shown;         // whether the generic error was shown
};

std::string flags_of(const cmd_token& tok) {
    return std::string(tok.t_flag ? "t" : "") + (tok.p_flag ? "p" : "") + (tok.f_flag ? "f" : "");
}

const token_case first_token_cases[] = {
    // End of line, keywords and their letter case.
    {"", K::eol, 0, 0, "", 0, false},
    {"   \t ", K::eol, 0, 0, "", 5, false},
    {"design", K::design, 0, 0, "", 6, false},
    {"Design", K::design, 0, 0, "", 6, false},
    {"DESIGN [50]", K::design, 0, 0, "", 6, false},
    {"design50", K::design, 0, 0, "", 6, false},
    {"history", K::history, 0, 0, "", 7, false},
    {"reset", K::reset, 0, 0, "", 5, false},
    {"fig-t", K::fig, 0, 0, "", 3, false},
    {"HELP", K::help, 0, 0, "", 4, false},
    {"help x", K::help, 0, 0, "", 4, false},
    {"BYE", K::bye, 0, 0, "", 3, false},
    {"Fig", K::fig, 0, 0, "", 3, false},
    {"RESET", K::reset, 0, 0, "", 5, false},
    // "dos" stands last; reading it runs nothing.
    {"dos", K::dos, 0, 0, "", 3, false},
    {"  DoS \t", K::dos, 0, 0, "", 7, false},
    {"historys", K::error, 0, 0, "", 8, true},
    {"abcdefghijklmnop x", K::error, 0, 0, "", 16, true},
    {"xyz [abc", K::error, 0, 0, "", 3, true},
    {"Q", K::error, 0, 0, "", 1, true},
    // "q" and "?" stand last.
    {"q", K::bye, 0, 0, "", 1, false},
    {"  q  ", K::bye, 0, 0, "", 5, false},
    {"quit", K::error, 0, 0, "", 1, true},
    {"q x", K::error, 0, 0, "", 2, true},
    {"?", K::help, 0, 0, "", 1, false},
    {"? x", K::error, 0, 0, "", 2, true},
    // "!!" and "!n".
    {"!!", K::last, 0, 0, "", 2, false},
    {"!!x", K::last, 0, 0, "", 2, false},
    {"!3", K::nth, 3, 0, "", 2, false},
    {"!12abc", K::nth, 12, 0, "", 3, false},
    {"!0", K::error, 0, 0, "", 2, true},
    {"!00", K::error, 0, 0, "", 3, true},
    {"!-1", K::error, 0, 0, "", 1, true},
    {"!+3", K::error, 0, 0, "", 1, true},
    {"! 3", K::error, 0, 0, "", 1, true},
    {"!", K::error, 0, 0, "", 1, true},
    {"!2147483647", K::nth, 2147483647, 0, "", 11, false},
    {"!99999999999", K::nth, 2147483647, 0, "", 12, false},
    // Option groups run to the end of the line.
    {"-t", K::option, 0, 0, "t", 2, false},
    {"-tp f", K::option, 0, 0, "tpf", 5, false},
    {"/F", K::option, 0, 0, "f", 2, false},
    {"- t", K::option, 0, 0, "t", 3, false},
    {"/ftp", K::option, 0, 0, "tpf", 4, false},
    {"-PT ", K::option, 0, 0, "tp", 4, false},
    {"-", K::error, 0, 0, "", 1, true},
    {"-x", K::error, 0, 0, "", 1, true},
    {"-t -p", K::error, 0, 0, "t", 3, true},
    {"-t x", K::error, 0, 0, "t", 3, true},
    // Bracketed numbers.
    {"[50]", K::value, 0, 50, "", 4, false},
    {"[1e3]", K::value, 0, 1000, "", 5, false},
    {"[ 50]", K::value, 0, 50, "", 5, false},
    {"[-7.5]", K::value, 0, -7.5, "", 6, false},
    {"[]", K::value, 0, 0, "", 2, false},
    {"[1e-999]", K::value, 0, 0, "", 8, false},
    {"[-1e999]", K::value, 0, -HUGE_VAL, "", 8, false},
    {"[abc]", K::error, 0, 0, "", 1, true},
    {"[5", K::error, 0, 0, "", 1, true},
    {"[50 ]", K::error, 0, 0, "", 1, true},
    {"[1e999]", K::error, 0, 0, "", 1, true},
    {"[0x10]", K::error, 0, 0, "", 1, true},
    {"[inf]", K::error, 0, 0, "", 1, true},
    {"[nan]", K::error, 0, 0, "", 1, true},
    // Characters no case takes, including bytes of Shift_JIS characters.
    {"5", K::error, 0, 0, "", 0, true},
    {"\x82\x73", K::error, 0, 0, "", 0, true},
    {"dos x", K::error, 0, 0, "", 4, true},
};

// A scan of the line, with its end given (as the command loop gives it) or to be looked for.
line_scan scan_of(const char* line, bool end_known) {
    line_scan scan = {line};
    if (end_known) scan.end = line + std::strlen(line);
    return scan;
}

// Reading tokens writes nothing and runs nothing, "dos" included. Whether the scan knows where
// the line ends changes nothing.
TEST(Tokens, FirstTokenOfEachLine) {
    output_capture capture;
    for (bool end_known : {false, true}) {
        for (const token_case& c : first_token_cases) {
            SCOPED_TRACE(std::string("line: \"") + c.line +
                         "\", end known: " + (end_known ? "yes" : "no"));
            line_scan scan = scan_of(c.line, end_known);
            cmd_token r = read_token(scan);
            EXPECT_EQ(r.kind, c.kind);
            EXPECT_EQ(r.n, c.n);
            EXPECT_EQ(r.value, c.value);
            EXPECT_EQ(flags_of(r), c.flags);
            EXPECT_EQ(scan.ch - c.line, c.ch_at);
        }
    }
    EXPECT_EQ(capture.out(), "");
    EXPECT_EQ(capture.err(), "");
}

// A value is taken only when it is one without fault; otherwise the scan stays where it was.
TEST(Tokens, ValueTokenTakesOnlyFaultlessValues) {
    struct row {
        const char* line;
        bool taken;
        double value;
        int ch_at;
    };
    const row rows[] = {
        {"[50][75]", true, 50, 4}, {" \t[2.5e1] -t", true, 25, 9},
        {"[007]", true, 7, 5},     {"[1.]", true, 1, 4},
        {"[.5]", true, 0.5, 4},    {"[+3]", true, 3, 4},
        {"[ 3]", true, 3, 4},      {"[-2]", true, -2, 4},
        {"[1e-999]", true, 0, 8},  {"[-1e999]", true, -HUGE_VAL, 8},
        {"[1e999]", false, 0, 0},  {"[5e]", false, 0, 0},
        {"[5e+]", false, 0, 0},    {"[5", false, 0, 0},
        {"[5 ]", false, 0, 0},     {"[5x]", false, 0, 0},
        {"[0x1]", false, 0, 0},    {"x[5]", false, 0, 0},
        {"", false, 0, 0},
    };
    for (bool end_known : {false, true}) {
        for (const row& r : rows) {
            SCOPED_TRACE(std::string("line: \"") + r.line +
                         "\", end known: " + (end_known ? "yes" : "no"));
            line_scan scan = scan_of(r.line, end_known);
            double v = -1;
            ASSERT_EQ(value_token(scan, v), r.taken);
            EXPECT_EQ(scan.ch - r.line, r.ch_at);
            if (r.taken) {
                EXPECT_EQ(v, r.value);
            }
        }
    }
}

// As a command reads it, a faulty token shows the generic error with the bell.
TEST(Tokens, FaultsAreShownWhenACommandReadsThem) {
    for (const token_case& c : first_token_cases) {
        if (c.kind == K::dos) continue;  // that would start the interpreter
        SCOPED_TRACE(std::string("line: \"") + c.line + "\"");
        output_capture capture;
        command_line line = {};
        line.scan.ch = c.line;
        EXPECT_EQ(next_token(line).kind, c.kind);
        EXPECT_EQ(line.err_exist == 1, c.shown);
        EXPECT_EQ(capture.out(), c.shown ? "\a" : "");
        EXPECT_EQ(capture.err(), c.shown ? MSG_GENERIC_ERROR : "");
    }
}

TEST(Tokens, ErrorMessageAndBellOncePerLine) {
    output_capture capture;
    command_line line = {};
    line.scan.ch = "xyz [abc -q";
    EXPECT_EQ(next_token(line).kind, K::error);
    EXPECT_EQ(next_token(line).kind, K::error);
    EXPECT_EQ(next_token(line).kind, K::error);
    EXPECT_EQ(capture.out(), "\a");
    EXPECT_EQ(capture.err(), "\nError ! ...help? -> Type HELP or ?\n\n");
}

// Later calls go on from where the previous one left the scan.
TEST(Tokens, FollowingTokens) {
    struct sequence {
        const char* line;
        std::vector<K> kinds;
    };
    const sequence cases[] = {
        {"", {K::eol, K::eol, K::eol}},
        {"design50", {K::design, K::error, K::error}},
        {"design [50][75][10] -pf", {K::design, K::value, K::value, K::value, K::option}},
        {"help x", {K::help, K::error, K::eol}},
        {"!!x", {K::last, K::error, K::eol}},
        {"!12abc", {K::nth, K::error, K::eol}},
        {"history -f", {K::history, K::option, K::eol}},
        {"history dos", {K::history, K::dos, K::eol}},
        {"fig -t dos x", {K::fig, K::error, K::error, K::error}},
    };
    for (const sequence& c : cases) {
        SCOPED_TRACE(c.line);
        line_scan scan = {c.line};
        for (K kind : c.kinds)
            EXPECT_EQ(read_token(scan).kind, kind);
    }
}

// Only an option group carries letters: the flags are those of the token read.
TEST(Tokens, OnlyTheOptionGroupCarriesFlags) {
    line_scan scan = {"-tpf"};
    EXPECT_EQ(flags_of(read_token(scan)), "tpf");
    EXPECT_EQ(flags_of(read_token(scan)), "");
}

// The tokenizer alone knows no command: a word comes back with its letters in lower case.
TEST(Tokens, TheTokenizerReturnsWordsAsTheyStand) {
    struct row {
        const char* line;
        token_kind kind;
        const char* word;
        int ch_at;
    };
    const row rows[] = {
        {"Design [50]", K::word, "design", 6},
        {"DOS x", K::word, "dos", 3},
        {"xyz", K::word, "xyz", 3},
        {"Q", K::word, "q", 1},
        {"abcdefg1", K::word, "abcdefg", 7},
        {"abcdefgh", K::error, "", 8},
        {"abcdefghijklmnopqrstuvwxyz [1]", K::error, "", 26},
        {"q", K::bye, "", 1},
        // The bytes on either side of the letters end a word, in a short line and a long one.
        {"x", K::word, "x", 1},
        {"x       ", K::word, "x", 1},
        {"AZaz@[`{", K::word, "azaz", 4},
        {"AZaz@[`{ [50][75][10]", K::word, "azaz", 4},
        {"abc\x7f\x80\xe1\xfa\xff", K::word, "abc", 3},
        {"abc\xc1\xdaxyzw", K::word, "abc", 3},
        {"ab\xe1 [50][75]", K::word, "ab", 2},
        {"ab\xc1\xda [50][75]", K::word, "ab", 2},
        {"zyxwvut\t[1]", K::word, "zyxwvut", 7},
        {"zyxwvut", K::word, "zyxwvut", 7},
    };
    for (bool end_known : {false, true}) {
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(r.line) + (end_known ? " (end known)" : ""));
            line_scan scan = scan_of(r.line, end_known);
            cmd_token tok = comsel(scan);
            EXPECT_EQ(tok.kind, r.kind);
            EXPECT_STREQ(tok.word, r.word);
            char filled[sizeof tok.word] = {};
            std::strncpy(filled, r.word, sizeof filled - 1);
            EXPECT_EQ(std::memcmp(tok.word, filled, sizeof tok.word), 0) << "the zero fill";
            EXPECT_EQ(scan.ch - r.line, r.ch_at);
        }
    }
}

TEST(TransDecInt, SignsDigitsAndSaturation) {
    struct row {
        const char* text;
        std::int32_t value;
        int count;
    };
    const row rows[] = {
        {"12abc", 12, 2},
        {"-34", -34, 3},
        {"+5", 5, 2},
        {"-", 0, 1},
        {"2147483647", 2147483647, 10},
        {"2147483648", 2147483647, 10},
        {"-2147483648", -2147483647 - 1, 11},
        {"-99999999999", -2147483647 - 1, 12},
        {"99999999999999999999", 2147483647, 20},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        std::int32_t v = 1;
        EXPECT_EQ(trans_dec_int(r.text, &v), r.count);
        EXPECT_EQ(v, r.value);
    }
}

}  // namespace
