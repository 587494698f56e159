// Frequency grids, parasitic models, the Touchstone writer, the text table, the SPICE names of
// parts, and running the plotter.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/plot_launch.h"
#include "engine/pad_circuits.h"
#include "engine/pad_spice.h"
#include "engine/rf_report.h"
#include "engine/rf_sweep.h"
#include "engine/topologies.h"
#include "engine/touchstone.h"
#include "support/temp_dir.h"

namespace {

bool plain(const std::string& text, double& v) {
    char* end = nullptr;
    errno = 0;
    v = std::strtod(text.c_str(), &end);
    return !text.empty() && errno == 0 && *end == 0;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(FreqGrid, AcceptedSpellings) {
    struct row {
        const char* text;
        bool log;
        double start, stop;
        int points;
    } rows[] = {
        {"1e6:6e9:601", true, 1e6, 6e9, 601},
        {"1e6Hz:6e9hz:11", true, 1e6, 6e9, 11},
        {"0:1e9:11", false, 0, 1e9, 11},
        {"5:5:1", false, 5, 5, 1},
        {"20:20000:100000", true, 20, 20000, MAX_FREQ_POINTS},
    };
    for (const row& r : rows) {
        freq_grid g;
        std::string error;
        ASSERT_TRUE(parse_freq_grid(r.text, r.log, plain, g, error)) << r.text << ": " << error;
        EXPECT_EQ(g.start_hz, r.start) << r.text;
        EXPECT_EQ(g.stop_hz, r.stop) << r.text;
        EXPECT_EQ(g.points, r.points) << r.text;
        EXPECT_EQ(g.log, r.log) << r.text;
    }
}

TEST(FreqGrid, RefusedSpellingsSayWhyInOneLine) {
    struct row {
        const char* text;
        bool log;
        const char* says;
    } rows[] = {
        {"1e6:6e9", false, "START:STOP:POINTS"},
        {"1:2:3:4", false, "START:STOP:POINTS"},
        {"a:1e9:3", false, "START"},
        {"1:b:3", false, "STOP"},
        {":1e9:3", false, "START"},
        {"1:2:x", false, "POINTS"},
        {"1:2:-3", false, "POINTS"},
        {"1:2:0", false, "POINTS"},
        {"1:2:100001", false, "POINTS"},
        {"1:2:1", false, "one point"},
        {"5:5:3", false, "one point"},
        {"2:1:3", false, "below START"},
        {"0:1e9:11", true, "logarithmic"},
        {"-1:1e9:11", false, "0 Hz or more"},
        {"1:inf:11", false, "finite"},
    };
    for (const row& r : rows) {
        freq_grid g;
        g.points = -7;
        std::string error;
        EXPECT_FALSE(parse_freq_grid(r.text, r.log, plain, g, error)) << r.text;
        EXPECT_NE(error.find(r.says), std::string::npos) << r.text << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << r.text;
        EXPECT_EQ(g.points, -7) << r.text << " changed the grid";
    }
}

// "Hz" in any case right after the digits is the grid's to take off; after a letter it belongs
// to the reader's multiplier, which must see the field whole to tell 1mhz from 1 mHz.
std::vector<std::string> fields_read;
bool recording(const std::string& text, double& v) {
    fields_read.push_back(text);
    v = 1;
    return true;
}

TEST(FreqGrid, UnitAfterALetterGoesToTheReaderWhole) {
    const struct {
        const char* text;
        std::vector<std::string> read;
    } rows[] = {
        {"1e6hz:6e9HZ:1", {"1e6", "6e9"}},           {"10.Hz:20:1", {"10.", "20"}},
        {"1mhz:1MHz:1", {"1mhz", "1MHz"}},           {"1GHZ:4k7hz:1", {"1GHZ", "4k7hz"}},
        {"-1.5E+3hZ:4m7Hz:1", {"-1.5E+3", "4m7Hz"}},
    };
    for (const auto& r : rows) {
        fields_read.clear();
        freq_grid g;
        std::string error;
        EXPECT_TRUE(parse_freq_grid(r.text, false, recording, g, error)) << r.text << error;
        EXPECT_EQ(fields_read, r.read) << r.text;
    }
}

// Both ends exactly as given; even steps, in frequency or in its logarithm.
TEST(FreqGrid, FrequenciesRunFromStartToStopInEvenSteps) {
    for (bool log : {false, true}) {
        const freq_grid g{1e6, 6e9, 601, log};
        const std::vector<double> f = grid_frequencies(g);
        ASSERT_EQ(f.size(), 601u);
        EXPECT_EQ(f.front(), 1e6);
        EXPECT_EQ(f.back(), 6e9);
        const double first = log ? std::log(f[1] / f[0]) : f[1] - f[0];
        for (std::size_t i = 1; i < f.size(); ++i) {
            const double step = log ? std::log(f[i] / f[i - 1]) : f[i] - f[i - 1];
            ASSERT_NEAR(step, first, 1e-9 * first) << "log " << log << " at " << i;
        }
    }
    EXPECT_EQ(grid_frequencies({5, 5, 1, false}), std::vector<double>{5});
}

TEST(Parasitics, ModelsAndPresets) {
    const parasitic_preset* p0603 = nullptr;
    for (const parasitic_preset* p = parasitic_presets(); p->name; ++p)
        if (std::string(p->name) == "chip0603") p0603 = p;
    ASSERT_NE(p0603, nullptr);
    struct row {
        const char* text;
        double cp, ls;
    } rows[] = {
        {"none", 0, 0},
        {"Cp=5e-14,Ls=4e-10", 5e-14, 4e-10},
        {"Ls=4e-10,Cp=5e-14", 5e-14, 4e-10},
        {"Ls=1e-9", 0, 1e-9},
        {"cp=2e-12", 2e-12, 0},
        {"chip0603", p0603->model.cp_farad, p0603->model.ls_henry},
        {"chip0603,Ls=1e-9", p0603->model.cp_farad, 1e-9},
    };
    for (const row& r : rows) {
        parasitics m{1, 1};
        std::string error;
        ASSERT_TRUE(parse_parasitics(r.text, plain, m, error)) << r.text << ": " << error;
        EXPECT_EQ(m.cp_farad, r.cp) << r.text;
        EXPECT_EQ(m.ls_henry, r.ls) << r.text;
    }
    for (const char* bad : {"", "Cp", "Cp=", "Cp=-1e-12", "Cp=x", "Rs=1", "Cp=1e-12,Cp=2e-12",
                            "chip9999", "none,Ls=1e-9", "Cp=inf"}) {
        parasitics m{1, 1};
        std::string error;
        EXPECT_FALSE(parse_parasitics(bad, plain, m, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_EQ(m.cp_farad, 1) << bad << " changed the model";
    }
}

TEST(Parasitics, BoardsAndPresets) {
    const board_preset* thin = nullptr;
    for (const board_preset* p = board_presets(); p->name; ++p)
        if (std::string(p->name) == "fr4-0.2mm") thin = p;
    ASSERT_NE(thin, nullptr);
    struct row {
        const char* text;
        double cn, lv;
    } rows[] = {
        {"none", 0, 0},
        {"Cn=1e-13,Lv=3e-10", 1e-13, 3e-10},
        {"lv=3e-10", 0, 3e-10},
        {"fr4-0.2mm", thin->board.cn_farad, thin->board.lv_henry},
        {"fr4-0.2mm,Cn=2e-13", 2e-13, thin->board.lv_henry},
    };
    for (const row& r : rows) {
        board_parasitics b{1, 1};
        std::string error;
        ASSERT_TRUE(parse_board(r.text, plain, b, error)) << r.text << ": " << error;
        EXPECT_EQ(b.cn_farad, r.cn) << r.text;
        EXPECT_EQ(b.lv_henry, r.lv) << r.text;
    }
    // The keys of the parts' model are not the board's.
    for (const char* bad :
         {"", "Cn", "Cp=1e-13", "Lv=-1e-9", "Cn=1e-13,Cn=1e-13", "fr4", "Lv=inf"}) {
        board_parasitics b{1, 1};
        std::string error;
        EXPECT_FALSE(parse_board(bad, plain, b, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_EQ(b.cn_farad, 1) << bad << " changed the board";
    }
}

rf_point point(double f, double base) {
    rf_point p{};
    p.freq_hz = f;
    // Every entry different, so the column order shows.
    p.s[0][0] = {base + 0.1, 0.01};
    p.s[0][1] = {base + 0.2, 0.02};
    p.s[1][0] = {base + 0.3, 0.03};
    p.s[1][1] = {base + 0.4, 0.04};
    return p;
}

// The keywords in the order of version 2.0; each line after the frequency holds S11, S21,
// S12, S22 as [Two-Port Data Order] 21_12 says; both references kept.
TEST(Touchstone, KeywordsReferencesAndColumnOrder) {
    rf_sweep sw{};
    sw.z_ref[0] = 50;
    sw.z_ref[1] = 75;
    sw.points = {point(1e6, 0), point(2.5e9, 0.5)};
    std::string text;
    ASSERT_TRUE(touchstone_text(sw, "first\nsecond", text));
    const std::vector<std::string> expected = {
        "! first",
        "! second",
        "[Version] 2.0",
        "# Hz S RI R 50",
        "[Number of Ports] 2",
        "[Two-Port Data Order] 21_12",
        "[Number of Frequencies] 2",
        "[Reference] 50 75",
        "[Network Data]",
        "! freq_hz S11 (re im) S21 (re im) S12 (re im) S22 (re im)",
        "1e+06 0.1 0.01 0.3 0.03 0.2 0.02 0.4 0.04",
        "2.5e+09 0.6 0.01 0.8 0.03 0.7 0.02 0.9 0.04",
        "[End]",
    };
    EXPECT_EQ(lines_of(text), expected);
}

TEST(Touchstone, RefusesValuesThatAreNotFinite) {
    rf_sweep sw{};
    sw.z_ref[0] = sw.z_ref[1] = 50;
    sw.points = {point(1e6, 0)};
    sw.points[0].s[1][1] = {NAN, 0};
    std::string text = "old";
    EXPECT_FALSE(touchstone_text(sw, "", text));
    EXPECT_TRUE(text.empty());
}

// 601 points in at most 21 rows: every 30th, which ends on the last; 32 in at most 11: every
// 4th (0 to 28) and the last; 80 columns.
TEST(RfText, EveryNthPointAndTheLast) {
    struct row {
        std::size_t points;
        int max_rows;
        std::size_t rows;
    } rows[] = {{601, 21, 21}, {600, 21, 21}, {10, 21, 10}, {31, 11, 11}, {32, 11, 9}};
    for (const row& r : rows) {
        rf_sweep sw{};
        sw.z_ref[0] = 50;
        sw.z_ref[1] = 75;
        sw.model = {5e-14, 4e-10};
        sw.log = false;  // evenly spaced points; the report reads the field
        for (std::size_t i = 0; i < r.points; ++i)
            sw.points.push_back(point(1e6 * static_cast<double>(i + 1), 0));
        const std::vector<std::string> lines = lines_of(rf_text_section(sw, r.max_rows));
        std::size_t table = 0;
        bool in_table = false;
        std::string last;
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), 80u) << line;
            // The first table ends at its empty line; the phases and impedances follow.
            if (in_table && line.empty()) break;
            if (in_table) {
                ++table;
                last = line;
            }
            if (line.find("freq [Hz]") != std::string::npos) in_table = true;
        }
        EXPECT_EQ(table, r.rows) << r.points << " points";
        char end[32];
        std::snprintf(end, sizeof end, "%g", 1e6 * static_cast<double>(r.points));
        std::istringstream first(last);
        std::string freq;
        first >> freq;
        EXPECT_EQ(freq, end) << "last row: " << last;
    }
}

// Two-part arms are named R<n>a and R<n>b, a series pair's own node R<n>_m; a link is a 0 V
// source and an open part is left out of the card.
TEST(PadSpice, NamesOfPartsAndDegenerateArms) {
    pad_design d{};
    d.type = pad_topology::bridged_t;
    d.arm_count = 4;
    arm_parts arms[4] = {single_arm(0), single_arm(50), single_arm(OPEN_OHMS), {}};
    arms[3].join = arm_join::series;
    arms[3].part[0] = 20;
    arms[3].part[1] = 3.3;
    const pad_network n = pad_network_of(d, arms);
    EXPECT_EQ(n.part_name, (std::vector<std::string>{"R1", "R2", "R3", "R4a", "R4b"}));
    EXPECT_EQ(n.node_name, (std::vector<std::string>{"com", "p1", "p2", "mid", "R4_m"}));
    const std::vector<std::string> card = lines_of(spice_card(n, "x", "title", {}));
    const std::vector<std::string> expected = {
        "* title",
        "* ports: p1 port 1, p2 port 2, com the common terminal of both ports",
        ".subckt x p1 p2 com",
        "* R1 is a link",
        "V_R1 p1 mid 0",
        "R2 mid p2 50",
        "* R3 is open",
        "R4a mid R4_m 20",
        "R4b R4_m com 3.3",
        ".ends x",
    };
    EXPECT_EQ(card, expected);
}

// `all`: every type that exists for the ports and loss, and a line for each one left out.
TEST(Topologies, AllHoldsEveryTypeThatExists) {
    using pt = pad_topology;
    struct row {
        double z1, z2, level;
        bool given;
        std::vector<pt> types;
        std::vector<std::string> left_out;  // a word of each line
    } rows[] = {
        {50, 50, 10, true, {pt::t, pt::pi, pt::bridged_t, pt::h, pt::o, pt::l}, {}},
        {50, 75, 10, true, {pt::t, pt::pi, pt::h, pt::o}, {"bridged-T", "minimum loss"}},
        {50, 75, 5.71948, true, {pt::t, pt::pi, pt::h, pt::o, pt::l}, {"bridged-T"}},
        {75, 50, 0, false, {pt::l}, {"T-pad", "Pi-pad", "bridged-T", "H-pad", "O-pad"}},
    };
    for (const row& r : rows) {
        std::vector<std::string> left_out;
        EXPECT_EQ(all_topologies(r.z1, r.z2, r.level, r.given, left_out), r.types)
            << r.z1 << "/" << r.z2 << " " << r.level;
        ASSERT_EQ(left_out.size(), r.left_out.size()) << r.z1 << "/" << r.z2 << " " << r.level;
        for (std::size_t i = 0; i < left_out.size(); ++i) {
            EXPECT_NE(left_out[i].find(r.left_out[i]), std::string::npos) << left_out[i];
            EXPECT_EQ(left_out[i].find('\n'), std::string::npos) << left_out[i];
        }
    }
}

#ifdef VELT_PLOT_BINARY
TEST(Plotter, ReportsWhyNoPlotWasWritten) {
    const temp_dir tmp;
    const std::string svg = tmp.path + "/plot.svg";
    struct row {
        const char* plotter;
        std::string input;
        const char* says;
    } rows[] = {
        {"/nonexistent/velt-plot", "t\n--\nlog\n1 1 1 1\n2 2 2 2\n", "cannot run"},
        {"/bin/false", "", "failed"},
        {VELT_PLOT_BINARY, "t\n--\nsideways\n", "log"},
        {VELT_PLOT_BINARY, "t\n--\nlog\n1 1 1 1\n", "two frequencies"},
        {VELT_PLOT_BINARY, "t\n--\nlog\n0 1 1 1\n10 1 1 1\n", "above 0 Hz"},
        {VELT_PLOT_BINARY, "t\n--\nlinear\n1 1 1 1\n1 2 2 2\n",
         "point line 2: the frequencies must rise"},
        {VELT_PLOT_BINARY, "t\n--\nlinear\n2 1 1 1\n1 2 2 2\n",
         "point line 2: the frequencies must rise"},
        {VELT_PLOT_BINARY, "t\n--\nlinear\n1 1 1 1\n2x 2 2 2\n",
         "point line 2 is not four numbers"},
        {VELT_PLOT_BINARY, "t\n--\nlinear\n1 1 1 1 1\n", "point line 1 is not four numbers"},
        {VELT_PLOT_BINARY, "t\n--\nlinear\nnan 1 1 1\n2 1 1 1\n", "must be finite"},
        {VELT_PLOT_BINARY, "t\n--\nlinear\n1 1 1 1\ninf 1 1 1\n", "must be finite"},
        {VELT_PLOT_BINARY, std::string(17, '\n') + "--\nlinear\n1 1 1 1\n2 1 1 1\n",
         "more than 16 title lines"},
    };
    for (const row& r : rows) {
        const std::string why = run_plotter(r.plotter, svg, r.input);
        EXPECT_NE(why.find(r.says), std::string::npos) << r.plotter << ": " << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
    EXPECT_EQ(run_plotter(VELT_PLOT_BINARY, ::testing::TempDir() + "no-such-dir/p.svg",
                          "t\n--\nlinear\n0 1 2 3\n10 1 2 3\n"),
              "velt-plot: cannot open the SVG file: No such file or directory");
    EXPECT_EQ(run_plotter(VELT_PLOT_BINARY, svg, "t\n--\nlinear\n0 1 2 3\n10 1 2 3\n"), "");
}

// The drawing ends on every span: one only a few steps of the numbers wide (2^-22 Hz at 1 GHz)
// gets an axis and traces like any other.
TEST(Plotter, DrawsASpanOfAFewStepsOfTheNumbers) {
    const std::string svg = ::testing::TempDir() + "velt_rf_test_narrow.svg";
    std::remove(svg.c_str());
    EXPECT_EQ(run_plotter(VELT_PLOT_BINARY, svg,
                          "t\n--\nlinear\n1e9 10 20 30\n1.0000000000000002e9 11 21 31\n"),
              "");
    std::ifstream in(svg);
    const std::string drawn((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(drawn.find("</svg>"), std::string::npos);
    EXPECT_LT(drawn.size(), 1000000u);
    std::remove(svg.c_str());
}
#endif

}  // namespace
