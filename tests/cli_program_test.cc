// The command line for scripts, as a whole program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_velt.h"

namespace {

velt_run cli(const std::vector<std::string>& args) {
    run_options o;
    o.args = args;
    return run_velt("", o);
}

// The six resistor values in the order T R1..R3, Pi R1..R3, as the interactive report prints them.
std::vector<std::string> interactive_values(const std::string& z1, const std::string& z2,
                                            const std::string& db) {
    velt_run r = run_velt("design [" + z1 + "][" + z2 + "][" + db + "]\nbye\n");
    std::vector<std::string> values;
    for (std::size_t at = r.out.find("R"); at != std::string::npos; at = r.out.find("R", at + 1)) {
        if (r.out.compare(at + 2, 1, "=") != 0) continue;
        values.push_back(r.out.substr(at + 3, r.out.find(' ', at) - at - 3));
    }
    return values;
}

// The exact column of the text report's resistor rows.
std::vector<std::string> cli_values(const std::string& z1, const std::string& z2,
                                    const std::string& db) {
    velt_run r = cli({"design", z1, z2, db});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> values;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  R", 0) != 0 || line.find("[ohm]") == std::string::npos) continue;
        std::istringstream words(line.substr(line.find("]") + 1));
        std::string v;
        words >> v;
        values.push_back(v);
    }
    return values;
}

TEST(Cli, ExactValuesAgreeWithTheInteractiveProgram) {
    const char* cases[][3] = {{"50", "75", "10"}, {"75", "50", "10"},   {"50", "50", "0.001"},
                              {"50", "75", "3"},  {"600", "600", "20"}, {"1", "1e6", "200"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c[0]) + " " + c[1] + " " + c[2]);
        std::vector<std::string> expected = interactive_values(c[0], c[1], c[2]);
        ASSERT_EQ(expected.size(), 6u);
        EXPECT_EQ(cli_values(c[0], c[1], c[2]), expected);
    }
}

// The whole text report of a bridged-T pad: the arms wrapped within 80 columns, four arms in
// every column and alternative, the cards of the circuit with their ports. Its numbers are
// checked against ngspice by tests/sim/standard_values_test.py, which runs this case too.
TEST(Cli, TextReportOfABridgedTPad) {
    velt_run r = cli({"design", "50", "50", "10", "--type", "bt", "--series", "E24", "--spice"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, R"(Pad from Z1 = 50 ohm (port 1) to Z2 = 50 ohm (port 2), loss 10 dB
Standard values: E24, nearest by ratio
Chosen: --optimize balanced over the nearest value and 2 each side of every arm

Bridged-T pad: R1 series arm at port 1, R2 series arm at port 2,
  R3 bridge from port 1 to port 2, R4 shunt arm
                                 exact   E24 nearest    E24 chosen
  R1 [ohm]                          50            51            43
  R2 [ohm]                          50            51            43
  R3 [ohm]                     108.114           110           130
  R4 [ohm]                     23.1238            24            27
  R1 deviation [%]                   0             2           -14
  R2 deviation [%]                   0             2           -14
  R3 deviation [%]                   0       1.74457       20.2436
  R4 deviation [%]                   0       3.78933        16.763
  Z at port 1 [ohm]                 50       51.0624       50.0926
  Z at port 2 [ohm]                 50       51.0624       50.0926
  return loss 1 [dB]               Inf       39.5661       60.6718
  return loss 2 [dB]               Inf       39.5661       60.6718
  VSWR 1                             1       1.02125       1.00185
  VSWR 2                             1       1.02125       1.00185
  loss [dB]                         10       9.94151       9.92957
  insertion loss [dB]               10       9.94199       9.92957
  loss error [dB]                    0    -0.0584915    -0.0704333
  Next sets by --optimize balanced (the chosen set is 1.):
  2. R1 47, R2 47, R3 130, R4 27 ohm
     loss error 0.00696082 dB, return loss 33.2112 dB / 33.2112 dB
  3. R1 51, R2 51, R3 110, R4 24 ohm
     loss error -0.0584915 dB, return loss 39.5661 dB / 39.5661 dB

* Bridged-T pad, exact values, 50 ohm to 50 ohm, 10 dB
* ports: p1 port 1, p2 port 2, com the common terminal of both ports
.subckt velt_bt p1 p2 com
R1 p1 mid 50
R2 mid p2 50
R3 p1 p2 108.11388300841898
R4 mid com 23.123764778713216
.ends velt_bt
* Bridged-T pad, E24 nearest values, 50 ohm to 50 ohm, 10 dB
* ports: p1 port 1, p2 port 2, com the common terminal of both ports
.subckt velt_bt_e24_nearest p1 p2 com
R1 p1 mid 51
R2 mid p2 51
R3 p1 p2 110
R4 mid com 24
.ends velt_bt_e24_nearest
* Bridged-T pad, E24 chosen values, 50 ohm to 50 ohm, 10 dB
* ports: p1 port 1, p2 port 2, com the common terminal of both ports
.subckt velt_bt_e24_chosen p1 p2 com
R1 p1 mid 43
R2 mid p2 43
R3 p1 p2 130
R4 mid com 27
.ends velt_bt_e24_chosen
* Bridged-T pad, E24 alternative 1 values, 50 ohm to 50 ohm, 10 dB
* ports: p1 port 1, p2 port 2, com the common terminal of both ports
.subckt velt_bt_e24_alt1 p1 p2 com
R1 p1 mid 47
R2 mid p2 47
R3 p1 p2 130
R4 mid com 27
.ends velt_bt_e24_alt1
* Bridged-T pad, E24 alternative 2 values, 50 ohm to 50 ohm, 10 dB
* ports: p1 port 1, p2 port 2, com the common terminal of both ports
.subckt velt_bt_e24_alt2 p1 p2 com
R1 p1 mid 51
R2 mid p2 51
R3 p1 p2 110
R4 mid com 24
.ends velt_bt_e24_alt2
)");
}

// The whole text report, layout and all. Its numbers are checked against ngspice by
// tests/sim/standard_values_test.py, which runs this case (50 50 10, E24, 1 W) too.
TEST(Cli, TextReportWithStandardValuesPowerAndSpice) {
    velt_run r = cli(
        {"design", "50", "50", "10", "--series", "E24", "--power", "1", "--spice", "--type", "t"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, R"(Pad from Z1 = 50 ohm (port 1) to Z2 = 50 ohm (port 2), loss 10 dB
Standard values: E24, nearest by ratio
Chosen: --optimize balanced over the nearest value and 2 each side of every arm

T-pad: R1 series arm at port 1, R2 series arm at port 2, R3 shunt arm
                                 exact   E24 nearest    E24 chosen
  R1 [ohm]                     25.9747            27            27
  R2 [ohm]                     25.9747            27            27
  R3 [ohm]                     35.1364            36            36
  R1 deviation [%]                   0       3.94733       3.94733
  R2 deviation [%]                   0       3.94733       3.94733
  R3 deviation [%]                   0        2.4578        2.4578
  Z at port 1 [ohm]                 50        51.531        51.531
  Z at port 2 [ohm]                 50        51.531        51.531
  return loss 1 [dB]               Inf       36.4326       36.4326
  return loss 2 [dB]               Inf       36.4326       36.4326
  VSWR 1                             1       1.03062       1.03062
  VSWR 2                             1       1.03062       1.03062
  loss [dB]                         10       10.0665       10.0665
  insertion loss [dB]               10       10.0675       10.0675
  loss error [dB]                    0     0.0665023     0.0665023
  power in R1 [W]             0.519494      0.523838      0.523838
  power in R2 [W]            0.0519494     0.0531673     0.0531673
  power in R3 [W]             0.328557       0.32431       0.32431
  power into Z2 [W]                0.1      0.098458      0.098458
  Next sets by --optimize balanced (the chosen set is 1.):
  2. R1 24, R2 24, R3 33 ohm
     loss error -0.0677638 dB, return loss 29.6776 dB / 29.6776 dB
  3. R1 22, R2 27, R3 33 ohm
     loss error 0.00964028 dB, return loss 25.7597 dB / 48.5702 dB
Verdict, exact: can be built as asked: no rating given; each part needs at least
  1.03899 W at 50 % derating.
Verdict, E24 nearest: can be built as asked: no rating given; each part needs at
  least 1.04768 W at 50 % derating.
Verdict, E24 chosen: can be built as asked: no rating given; each part needs at
  least 1.04768 W at 50 % derating.

* T-pad, exact values, 50 ohm to 50 ohm, 10 dB; ports p1, p2 and com, the common terminal
.subckt velt_t p1 p2 com
R1 p1 mid 25.974692664795768
R2 mid p2 25.974692664795768
R3 mid com 35.136418446315325
.ends velt_t
* T-pad, E24 nearest values, 50 ohm to 50 ohm, 10 dB; ports p1, p2 and com, the common terminal
.subckt velt_t_e24_nearest p1 p2 com
R1 p1 mid 27
R2 mid p2 27
R3 mid com 36
.ends velt_t_e24_nearest
* T-pad, E24 chosen values, 50 ohm to 50 ohm, 10 dB; ports p1, p2 and com, the common terminal
.subckt velt_t_e24_chosen p1 p2 com
R1 p1 mid 27
R2 mid p2 27
R3 mid com 36
.ends velt_t_e24_chosen
* T-pad, E24 alternative 1 values, 50 ohm to 50 ohm, 10 dB; ports p1, p2 and com, the common terminal
.subckt velt_t_e24_alt1 p1 p2 com
R1 p1 mid 24
R2 mid p2 24
R3 mid com 33
.ends velt_t_e24_alt1
* T-pad, E24 alternative 2 values, 50 ohm to 50 ohm, 10 dB; ports p1, p2 and com, the common terminal
.subckt velt_t_e24_alt2 p1 p2 com
R1 p1 mid 22
R2 mid p2 27
R3 mid com 33
.ends velt_t_e24_alt2
)");
}

TEST(Cli, MinimumLossAndWarningBelowIt) {
    velt_run r = cli({"design", "50", "75", "3"});
    EXPECT_NE(r.out.find("Minimum loss between the ports: 5.71948 dB\n"), std::string::npos);
    EXPECT_NE(r.out.find("Warning: 3 dB is below the minimum loss of 5.71948 dB: some resistors "
                         "are\n  negative, and the pad cannot be built from passive resistors.\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  R1 [ohm]                    -23.3473\n"), std::string::npos);
    velt_run above = cli({"design", "50", "75", "6"});
    EXPECT_EQ(above.out.find("Warning"), std::string::npos);

    velt_run m = cli({"minloss", "75", "50"});
    EXPECT_EQ(m.out,
              "Minimum loss between Z1 = 75 ohm and Z2 = 50 ohm: 5.71948 dB\n"
              "L-pad: series arm 43.3013 ohm at port 1, shunt arm 86.6025 ohm across port 2\n");
    EXPECT_EQ(m.status, 0);
}

// JSON output is one object that a JSON reader takes, and it tells apart a perfect match
// ("inf", matched), an arm with no standard value (kind "none", figures null) and a link.
TEST(Cli, JsonTellsMatchedNoValueAndLinkApart) {
    const std::string check =
        "import json, sys\n"
        "d = json.load(sys.stdin)\n"
        "assert d['schema'] == 'velt.design/2', d['schema']\n"
        "assert [p['type'] for p in d['pads']] == ['t', 'pi']\n"
        "t = d['pads'][0]['columns']\n"
        "names = ['exact', 'nearest', 'chosen', 'alternative', 'alternative']\n"
        "assert [c['column'] for c in t] == names[:int(sys.argv[3])], t\n"
        "assert t[0]['return_loss1_db'] == 'inf' and t[0]['matched'] is True\n"
        "assert t[1]['arms'][0]['kind'] == sys.argv[1], t[1]['arms'][0]\n"
        "assert (t[1]['loss_db'] is None) == (sys.argv[1] == 'none')\n"
        "assert t[1]['matched'] in (False, None)\n"
        "assert d['pads'][0]['spice'].count('.subckt') == int(sys.argv[2])\n"
        "print('ok')\n";
    temp_dir tmp;
    const std::string& dir = tmp.path;
    write_file(dir + "/check.py", check);
    struct row {
        std::string level, kind, subcircuits, columns;
    } rows[] = {
        {"3", "none", "1", "3"},                  // below the minimum loss: R1 is -23.3 ohm
        {"5.719475475333594", "link", "5", "5"},  // at the minimum loss: R1 is -3e-16 ohm
        {"10", "resistor", "5", "5"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.level);
        run_options o;
        o.dir = dir;
        o.args = {"design", "50", "75", c.level, "--format", "json", "--series", "E24", "--spice"};
        velt_run r = run_velt("", o);
        ASSERT_EQ(r.status, 0);
        write_file(dir + "/out.json", r.out);
        std::string cmd = "/usr/bin/python3 " + dir + "/check.py " + c.kind + " " + c.subcircuits +
                          " " + c.columns + " < " + dir + "/out.json 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[4096] = {};
        std::string said(buf, fread(buf, 1, sizeof buf - 1, p));
        EXPECT_EQ(pclose(p), 0);
        EXPECT_EQ(said, "ok\n");
    }
}

// A singular value is "nan", an infinite one "inf", never null: at 1e-20 dB the exact R3 of a
// T-pad is 2 sqrt(N Z1 Z2) / (N - 1) with N - 1 = 0 in double precision.
TEST(Cli, JsonSpellsSingularAndInfiniteValues) {
    velt_run r = cli({"design", "50", "50", "1e-20", "--type", "t", "--format", "json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"exact_ohm\":\"inf\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"loss_db\":\"nan\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("null,\"vswr"), std::string::npos) << r.out;
}

// Equal impedances need no loss: design and minloss say 0 alike.
TEST(Cli, MinimumLossOfEqualImpedancesIsZeroInBothCommands) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"design", "75", "75", "10"}, {"minloss", "75", "75"}}) {
        args.insert(args.end(), {"--format", "json"});
        velt_run r = cli(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("\"min_loss_db\":0.0,"), std::string::npos) << r.out;
    }
}

