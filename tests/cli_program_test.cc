// The command line for scripts, as a whole program.
#include <gtest/gtest.h>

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

TEST(Cli, TextReportWithStandardValuesPowerAndSpice) {
    velt_run r = cli(
        {"design", "50", "50", "10", "--series", "E24", "--power", "1", "--spice", "--type", "t"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const char* expected_lines[] = {
        "Pad from Z1 = 50 ohm (port 1) to Z2 = 50 ohm (port 2), loss 10 dB\n",
        "T-pad: R1 series arm at port 1, R2 series arm at port 2, R3 shunt arm\n",
        "                                 exact           E24\n",
        "  R1 [ohm]                     25.9747            27\n",
        "  R3 [ohm]                     35.1364            36\n",
        "  power into Z2 [W]                0.1     0.0984804\n",
        ".subckt velt_t p1 p2 gnd\nR1 p1 mid 25.97469266\nR2 mid p2 25.97469266\nR3 mid gnd "
        "35.13641845\n",
        ".subckt velt_t_e24 p1 p2 gnd\nR1 p1 mid 27\nR2 mid p2 27\nR3 mid gnd 36\n.ends "
        "velt_t_e24\n",
    };
    for (const char* line : expected_lines)
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    EXPECT_EQ(r.out.find("Minimum loss"), std::string::npos);  // equal impedances
    EXPECT_EQ(r.out.find("Pi-pad"), std::string::npos);
}

TEST(Cli, MinimumLossAndWarningBelowIt) {
    velt_run r = cli({"design", "50", "75", "3"});
    EXPECT_NE(r.out.find("Minimum loss between the ports: 5.71948 dB\n"), std::string::npos);
    EXPECT_NE(r.out.find("Warning: 3 dB is below the minimum loss of 5.71948 dB"),
              std::string::npos);
    EXPECT_NE(r.out.find("  R1 [ohm]                    -23.3473\n"), std::string::npos);
    velt_run above = cli({"design", "50", "75", "6"});
    EXPECT_EQ(above.out.find("Warning"), std::string::npos);

    velt_run m = cli({"minloss", "75", "50"});
    EXPECT_EQ(m.out,
              "Minimum loss between Z1 = 75 ohm and Z2 = 50 ohm: 5.71948 dB\n"
              "L-pad: series arm 43.3013 ohm at port 1, shunt arm 86.6025 ohm across port 2\n");
    EXPECT_EQ(m.status, 0);
}

// JSON output is one object that a JSON reader takes, with the documented keys.
TEST(Cli, JsonParsesWithTheDocumentedKeys) {
    const std::string check =
        "import json, sys\n"
        "d = json.load(sys.stdin)\n"
        "assert set(d) == {'z1', 'z2', 'loss_db', 'min_loss_db', 'warning', 'series', "
        "'power_in_w', 'pads'}, d.keys()\n"
        "assert [p['type'] for p in d['pads']] == ['t', 'pi']\n"
        "keys = {'r1', 'r2', 'r3', 'z_port1', 'z_port2', 'return_loss1_db', 'return_loss2_db', "
        "'loss_db', 'loss_error_db', 'power_w'}\n"
        "for p in d['pads']:\n"
        "    assert set(p) == {'type', 'exact', 'standard', 'spice'}\n"
        "    assert set(p['exact']) == keys and set(p['standard']) == keys\n"
        "    assert set(p['exact']['power_w']) == {'r1', 'r2', 'r3', 'load'}\n"
        "    assert p['spice'].startswith('* ')\n"
        "assert d['series'] == 'E96' and d['power_in_w'] == 2 and d['z2'] == 75\n"
        "assert abs(d['pads'][0]['exact']['r1'] - 18.078) < 1e-3\n"
        "assert d['pads'][0]['standard']['r1'] == 18.2\n"
        "assert abs(d['pads'][1]['exact']['power_w']['load'] - 0.2) < 1e-12\n"
        "print('ok')\n";
    temp_dir tmp;
    const std::string& dir = tmp.path;
    write_file(dir + "/check.py", check);
    run_options o;
    o.dir = dir;
    o.args = {"design",   "50",  "75",      "10", "--format", "json",
              "--series", "E96", "--power", "2",  "--spice"};
    velt_run r = run_velt("", o);
    ASSERT_EQ(r.status, 0);
    write_file(dir + "/out.json", r.out);
    std::string cmd = "python3 " + dir + "/check.py < " + dir + "/out.json";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[256] = {};
    std::string said = fgets(buf, sizeof buf, p) ? buf : "";
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(said, "ok\n");

    // Values without a finite number are null, and a below-minimum design says why.
    o.args = {"design", "50", "75", "3", "--format", "json", "--series", "E24"};
    r = run_velt("", o);
    EXPECT_NE(r.out.find("\"r2\": null"), std::string::npos);  // no standard value for -160.6
    EXPECT_NE(r.out.find("\"warning\": \"3 dB is below"), std::string::npos);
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

TEST(Cli, HelpAndVersion) {
    velt_run h = cli({"--help"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out.rfind("Usage: velt", 0), 0u);
    EXPECT_NE(h.out.find("--series E6|E12|E24|E48|E96|E192"), std::string::npos);
    velt_run v = cli({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "velt 1.1.0\n");
}

TEST(Cli, BadArgumentsNameTheFault) {
    struct row {
        std::vector<std::string> args;
        std::string what;
    };
    const row rows[] = {
        {{"design", "50", "75"}, "design needs Z1, Z2 and DB"},
        {{"design", "50", "75", "10", "11"}, "unexpected argument '11'"},
        {{"minloss", "50"}, "minloss needs Z1 and Z2"},
        {{"minloss", "50", "75", "--spice"}, "minloss takes only --format"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"--series", "E24"}, "no command given"},
        {{"design", "50", "75", "10", "--frob"}, "unknown option '--frob'"},
        {{"design", "50", "75", "10", "-t"}, "unknown option '-t'"},
        {{"design", "50", "75", "10", "--type"}, "option '--type' needs a value"},
        {{"design", "50", "75", "10", "--type", "x"}, "unknown pad type 'x' (t, pi or both)"},
        {{"design", "50", "75", "10", "--series", "E7"}, "unknown series 'E7' (E6 to E192)"},
        {{"design", "50", "75", "10", "--format", "xml"}, "unknown format 'xml' (text or json)"},
        {{"design", "50ohm", "75", "10"}, "Z1 '50ohm' is not a decimal number"},
        {{"design", "0x10", "75", "10"}, "Z1 '0x10' is not a decimal number"},
        {{"design", "50", "inf", "10"}, "Z2 'inf' is not a decimal number"},
        {{"design", "50", "75", "1e999"}, "DB '1e999' is not finite"},
        {{"design", "50", "75", "0"}, "DB '0' is not greater than 0"},
        {{"design", "50", "-75", "10"}, "Z2 '-75' is not greater than 0"},
        {{"design", "50", "75", "10", "--power", "0"}, "power '0' is not greater than 0"},
        {{"design", "50", "75", "10", "--power", "-1"}, "power '-1' is not greater than 0"},
        {{"design", "50", "75", "-10"}, "DB '-10' is not greater than 0"},
        {{"design", "50", "75", "10", "--s", "E6"}, "ambiguous option '--s' (--series or --spice)"},
        {{"design", "50", "75", "10", "--spice=1"}, "option '--spice' takes no value"},
    };
    for (const row& r : rows) {
        std::string line;
        for (const std::string& a : r.args)
            line += a + " ";
        SCOPED_TRACE(line);
        velt_run v = cli(r.args);
        EXPECT_EQ(v.status, 2);
        EXPECT_EQ(v.out, "");
        EXPECT_EQ(v.err, "velt: " + r.what + "; see 'velt --help'\n");
    }
}

}  // namespace
