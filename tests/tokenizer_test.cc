#include "shell/tokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/messages.h"
#include "support/capture.h"

namespace {

struct token_case {
    const char* line;
    std::uint8_t kind;
    std::int32_t n;
    double value;
    const char* flags;  // the option flags set after the call, as letters of "tpf"
    int ch_at;          // where ch stands after the call, as an offset into the line
    bool shown;         // whether the generic error was shown
};

std::string flags_of(std::uint8_t t, std::uint8_t p, std::uint8_t f) {
    return std::string(t ? "t" : "") + (p ? "p" : "") + (f ? "f" : "");
}

const token_case first_token_cases[] = {
    // End of line, keywords and their letter case.
    {"", T_EOL, 0, 0, "", 0, false},
    {"   \t ", T_EOL, 0, 0, "", 5, false},
    {"design", T_DESIGN, 0, 0, "", 6, false},
    {"Design", T_DESIGN, 0, 0, "", 6, false},
    {"DESIGN [50]", T_DESIGN, 0, 0, "", 6, false},
    {"design50", T_DESIGN, 0, 0, "", 6, false},
    {"history", T_HISTORY, 0, 0, "", 7, false},
    {"reset", T_RESET, 0, 0, "", 5, false},
    {"fig-t", T_FIG, 0, 0, "", 3, false},
    {"HELP", T_HELP, 0, 0, "", 4, false},
    {"help x", T_HELP, 0, 0, "", 4, false},
    {"BYE", T_BYE, 0, 0, "", 3, false},
    {"historys", T_ERROR, 0, 0, "", 8, true},
    {"abcdefghijklmnop x", T_ERROR, 0, 0, "", 16, true},
    {"xyz [abc", T_ERROR, 0, 0, "", 3, true},
    {"Q", T_ERROR, 0, 0, "", 1, true},
    // "q" and "?" stand last.
    {"q", T_BYE, 0, 0, "", 1, false},
    {"  q  ", T_BYE, 0, 0, "", 5, false},
    {"quit", T_ERROR, 0, 0, "", 1, true},
    {"q x", T_ERROR, 0, 0, "", 2, true},
    {"?", T_HELP, 0, 0, "", 1, false},
    {"? x", T_ERROR, 0, 0, "", 2, true},
    // "!!" and "!n".
    {"!!", T_LAST, 0, 0, "", 2, false},
    {"!!x", T_LAST, 0, 0, "", 2, false},
    {"!3", T_NTH, 3, 0, "", 2, false},
    {"!12abc", T_NTH, 12, 0, "", 3, false},
    {"!0", T_ERROR, 0, 0, "", 2, true},
    {"!00", T_ERROR, 0, 0, "", 3, true},
    {"!-1", T_ERROR, 0, 0, "", 1, true},
    {"!+3", T_ERROR, 0, 0, "", 1, true},
    {"! 3", T_ERROR, 0, 0, "", 1, true},
    {"!", T_ERROR, 0, 0, "", 1, true},
    {"!2147483647", T_NTH, 2147483647, 0, "", 11, false},
    {"!99999999999", T_NTH, 2147483647, 0, "", 12, false},
    // Option groups run to the end of the line.
    {"-t", T_OPT, 0, 0, "t", 2, false},
    {"-tp f", T_OPT, 0, 0, "tpf", 5, false},
    {"/F", T_OPT, 0, 0, "f", 2, false},
    {"- t", T_OPT, 0, 0, "t", 3, false},
    {"/ftp", T_OPT, 0, 0, "tpf", 4, false},
    {"-PT ", T_OPT, 0, 0, "tp", 4, false},
    {"-", T_ERROR, 0, 0, "", 1, true},
    {"-x", T_ERROR, 0, 0, "", 1, true},
    {"-t -p", T_ERROR, 0, 0, "t", 3, true},
    {"-t x", T_ERROR, 0, 0, "t", 3, true},
    // Bracketed numbers.
    {"[50]", T_VALUE, 0, 50, "", 4, false},
    {"[1e3]", T_VALUE, 0, 1000, "", 5, false},
    {"[ 50]", T_VALUE, 0, 50, "", 5, false},
    {"[-7.5]", T_VALUE, 0, -7.5, "", 6, false},
    {"[]", T_VALUE, 0, 0, "", 2, false},
    {"[1e-999]", T_VALUE, 0, 0, "", 8, false},
    {"[-1e999]", T_VALUE, 0, -HUGE_VAL, "", 8, false},
    {"[abc]", T_ERROR, 0, 0, "", 1, true},
    {"[5", T_ERROR, 0, 0, "", 1, true},
    {"[50 ]", T_ERROR, 0, 0, "", 1, true},
    {"[1e999]", T_ERROR, 0, 0, "", 1, true},
    {"[0x10]", T_ERROR, 0, 0, "", 1, true},
    {"[inf]", T_ERROR, 0, 0, "", 1, true},
    {"[nan]", T_ERROR, 0, 0, "", 1, true},
    // Characters no case takes, including bytes of Shift_JIS characters.
    {"5", T_ERROR, 0, 0, "", 0, true},
    {"\x82\x73", T_ERROR, 0, 0, "", 0, true},
    {"dos x", T_ERROR, 0, 0, "", 4, true},
};

class TokenizerTest : public ::testing::Test {
protected:
    output_capture capture;
    std::uint8_t t = 0, p = 0, f = 0;
    void start(const char* line) {
        ch = line;
        err_exist = 0;
    }
};

TEST_F(TokenizerTest, FirstTokenOfEachLine) {
    for (const token_case& c : first_token_cases) {
        SCOPED_TRACE(std::string("line: \"") + c.line + "\"");
        start(c.line);
        cmd_token& r = comsel(t, p, f);
        EXPECT_EQ(int(r.kind), int(c.kind));
        EXPECT_EQ(r.n, c.n);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(flags_of(t, p, f), c.flags);
        EXPECT_EQ(ch - c.line, c.ch_at);
        EXPECT_EQ(err_exist == 1, c.shown);
    }
}

TEST_F(TokenizerTest, ErrorMessageAndBellOncePerLine) {
    start("xyz [abc -q");
    EXPECT_EQ(comsel(t, p, f).kind, T_ERROR);
    EXPECT_EQ(comsel(t, p, f).kind, T_ERROR);
    EXPECT_EQ(comsel(t, p, f).kind, T_ERROR);
    EXPECT_EQ(capture.out(), "\a");
    EXPECT_EQ(capture.err(), "\nError ! ...help? -> Type HELP or ?\n\n");
}

// Later calls go on from where the previous one left ch.
TEST_F(TokenizerTest, FollowingTokens) {
    struct sequence {
        const char* line;
        std::vector<int> kinds;
    };
    const sequence cases[] = {
        {"", {T_EOL, T_EOL, T_EOL}},
        {"design50", {T_DESIGN, T_ERROR, T_ERROR}},
        {"design [50][75][10] -pf", {T_DESIGN, T_VALUE, T_VALUE, T_VALUE}},
        {"help x", {T_HELP, T_ERROR, T_EOL}},
        {"!!x", {T_LAST, T_ERROR, T_EOL}},
        {"!12abc", {T_NTH, T_ERROR, T_EOL}},
        {"history -f", {T_HISTORY, T_OPT, T_EOL}},
        {"fig -t dos x", {T_FIG, T_ERROR, T_ERROR, T_ERROR}},
    };
    for (const sequence& c : cases) {
        SCOPED_TRACE(c.line);
        start(c.line);
        for (int kind : c.kinds)
            EXPECT_EQ(int(comsel(t, p, f).kind), kind);
    }
}

// The flags are those of the last token read: every call clears them.
TEST_F(TokenizerTest, EveryCallClearsTheFlags) {
    start("-tpf");
    comsel(t, p, f);
    EXPECT_EQ(flags_of(t, p, f), "tpf");
    comsel(t, p, f);
    EXPECT_EQ(flags_of(t, p, f), "");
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