// The last of a repeated option counts.
TEST(Cli, LastOptionWins) {
    velt_run r = cli({"design", "50", "75", "10", "--type", "t", "--type", "pi", "--format", "json",
                      "--format", "text"});
    EXPECT_EQ(r.out.find("T-pad"), std::string::npos);
    EXPECT_NE(r.out.find("Pi-pad"), std::string::npos);
    EXPECT_EQ(r.out.rfind("Pad from", 0), 0u);
}

// A report that cannot be written is a failure, not a success.
TEST(Cli, UnwritableOutputFails) {
    for (std::vector<std::string> args : {std::vector<std::string>{"design", "50", "75", "10"},
                                          std::vector<std::string>{"--version"}}) {
        run_options o;
        o.prefix = {"sh", "-c", "exec \"$0\" \"$@\" > /dev/full"};
        o.args = args;
        velt_run r = run_velt("", o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "velt: the report could not be written to standard output\n");
    }
}

// The smallest arm built as a resistor is by default a five-hundredth of the smaller port
// impedance: the 20 mohm shunt arm of a 40 dB T-pad between 0.5 and 2 ohm is kept (the T-pad of
// 50 and 200 ohm keeps its 2 ohm arm), and a --min-r given holds as it is. The figures of this
// pad are checked against ngspice by tests/sim/standard_values_test.py.
TEST(Cli, SmallestArmFollowsTheImpedances) {
    const std::vector<std::string> low = {"design", "0.5",      "2",   "40",       "--type",
                                          "t",      "--series", "E24", "--format", "json"};
    for (const auto& c : std::vector<std::pair<std::vector<std::string>, const char*>>{
             {{}, "resistor"}, {{"--min-r", "0.1"}, "link"}}) {
        std::vector<std::string> args = low;
        args.insert(args.end(), c.first.begin(), c.first.end());
        const velt_run r = cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        SCOPED_TRACE(r.out);
        const std::string kind = std::string("\"kind\":\"") + c.second + "\"";
        // The R3 of the nearest and the chosen columns.
        std::size_t at = r.out.find("\"column\":\"nearest\"");
        for (int k = 0; k < 2; ++k) {
            ASSERT_NE(at, std::string::npos);
            at = r.out.find("\"name\":\"r3\"", at);
            ASSERT_NE(at, std::string::npos);
            EXPECT_EQ(r.out.compare(r.out.find("\"kind\"", at), kind.size(), kind), 0);
            at = r.out.find("\"column\":\"chosen\"", at);
        }
        EXPECT_NE(r.out.find(c.first.empty() ? "\"min_r_ohm\":0.001," : "\"min_r_ohm\":0.1,"),
                  std::string::npos);
    }
    // As the T-pad between 50 and 200 ohm, a hundred times the impedances, keeps its 2 ohm arm.
    const velt_run text = cli({"design", "0.5", "2", "40", "--type", "t", "--series", "E24"});
    EXPECT_NE(text.out.find("  R3 [ohm]                    0.020002          0.02          0.02\n"),
              std::string::npos)
        << text.out;
}

