// --stock as a whole program: the stock files it refuses, the stock that builds no pad, and the
// stock's ratings and tolerances in the analyses and the verdicts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_velt.h"

namespace {

velt_run cli(const std::vector<std::string>& args, const std::string& dir = "") {
    run_options o;
    o.args = args;
    o.dir = dir;
    return run_velt("", o);
}

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Each stock that cannot be read: one line on standard error that names the file (and the line
// and field of a line that is wrong), status 2, nothing on standard output.
TEST(StockProgram, BadStockFilesAreOneLineAndStatusTwo) {
    temp_dir dir;
    const std::string d = dir.path + "/";
    struct row {
        std::string file, text, says;
    };
    std::vector<row> rows = {
        {"noheader.csv", "100\n47\n", "noheader.csv: line 1: the header names a column '100'"},
        {"novalue.csv", "count,rating\n3,1/4\n", "novalue.csv: line 1: the header has no column"},
        {"negative.csv", "value,count\n100,2\n-47,1\n", "negative.csv: line 3: field value:"},
        {"zero.csv", "value\n0\n", "zero.csv: line 2: field value: '0' is not above 0"},
        {"text.csv", "value,count\n100,many\n", "text.csv: line 2: field count: 'many'"},
        {"rating.csv", "value,rating\n100,hot\n", "rating.csv: line 2: field rating: 'hot'"},
        {"empty.csv", "", "empty.csv: empty"},
        {"folder", "", "'" + d + "folder' is a directory"},
        {"missing.csv", "", "cannot read '" + d + "missing.csv'"},
        // Opens, and then every read fails.
        {"/proc/self/mem", "", "cannot read '/proc/self/mem'"},
    };
    mkdir((d + "folder").c_str(), 0755);
    if (geteuid() != 0) rows.push_back({"locked.csv", "value\n100\n", "cannot read"});
    for (const row& r : rows) {
        const std::string path = r.file[0] == '/' ? r.file : d + r.file;
        if (!r.text.empty() || r.file == "empty.csv" || r.file == "locked.csv") write(path, r.text);
        if (r.file == "locked.csv") chmod(path.c_str(), 0);
        SCOPED_TRACE(r.file);
        const velt_run v = cli({"design", "50", "50", "10", "--stock", path});
        EXPECT_EQ(v.status, 2);
        EXPECT_EQ(v.out, "");
        EXPECT_NE(v.err.find(r.says), std::string::npos) << v.err;
        EXPECT_EQ(v.err.rfind("velt: --stock: ", 0), 0u) << v.err;
        EXPECT_EQ(std::count(v.err.begin(), v.err.end(), '\n'), 1) << v.err;
    }
    // Inline: exact values, no decade repetition; a word that is not one is named.
    const velt_run bad = cli({"design", "50", "50", "10", "--stock", "10,2x2,47"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("'2x2' is not a value in ohms"), std::string::npos) << bad.err;
    const velt_run both = cli({"design", "50", "50", "10", "--stock", "10", "--series", "E24"});
    EXPECT_EQ(both.status, 2);
}

// One 100 ohm part builds no T-pad: the report says so and the status is 3; with the stock's
// values inline the choice takes them as they are, 4k7 as 4700 ohm and no 47 or 470.
TEST(StockProgram, NoBuildableSetIsStatusThree) {
    temp_dir dir;
    write(dir.path + "/one.csv", "value,count\n100,1\n");
    const velt_run v =
        cli({"design", "50", "50", "10", "--type", "t", "--stock", "one.csv"}, dir.path);
    EXPECT_EQ(v.status, 3);
    EXPECT_NE(v.out.find("Note: the stock holds no set of parts that builds this pad"),
              std::string::npos)
        << v.out;
    EXPECT_NE(v.out.find("Verdict, stock nearest: not as asked: not in stock (3 of 100 ohm, 1 in "
                         "stock)"),
              std::string::npos)
        << v.out;
    const velt_run j = cli(
        {"design", "50", "50", "10", "--type", "pi", "--stock", "22,4k7,100", "--format", "json"});
    ASSERT_EQ(j.status, 0) << j.err;
    const auto doc = nlohmann::json::parse(j.out);
    for (const auto& c : doc["pads"][0]["columns"]) {
        if (c["column"] == "exact") continue;
        for (const auto& a : c["arms"]) {
            const double ohm = a["ohm"].get<double>();
            EXPECT_TRUE(ohm == 22 || ohm == 4700 || ohm == 100) << ohm;
        }
    }
}

// The stock's tolerances are the corners' and its ratings the verdict's: the power of each part
// of the chosen T-pad, from its closed form, against the rating the stock gives its value.
TEST(StockProgram, StockRatingsAndTolerancesReachTheAnalyses) {
    temp_dir dir;
    write(dir.path + "/parts.csv",
          "value,count,rating,tolerance\n22,2,1/8,1\n27,2,2,2\n33,1,1/4,0.5\n36,1,2,5\n");
    const velt_run v = cli({"design", "50", "50", "10", "--type", "t", "--stock", "parts.csv",
                            "--power", "1", "--tolerance", "10", "--format", "json"},
                           dir.path);
    ASSERT_EQ(v.status, 0) << v.err;
    const auto doc = nlohmann::json::parse(v.out);
    const struct {
        double ohms, rating, tolerance;
    } stock[] = {{22, 0.125, 1}, {27, 2, 2}, {33, 0.25, 0.5}, {36, 2, 5}};
    int checked = 0;
    for (const auto& c : doc["pads"][0]["columns"]) {
        // The columns of the table (the alternatives have no analyses).
        if (c["column"] == "exact" || !c.contains("tolerance")) continue;
        SCOPED_TRACE(c["title"].get<std::string>());
        double r[3];
        for (int i = 0; i < 3; ++i)
            r[i] = c["arms"][i]["ohm"].get<double>();
        // 1 W available from a 50 ohm source: EMF 2 sqrt(50) V.
        const double z = 50, emf = 2 * std::sqrt(z * 1.0);
        const double zin = r[0] + r[2] * (r[1] + z) / (r[2] + r[1] + z);
        const double i1 = emf / (z + zin), i2 = i1 * r[2] / (r[2] + r[1] + z);
        const double i3 = i1 - i2;
        const double power[3] = {i1 * i1 * r[0], i2 * i2 * r[1], i3 * i3 * r[2]};
        bool within = true;
        for (int i = 0; i < 3; ++i) {
            for (const auto& s : stock) {
                if (s.ohms != r[i]) continue;
                within = within && power[i] / 0.5 <= s.rating;
                // The stock's tolerance, not --tolerance, and the corners at its limits.
                const std::string name = "R" + std::to_string(i + 1);
                EXPECT_DOUBLE_EQ(c["tolerance"]["tolerance_pct"][name].get<double>(), s.tolerance);
                double least = INFINITY;
                for (const auto& corner : c["tolerance"]["corners"])
                    least = std::min(least, corner["ohm"][name].get<double>());
                EXPECT_NEAR(least, r[i] * (1 - s.tolerance / 100), 1e-12 * r[i]);
            }
        }
        const auto& verdict = c["verdict"];
        EXPECT_EQ(verdict["within_ratings"].get<bool>(), within) << verdict.dump();
        ++checked;
    }
    EXPECT_GE(checked, 2);
}

}  // namespace
