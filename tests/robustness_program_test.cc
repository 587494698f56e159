// Whatever arrives on standard input, a session ends by itself with status 0 and no fault
// (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/run_velt.h"

namespace {

run_options no_interpreter() {
    run_options o;
    o.env = {"SHELL=/nonexistent/shell"};
    return o;
}

// Random bytes, and random lines made of the language's own pieces, for many seeds.
TEST(Robustness, RandomInputEndsNormally) {
    const char* pieces[] = {"design", "history", "!!",       "!3",   "!20",  "fig", "reset",
                            "help",   "?",       "q",        "dos",  "-tpf", "/p",  "[50]",
                            "[0]",    "[1e999]", "[",        "]",    " ",    "x",   "75",
                            "\t",     "\r",      "\x82\x73", "\x80", "\xff"};
    std::mt19937 rng(20261220);
    for (int seed = 0; seed < 24; ++seed) {
        std::string in;
        if (seed % 2 == 0) {
            std::uniform_int_distribution<int> byte(0, 255);
            for (int i = 0; i < 3000; ++i)
                in += static_cast<char>(byte(rng));
        } else {
            std::uniform_int_distribution<std::size_t> pick(0,
                                                            sizeof pieces / sizeof pieces[0] - 1);
            std::uniform_int_distribution<int> len(0, 6);
            for (int line = 0; line < 150; ++line) {
                for (int k = len(rng); k > 0; --k)
                    in += pieces[pick(rng)];
                in += '\n';
            }
        }
        SCOPED_TRACE(seed);
        velt_run r = run_velt(in, no_interpreter());
        EXPECT_EQ(r.status, 0);
        ASSERT_GE(r.err.size(), CLOSING.size());
        EXPECT_EQ(r.err.substr(r.err.size() - CLOSING.size()), CLOSING);
    }
}

struct bad_line {
    const char* name;
    std::string input;
    std::string out;  // after the start-up screen
    std::string err;
};

void PrintTo(const bad_line& c, std::ostream* os) {
    *os << c.name;
}

const bad_line bad_lines[] = {
    {"HighBytes", "\x80\x81\xfe\xff\nhistory \xa5\nbye\n", BEL + P + BEL + P, ERR + ERR + CLOSING},
    // A bracket whose conversion underflows holds 0: refused, then asked for.
    {"UnderflowingValue", "design [1e-999][75][10]\n0\n0\n0\n", BEL + BEL + BEL,
     ERR + HEADER + ASK + HEADER + " Input impedance Z1(ohm) ( port 1 ) > " + READ_FAILED +
         CLOSING},
    // Forms that are no decimal number are malformed brackets: nothing is asked.
    {"HexadecimalValue", "design [0x10][75][10]\nbye\n", BEL + P, ERR + CLOSING},
    {"InfinityWord", "design [inf][75][10]\nbye\n", BEL + P, ERR + CLOSING},
    {"NanWord", "design [nan][75][10]\nbye\n", BEL + P, ERR + CLOSING},
    {"HugeDesignNumber", "!99999999999\n!2147483648 -f\nbye\n", P + P,
     "\nWarning ! : 過去の設計値がありません.\n\n\nWarning ! : 過去の設計値がありません.\n\n" +
         CLOSING},
};

class BadLine : public ::testing::TestWithParam<bad_line> {};

TEST_P(BadLine, IsHandled) {
    const bad_line& c = GetParam();
    velt_run r = run_velt(c.input, no_interpreter());
    EXPECT_EQ(r.out, STARTUP + c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadLine, ::testing::ValuesIn(bad_lines),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