// Pads without finite values get no subcircuit a simulator would choke on.
TEST(Cli, NoSubcircuitForValuesThatAreNotFinite) {
    velt_run r = cli({"design", "50", "75", "10000", "--type", "pi", "--spice"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.out.find("* Pi-pad, exact values, 50 ohm to 75 ohm, 10000 dB: not every resistor is "
                   "finite, no subcircuit\n"),
        std::string::npos);
    EXPECT_EQ(r.out.find(".subckt"), std::string::npos);
}

// The whole text of the tolerance, Monte Carlo and fault analyses of one column. Its numbers are
// checked against circuit algebra and ngspice by tests/sim/tolerance_test.py, which runs this
// case (its first pad, seed 1) too.
TEST(Cli, TextReportWithToleranceMonteCarloAndFaults) {
    velt_run r = cli(
        {"design",    "50",  "75",        "10",      "--type",      "pi",
         "--series",  "E24", "--analyse", "nearest", "--mc",        "2999",
         "--seed",    "1",   "--dist",    "uniform", "--spec-loss", "0.3",
         "--spec-rl", "30",  "--power",   "1",       "--faults",    "open,short,reverse,vswr=2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, R"(Pad from Z1 = 50 ohm (port 1) to Z2 = 75 ohm (port 2), loss 10 dB
Minimum loss between the ports: 5.71948 dB
Standard values: E24, nearest by ratio
Chosen: --optimize balanced over the nearest value and 2 each side of every arm

Pi-pad: R1 shunt arm at port 1, R2 shunt arm at port 2, R3 series arm
                                 exact   E24 nearest    E24 chosen
  R1 [ohm]                     77.1073            75            82
  R2 [ohm]                     207.435           200           220
  R3 [ohm]                     87.1421            91            91
  R1 deviation [%]                   0      -2.73296       6.34529
  R2 deviation [%]                   0       -3.5842       6.05738
  R3 deviation [%]                   0       4.42711       4.42711
  Z at port 1 [ohm]                 50       49.4951       52.6289
  Z at port 2 [ohm]                 75       75.3894       78.5046
  return loss 1 [dB]               Inf       45.8911         31.83
  return loss 2 [dB]               Inf       51.7362       32.8296
  VSWR 1                             1        1.0102       1.05258
  VSWR 2                             1       1.00519       1.04673
  loss [dB]                         10       10.3298       9.92747
  insertion loss [dB]               10       10.3299       9.93032
  loss error [dB]                    0      0.329796    -0.0725257
  power in R1 [W]             0.648447      0.659917      0.641394
  power in R2 [W]            0.0361559     0.0347569     0.0346423
  power in R3 [W]             0.215397      0.212615       0.22169
  power into Z2 [W]                0.1     0.0926849      0.101617
  Next sets by --optimize balanced (the chosen set is 1.):
  2. R1 82, R2 200, R3 91 ohm
     loss error 0.0779709 dB, return loss 32.4274 dB / 45.5087 dB
  3. R1 68, R2 220, R3 82 ohm
     loss error 0.00618434 dB, return loss 26.6293 dB / 41.1272 dB
Verdict, exact: can be built as asked: no rating given; each part needs at least
  1.29689 W at 50 % derating.
Verdict, E24 nearest: not as asked: no rating given; each part needs at least
  1.57789 W at 50 % derating in the fault cases; misses the yield limits at its
  nominal values, yield 43.9813 %.
Verdict, E24 chosen: can be built as asked: no rating given; each part needs at
  least 1.28279 W at 50 % derating.
Note: in the same 2999 samples (seed 1, parts 5 %) the set R1 75, R2 200, R3 82
  ohm yields 71.8573 % (2155 of 2999 samples), 14.2381 points more than the
  chosen set's 57.6192 %, the most of the 125 candidate sets; --optimize yield
  chooses by yield.

Pi-pad, E24 nearest: R1 75, R2 200, R3 91 ohm
Tolerance corners: 8 (R1 5 %, R2 5 %, R3 5 %)
                         nominal      least        greatest
  loss [dB]              10.3298      9.88686      10.7882
  insertion loss [dB]    10.3299      9.88702      10.7896
  Z at port 1 [ohm]      49.4951      47.2443      51.7354
  Z at port 2 [ohm]      75.3894      71.9611      78.8017
  return loss 1 [dB]     45.8911      30.9528      Inf
  return loss 2 [dB]     51.7362      32.1396      Inf
  least loss at     R1 +5 %, R2 +5 %, R3 -5 %
  greatest loss at  R1 -5 %, R2 -5 %, R3 +5 %
  worst return loss 30.9528 dB at port 1 (nominal 45.8911 dB)
    at R1 -5 %, R2 -5 %, R3 -5 %
Monte Carlo: 2999 samples, seed 1, uniform within the limits
                         1 %          50 %         99 %
  loss [dB]              9.98841      10.3308      10.6761
  insertion loss [dB]    9.98851      10.3312      10.677
  return loss 1 [dB]     32.2037      41.5185      75.8116
  return loss 2 [dB]     33.6309      43.8992      76.4979
  worst return loss 31.3015 dB (corners: 30.9528 dB)
  yield 43.9813 % (1319 of 2999 samples)
    95 % interval (Wilson) 42.2137 to 45.7644 %
    spec: insertion loss 10 +- 0.3 dB
          return loss >= 30 dB at both ports
Power: 1 W available from the source at port 1 (EMF 14.1421 V, available 1 W)
  [W]    matched     open        short       reverse     vswr hi     vswr lo
  R1     0.659917    0.788946    0.542979    0.06179     0.701574    0.619603
  R2     0.0347569   0.13975     0           0.376945    0.0618968   0.0154209
  R3     0.212615    0.0635863   0.44751     0.468574    0.153332    0.281439
  pad    0.907289    0.992282    0.99049     0.907308    0.916803    0.916463
  load   0.0926849   0           0           0.0926849   0.082529    0.0822446
  vswr hi, vswr lo: port 2 loaded in Z2 * 2 and Z2 / 2
  greatest dissipation 0.992282 W (open)
Worst case per part
         power [W]     case          voltage [V]   current [A]
  R1     0.788946      open          7.69226       0.102564
  R2     0.376945      reverse       8.68268       0.0434134
  R3     0.468574      reverse       6.52995       0.0717577
Ratings (derated to 50 %; voltages RMS, no peak factor)
         min [W]    rating     voltage [V] (case)     current [A] (case)
  R1     1.57789    2 W        7.69226    open       0.102564   open
  R2     0.753889   1 W        8.68268    reverse    0.0434134  reverse
  R3     0.937148   1 W        6.52995    reverse    0.0717577  reverse
)");
}

// The file of --mc-dump is written whole or the run fails with status 1 and nothing on standard
// output; --format csv prints the same samples after the corner table.
TEST(Cli, SamplesFile) {
    const temp_dir tmp;
    const std::string path = tmp.path + "/samples.csv";
    const std::vector<std::string> args = {"design",      "50", "50",   "20", "--type", "t",
                                           "--tolerance", "1",  "--mc", "5",  "--seed", "9"};
    std::vector<std::string> dump = args;
    dump.insert(dump.end(), {"--mc-dump", path});
    velt_run d = cli(dump);
    EXPECT_EQ(d.status, 0) << d.err;
    std::ifstream f(path);
    const std::string written((std::istreambuf_iterator<char>(f)),
                              std::istreambuf_iterator<char>());
    std::vector<std::string> csv = args;
    csv.insert(csv.end(), {"--format", "csv"});
    velt_run c = cli(csv);
    EXPECT_EQ(c.status, 0);
    ASSERT_NE(c.out.rfind("\n\n"), std::string::npos);
    EXPECT_NE(c.out.find("\n\ntable,type,column,corner,R1_ohm,R2_ohm,R3_ohm,loss_db,"),
              std::string::npos)
        << c.out;
    EXPECT_EQ(c.out.substr(c.out.rfind("\n\n") + 2), written);
    EXPECT_EQ(written.rfind("table,type,column,sample,R1_ohm,R2_ohm,R3_ohm,loss_db,", 0), 0u)
        << written;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 6);
    for (std::size_t at = written.find('\n') + 1; at < written.size();
         at = written.find('\n', at) + 1)
        EXPECT_EQ(written.compare(at, 16, "samples,t,exact,"), 0) << written.substr(at);
    std::remove(path.c_str());

    dump.back() = tmp.path + "/no-such-directory/samples.csv";
    velt_run bad = cli(dump);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "velt: the samples could not be written to '" + dump.back() +
                           "': No such file or directory\n");
}

// The cells of each line of a CSV text (no cell of Velt's holds a comma or a quote).
std::vector<std::vector<std::string>> csv_cells(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::size_t at = 0;
        for (std::size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1)
            cells.push_back(line.substr(at, comma - at));
        cells.push_back(line.substr(at));
        rows.push_back(cells);
    }
    return rows;
}

