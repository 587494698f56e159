// Designs as a whole program: parameter entry, the fresh and stored layouts, the history store,
// recall commands and the figures, all on the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/run_velt.h"

namespace {

const std::string PAGER = "\nどれかキーを押してください.\n";

// 50 to 75 ohms at 10 dB, as printed.
const std::string VALUES_50_75 =
    "Power Attenuate Level  -10 [dB]\n"
    "   Input impedance Z1  50 [ohm]\n"
    "  Output impedance Z2  75 [ohm]\n";
const std::string T_50_75 =
    "\nType of ATT : T\n\tR1=18.078 [ohm]  R2=48.6335 [ohm]  R3=43.0331 [ohm]\n";
const std::string PI_50_75 =
    "\nType of ATT : Pi\n\tR1=77.1073 [ohm]  R2=207.435 [ohm]  R3=87.1421 [ohm]\n";

std::string fresh(int n, const std::string& values, const std::string& sections) {
    return "\n\nDesigned No." + std::to_string(n) + "\n" + values + sections;
}
// A stored design on the screen: each resistor line is followed by an empty line.
std::string stored(int n, const std::string& values, const std::string& sections) {
    return "\nDesigned No." + std::to_string(n) + "\n" + values + sections;
}
const std::string BOTH_50_75 = T_50_75 + "\n" + PI_50_75 + "\n";

TEST(Design, InlineValuesPrintBothPadsInTheFreshLayout) {
    velt_run r = run_velt("design [50][75][10]\nbye\n");
    EXPECT_EQ(r.out,
              STARTUP +
                  "\n\nDesigned No.1\nPower Attenuate Level  -10 [dB]\n"
                  "   Input impedance Z1  50 [ohm]\n  Output impedance Z2  75 [ohm]\n"
                  "\nType of ATT : T\n\tR1=18.078 [ohm]  R2=48.6335 [ohm]  R3=43.0331 [ohm]\n\n"
                  "\nType of ATT : Pi\n\tR1=77.1073 [ohm]  R2=207.435 [ohm]  R3=87.1421 [ohm]\n\n" +
                  P);
    EXPECT_EQ(r.err, CLOSING);
}

TEST(Design, RecallShowsTheStoredLayout) {
    velt_run r = run_velt("design [50][75][10]\n!!\n!1\n!20\nhistory\nbye\n");
    std::string s = stored(1, VALUES_50_75, BOTH_50_75);
    EXPECT_EQ(r.out,
              STARTUP + fresh(1, VALUES_50_75, BOTH_50_75) + P + s + P + s + P + s + P + s + P);
    EXPECT_EQ(r.err, CLOSING);
}

struct design_case {
    const char* name;
    std::string input;
    std::string out;  // after the start-up screen
    std::string err;
};

void PrintTo(const design_case& c, std::ostream* os) {
    *os << c.name;
}

const std::string T_ONLY = T_50_75 + "\n";
const std::string PI_ONLY = PI_50_75 + "\n";

const design_case design_cases[] = {
    // The kind comes from the option group that ends the line; f never changes it.
    {"OptionT", "design [50][75][10] -t\nbye\n", fresh(1, VALUES_50_75, T_ONLY) + P, CLOSING},
    {"OptionP", "design [50][75][10] /P\nbye\n", fresh(1, VALUES_50_75, PI_ONLY) + P, CLOSING},
    {"OptionTP", "design [50][75][10] -pt\nbye\n", fresh(1, VALUES_50_75, BOTH_50_75) + P, CLOSING},
    {"PromptsForAllThree", "design\n50\n75\n10\nbye\n", fresh(1, VALUES_50_75, BOTH_50_75) + P,
     HEADER + ASK + CLOSING},
    {"PromptsWithOption", "design -t\n50\n75\n10\nbye\n", fresh(1, VALUES_50_75, T_ONLY) + P,
     HEADER + ASK + CLOSING},
    // Answers: only the number at the start counts.
    {"AnswerForms", "design -p\n  75ohm\n\t7.5e1\n1e1 dB\nbye\n",
     fresh(1,
           "Power Attenuate Level  -10 [dB]\n   Input impedance Z1  75 [ohm]\n"
           "  Output impedance Z2  75 [ohm]\n",
           "\nType of ATT : Pi\n\tR1=144.371 [ohm]  R2=144.371 [ohm]  R3=106.727 [ohm]\n"
           "\n") +
         P,
     HEADER + ASK + CLOSING},
    // A bad cycle rings the bell and asks all three again; the last cycle's answers count.
    {"ReaskAfterZeroOrWord", "design -t\n50\n75\n0\n1\n2\nabc\n50\n75\n10\nbye\n",
     BEL + BEL + fresh(1, VALUES_50_75, T_ONLY) + P,
     HEADER + ASK + HEADER + ASK + HEADER + ASK + CLOSING},
    {"ReaskAfterNegativeEmptyInfOrNan",
     "design -t\n-50\n75\n10\n\n75\n10\ninf\nnan\n0x10\n50\n75\n10\nbye\n",
     BEL + BEL + BEL + fresh(1, VALUES_50_75, T_ONLY) + P,
     HEADER + ASK + HEADER + ASK + HEADER + ASK + HEADER + ASK + CLOSING},
    // An answer beyond the double range is no valid value either.
    {"ReaskAfterOverflow", "design -t\n1e999\n75\n10\n50\n75\n10\nbye\n",
     BEL + fresh(1, VALUES_50_75, T_ONLY) + P, HEADER + ASK + HEADER + ASK + CLOSING},
    // An answer over 79 characters, or with a NUL byte, counts as 0.
    {"OverlongAnswerIsZero",
     "design -t\n50\n75\n" + std::string(80, '1') + "\n50\n75\n" + std::string("10\0", 3) +
         "\n50\n75\n10" + std::string(77, ' ') + "\nbye\n",
     BEL + BEL + fresh(1, VALUES_50_75, T_ONLY) + P,
     HEADER + ASK + HEADER + ASK + HEADER + ASK + CLOSING},
    // Faulty inline values: the error, then the prompts; the kind comes from the ending token.
    {"MissingInlineValue", "design [50][75]\n50\n75\n10\nbye\n",
     BEL + fresh(1, VALUES_50_75, BOTH_50_75) + P, ERR + HEADER + ASK + CLOSING},
    {"OptionInPlaceOfAValue", "design [50] -t\n50\n75\n10\nbye\n",
     BEL + fresh(1, VALUES_50_75, BOTH_50_75) + P, ERR + HEADER + ASK + CLOSING},
    {"ZeroInlineValueWithOptions", "design [0][75][10] -pf\n50\n75\n10\nbye\n",
     BEL + fresh(1, VALUES_50_75, PI_ONLY) + P, ERR + HEADER + ASK + CLOSING},
    {"NegativeInfiniteInlineValue", "design [-1e999][75][10] -t\n50\n75\n10\nbye\n",
     BEL + fresh(1, VALUES_50_75, T_ONLY) + P, ERR + HEADER + ASK + CLOSING},
    // A malformed bracket is an error token where the first value should be: nothing is asked.
    {"OverflowingInlineValue", "design [1e999][75][10]\nbye\n", BEL + P, ERR + CLOSING},
    // A sign or a point alone is no number: the bracket does not end where the reading stopped.
    {"SignAloneInlineValue", "design [+][75][10]\nbye\n", BEL + P, ERR + CLOSING},
    {"PointAloneInlineValue", "design [50][.][10] -t\n!!\nbye\n", BEL + P + P,
     ERR + NO_PAST + CLOSING},
    {"MinusAloneInlineValue", "design [50][75][-]\nbye\n", BEL + P, ERR + CLOSING},
    // A misplaced ending token: the error and nothing else.
    {"FourthValue", "design [50][75][10][5]\n!!\nbye\n", BEL + P + P, ERR + NO_PAST + CLOSING},
    {"CommandWordAfterValues", "design [50][75][10] fig\nbye\n", BEL + P, ERR + CLOSING},
    {"WordAfterDesign", "design x\nbye\n", BEL + P, ERR + CLOSING},
    {"BadOptionGroup", "design [50][75][10] -x\nbye\n", BEL + P, ERR + CLOSING},
    // Values beyond single precision print finite when fresh and as infinity from the store.
    {"HugeImpedanceFromTheStore", "design [1e39][1e39][10] -t\n!!\nbye\n",
     fresh(1,
           "Power Attenuate Level  -10 [dB]\n   Input impedance Z1  1e+39 [ohm]\n"
           "  Output impedance Z2  1e+39 [ohm]\n",
           "\nType of ATT : T\n\tR1=5.19494e+38 [ohm]  R2=5.19494e+38 [ohm]  R3=7.02728e+38 "
           "[ohm]\n\n") +
         P +
         stored(1,
                "Power Attenuate Level  -10 [dB]\n   Input impedance Z1  Inf [ohm]\n"
                "  Output impedance Z2  Inf [ohm]\n",
                "\nType of ATT : T\n\tR1=Inf [ohm]  R2=Inf [ohm]  R3=Inf [ohm]\n\n") +
         P,
     CLOSING},
};

class DesignTranscript : public ::testing::TestWithParam<design_case> {};

TEST_P(DesignTranscript, OutputAndErrors) {
    const design_case& c = GetParam();
    velt_run r = run_velt(c.input);
    EXPECT_EQ(r.out, STARTUP + c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, DesignTranscript, ::testing::ValuesIn(design_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// End of input at any of the three prompts: the read failure, nothing designed, a normal end.
TEST(Design, EndOfInputAtEachPrompt) {
    const char* inputs[] = {"design\n", "design\n50\n", "design -t\n50\n75\n",
                            "design [0][1][1]\n50\n75\n"};
    for (const char* in : inputs) {
        SCOPED_TRACE(in);
        velt_run r = run_velt(in);
        EXPECT_EQ(r.out.find("Designed"), std::string::npos);
        EXPECT_EQ(r.out.substr(r.out.size() - 1), BEL);
        EXPECT_EQ(r.err.substr(r.err.size() - READ_FAILED.size() - CLOSING.size()),
                  READ_FAILED + CLOSING);
        EXPECT_EQ(r.status, 0);
    }
}

std::string designs(int count, const char* line = "design [50][75][10]\n") {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += line;
    return s;
}

TEST(Store, TwentiethDesignCautionsAndTheTwentyFirstDropsTheFirst) {
    run_options o;
    o.merge = true;
    velt_run r = run_velt(
        designs(19) + "design [50][50][10] -t\ndesign [75][50][10] -p\n!1\n!19\n!20\nbye\n", o);
    // The 20th design: its report, then the bell and the caution, then the prompt.
    std::size_t at20 = r.merged.find(
        "\n\nDesigned No.20\nPower Attenuate Level  -10 [dB]\n   Input impedance Z1  50 [ohm]\n  "
        "Output impedance Z2  50 [ohm]\n\nType of ATT : T\n");
    ASSERT_NE(at20, std::string::npos);
    EXPECT_NE(r.merged.find("R3=35.1364 [ohm]\n\n" + BEL + CAUTION + P, at20), std::string::npos);
    // The 21st is numbered 20 too; the old number 2 is now number 1, the 20th design number 19.
    std::size_t at21 = r.merged.find(
        "\n\nDesigned No.20\nPower Attenuate Level  -10 [dB]\n   Input impedance Z1  75 [ohm]");
    ASSERT_NE(at21, std::string::npos);
    EXPECT_NE(r.merged.find("R3=87.1421 [ohm]\n\n" + BEL + CAUTION + P, at21), std::string::npos);
    std::string rest =
        r.merged.substr(r.merged.find(CAUTION + P, at21) + CAUTION.size() + P.size());
    std::string stored75 =
        stored(20,
               "Power Attenuate Level  -10 [dB]\n   Input impedance Z1  75 [ohm]\n"
               "  Output impedance Z2  50 [ohm]\n",
               "\nType of ATT : Pi\n\tR1=207.435 [ohm]  R2=77.1073 [ohm]  R3=87.1421 [ohm]\n\n");
    std::string stored50 =
        stored(19,
               "Power Attenuate Level  -10 [dB]\n   Input impedance Z1  50 [ohm]\n"
               "  Output impedance Z2  50 [ohm]\n",
               "\nType of ATT : T\n\tR1=25.9747 [ohm]  R2=25.9747 [ohm]  R3=35.1364 [ohm]\n\n");
    EXPECT_EQ(rest.substr(0, rest.find(P) + P.size()), stored(1, VALUES_50_75, BOTH_50_75) + P);
    EXPECT_NE(rest.find(P + stored50 + P), std::string::npos);
    // "!20" pages through all 20, with 19 paging prompts, the last block being the newest.
    EXPECT_NE(rest.find(PAGER + stored75 + P + CLOSING), std::string::npos);
    std::size_t prompts = 0;
    for (std::size_t at = rest.find(PAGER); at != std::string::npos; at = rest.find(PAGER, at + 1))
        ++prompts;
    EXPECT_EQ(prompts, 19u);
}

TEST(Store, TwentyFiveDesignsKeepTheLastTwenty) {
    std::string in;
    for (int i = 1; i <= 25; ++i)
        in += "design [" + std::to_string(i) + "][50][10] -t\n";
    velt_run r = run_velt(in + "!1\n!20\nbye\n");
    std::size_t cautions = 0;
    for (std::size_t at = r.err.find(CAUTION); at != std::string::npos;
         at = r.err.find(CAUTION, at + 1))
        ++cautions;
    EXPECT_EQ(cautions, 6u);
    // "!1" shows the run's 6th design, and "!20" ends with its 25th as number 20.
    std::size_t last = r.out.find(
        "\n\nDesigned No.20\nPower Attenuate Level  -10 [dB]\n   Input impedance Z1  25 [ohm]\n");
    ASSERT_NE(last, std::string::npos);
    std::size_t bang1 = r.out.find(
        P + "\nDesigned No.1\nPower Attenuate Level  -10 [dB]\n   Input impedance Z1  6 [ohm]\n",
        last);
    EXPECT_NE(bang1, std::string::npos);
    EXPECT_NE(
        r.out.find(
            "\nDesigned No.20\nPower Attenuate Level  -10 [dB]\n   Input impedance Z1  25 [ohm]\n",
            bang1),
        std::string::npos);
}

const design_case recall_cases[] = {
    {"EmptyStoreGivesOnlyTheWarning", "history\n!!\n!5\n!20\nbye\n", P + P + P + P,
     NO_PAST + NO_PAST + NO_PAST + NO_PAST + CLOSING},
    {"ResetEmptiesTheStore", "design [50][75][10]\nreset\n!!\nhistory\ndesign [50][75][10]\nbye\n",
     fresh(1, VALUES_50_75, BOTH_50_75) + P + P + P + P + fresh(1, VALUES_50_75, BOTH_50_75) + P,
     NO_PAST + NO_PAST + CLOSING},
    {"ResetWithArgumentsKeepsTheStore", "design [50][75][10]\nreset -f\nreset 5\n!!\nbye\n",
     fresh(1, VALUES_50_75, BOTH_50_75) + P + BEL + P + BEL + P +
         stored(1, VALUES_50_75, BOTH_50_75) + P,
     ERR + ERR + CLOSING},
    {"NumberBeyondTheStore", "design [50][75][10] -t\n!2\n!21\n!99999999999\n!1\nbye\n",
     fresh(1, VALUES_50_75, T_ONLY) + P + P + P + P + stored(1, VALUES_50_75, T_ONLY) + P,
     NO_SUCH + NO_SUCH + NO_SUCH + CLOSING},
    {"RecallWithTrailingWord", "design [50][75][10] -t\n!2 x\n!1 x\nbye\n",
     fresh(1, VALUES_50_75, T_ONLY) + P + BEL + P + BEL + P, ERR + ERR + CLOSING},
    {"HistoryOfThreePagesTwice",
     "design [50][75][10] -t\ndesign [50][75][10] -p\ndesign [50][75][10]\nhistory\nbye\n",
     fresh(1, VALUES_50_75, T_ONLY) + P + fresh(2, VALUES_50_75, PI_ONLY) + P +
         fresh(3, VALUES_50_75, BOTH_50_75) + P + stored(1, VALUES_50_75, T_ONLY) + PAGER +
         stored(2, VALUES_50_75, PI_ONLY) + PAGER + stored(3, VALUES_50_75, BOTH_50_75) + P,
     CLOSING},
    {"TOnlyDesignOverAnEarlierPiDesign",
     "design [50][75][10] -p\nreset\ndesign [50][75][10] -t\n!!\nbye\n",
     fresh(1, VALUES_50_75, PI_ONLY) + P + P + fresh(1, VALUES_50_75, T_ONLY) + P +
         stored(1, VALUES_50_75, T_ONLY) + P,
     CLOSING},
};

INSTANTIATE_TEST_SUITE_P(Recall, DesignTranscript, ::testing::ValuesIn(recall_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// Where the evaluation is undefined (1 - c vanishes for 100 to 10 ohms at 10 dB) the values
// print as IEEE values and the program goes on.
TEST(Design, UndefinedCaseStillPrintsAndStores) {
    velt_run r = run_velt("design [100][10][10] -p\n!!\nbye\n");
    std::size_t fresh_at = r.out.find("\nType of ATT : Pi\n\tR1=");
    ASSERT_NE(fresh_at, std::string::npos);
    std::string r1 = r.out.substr(fresh_at + 22, r.out.find(' ', fresh_at + 22) - fresh_at - 22);
    EXPECT_TRUE(r1 == "Inf" || r1 == "-Inf" || r1 == "NaN") << r1;
    EXPECT_NE(r.out.find("\nDesigned No.1\n", fresh_at), std::string::npos);
    EXPECT_EQ(r.err, CLOSING);
    EXPECT_EQ(r.status, 0);
}

TEST(Figures, FigCommandsDrawTheChosenPads) {
    EXPECT_EQ(T_FIGURE.size(), 352u);
    EXPECT_EQ(PI_FIGURE.size(), 388u);
    velt_run r = run_velt("fig\nfig -t\nfig -p\nfig -pt\nfig / t p\nbye\n");
    EXPECT_EQ(r.out, STARTUP + T_FIGURE + PI_FIGURE + P + T_FIGURE + P + PI_FIGURE + P + T_FIGURE +
                         PI_FIGURE + P + T_FIGURE + PI_FIGURE + P);
    EXPECT_EQ(r.err, CLOSING);
}

}  // namespace

// The number of write(2) calls velt makes to standard output for an input given through a pipe,
// counted with strace; -1 when strace cannot trace here.
int stdout_writes(const std::string& input, const std::string& dir) {
    const std::string log = dir + "/strace.log";
    run_options o;
    o.dir = dir;
    o.prefix = {"strace", "-o", log, "-e", "trace=write"};
    o.env = {
        "ASAN_OPTIONS=detect_leaks=0"};  // the leak check of a sanitizer build cannot run traced
    velt_run r = run_velt(input, o);
    if (r.status != 0) return -1;
    std::string text = read_file(log);
    int writes = 0;
    for (std::size_t at = text.find("write(1,"); at != std::string::npos;
         at = text.find("write(1,", at + 1))
        ++writes;
    return writes;
}

// Off a terminal nothing waits at the pager's prompts, so a history command writes its pages at
// most once, not once per prompt.
TEST(PagerOffATerminal, HistoryWritesAtMostOncePerCommand) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed or cannot trace here (Debian: strace)";
    std::string designs;
    for (int i = 1; i <= 20; ++i)
        designs += "design [50][75][" + std::to_string(i) + "]\n";
    temp_dir dir;
    const int without = stdout_writes(designs + "bye\n", dir.path);
    const int with = stdout_writes(designs + "history\nhistory\n!20\nbye\n", dir.path);
    ASSERT_GT(without, 0);
    ASSERT_GT(with, 0);
    EXPECT_LE(with - without, 3);
}
