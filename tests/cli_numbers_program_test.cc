// What the command line's numbers mean at their edges: the zeros that are zero by
// construction, never -0; reflections below what the arithmetic resolves; losses through a
// shorted or broken path.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "support/run_velt.h"

namespace {

using json = nlohmann::json;

velt_run cli(const std::vector<std::string>& args) {
    run_options o;
    o.args = args;
    return run_velt("", o);
}

json cli_json(std::vector<std::string> args) {
    args.insert(args.end(), {"--format", "json"});
    const velt_run r = cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out);
}

// A JSON number or one of the strings "inf", "-inf", "nan".
double value(const json& v) {
    if (v.is_string()) return std::stod(v.get<std::string>());
    return v.get<double>();
}

// Degenerate pads in every format: links and open arms in the standard columns, a pad at the
// minimum loss, sweeps of exact pads, corners of a column without varied parts.
const std::vector<std::vector<std::string>> DEGENERATE = {
    {"design", "50", "50", "1", "--series", "E24", "--min-r", "1e6", "--type", "t", "--power", "1",
     "--analyse", "nearest", "--faults", "short,open"},
    {"design", "50", "50", "1", "--series", "E24", "--max-r", "100", "--type", "pi", "--power", "1",
     "--faults", "open,short,reverse"},
    {"design", "50", "75", "5.719475475333594", "--series", "E24", "--spice"},
    {"design", "50", "50", "10", "--type", "all", "--sparams", "--freq", "0:1GHz:5"},
    {"design", "50", "75", "10", "--type", "pi", "--series", "E24", "--tolerance", "5", "--mc",
     "50"},
};

TEST(CliNumbers, NoNegativeZeroInAnyFormat) {
    const std::regex negative_zero(R"((^|[\s,:\[(])-0(\.0*)?(e[-+]?\d+)?($|[\s,\])]))");
    for (const auto& args : DEGENERATE) {
        for (const char* format : {"text", "json", "csv"}) {
            std::vector<std::string> a = args;
            a.insert(a.end(), {"--format", format});
            const velt_run r = cli(a);
            if (r.status == 2) continue;  // the format does not go with these options
            SCOPED_TRACE(a[2] + " " + a[3] + " " + format);
            EXPECT_EQ(r.status, 0) << r.err;
            std::smatch m;
            EXPECT_FALSE(std::regex_search(r.out, m, negative_zero))
                << "'" << m.str() << "' at " << m.position();
        }
    }
}

// The exact column is matched and loses its loss by construction, whatever rounding leaves.
TEST(CliNumbers, ExactColumnIsMatchedWithoutLossError) {
    const char* cases[][3] = {{"50", "50", "10"},
                              {"50", "75", "10"},
                              {"1", "1e6", "130"},
                              {"600", "150", "20"},
                              {"1e-3", "1e9", "200"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c[0]) + " " + c[1] + " " + c[2]);
        const json j = cli_json({"design", c[0], c[1], c[2], "--type", "all"});
        for (const json& pad : j["pads"]) {
            const json& exact = pad["columns"][0];
            ASSERT_EQ(exact["column"], "exact");
            EXPECT_EQ(exact["loss_error_db"], 0.0) << pad["type"];
            const bool both = pad["topology"]["matched_ports"].size() == 2;
            EXPECT_EQ(exact["return_loss1_db"], "inf") << pad["type"];
            if (both) {
                EXPECT_EQ(exact["return_loss2_db"], "inf") << pad["type"];
            }
            EXPECT_EQ(exact["vswr1"], 1.0);
        }
    }
}

// At exactly the minimum loss (as minloss gives it) the T's series arm on the smaller side is 0
// and the Pi's shunt arm across the larger open, whichever port is the smaller.
TEST(CliNumbers, ArmsAtTheMinimumLossAreZeroAndOpen) {
    for (const auto& ports : {std::vector<std::string>{"50", "75"}, {"75", "50"}, {"1", "1e6"}}) {
        const json m = cli_json({"minloss", ports[0], ports[1]});
        const std::string loss = nlohmann::json(m["min_loss_db"]).dump();
        const json j = cli_json({"design", ports[0], ports[1], loss});
        const bool first_smaller = std::stod(ports[0]) < std::stod(ports[1]);
        const json& t = j["pads"][0]["topology"]["arms"];
        const json& pi = j["pads"][1]["topology"]["arms"];
        SCOPED_TRACE(ports[0] + " " + ports[1] + " " + loss);
        EXPECT_EQ(t[first_smaller ? 0 : 1]["ohm"], 0.0);
        EXPECT_EQ(pi[first_smaller ? 1 : 0]["ohm"], "inf");
    }
}

// Every arm a link: both ports are shorted, no power reaches the load.
TEST(CliNumbers, ShortedPathLosesInfAndItsPartsTakeNoPower) {
    const json j = cli_json({"design", "50", "50", "1", "--series", "E24", "--min-r", "1e6",
                             "--type", "t", "--power", "1"});
    const json& nearest = j["pads"][0]["columns"][1];
    ASSERT_EQ(nearest["column"], "nearest");
    EXPECT_EQ(nearest["loss_db"], "inf");
    EXPECT_EQ(nearest["insertion_loss_db"], "inf");
    EXPECT_EQ(nearest["return_loss1_db"], 0.0);
    EXPECT_EQ(nearest["vswr1"], "inf");
    for (const json& arm : nearest["arms"])
        EXPECT_EQ(arm["power_w"], 0.0) << arm["name"];
    EXPECT_EQ(nearest["load_power_w"], 0.0);
}