// --format csv alone is the design table: a row for every column of every pad, the alternatives
// too, with the cells of the header; a column that cannot be built keeps its row, its figures
// empty. The figures themselves are checked against ngspice by tests/sim/standard_values_test.py.
TEST(Cli, DesignTableInCsv) {
    const velt_run r = cli({"design", "50", "75", "10", "--series", "E24", "--combine", "2",
                            "--power", "1", "--format", "csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = csv_cells(r.out);
    ASSERT_EQ(rows.size(), 13u) << r.out;
    const std::vector<std::string>& head = rows[0];
    EXPECT_EQ(head.size(), 6 + 3 * 6 + 10 + 3 * 3 + 1u);
    auto at = [&](const char* key) {
        return static_cast<std::size_t>(std::find(head.begin(), head.end(), key) - head.begin());
    };
    const char* columns[] = {"exact",    "nearest",     "chosen",
                             "two_part", "alternative", "alternative"};
    for (std::size_t k = 1; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(rows[k].size(), head.size());
        EXPECT_EQ(rows[k][0], "design");
        EXPECT_EQ(rows[k][1], k < 7 ? "t" : "pi");
        EXPECT_EQ(rows[k][2], columns[(k - 1) % 6]);
        EXPECT_EQ(rows[k][at("buildable")], "true");
        for (const char* key : {"loss_db", "vswr2", "R3_power_w", "load_power_w"})
            EXPECT_NE(rows[k][at(key)], "") << key;
    }
    // The x2 arms give both parts and the power of each.
    EXPECT_EQ(rows[4][at("R1_join")], "series");
    EXPECT_NE(rows[4][at("R1_part2_ohm")], "");
    EXPECT_NE(rows[4][at("R1_part2_power_w")], "");
    EXPECT_EQ(rows[2][at("R1_part2_ohm")], "");

    const velt_run below =
        cli({"design", "50", "75", "3", "--type", "t", "--series", "E24", "--format", "csv"});
    EXPECT_EQ(below.status, 0) << below.err;
    const auto b = csv_cells(below.out);
    ASSERT_EQ(b.size(), 4u) << below.out;
    EXPECT_EQ(b[1][5], "true");
    for (std::size_t k : {2u, 3u}) {
        const std::vector<std::string> want = {"design",
                                               "t",
                                               k == 2 ? "nearest" : "chosen",
                                               k == 2 ? "E24 nearest" : "E24 chosen",
                                               "",
                                               "false",
                                               "none",
                                               "",
                                               "",
                                               "",
                                               "",
                                               ""};
        EXPECT_EQ(std::vector<std::string>(b[k].begin(), b[k].begin() + 12), want);
        for (std::size_t c = b[0].size() - 9; c < b[0].size(); ++c)
            EXPECT_EQ(b[k][c], "") << b[0][c];
    }
}

// Below the minimum loss the exact pad has a negative arm and no standard set can be built:
// neither is analysed, and the report says so instead.
TEST(Cli, NoAnalysisOfAPadThatCannotBeBuilt) {
    velt_run r = cli({"design", "50", "75", "3", "--type", "t", "--series", "E24", "--mc", "10",
                      "--power", "1", "--faults", "open"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Tolerance corners"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Worst case per part"), std::string::npos) << r.out;
    for (const char* column : {"exact", "E24 nearest", "E24 chosen"})
        EXPECT_NE(r.out.find(std::string("Note: the ") + column +
                             " column cannot be built; it has no tolerance or fault analysis.\n"),
                  std::string::npos)
            << column;
    velt_run csv =
        cli({"design", "50", "75", "3", "--type", "t", "--tolerance", "5", "--format", "csv"});
    EXPECT_EQ(csv.status, 2);
    EXPECT_EQ(csv.out, "");
    EXPECT_EQ(csv.err, "velt: --format csv: the column cannot be built, no table\n");
}

// A nearest set of links only (every arm below --min-r) passes no power: its corners are one
// point, nothing lies inside the box, and an undefined loss stays undefined.
// A cascade is one chain: its corners go to CSV as those of a single column (2^6 of the
// chain of two T-pads, after the header).
TEST(Cli, CornersOfACascadeInCsv) {
    velt_run c = cli({"cascade", "50", "50", "30", "--stages", "2", "--series", "E24",
                      "--tolerance", "5", "--format", "csv"});
    ASSERT_EQ(c.status, 0) << c.err;
    std::size_t corners = 0;
    for (const std::vector<std::string>& row : csv_cells(c.out))
        corners += !row.empty() && row[0] == "corners";
    EXPECT_EQ(corners, 64u) << c.out;
}

TEST(Cli, CornersOfAPadOfLinksOnly) {
    for (const char* type : {"t", "pi", "bt", "h", "o"}) {
        velt_run r = cli({"design", "1e-3", "1e-3", "59.3545", "--type", type, "--series", "E12",
                          "--min-r", "1", "--tolerance", "0.5", "--analyse", "nearest"});
        EXPECT_EQ(r.status, 0) << type << r.err;
        EXPECT_NE(r.out.find("Tolerance corners: 1 (no part varied)\n"), std::string::npos)
            << type << r.out;
        EXPECT_NE(r.out.find("  least loss at     nominal\n  greatest loss at  nominal\n"),
                  std::string::npos)
            << type << r.out;
        EXPECT_EQ(r.out.find("-Inf"), std::string::npos) << type << r.out;
    }
}

TEST(Cli, HelpAndVersion) {
    velt_run h = cli({"--help"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out.rfind("Usage: velt", 0), 0u);
    for (const char* option : {"--type",       "--series",         "--optimize",    "--neighbours",
                               "--min-rl",     "--max-loss-error", "--combine",     "--min-r",
                               "--max-r",      "--power",          "--spice",       "--format",
                               "--orient",     "--sparams",        "--freq",        "--log",
                               "--parasitics", "--board",          "--touchstone",  "--plot",
                               "--smith",      "--source",         "--temperature", "--faults",
                               "--derate",     "--ratings",        "--tolerance",   "--mc",
                               "--seed",       "--dist",           "--spec-loss",   "--spec-rl",
                               "--mc-dump",    "--analyse"})
        EXPECT_NE(h.out.find(option), std::string::npos) << option;
    // Within 80 columns.
    for (std::size_t at = 0, end; at < h.out.size(); at = end + 1) {
        end = h.out.find('\n', at);
        EXPECT_LE(end - at, 80u) << h.out.substr(at, end - at);
    }
    // -h and an abbreviation are --help; each command has its own.
    EXPECT_EQ(cli({"-h"}).out, h.out);
    EXPECT_EQ(cli({"--he"}).out, h.out);
    velt_run d = cli({"design", "-h"});
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.out.rfind("Usage: velt design Z1 Z2 DB [options]\n", 0), 0u);
    EXPECT_EQ(cli({"design", "50", "--help"}).out, d.out);
    EXPECT_NE(h.out.find(d.out.substr(0, d.out.find("Exit status"))), std::string::npos);
    velt_run m = cli({"minloss", "--help"});
    EXPECT_EQ(m.out.rfind("Usage: velt minloss Z1 Z2 [options]\n", 0), 0u);
    EXPECT_EQ(m.out.find("--series"), std::string::npos);
    velt_run v = cli({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "velt 1.1.0\n");
}

TEST(Cli, BadArgumentsNameTheFault) {
    struct row {
        std::vector<std::string> args;
        std::string what;
        std::string help;  // the help the message points to
    };
    const std::string ohms =
        " is not a number (a decimal number or engineering notation such as "
        "4k7, 2.2M or 0R5)";
    const std::string design = "velt design --help", minloss = "velt minloss --help",
                      cascade = "velt cascade --help", all = "velt --help";
    const row rows[] = {
        {{"design", "50", "75"}, "design needs Z1, Z2 and DB", design},
        {{"design", "50", "75", "10", "11"}, "unexpected argument '11'", design},
        {{"minloss", "50"}, "minloss needs Z1 and Z2", minloss},
        {{"minloss", "50", "75", "--spice"},
         "option '--spice' is an option of design, analyse, cascade and step",
         minloss},
        {{"minloss", "50", "75", "--power", "1"},
         "option '--power' is an option of design, analyse, cascade and step",
         minloss},
        {{"design", "50", "75", "10", "--stages", "2"},
         "option '--stages' is an option of cascade only",
         design},
        {{"frobnicate"}, "unknown command 'frobnicate'", all},
        {{"desing", "50", "75", "10"}, "unknown command 'desing' (did you mean 'design'?)", all},
        {{"--series", "E24"},
         "no command given before '--series' (design, analyse, cascade, step or minloss)",
         all},
        {{"-x"}, "unknown option '-x'", all},
        {{"design", "50", "75", "10", "--frob"},
         "unknown option '--frob' (did you mean '--freq'?)",
         design},
        {{"design", "50", "75", "10", "--frobnicate"}, "unknown option '--frobnicate'", design},
        {{"design", "50", "75", "10", "--serise", "E24"},
         "unknown option '--serise' (did you mean '--series'?)",
         design},
        {{"design", "50", "75", "10", "-t"}, "unknown option '-t'", design},
        {{"design", "50", "75", "10", "--type"}, "option '--type' needs a value", design},
        {{"design", "50", "75", "10", "--touchstone-ref", "50"},
         "option '--touchstone-ref' needs --touchstone",
         design},
        {{"design", "50", "75", "10", "--touchstone-version", "1"},
         "option '--touchstone-version' needs --touchstone",
         design},
        {{"design", "50", "75", "10", "--plot", "a.svg"},
         "option '--plot' needs --sparams",
         design},
        {{"design", "50", "75", "10", "--derate", "0.5"},
         "option '--derate' needs --power",
         design},
        {{"design", "50", "75", "10", "--max-r", "1M"}, "option '--max-r' needs --series", design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "1M:2M:2", "--touchstone", "a.s2p",
          "--touchstone-version", "1"},
         "--touchstone-version 1 refers both ports to one impedance: give it with "
         "--touchstone-ref (Z1 and Z2 differ)",
         design},
        {{"design", "50", "50", "10", "--sparams", "--freq", "1M:2M:2", "--touchstone", "a.s2p",
          "--touchstone-ref", "50"},
         "--touchstone-ref needs --touchstone-version 1 (a version 2.0 file refers each port to "
         "its own impedance)",
         design},
        {{"design", "50", "50", "10", "--sparams", "--freq", "1M:2M:2", "--touchstone", "a.s2p",
          "--touchstone-version", "3"},
         "unknown --touchstone-version '3' (1 or 2)",
         design},
        {{"design", "50", "75", "10", "--type", "x"},
         "unknown pad type 'x' (t, pi, bt, h, o, l, both or all)",
         design},
        {{"design", "50", "75", "10", "--type", "PIE"},
         "unknown pad type 'PIE' (t, pi, bt, h, o, l, both or all)",
         design},
        {{"design", "50", "75", "10", "--series", "E7"},
         "unknown series 'E7' (E3, E6, E12, E24, E48, E96 or E192)",
         design},
        {{"design", "50", "75", "10", "--format", "xml"},
         "unknown format 'xml' (text, json or csv)",
         design},
        {{"design", "50", "75", "10", "--optimize", "los", "--series", "E24"},
         "unknown objective 'los' (loss, match, balanced or yield) (did you mean 'loss'?)",
         design},
        {{"design", "50", "75", "10", "--optimize", "loss"},
         "option '--optimize' needs --series",
         design},
        {{"design", "50", "75", "10", "--series", "E24", "--neighbours", "1"},
         "--neighbours '1' is not a whole number from 2 to 10",
         design},
        {{"design", "50", "75", "10", "--series", "E24", "--combine", "3"},
         "unknown --combine '3' (1 or 2)",
         design},
        {{"design", "50", "75", "10", "--series", "E24", "--min-r", "1", "--max-r", "1"},
         "--max-r is not above --min-r",
         design},
        {{"design", "50Ohm", "75", "10"}, "Z1 '50Ohm'" + ohms, design},
        {{"design", "50", "75V", "10"}, "Z2 '75V'" + ohms, design},
        // Echoed as typed when it is UTF-8 (a small omega is no ohm sign), escaped when not.
        {{"design", "50\xcf\x89", "75", "10"}, "Z1 '50\xcf\x89'" + ohms, design},
        {{"design", "50\xce", "75", "10"}, "Z1 '50\\xce'" + ohms, design},
        {{"design", "0x10", "75", "10"}, "Z1 '0x10'" + ohms, design},
        {{"design", "50", "inf", "10"}, "Z2 'inf'" + ohms, design},
        {{"design", " 50", "75", "10"}, "Z1 ' 50'" + ohms, design},
        {{"design", "\n50", "75", "10"}, "Z1 '\\n50'" + ohms, design},
        {{"design", "50", "75", " 10"}, "DB ' 10' is not a decimal number", design},
        {{"design", "50", "75", "1\x1b[2J"}, "DB '1\\x1b[2J' is not a decimal number", design},
        {{"design", std::string(100, '5') + "x", "75", "10"},
         "Z1 '" + std::string(40, '5') + "'..." + ohms,
         design},
        {{"design", "50", "75", "1e999"}, "DB '1e999' is not finite", design},
        {{"design", "50", "1e999", "10"}, "Z2 '1e999' is not finite", design},
        {{"design", "50", "75", "0"}, "DB '0' is not greater than 0", design},
        {{"design", "50", "-75", "10"}, "Z2 '-75' is not greater than 0", design},
        {{"design", "50", "75", "10", "--power", "0"}, "power '0' is not greater than 0", design},
        {{"design", "50", "75", "10", "--power", "-1"}, "power '-1' is not greater than 0", design},
        {{"design", "50", "--pow", "-1", "75", "10"}, "power '-1' is not greater than 0", design},
        {{"design", "50", "75", "10", "--power", "1 W"},
         "power '1 W' is not a power (watts such as 2, 250mW, 1W or 1/4, or a level such as "
         "30dBm)",
         design},
        // After a multiplier the case of the unit must be right, for then the multiplier's is.
        {{"design", "50", "75", "10", "--power", "250mw"},
         "power '250mw' is not a power: a multiplier's case counts, so write the unit as W, as in "
         "250mW (milliwatts) or 2kW; MW is megawatts",
         design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "1mhz:3000mhz:3"},
         "--freq '1mhz:3000mhz:3': START '1mhz' is not a frequency (a multiplier's case counts: "
         "write kHz, MHz, GHz; mHz is millihertz)",
         design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "1MHz:6ghz:3"},
         "--freq '1MHz:6ghz:3': STOP '6ghz' is not a frequency (a multiplier's case counts: "
         "write kHz, MHz, GHz; mHz is millihertz)",
         design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "1KHZ:2KHZ:3"},
         "--freq '1KHZ:2KHZ:3': START '1KHZ' is not a frequency (a multiplier's case counts: "
         "write kHz, MHz, GHz; mHz is millihertz)",
         design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "1:4m7hz:3"},
         "--freq '1:4m7hz:3': STOP '4m7hz' is not a frequency (a multiplier's case counts: "
         "write kHz, MHz, GHz; mHz is millihertz)",
         design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "1x:2:3"},
         "--freq '1x:2:3': START '1x' is not a frequency",
         design},
        {{"design", "50", "75", "-10"}, "DB '-10' is not greater than 0", design},
        {{"design", "50", "75", "10", "--s", "E6"},
         "ambiguous option '--s' (--series or --stock or --source or --seed or --spec-loss or "
         "--spec-rl or "
         "--sparams or --smith or --spice)",
         design},
        {{"design", "50", "75", "10", "--spice=1"}, "option '--spice' takes no value", design},
        // Pad types, and the S-parameter sweeps.
        {{"design", "50", "75", "10", "--type", "bt"},
         "the bridged-T pad needs equal port impedances (Z1 = Z2)",
         design},
        {{"design", "50", "75", "5.7195", "--type", "l"},
         "between unequal ports the matched L-pad exists only at the minimum loss of 5.71948 dB; "
         "leave out DB or give that loss",
         design},
        {{"design", "50", "50", "--type", "l"}, "DB is required for the L-pad", design},
        {{"design", "50", "75", "--type", "all"}, "design needs Z1, Z2 and DB", design},
        {{"design", "50", "75", "--type", "pi"}, "design needs Z1, Z2 and DB", design},
        {{"design", "50", "50", "10", "--orient", "3"}, "unknown --orient '3' (1 or 2)", design},
        // --orient is of the L-pad between equal ports only.
        {{"design", "50", "50", "10", "--orient", "2"},
         "--orient needs the L-pad between equal ports (--type l or all, Z1 = Z2)",
         design},
        {{"design", "50", "50", "10", "--type", "bt", "--orient", "1"},
         "--orient needs the L-pad between equal ports (--type l or all, Z1 = Z2)",
         design},
        {{"design", "50", "75", "--type", "l", "--orient", "1"},
         "--orient needs the L-pad between equal ports (--type l or all, Z1 = Z2)",
         design},
        {{"design", "50", "75", "10", "--type", "all", "--orient", "1"},
         "--orient needs the L-pad between equal ports (--type l or all, Z1 = Z2)",
         design},
        // The default --min-r follows the impedances and may pass the --max-r given or its
        // default.
        {{"design", "600", "600", "10", "--series", "E24", "--max-r", "1"},
         "--max-r is not above the default --min-r, min(Z1, Z2) / 500 = 1.2 ohm; give --min-r "
         "or --max-r",
         design},
        {{"design", "1e12", "1e12", "10", "--series", "E24"},
         "--max-r is not above the default --min-r, min(Z1, Z2) / 500 = 2e+09 ohm; give --min-r "
         "or --max-r",
         design},
        {{"design", "50", "75", "10", "--freq", "1M:2M:3"},
         "option '--freq' needs --sparams",
         design},
        {{"design", "50", "75", "10", "--plot", "p.svg"},
         "option '--plot' needs --sparams",
         design},
        {{"design", "50", "75", "10", "--sparams"},
         "--sparams needs --freq START:STOP:POINTS",
         design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "1MHz:6GHz"},
         "--freq '1MHz:6GHz': expected START:STOP:POINTS, not '1MHz:6GHz'",
         design},
        // The pieces of --freq and --parasitics are echoed as the whole argument is: escaped and
        // cut to 40 characters.
        {{"design", "50", "75", "10", "--sparams", "--freq", "\x1b[2J\a\n:2M:3"},
         "--freq '\\x1b[2J\\x07\\n:2M:3': START '\\x1b[2J\\x07\\n' is not a frequency",
         design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "1M:2M:" + std::string(100000, '9')},
         "--freq '1M:2M:" + std::string(34, '9') + "'...: POINTS '" + std::string(40, '9') +
             "'... is not a whole number",
         design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "1M:2M:3", "--parasitics",
          "Cp=" + std::string(100000, 'x')},
         "--parasitics 'Cp=" + std::string(37, 'x') + "'...: Cp '" + std::string(40, 'x') +
             "'... is not a value of 0 or more",
         design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "1M:2M:3", "--parasitics",
          "Rs=\x1b]0;x\a"},
         "--parasitics 'Rs=\\x1b]0;x\\x07': 'Rs=\\x1b]0;x\\x07' is neither Cp=VALUE, Ls=VALUE nor "
         "a preset (none, chip0402, chip0603, chip1206, axial)",
         design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "0:6G:11", "--log"},
         "--freq '0:6G:11': a logarithmic sweep needs START above 0 Hz",
         design},
        // Points closer than the steps of the numbers would repeat a frequency in every file.
        {{"design", "50", "75", "10", "--sparams", "--freq", "1GHz:1.000000000000001GHz:50"},
         "--freq '1GHz:1.000000000000001GHz:50': the span from START to STOP holds fewer than "
         "POINTS distinct frequencies",
         design},
        {{"design", "50", "75", "10", "--sparams", "--log", "--freq", "1:1.0000000000000004:5"},
         "--freq '1:1.0000000000000004:5': the span from START to STOP holds fewer than POINTS "
         "distinct frequencies",
         design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "1M:2M:3", "--parasitics", "Cp=x"},
         "--parasitics 'Cp=x': Cp 'x' is not a value of 0 or more",
         design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "1M:2M:3", "--board", "Cp=1p"},
         "--board 'Cp=1p': 'Cp=1p' is neither Cn=VALUE, Lv=VALUE nor a preset (none, fr4-0.2mm, "
         "fr4-1.6mm)",
         design},
        {{"design", "50", "75", "10", "--board", "fr4-0.2mm"},
         "option '--board' needs --sparams",
         design},
        {{"design", "50", "75", "10", "--temperature", "0K"},
         "--temperature '0K' is not a temperature above 0 K",
         design},
        {{"design", "50", "75", "10", "--temperature", "20C"},
         "--temperature '20C' is not a decimal number",
         design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "1M:2M:3", "--touchstone", "x.s2p"},
         "--touchstone needs a single pad type (--type t, pi, bt, h, o or l)",
         design},
        {{"design", "50", "75", "10", "--sparams", "--freq", "1M:2M:3", "--smith", "x.svg"},
         "--smith needs a single pad type (--type t, pi, bt, h, o or l)",
         design},
        // An empty file name is refused alike by every option that writes a file.
        {{"design", "50", "75", "10", "--type", "pi", "--sparams", "--freq", "1M:2M:3",
          "--touchstone", ""},
         "--touchstone needs a file name",
         design},
        {{"design", "50", "75", "10", "--type", "pi", "--sparams", "--freq", "1M:2M:3", "--plot="},
         "--plot needs a file name",
         design},
        {{"design", "50", "75", "10", "--type", "pi", "--sparams", "--freq", "1M:2M:3", "--smith",
          ""},
         "--smith needs a file name",
         design},
        {{"design", "50", "75", "10", "--type", "pi", "--tolerance", "1", "--mc", "3", "--mc-dump",
          ""},
         "--mc-dump needs a file name",
         design},
        // The tolerance, Monte Carlo and fault analyses.
        {{"design", "50", "75", "10", "--tolerance", "0"},
         "--tolerance '0' is not above 0 and below 100",
         design},
        {{"design", "50", "75", "10", "--tolerance", "100"},
         "--tolerance '100' is not above 0 and below 100",
         design},
        {{"design", "50", "75", "10", "--tolerance", "100%"},
         "--tolerance '100%' is not above 0 and below 100",
         design},
        {{"design", "50", "75", "10", "--tolerance", "5%%"},
         "--tolerance '5%%' is not a decimal number",
         design},
        {{"design", "50", "75", "10", "--tolerance", "%"},
         "--tolerance '%' is not a decimal number",
         design},
        {{"design", "50", "75", "10", "--tolerance", "5 %"},
         "--tolerance '5 %' is not a decimal number",
         design},
        {{"design", "50", "75", "10", "--mc", "100"},
         "option '--mc' needs --tolerance or --series",
         design},
        {{"design", "50", "75", "10", "--tolerance", "1", "--mc", "0"},
         "--mc '0' is not a whole number from 1 to 10000000",
         design},
        {{"design", "50", "75", "10", "--tolerance", "1", "--mc", "2.5"},
         "--mc '2.5' is not a whole number from 1 to 10000000",
         design},
        {{"design", "50", "75", "10", "--tolerance", "1", "--seed", "3"},
         "option '--seed' needs --mc",
         design},
        {{"design", "50", "75", "10", "--series", "E24", "--mc", "9", "--seed", "-1"},
         "--seed '-1' is not a whole number from 0 to 18446744073709551615",
         design},
        {{"design", "50", "75", "10", "--series", "E24", "--spec-rl", "30"},
         "option '--spec-rl' needs --mc",
         design},
        {{"design", "50", "75", "10", "--series", "E24", "--mc", "9", "--spec-loss", "0"},
         "--spec-loss '0' is not greater than 0",
         design},
        {{"design", "50", "75", "10", "--series", "E24", "--mc", "9", "--dist", "gauss"},
         "unknown distribution 'gauss' (uniform or normal)",
         design},
        {{"design", "50", "75", "10", "--faults", "open"},
         "option '--faults' needs --power",
         design},
        {{"design", "50", "75", "10", "--source", "entering"},
         "option '--source' needs --power",
         design},
        {{"design", "50", "75", "10", "--power", "1", "--faults", "open,shrt"},
         "unknown fault 'shrt' (open, short, reverse or vswr=S) (did you mean 'short'?)",
         design},
        {{"design", "50", "75", "10", "--power", "1", "--faults", "vswr=0.5"},
         "VSWR '0.5' is less than 1",
         design},
        {{"design", "50", "75", "10", "--power", "1", "--derate", "1.5"},
         "--derate '1.5' is not above 0 and at most 1",
         design},
        {{"design", "50", "75", "10", "--power", "1", "--ratings", "1,x"},
         "rating 'x' is not a power (watts such as 2, 250mW, 1W or 1/4, or a level such as "
         "30dBm)",
         design},
        {{"design", "50", "75", "10", "--power", "1", "--ratings", "1/4,1/0"},
         "rating '1/0' is not a power (watts such as 2, 250mW, 1W or 1/4, or a level such as "
         "30dBm)",
         design},
        {{"design", "50", "75", "10", "--power", "1", "--ratings", "0/4"},
         "rating '0/4' is not greater than 0",
         design},
        {{"design", "50", "75", "10", "--power", "1", "--source", "avail"},
         "unknown power source 'avail' (available or entering)",
         design},
        {{"design", "50", "75", "10", "--analyse", "exact"},
         "option '--analyse' needs --tolerance, --series, --mc or --faults",
         design},
        {{"design", "50", "75", "10", "--tolerance", "5", "--analyse", "chosen"},
         "--analyse of a standard column needs --series",
         design},
        {{"design", "50", "75", "10", "--series", "E24", "--analyse", "two_part"},
         "--analyse two_part needs --combine 2",
         design},
        {{"design", "50", "75", "10", "--series", "E24", "--analyse", "chose"},
         "unknown column 'chose' (exact, nearest, chosen, two_part or all) (did you mean "
         "'chosen'?)",
         design},
        {{"design", "50", "75", "10", "--tolerance", "5", "--format", "csv"},
         "--format csv needs one pad: --type t, pi, bt, h, o or l",
         design},
        {{"design", "50", "75", "10", "--type", "t", "--series", "E24", "--mc", "9", "--format",
          "csv"},
         "--format csv needs one column in --analyse",
         design},
        {{"design", "50", "75", "10", "--type", "t", "--sparams", "--freq", "1MHz:1GHz:3",
          "--parasitics", "package"},
         "--parasitics 'package' needs --package NAME, whose parasitic preset it takes",
         design},
        {{"design", "50", "75", "10", "--tolerance", "5", "--mc", "9", "--mc-dump", "x.csv"},
         "--mc-dump needs one pad: --type t, pi, bt, h, o or l",
         design},
        // Beyond these ranges the results are no longer finite.
        {{"design", "1e307", "1e307", "10", "--series", "E24", "--max-r", "1e308", "--type", "t"},
         "Z1 '1e307' is not from 1e-12 to 1e12 ohm",
         design},
        {{"design", "1e-317", "1e-317", "10", "--series", "E3", "--neighbours", "10", "--min-r",
          "0", "--type", "t"},
         "Z1 '1e-317' is not from 1e-12 to 1e12 ohm",
         design},
        {{"design", "50", "2T", "10"}, "Z2 '2T' is not from 1e-12 to 1e12 ohm", design},
        {{"minloss", "0.9p", "50"}, "Z1 '0.9p' is not from 1e-12 to 1e12 ohm", minloss},
        {{"design", "50", "50", "10", "--power", "1e308", "--faults", "open"},
         "power '1e308' is above 1e290 W",
         design},
        {{"design", "50", "50", "10", "--power", "3000dBm"},
         "power '3000dBm' is above 1e290 W",
         design},
        {{"design", "50", "50", "10", "--power", "1e306", "--ratings", "1,2"},
         "power '1e306' is above 1e290 W",
         design},
        {{"minloss", "50", "75", "--format", "csv"},
         "unknown format 'csv' (text or json)",
         minloss},
        {{"cascade", "50", "50", "20"}, "cascade needs --stages N (1 to 10)", cascade},
        {{"cascade", "50", "50", "20", "--stages", "0"},
         "--stages '0' is not a whole number from 1 to 10",
         cascade},
        {{"cascade", "50", "50", "20", "--stages", "2", "--type", "l"},
         "unknown pad type 'l' (t, pi, bt, h or o)",
         cascade},
        {{"cascade", "50", "50", "20", "--stages", "2", "--combine", "2"},
         "option '--combine' is an option of design only",
         cascade},
    };
    for (const row& r : rows) {
        std::string line;
        for (const std::string& a : r.args)
            line += a + " ";
        SCOPED_TRACE(line);
        velt_run v = cli(r.args);
        EXPECT_EQ(v.status, 2);
        EXPECT_EQ(v.out, "");
        EXPECT_EQ(v.err, "velt: " + r.what + "; see '" + r.help + "'\n");
    }
}

// analyse takes one type and one arm for each of its arms, each a value, a pair, a link or open,
// and refuses a pad that passes no power; each fault is one line and status 2.
TEST(Cli, AnalyseNamesWhatIsWrongWithTheArms) {
    const std::string arm =
        " is not an arm: write ohms (4k7), two parts in series (390+200) or in parallel "
        "(12k||620), 0 for a link, or open";
    const struct {
        std::vector<std::string> args;
        std::string what;
    } rows[] = {
        {{"50", "75", "16", "51", "43"}, "analyse needs --type (t, pi, bt, h, o or l)"},
        {{"50", "--type", "t"}, "analyse needs Z1 and Z2"},
        {{"50", "75", "--type", "both", "1", "2", "3"},
         "unknown pad type 'both' (t, pi, bt, h, o or l) (did you mean 'bt'?)"},
        {{"50", "75", "--type", "t", "16", "51"}, "the T-pad has 3 arms, R1, R2 and R3; 2 given"},
        {{"50", "50", "--type", "bt", "50", "50", "1"},
         "the Bridged-T pad has 4 arms, R1, R2, R3 and R4; 3 given"},
        {{"50", "75", "--type", "l", "43", "87", "5"}, "the L-pad has 2 arms, R1 and R2; 3 given"},
        {{"50", "75", "--type", "t", "1", "2", "3", "4", "5"}, "unexpected argument '5'"},
        {{"50", "75", "--type", "t", "1++2", "51", "43"}, "R1 '1++2'" + arm},
        {{"50", "75", "--type", "t", "16", "||5", "43"}, "R2 '||5'" + arm},
        {{"50", "75", "--type", "t", "16", "51", "5||"}, "R3 '5||'" + arm},
        {{"50", "75", "--type", "t", "16", "1||2||3", "43"}, "R2 '1||2||3'" + arm},
        {{"50", "75", "--type", "t", "1+2||3", "51", "43"}, "R1 '1+2||3'" + arm},
        {{"50", "75", "--type", "t", "1|2", "51", "43"}, "R1 '1|2'" + arm},
        {{"50", "75", "--type", "t", "16", "51", "inf"}, "R3 'inf'" + arm},
        {{"50", "75", "--type", "t", "16", "51", "closed"}, "R3 'closed'" + arm},
        {{"50", "75", "--type", "t", "-16", "51", "43"}, "R1 '-16' is negative"},
        {{"50", "75", "--type", "t", "16", "51+-1", "43"}, "R2 '51+-1' has a negative part"},
        {{"50", "75", "--type", "t", "16", "-51||1k", "43"}, "R2 '-51||1k' has a negative part"},
        {{"50", "75", "--type", "t", "0+16", "51", "43"},
         "R1 '0+16' has a part of 0 ohm (a link is 0 alone)"},
        {{"50", "75", "--type", "t", "16", "51", "2T"},
         "R3 '2T' is not from 1e-12 to 1e12 ohm (0 is a link)"},
        {{"50", "75", "--type", "t", "16", "51", "43+2T"},
         "R3 '43+2T' has a part that is not from 1e-12 to 1e12 ohm"},
        {{"50", "75", "--type", "t", "1e999", "51", "43"}, "R1 '1e999' is not finite"},
        // A link or an open arm where the pad would then pass nothing.
        {{"50", "75", "--type", "t", "open", "51", "43"},
         "the T-pad with R1 open passes no power from port 1 to port 2"},
        {{"50", "75", "--type", "t", "16", "51", "0"},
         "the T-pad with R3 a link passes no power from port 1 to port 2"},
        {{"50", "75", "--type", "pi", "0", "220", "91"},
         "the Pi-pad with R1 a link passes no power from port 1 to port 2"},
        {{"50", "75", "--type", "pi", "82", "220", "OPEN"},
         "the Pi-pad with R3 open passes no power from port 1 to port 2"},
        {{"600", "600", "--type", "h", "open", "0", "100"},
         "the H-pad with R1 open and R2 a link passes no power from port 1 to port 2"},
        {{"600", "600", "--type", "o", "1k", "1k", "open"},
         "the O-pad with R3 open passes no power from port 1 to port 2"},
        {{"50", "50", "--type", "bt", "open", "50", "open", "20"},
         "the Bridged-T pad with R1 open and R3 open passes no power from port 1 to port 2"},
        {{"50", "50", "--type", "bt", "0", "50", "50", "0"},
         "the Bridged-T pad with R1 a link and R4 a link passes no power from port 1 to port 2"},
        {{"50", "75", "--type", "l", "open", "86.6"},
         "the L-pad with R1 open passes no power from port 1 to port 2"},
        {{"50", "75", "--type", "l", "43.3", "0", "--orient", "1"},
         "the L-pad with R2 a link passes no power from port 1 to port 2"},
        // What the options need.
        {{"50", "75", "--type", "t", "16", "51", "43", "--orient", "2"},
         "--orient needs the L-pad (--type l)"},
        {{"50", "75", "--type", "t", "16", "51", "43", "--mc", "10"},
         "option '--mc' needs --tolerance"},
        {{"50", "75", "--type", "t", "16", "51", "43", "--tolerance", "5", "--mc", "10",
          "--spec-loss", "1"},
         "option '--spec-loss' needs --loss (the loss the yield is measured from)"},
        {{"50", "75", "--type", "t", "16", "51", "43", "--loss", "-3"},
         "--loss '-3' is not greater than 0"},
        {{"50", "75", "--type", "t", "16", "51", "43", "--series", "E24"},
         "option '--series' is an option of design, cascade and step"},
        {{"50", "75", "--type", "t", "16", "51", "43", "--analyse", "all"},
         "option '--analyse' is an option of design only"},
        {{"50", "75", "--type", "t", "16", "51", "43", "--power", "1", "--package", "0805",
          "--sparams", "--freq", "1MHz:1GHz:3", "--parasitics", "package,Cp=0.1p"},
         "--parasitics 'package,Cp=0.1p': package 0805 has no parasitic preset; give the model "
         "(Cp=...,Ls=... or a preset)"},
    };
    for (const auto& r : rows) {
        std::vector<std::string> args = {"analyse"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        std::string line;
        for (const std::string& a : args)
            line += a + " ";
        SCOPED_TRACE(line);
        velt_run v = cli(args);
        EXPECT_EQ(v.status, 2);
        EXPECT_EQ(v.out, "");
        EXPECT_EQ(v.err, "velt: " + r.what + "; see 'velt analyse --help'\n");
    }
}

// The rows of the first table of a text report: label -> the cells after it (each cell is
// right-aligned in 14 columns from column 24).
std::vector<std::pair<std::string, std::vector<std::string>>> table_rows(const std::string& text) {
    std::vector<std::pair<std::string, std::vector<std::string>>> rows;
    std::istringstream lines(text.substr(text.find("\n\n") + 2));
    std::string line;
    std::getline(lines, line);  // the pad's heading
    std::getline(lines, line);  // the titles of the columns
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0 && line.size() > 24 &&
           line.find(':') == std::string::npos) {
        std::vector<std::string> cells;
        std::istringstream words(line.substr(24));
        for (std::string w; words >> w;)
            cells.push_back(w);
        std::string label = line.substr(0, 24);
        label.erase(label.find_last_not_of(' ') + 1);
        rows.emplace_back(label, cells);
    }
    return rows;
}