// The raw S-parameters are data; the return loss, VSWR and |S11| in dB derived from them are
// Inf, 1 and -Inf below a reflection of 1e-15 (300 dB), and computed as such above it.
TEST(CliNumbers, ReflectionsBelowTheResolutionAreNone) {
    int unresolved = 0, resolved = 0;
    for (const char* db : {"10", "3", "40"}) {
        const json j = cli_json({"design", "50", "50", db, "--type", "all", "--series", "E24",
                                 "--sparams", "--freq", "1MHz:6GHz:7", "--parasitics", "chip0402"});
        for (const json& sweep : j["sweeps"]) {
            for (const json& p : sweep["points"]) {
                for (int port = 1; port <= 2; ++port) {
                    const std::string s = port == 1 ? "s11" : "s22";
                    const double mag = std::hypot(value(p[s][0]), value(p[s][1]));
                    const double rl = value(p["return_loss" + std::to_string(port) + "_db"]);
                    const double vswr = value(p["vswr" + std::to_string(port)]);
                    if (mag < 1e-15) {
                        ++unresolved;
                        EXPECT_EQ(rl, INFINITY);
                        EXPECT_EQ(vswr, 1.0);
                        EXPECT_EQ(value(p[s + "_db"]), -INFINITY);
                    } else {
                        ++resolved;
                        EXPECT_NEAR(rl, -20 * std::log10(mag), 1e-9 * rl);
                        EXPECT_LT(rl, 300.5);
                    }
                }
            }
        }
        const json exact =
            cli_json({"design", "50", "50", db, "--type", "t", "--sparams", "--freq", "0:0:1"});
        const json& p = exact["sweeps"][0]["points"][0];
        EXPECT_EQ(p["return_loss1_db"], "inf") << db;
        ++unresolved;
    }
    EXPECT_GT(resolved, 0);
    EXPECT_GT(unresolved, 0);
}

// An analysis that cannot be made for a column (every arm a link: no current has a solution
// with port 2 shorted) is a note of that column; the report goes on.
TEST(CliNumbers, AnalysisThatCannotBeMadeIsANote) {
    for (const char* faults : {"short", "open,short"}) {
        const velt_run r = cli({"design", "50", "50", "1", "--series", "E24", "--min-r", "1e6",
                                "--power", "1", "--faults", faults, "--analyse", "nearest"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("Note: the E24 nearest column has no tolerance or fault analysis: "
                             "the matched case cannot be solved.\n"),
                  std::string::npos)
            << r.out;
    }
}

// Ties go to the first: the worse return loss of a symmetric pad's corners is reported at port
// 1 when both ports reach it exactly; of the pairs that make one value the most even one (26
// ohm in E24 is 13 + 13, not 16 + 10).
TEST(CliTies, FirstPortAndTheEvenPair) {
    int equal_ports = 0;
    for (const char* type : {"t", "pi", "bt", "h", "o"}) {
        const json j = cli_json({"design", "50", "50", "10", "--type", type, "--tolerance", "5"});
        const json& t = j["pads"][0]["columns"][0]["tolerance"];
        if (t["span"]["return_loss1_db"]["min"] != t["span"]["return_loss2_db"]["min"]) continue;
        ++equal_ports;
        EXPECT_EQ(t["worst_return_loss"]["port"], 1) << type;
    }
    EXPECT_GT(equal_ports, 0);
    const velt_run r =
        cli({"design", "50", "50", "10", "--type", "t", "--series", "E24", "--combine", "2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("  E24 x2 R2: 13 + 13 ohm (series) = 26 ohm, 0.0974307 %\n"),
              std::string::npos)
        << r.out;
}

// What each arm is, in the JSON of every pad type: its name, role and legs.
TEST(CliTies, ArmRolesInJson) {
    struct row {
        std::vector<std::string> args;
        std::vector<std::string> roles;
        std::vector<int> legs;
    };
    const row rows[] = {
        {{"50", "50", "10", "--type", "t"},
         {"series arm at port 1", "series arm at port 2", "shunt arm"},
         {1, 1, 1}},
        {{"50", "50", "10", "--type", "pi"},
         {"shunt arm across port 1", "shunt arm across port 2", "series arm"},
         {1, 1, 1}},
        {{"50", "50", "10", "--type", "bt"},
         {"series arm at port 1", "series arm at port 2", "bridge from port 1 to port 2",
          "shunt arm"},
         {1, 1, 1, 1}},
        {{"50", "50", "10", "--type", "h"},
         {"each leg at port 1", "each leg at port 2", "across the junctions of the legs"},
         {2, 2, 1}},
        {{"50", "50", "10", "--type", "o"},
         {"across port 1", "across port 2", "each leg between the ports"},
         {1, 1, 2}},
        {{"50", "50", "10", "--type", "l"},
         {"series arm at port 1", "shunt arm across port 2"},
         {1, 1}},
        {{"50", "50", "10", "--type", "l", "--orient", "2"},
         {"series arm at port 2", "shunt arm across port 1"},
         {1, 1}},
        {{"75", "50", "--type", "l"}, {"series arm at port 1", "shunt arm across port 2"}, {1, 1}},
        {{"50", "75", "--type", "l"}, {"series arm at port 2", "shunt arm across port 1"}, {1, 1}},
    };
    for (const row& r : rows) {
        std::vector<std::string> args = {"design"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const json j = cli_json(args);
        const json& arms = j["pads"][0]["topology"]["arms"];
        ASSERT_EQ(arms.size(), r.roles.size()) << args[1] << " " << args[4];
        for (std::size_t i = 0; i < arms.size(); ++i) {
            EXPECT_EQ(arms[i]["name"], "R" + std::to_string(i + 1));
            EXPECT_EQ(arms[i]["role"], r.roles[i]) << args[4] << " R" << i + 1;
            EXPECT_EQ(arms[i]["legs"], r.legs[i]) << args[4] << " R" << i + 1;
        }
    }
}

}  // namespace