// The text report of given values is the table of the design's column of the same parts: each
// of its rows reads as that column's cell, the parts of the pairs as that column's, without the
// deviation; without --loss there is neither a loss to meet nor a loss error.
TEST(Cli, AnalyseTextIsTheColumnOfTheSameParts) {
    velt_run d = cli({"design", "50", "75", "10", "--type", "t", "--series", "E24", "--combine",
                      "2", "--power", "1"});
    ASSERT_EQ(d.status, 0);
    const std::vector<std::string> arms = {"13+5.1", "43+5.6", "510||47"};
    velt_run g = cli({"analyse", "50", "75", "--type", "t", arms[0], arms[1], arms[2], "--loss",
                      "10", "--power", "1"});
    ASSERT_EQ(g.status, 0) << g.err;
    EXPECT_EQ(g.out.rfind("Pad of given values from Z1 = 50 ohm (port 1) to Z2 = 75 ohm (port 2), "
                          "loss to meet 10 dB\n",
                          0),
              0u);
    const auto design = table_rows(d.out), given = table_rows(g.out);
    ASSERT_EQ(design.size(), given.size() + 3);  // and the three rows of deviations
    std::size_t compared = 0;
    for (const auto& row : given) {
        SCOPED_TRACE(row.first);
        ASSERT_EQ(row.second.size(), 1u);
        for (const auto& twin : design) {
            if (twin.first != row.first) continue;
            ASSERT_EQ(twin.second.size(), 4u);  // exact, nearest, chosen, x2
            EXPECT_EQ(row.second[0], twin.second[3]);
            ++compared;
        }
    }
    EXPECT_EQ(compared, given.size());
    // The parts of the pairs, and their powers.
    const std::string x2 = d.out.substr(d.out.find("  E24 x2 R1:"),
                                        d.out.find("  Next sets") - d.out.find("  E24 x2 R1:"));
    std::string expected;
    std::istringstream lines(x2);
    for (std::string line; std::getline(lines, line);) {
        line = std::regex_replace(line, std::regex("^  E24 x2 "), "  given ");
        expected += std::regex_replace(line, std::regex(", [-0-9.e]+ %$"), "") + "\n";
    }
    EXPECT_NE(g.out.find("  * two parts:\n" + expected), std::string::npos) << expected;
    velt_run none = cli({"analyse", "50", "75", "--type", "t", arms[0], arms[1], arms[2]});
    ASSERT_EQ(none.status, 0);
    EXPECT_EQ(none.out.find("loss to meet"), std::string::npos);
    EXPECT_EQ(none.out.find("loss error"), std::string::npos);
    EXPECT_EQ(table_rows(none.out).size(), given.size() - 5);  // no loss error, no powers
}

// The spellings of one arm read the same pad: engineering notation and the ohm sign, an exponent's
// sign inside a series pair, "open" in any letter case and 0 in any spelling as a link; and the
// help names the arms and none of the standard values.
TEST(Cli, AnalyseReadsTheSpellingsOfAnArm) {
    const std::vector<std::vector<std::string>> same = {
        {"4700", "1200+330", "0", "open"},
        {"4k7", "1k2+330", "0R", "Open"},
        {"4.7k\xce\xa9", "1.2e+3+330", "0ohm", "OPEN"},
    };
    std::string first;
    for (const auto& arms : same) {
        velt_run v = cli({"analyse", "50", "50", "--type", "bt", arms[0], arms[1], arms[2], arms[3],
                          "--format", "json"});
        ASSERT_EQ(v.status, 0) << v.err;
        // The arms as typed do not show in the report: only what they read as.
        if (first.empty()) first = v.out;
        EXPECT_EQ(v.out, first) << arms[0];
    }
    EXPECT_NE(first.find("\"kind\":\"link\""), std::string::npos);
    EXPECT_NE(first.find("\"join\":\"series\""), std::string::npos);
    velt_run h = cli({"analyse", "--help"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out.rfind("Usage: velt analyse Z1 Z2 --type TYPE R1 R2 ... [options]\n", 0), 0u);
    EXPECT_NE(h.out.find("--type t|pi|bt|h|o|l "), std::string::npos);
    EXPECT_NE(h.out.find("--loss DB"), std::string::npos);
    EXPECT_EQ(h.out.find("--series"), std::string::npos);
    for (std::size_t at = 0, end; at < h.out.size(); at = end + 1) {
        end = h.out.find('\n', at);
        EXPECT_LE(end - at, 80u) << h.out.substr(at, end - at);
    }
}

// The ends of the accepted ranges give finite numbers; an arm whose standard values would lie
// beyond the range of numbers has none, and a note says so.
TEST(Cli, EndsOfTheRanges) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"design", "1T", "1p", "300", "--power", "1e290", "--faults",
                                   "open,short,reverse,vswr=3", "--format", "json"},
          std::vector<std::string>{"design", "1p", "1p", "10", "--power", "1e290", "--source",
                                   "entering", "--faults", "open", "--format", "json"},
          std::vector<std::string>{"minloss", "1T", "1e-12", "--format", "json"}}) {
        velt_run r = cli(args);
        EXPECT_EQ(r.status, 0) << args[1] << " " << r.err;
        EXPECT_EQ(r.out.find("\"nan\""), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("\"-inf\""), std::string::npos) << r.out;
    }
    velt_run r = cli({"design", "50", "50", "6052", "--type", "pi", "--series", "E3",
                      "--neighbours", "10", "--max-r", "1e308"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  R3 [ohm]                9.95268e+303          none          none\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Note: R3 (9.95268e+303 ohm) has no standard value: the values of the "
                         "series around it are beyond the range of numbers.\n"),
              std::string::npos)
        << r.out;
}

// Options may be abbreviated, stand anywhere after the command, and take their value after
// '='; engineering notation reads the same value as the plain decimal.
// --format csv writes the design table and then each sweep as a table with its header line, one
// after another; files that cannot be written fail the run with one line and no report.
TEST(Cli, SweepTablesAndFiles) {
    velt_run r =
        cli({"design", "50", "75", "10", "--sparams", "--freq", "1M:2M:2", "--format", "csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < r.out.size(); at = end + 1) {
        end = r.out.find('\n', at);
        lines.push_back(r.out.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 11u) << r.out;
    EXPECT_EQ(lines[0].rfind("table,type,column,title,rank,buildable,R1_kind,", 0), 0u);
    EXPECT_EQ(lines[1].rfind("design,t,exact,exact,,true,resistor,", 0), 0u);
    EXPECT_EQ(lines[2].rfind("design,pi,exact,exact,,true,resistor,", 0), 0u);
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4].rfind("table,type,column,freq_hz,s11_re,s11_im,", 0), 0u);
    EXPECT_EQ(lines[5].rfind("sweep,t,exact,1e+06,", 0), 0u);
    EXPECT_EQ(lines[6].rfind("sweep,t,exact,2e+06,", 0), 0u);
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], lines[4]);
    EXPECT_EQ(lines[9].rfind("sweep,pi,exact,1e+06,", 0), 0u);
    EXPECT_EQ(lines[10].rfind("sweep,pi,exact,2e+06,", 0), 0u);

    // With the corners and samples too: the design table, the sweep table, then those of the
    // analysis, as each prints alone, an empty line between two tables.
    const std::vector<std::string> pad = {"design", "600", "600", "20", "--type", "h"};
    const std::vector<std::string> sweep = {"--sparams", "--freq", "1M:2M:2"};
    const std::vector<std::string> corners = {"--tolerance", "1", "--mc", "3"};
    auto csv_of = [&](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> args = pad;
        for (const auto& p : parts)
            args.insert(args.end(), p.begin(), p.end());
        args.insert(args.end(), {"--format", "csv"});
        velt_run c = cli(args);
        EXPECT_EQ(c.status, 0) << c.err;
        return c.out;
    };
    const std::string design = csv_of({}), swept = csv_of({sweep}), analysed = csv_of({corners});
    EXPECT_EQ(design.rfind("table,type,column,title,", 0), 0u) << design;
    EXPECT_EQ(std::count(design.begin(), design.end(), '\n'), 2) << design;
    ASSERT_EQ(swept.rfind(design + "\n", 0), 0u) << swept;
    ASSERT_EQ(analysed.rfind(design + "\n", 0), 0u) << analysed;
    EXPECT_EQ(swept.compare(design.size() + 1, 28, "table,type,column,freq_hz,s1"), 0) << swept;
    EXPECT_EQ(analysed.compare(design.size() + 1, 53,
                               "table,type,column,corner,R1p_ohm,R1n_ohm,R2p_ohm,R2n_"),
              0)
        << analysed;
    EXPECT_EQ(csv_of({sweep, corners}), swept + analysed.substr(design.size()));

    for (const char* file : {"--touchstone", "--plot", "--smith"}) {
        velt_run w = cli({"design", "50", "75", "10", "--type", "pi", "--sparams", "--freq",
                          "1M:2M:2", file, "/nonexistent-dir/pad.svg"});
        EXPECT_EQ(w.status, 1) << file;
        EXPECT_EQ(w.out, "") << file;
        EXPECT_EQ(w.err.rfind("velt: ", 0), 0u) << w.err;
        EXPECT_EQ(w.err.find('\n'), w.err.size() - 1) << w.err;
    }
    // The file of one state of a step attenuator, likewise.
    velt_run st = cli({"step", "50", "--steps", "1,2", "--sparams", "--freq", "1M:2M:2", "--state",
                       "3", "--touchstone", "/nonexistent-dir/state.s2p"});
    EXPECT_EQ(st.status, 1);
    EXPECT_EQ(st.out, "");
    EXPECT_EQ(st.err.rfind("velt: cannot write '/nonexistent-dir/state.s2p': ", 0), 0u) << st.err;
    EXPECT_EQ(st.err.find('\n'), st.err.size() - 1) << st.err;
}

// The grid and the parasitic model in engineering notation, with and without their units, and a
// preset, read the same values as plain decimals.
TEST(Cli, SpellingsOfTheSameSweep) {
    const std::vector<std::string> base = {"design", "50",        "75",       "10",  "--type",
                                           "pi",     "--sparams", "--format", "json"};
    auto run = [&](std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        velt_run r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    const std::string plain =
        run({"--freq", "1e6:6e9:7", "--log", "--parasitics", "Cp=5e-14,Ls=4e-10"});
    ASSERT_NE(plain.find("\"points\""), std::string::npos);
    for (const auto& more : std::vector<std::vector<std::string>>{
             {"--freq", "1MHz:6GHz:7", "--log", "--parasitics", "Cp=0.05p,Ls=0.4n"},
             {"--log", "--freq=1M:6G:7", "--parasitics", "chip0603"},
             {"--freq", "1000k:6000M:7", "--parasitics", "Ls=0.4nH,Cp=50fF", "--log"}})
        EXPECT_EQ(run(more), plain) << more[1];
}

// A sweep below 1 Hz, DC aside, is swept as asked after one line on standard error: most often
// it is a multiplier in the wrong case.
TEST(Cli, SweepsBelowOneHertzAreWarnedOf) {
    const std::string warning = "velt: warning: --freq sweeps below 1 Hz, from ";
    const struct {
        std::vector<std::string> more;
        std::string err;
    } rows[] = {
        {{"--freq", "1m:3:3"}, warning + "0.001 Hz (m is milli, M is mega)\n"},
        {{"--freq", "1mHz:3Hz:3", "--format", "json"},
         warning + "0.001 Hz (m is milli, M is mega)\n"},
        {{"--freq", "0:2:5"}, warning + "0.5 Hz (m is milli, M is mega)\n"},
        {{"--freq", "0.999999:1:2"}, warning + "0.999999 Hz (m is milli, M is mega)\n"},
        {{"--freq", "1u:1:3", "--log"}, warning + "1e-06 Hz (m is milli, M is mega)\n"},
        {{"--freq", "0:4:5"}, ""},
        {{"--freq", "0:0:1"}, ""},
        {{"--freq", "1:2:2"}, ""},
        {{"--freq", "1MHz:3GHz:3"}, ""},
    };
    for (const auto& r : rows) {
        std::vector<std::string> args = {"design", "50", "75", "10", "--type", "pi", "--sparams"};
        args.insert(args.end(), r.more.begin(), r.more.end());
        velt_run v = cli(args);
        EXPECT_EQ(v.status, 0) << r.more[1];
        EXPECT_EQ(v.err, r.err) << r.more[1];
        EXPECT_NE(v.out.find("Pi-pad"), std::string::npos) << r.more[1];
    }
    // The sweep is the one asked for, whatever the warning.
    EXPECT_EQ(cli({"design", "50", "75", "10", "--sparams", "--freq", "1m:3:3"}).out,
              cli({"design", "50", "75", "10", "--sparams", "--freq", "0.001:3:3"}).out);
}

TEST(Cli, SpellingsOfTheSameRequest) {
    const std::string plain =
        cli({"design", "4700", "0.5", "20", "--series", "E96", "--power", "0.25", "--type", "pi"})
            .out;
    ASSERT_NE(plain.find("Pi-pad"), std::string::npos);
    const std::vector<std::vector<std::string>> same = {
        {"design", "4k7", "0R5", "20", "--ser", "e96", "--pow", "250mW", "--type=pi"},
        {"design", "--type", "pi", "4.7k", "--power=-6.0206dBW", "500m", "--series=E96", "20"},
        {"design", "--series", "E96", "--power", "0.25W", "--type", "pi", "--", "4K7", "0.5", "20"},
    };
    for (const auto& args : same) {
        velt_run r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, plain) << args[1] << " " << args[2];
    }
}

// The units after a value, any letter case of a choice, ratings as fractions (1/20 is the very
// double of 0.05) and a per cent sign all read as the plain spelling does.
TEST(Cli, SpellingsOfUnitsChoicesRatingsAndPerCent) {
    const std::vector<std::string> plain = {
        "design",      "50",   "75",      "10", "--type",   "t",        "--series",  "E24",
        "--optimize",  "loss", "--power", "1",  "--source", "entering", "--ratings", "0.05,0.25,1",
        "--tolerance", "1",    "--mc",    "40", "--dist",   "normal",   "--format",  "json"};
    const velt_run p = cli(plain);
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_NE(p.out.find("\"ratings_w\":[0.05,0.25,1.0]"), std::string::npos) << p.out;
    // Each spelling, put in the place of its plain word.
    const std::vector<std::pair<std::size_t, std::string>> spelt = {
        {1, "50ohm"}, {1, "50ohms"},    {1, "50\xce\xa9"},  {2, "75\xe2\x84\xa6"},
        {2, "75R"},   {5, "T"},         {9, "LOSS"},        {9, "Loss"},
        {11, "1w"},   {11, "30dbm"},    {11, "30DBM"},      {11, "0dbw"},
        {11, "1/1"},  {13, "Entering"}, {15, "1/20,1/4,1"}, {15, "1/20W,1/4w,1W"},
        {17, "1%"},   {21, "NORMAL"},   {23, "JSON"},
    };
    for (const auto& s : spelt) {
        std::vector<std::string> args = plain;
        args[s.first] = s.second;
        velt_run r = cli(args);
        EXPECT_EQ(r.status, 0) << s.second << ": " << r.err;
        EXPECT_EQ(r.err, "") << s.second;
        EXPECT_TRUE(r.out == p.out) << s.second;  // not printed: a long JSON text
    }
    // The text report names its pad types from the table, not as typed.
    EXPECT_EQ(cli({"design", "50", "75", "10", "--type", "PI"}).out,
              cli({"design", "50", "75", "10", "--type", "pi"}).out);
    EXPECT_EQ(cli({"design", "50", "50", "10", "--type", "All"}).out,
              cli({"design", "50", "50", "10", "--type", "all"}).out);
}

}  // namespace
