#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/design_csv.h"
#include "engine/design_json.h"
#include "engine/design_report.h"
#include "engine/eseries.h"
#include "engine/number_format.h"
#include "engine/pad_analysis.h"
#include "engine/pad_circuits.h"
#include "engine/shown.h"
#include "engine/standard_choice.h"
#include "engine/topologies.h"
#include "engine/units.h"

namespace {

const pad_topology T_AND_PI[] = {pad_topology::t, pad_topology::pi};

// The exact pad of a type and its circuit of single parts.
pad_design exact_pad(pad_topology type, double z1, double z2, double level_db) {
    return design_topology(type, z1, z2, level_db, 1);
}
circuit exact_circuit(const pad_design& d) {
    return pad_network_of(d, nullptr).c;
}

// Nearest by ratio: the boundary between two values is their geometric mean (910 and 1000 part
// at 953.94 ohm, not at 955).
// Engineering notation: the prefix that leaves 1 to 999.999 before it, after rounding to six
// digits; plain digits beyond the prefixes and for values that are not finite.
TEST(NumberFormat, EngineeringNotation) {
    const struct {
        double v;
        const char* unit;
        const char* text;
    } cases[] = {
        {4e-10, "H", "400 pH"},
        {5e-14, "F", "50 fF"},
        {6e9, "Hz", "6 GHz"},
        {1e6, "Hz", "1 MHz"},
        {999.9999e-12, "F", "1 nF"},
        {999.9994e-12, "F", "999.999 pF"},
        {-2200, "ohm", "-2.2 kohm"},
        {0, "H", "0 H"},
        {-0.0, "H", "0 H"},
        {1.5, "V", "1.5 V"},
        {2.5e-6, "s", "2.5 us"},
        {1e-18, "F", "1e-18 F"},
        {1e15, "Hz", "1e+15 Hz"},
        {999.9999e12, "Hz", "1e+15 Hz"},
        {std::numeric_limits<double>::infinity(), "Hz", "Inf Hz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engineering_text(c.v, c.unit), c.text) << c.v;
}

TEST(ESeries, NearestByRatio) {
    struct row {
        const char* series;
        double x;
        double standard;
    };
    const row rows[] = {
        {"E24", 25.97, 27},     {"E24", 35.14, 36},    {"E24", 96.25, 100},
        {"E24", 71.15, 68},     {"E24", 0.0287, 0.03}, {"E24", 434294, 430000},
        {"E6", 25.97, 22},      {"E6", 41, 47},        {"E12", 25.97, 27},
        {"E12", 1.09, 1.0},     {"e48", 18.078, 17.8}, {"E96", 18.078, 18.2},
        {"E96", 48.6335, 48.7}, {"E96", 207.435, 205}, {"E192", 9.2, 9.2},
        {"E192", 919, 920},     {"E96", 9.85, 9.76},   {"E96", 99.5, 100},
        {"E12", 8.2, 8.2},      {"E24", 2.7e6, 2.7e6}, {"E24", 954, 1000},
        {"E24", 953.9, 910},    {"E24", 0.9539, 0.91}, {"E24", 0.954, 1.0},
        {"E3", 3.2, 2.2},       {"E3", 3.3, 4.7},      {"E3", 68, 47},
        {"E3", 69, 100},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.series) + " " + std::to_string(r.x));
        const e_series* s = find_series(r.series);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(nearest_standard(*s, r.x), r.standard);
    }
    EXPECT_EQ(find_series("E7"), nullptr);
    EXPECT_TRUE(std::isnan(nearest_standard(*find_series("E24"), -4.47675)));
    EXPECT_TRUE(std::isnan(nearest_standard(*find_series("E24"), HUGE_VAL)));
}

// The tables as published: E96 value by value, and each smaller series inside the next.
TEST(ESeries, StandardTables) {
    const int e96[] = {100, 102, 105, 107, 110, 113, 115, 118, 121, 124, 127, 130, 133, 137,
                       140, 143, 147, 150, 154, 158, 162, 165, 169, 174, 178, 182, 187, 191,
                       196, 200, 205, 210, 215, 221, 226, 232, 237, 243, 249, 255, 261, 267,
                       274, 280, 287, 294, 301, 309, 316, 324, 332, 340, 348, 357, 365, 374,
                       383, 392, 402, 412, 422, 432, 442, 453, 464, 475, 487, 499, 511, 523,
                       536, 549, 562, 576, 590, 604, 619, 634, 649, 665, 681, 698, 715, 732,
                       750, 768, 787, 806, 825, 845, 866, 887, 909, 931, 953, 976};
    EXPECT_EQ(series_decade(*find_series("E96")), std::vector<int>(std::begin(e96), std::end(e96)));
    EXPECT_EQ(series_decade(*find_series("E12")),
              (std::vector<int>{100, 120, 150, 180, 220, 270, 330, 390, 470, 560, 680, 820}));
    EXPECT_EQ(series_decade(*find_series("E6")), (std::vector<int>{100, 150, 220, 330, 470, 680}));
    EXPECT_EQ(series_decade(*find_series("E3")), (std::vector<int>{100, 220, 470}));
    const char* names[] = {"E3", "E6", "E12", "E24", "E48", "E96", "E192"};
    for (const char* n : names)
        EXPECT_EQ(int(series_decade(*find_series(n)).size()), find_series(n)->per_decade);
    std::vector<int> e48 = series_decade(*find_series("E48"));
    std::vector<int> e192 = series_decade(*find_series("E192"));
    for (std::size_t i = 0; i < e48.size(); ++i)
        EXPECT_EQ(e48[i], e96[2 * i]);
    for (std::size_t i = 0; i < 96; ++i)
        EXPECT_EQ(e192[2 * i], e96[i]);
}

// The exact pads do what they were designed for, by circuit algebra.
TEST(PadAnalysis, ExactPadsMatchAndLoseTheWantedPower) {
    // 5.719... dB is the minimum loss of 50 and 75 ohm: one arm is -3e-16 ohm or -1.2e19 ohm.
    const double cases[][3] = {
        {50, 75, 10}, {50, 50, 3}, {600, 150, 20}, {1, 1e6, 130}, {50, 75, 5.719475475333594}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
                     std::to_string(c[2]));
        for (pad_topology type : T_AND_PI) {
            const pad_performance p =
                analyse_circuit(exact_circuit(exact_pad(type, c[0], c[1], c[2])), c[0], c[1]);
            EXPECT_NEAR(p.z_port1 / c[0], 1, 1e-9);
            EXPECT_NEAR(p.z_port2 / c[1], 1, 1e-9);
            EXPECT_NEAR(p.loss_db, c[2], 1e-9);
            EXPECT_GT(p.return_loss1_db, 150);
            EXPECT_NEAR(p.insertion_loss_db, c[2], 1e-9);
        }
    }
}

// Below the minimum loss the Pi-pad's R2 between 1 ohm and 1 Mohm at 60 dB is
// Z2 (N - 1) / (N + 1 - 2 sqrt(N Z2 / Z1)) = 1e6 * 999999 / (1e6 + 1 - 2e6) = -1e6 exactly,
// though an intermediate of the step formulas goes to zero there (the interactive design gives
// NaN).
TEST(PadAnalysis, ClosedFormWhereTheStepsAreSingular) {
    const pad_design pi = exact_pad(pad_topology::pi, 1, 1e6, 60);
    EXPECT_NEAR(pi.arm[1], -1e6, 1e-3);
    EXPECT_NEAR(pi.arm[0], 1, 1e-9);
    EXPECT_NEAR(pi.arm[2], 999999.0 / 2, 1e-6);
    // The O-pad is the Pi with its series arm split over the two legs.
    const pad_design o = exact_pad(pad_topology::o, 1, 1e6, 60);
    EXPECT_EQ(o.arm[0], pi.arm[0]);
    EXPECT_EQ(o.arm[1], pi.arm[1]);
    EXPECT_EQ(o.arm[2], pi.arm[2] / 2);
}

// Near the ends of the range of a double the span of values around an arm overflows or
// underflows: such an arm has no standard value, while one just inside has all its candidates,
// the nearest value in the middle of 2K + 1 rising ones.
TEST(StandardChoice, CandidatesNearTheEndsOfTheRangeOfNumbers) {
    struct row {
        const char* series;
        int k;
        double x;
        bool has_values;
    };
    const row rows[] = {
        {"E24", 2, 5.19494e306, false},  {"E3", 10, 9.95268e303, false},
        {"E3", 10, 5.19494e-318, false}, {"E192", 2, 1e-310, false},
        {"E24", 2, 1e300, true},         {"E3", 10, 1e-290, true},
        {"E192", 10, 3e-300, true},
    };
    for (const row& r : rows) {
        for (bool two_parts : {false, true}) {
            SCOPED_TRACE(std::string(r.series) + " " + std::to_string(r.x) +
                         (two_parts ? " two parts" : ""));
            choice_options opt;
            opt.series = find_series(r.series);
            opt.neighbours = r.k;
            opt.min_r_ohm = 0;
            opt.max_r_ohm = HUGE_VAL;
            const std::vector<pad_arm> c = arm_candidates(r.x, opt, two_parts);
            if (!r.has_values) {
                ASSERT_EQ(c.size(), 1u);
                EXPECT_EQ(c[0].kind, arm_kind::none);
                continue;
            }
            ASSERT_GE(c.size(), static_cast<std::size_t>(2 * r.k + 1));
            for (const pad_arm& a : c) {
                EXPECT_EQ(a.kind, arm_kind::resistor);
                EXPECT_GE(arm_ohms(a.parts), r.x / 1e6);
                EXPECT_LE(arm_ohms(a.parts), r.x * 1e6);
            }
            if (two_parts) continue;
            ASSERT_EQ(c.size(), static_cast<std::size_t>(2 * r.k + 1));
            EXPECT_EQ(c[static_cast<std::size_t>(r.k)].parts.part[0],
                      nearest_standard(*opt.series, r.x));
            for (std::size_t i = 1; i < c.size(); ++i)
                EXPECT_LT(c[i - 1].parts.part[0], c[i].parts.part[0]);
        }
    }
}

// With two parts the candidates are 2K + 1 distinct values, each made in one way: a single
// part when one has the value, else the pair that shares the power most evenly, in series
// before in parallel, else the smaller parts. 590 ohm is 390 + 200, 430 + 160, 470 + 120 and
// 560 + 30 in E24: 390 + 200 shares it most evenly.
TEST(StandardChoice, TwoPartCandidatesAreDistinctValuesEachMadeOnce) {
    choice_options opt;
    opt.series = find_series("E24");
    for (int k : {2, 5, 10}) {
        opt.neighbours = k;
        for (double x : {590.24, 25.9747, 35.1364, 0.287, 4.7e6}) {
            SCOPED_TRACE(std::to_string(x) + " K " + std::to_string(k));
            const std::vector<pad_arm> c = arm_candidates(x, opt, true);
            ASSERT_GE(c.size(), static_cast<std::size_t>(2 * k + 1));
            for (std::size_t i = 0; i < c.size(); ++i)
                for (std::size_t j = 0; j < i; ++j)
                    EXPECT_NE(arm_ohms(c[i].parts), arm_ohms(c[j].parts)) << i << " " << j;
        }
    }
    opt.neighbours = 2;
    bool found = false;
    for (const pad_arm& a : arm_candidates(590.24, opt, true)) {
        if (arm_ohms(a.parts) != 590) continue;
        found = true;
        EXPECT_EQ(a.parts.join, arm_join::series);
        EXPECT_EQ(a.parts.part[0], 390);
        EXPECT_EQ(a.parts.part[1], 200);
    }
    EXPECT_TRUE(found);
    // 13.5 ohm is 27 || 27 and 12 + 1.5: the even share before the series join.
    found = false;
    for (const pad_arm& a : arm_candidates(13.5, opt, true)) {
        if (arm_ohms(a.parts) != 13.5) continue;
        found = true;
        EXPECT_EQ(a.parts.join, arm_join::parallel);
        EXPECT_EQ(a.parts.part[0], 27);
        EXPECT_EQ(a.parts.part[1], 27);
    }
    EXPECT_TRUE(found);
    // 26 ohm is no E24 value: of 13 + 13, 16 + 10, 20 + 6.2 ... the even pair makes it.
    found = false;
    for (const pad_arm& a : arm_candidates(25.9747, opt, true)) {
        if (arm_ohms(a.parts) != 26) continue;
        found = true;
        EXPECT_EQ(a.parts.join, arm_join::series);
        EXPECT_EQ(a.parts.part[0], 13);
        EXPECT_EQ(a.parts.part[1], 13);
    }
    EXPECT_TRUE(found);
}

// The one table of pad types: keys that the parser finds again, a role for every arm, every
// arm placed in the circuit between nodes it has, the balanced pads without a common terminal.
TEST(Topologies, TheTableOfTypesIsWhole) {
    EXPECT_EQ(topology_keys(", ", " or "), "t, pi, bt, h, o or l");
    for (const topology_row& r : TOPOLOGIES) {
        SCOPED_TRACE(r.key);
        pad_topology found{};
        ASSERT_TRUE(topology_of_key(r.key, found));
        EXPECT_EQ(found, r.type);
        for (int arm = 0; arm < r.arm_count; ++arm) {
            EXPECT_NE(std::string(r.role[arm]), "");
            int places = 0;
            for (int k = 0; k < r.place_count; ++k) {
                const arm_place& p = r.place[k];
                EXPECT_LT(p.a, r.nodes);
                EXPECT_LT(p.b, r.nodes);
                EXPECT_NE(p.a, p.b);
                places += p.arm == arm;
            }
            EXPECT_EQ(places, r.balanced && places == 2 ? 2 : 1) << "arm " << arm;
        }
        for (int k = 0; k < r.place_count; ++k)
            EXPECT_LT(r.place[k].arm, r.arm_count);
        const pad_design d = design_topology(r.type, 50, 50, 10, 1);
        EXPECT_EQ(d.arm_count, r.arm_count);
        EXPECT_EQ(pad_network_of(d, nullptr).balanced, r.balanced);
    }
}

// The report comes in pieces: whatever their size, they make the bytes of the whole report, the
// JSON with its sweeps' points and the CSV tables alike.
TEST(DesignReport, PiecesMakeTheWholeReport) {
    design_request req;
    req.z1 = 50;
    req.z2 = 75;
    req.level_db = 10;
    req.types = {pad_topology::t, pad_topology::pi, pad_topology::h};
    req.sparams = true;
    std::string error;
    ASSERT_TRUE(parse_freq_grid(
        "1e6:6e9:37", false,
        [](const std::string& t, double& v) {
            return parse_with_unit(t.c_str(), {"Hz", false, true}, v) == unit_error::none;
        },
        req.grid, error))
        << error;
    // A long sweep's pieces are cut shorter than asked: the JSON's cuts and the CSV's rows still
    // join up, and the text report's rows are the same points.
    {
        design_request longer = req;
        longer.grid = {1e6, 6e9, 1500, true};
        longer.model = {5e-14, 4e-10};
        for (bool json : {true, false}) {
            longer.json = json;
            longer.csv = !json;
            const design_output out = run_design(longer);
            ASSERT_EQ(out.status, 0) << out.error;
            std::string all, piece, whole;
            report_reader r;
            while (read_report(longer, out, r, piece, 4096))
                all += piece;
            if (json) {
                whole = design_json(longer, out.pads, out.min_loss_db, out.sweeps).dump() + "\n";
            } else {
                whole = design_csv(longer, out.pads) + "\n" + sweeps_csv(out.sweeps);
            }
            EXPECT_EQ(all, whole) << (json ? "json" : "csv") << " of 1500 points";
        }
    }
    for (bool json : {true, false}) {
        req.json = json;
        req.csv = !json;
        const design_output out = run_design(req);
        ASSERT_EQ(out.status, 0) << out.error;
        std::string whole;
        if (json) whole = design_json(req, out.pads, out.min_loss_db, out.sweeps).dump() + "\n";
        for (std::size_t rows : {1u, 2u, 5u, 36u, 37u, 1000u}) {
            report_reader r;
            std::string all, piece;
            int pieces = 0;
            while (read_report(req, out, r, piece, rows)) {
                all += piece;
                ++pieces;
            }
            if (whole.empty()) whole = all;  // CSV: the pieces of one size against those of others
            EXPECT_EQ(all, whole) << (json ? "json" : "csv") << " in pieces of " << rows;
            if (rows == 1) {
                EXPECT_GE(pieces, 3 * 37);
            }
        }
    }
}

// Engineering notation: what an engineer writes is accepted, anything else refused whole.
TEST(Units, AcceptedAndRefusedSpellings) {
    struct row {
        std::string text;
        bool ohms;  // parse_ohms, else parse_power
        unit_error error;
        double value;
    };
    const unit_error ok = unit_error::none, bad = unit_error::not_a_number;
    const row rows[] = {
        {"50", true, ok, 50},
        {"+75", true, ok, 75},
        {"1.5e3", true, ok, 1500},
        {"1k", true, ok, 1000},
        {"1K", true, ok, 1000},
        {"4k7", true, ok, 4700},
        {"2.2M", true, ok, 2.2e6},
        {"0R5", true, ok, 0.5},
        {"4R7", true, ok, 4.7},
        {"50R", true, ok, 50},
        {"100m", true, ok, 0.1},
        {"4m7", true, ok, 0.0047},
        {"1G", true, ok, 1e9},
        {"2u2", true, ok, 2.2e-6},
        {".5k", true, ok, 500},
        {"-4k7", true, ok, -4700},
        {"1e999", true, unit_error::not_finite, 0},
        // Beyond the range of doubles: an infinity above, 0 below, the subnormals read exactly.
        {"-1e999", true, unit_error::not_finite, 0},
        {"1.7976931348623159e308", true, unit_error::not_finite, 0},
        {"1" + std::string(400, '0'), true, unit_error::not_finite, 0},
        {"0.0001e99999999999999999999", true, unit_error::not_finite, 0},
        {"1e-400", true, ok, 0},
        {"-1e-400", true, ok, 0},
        {"2e-324", true, ok, 0},
        {"3e-324", true, ok, std::numeric_limits<double>::denorm_min()},
        {"1e-99999999999999999999", true, ok, 0},
        {"10000e-99999999999999999999", true, ok, 0},
        {"." + std::string(400, '0') + "1", true, ok, 0},
        {std::string(400, '9') + "k", true, unit_error::not_finite, 0},
        {"." + std::string(320, '0') + "1f", true, ok, 0},
        {" 50", true, bad, 0},
        {"\n50", true, bad, 0},
        {"50 ", true, bad, 0},
        // The unit after an impedance: ohm, ohms or the sign, as written here and nothing else.
        {"50ohm", true, ok, 50},
        {"50ohms", true, ok, 50},
        {"4k7ohm", true, ok, 4700},
        {"1Mohm", true, ok, 1e6},
        {"100mohm", true, ok, 0.1},
        {"0R5ohm", true, ok, 0.5},
        {"50\xce\xa9", true, ok, 50},
        {"4k7\xce\xa9", true, ok, 4700},
        {"1k\xe2\x84\xa6", true, ok, 1000},
        {"50Ohm", true, bad, 0},
        {"50OHM", true, bad, 0},
        {"50 ohm", true, bad, 0},
        {"50ohmohm", true, bad, 0},
        {"50oh", true, bad, 0},
        {"50\xce", true, bad, 0},
        {"50\xcf\x89", true, bad, 0},  // small omega
        {"50\xce\xa9\xce\xa9", true, bad, 0},
        {"ohm", true, bad, 0},
        {"\xce\xa9", true, bad, 0},
        {"1e999ohm", true, unit_error::not_finite, 0},
        {"4k7k", true, bad, 0},
        {"4.7k7", true, bad, 0},
        {"1e3k", true, bad, 0},
        {"k", true, bad, 0},
        {"R5", true, bad, 0},
        {"0x10", true, bad, 0},
        {"inf", true, bad, 0},
        {"nan", true, bad, 0},
        {"1kk", true, bad, 0},
        {"1W", true, bad, 0},
        {"", true, bad, 0},
        {"1", false, ok, 1},
        {"1W", false, ok, 1},
        {"250mW", false, ok, 0.25},
        {"2k", false, ok, 2000},
        {"30dBm", false, ok, 1},
        {"0dBm", false, ok, 0.001},
        {"-10dBm", false, ok, 1e-4},
        {"3dBW", false, ok, 1.9952623149688795},
        // W in either case after a bare number, but after a multiplier only as W: is "250mw"
        // milliwatts or megawatts?
        {"1w", false, ok, 1},
        {"2.5w", false, ok, 2.5},
        {"1MW", false, ok, 1e6},
        {"250mw", false, unit_error::unit_case, 0},
        {"2kw", false, unit_error::unit_case, 0},
        {"1Mw", false, unit_error::unit_case, 0},
        {"1ww", false, bad, 0},
        // dBm and dBW in any letter case.
        {"30dbm", false, ok, 1},
        {"30DBM", false, ok, 1},
        {"-10DbM", false, ok, 1e-4},
        {"3dbw", false, ok, 1.9952623149688795},
        {"0DBW", false, ok, 1},
        // Ratings as fractions of whole numbers.
        {"1/4", false, ok, 0.25},
        {"1/20", false, ok, 0.05},
        {"1/8W", false, ok, 0.125},
        {"1/16w", false, ok, 0.0625},
        {"3/2", false, ok, 1.5},
        {"1/0", false, bad, 0},
        {"1/", false, bad, 0},
        {"/4", false, bad, 0},
        {"1/4/2", false, bad, 0},
        {"1.5/2", false, bad, 0},
        {"-1/4", false, bad, 0},
        {"+1/4", false, bad, 0},
        {"1/4mW", false, bad, 0},
        {"1/4 W", false, bad, 0},
        {"1/2k", false, bad, 0},
        {"1/4dBm", false, bad, 0},
        {"1" + std::string(400, '0') + "/3", false, unit_error::not_finite, 0},
        {"dBm", false, bad, 0},
        {"30 dBm", false, bad, 0},
        {"1R", false, bad, 0},
        {"1kdBm", false, bad, 0},
        {"1e999dBm", false, unit_error::not_finite, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.ohms ? "ohms " : "power ") + shown(r.text.c_str()));
        double v = -123;
        unit_error e = r.ohms ? parse_ohms(r.text.c_str(), v) : parse_power(r.text.c_str(), v);
        EXPECT_EQ(int(e), int(r.error));
        if (r.error == ok) {
            EXPECT_NEAR(v, r.value, 1e-15 * std::fabs(r.value));
        } else {
            EXPECT_EQ(v, -123);  // untouched
        }
    }
    // The generic form that frequencies and capacitances use.
    double v = 0;
    EXPECT_EQ(int(parse_with_unit("1MHz", {"Hz", false, false}, v)), int(ok));
    EXPECT_EQ(v, 1e6);
    EXPECT_EQ(int(parse_with_unit("6G", {"Hz", false, false}, v)), int(ok));
    EXPECT_EQ(v, 6e9);
    EXPECT_EQ(int(parse_with_unit("0.05p", {"F", false, false}, v)), int(ok));
    EXPECT_NEAR(v, 5e-14, 1e-29);
    EXPECT_EQ(int(parse_with_unit("4n7F", {"F", false, false}, v)), int(ok));
    EXPECT_NEAR(v, 4.7e-9, 1e-24);
    EXPECT_EQ(int(parse_with_unit("1MHz", {"F", false, false}, v)), int(bad));
    EXPECT_EQ(int(parse_with_unit("0R5", {"Hz", false, false}, v)), int(bad));
    // A fraction is its correctly rounded quotient: the very double of the decimal.
    for (const auto& f : {std::make_pair("1/20", 0.05), std::make_pair("1/10", 0.1),
                          std::make_pair("1/3", 1.0 / 3), std::make_pair("2/3W", 2.0 / 3)}) {
        ASSERT_EQ(int(parse_power(f.first, v)), int(ok)) << f.first;
        EXPECT_EQ(v, f.second) << f.first;
    }
}

// A unit that may be written in any letter case (Hz of the frequencies): right after the number
// any case is that unit, but after a multiplier the unit must be as spelled, since the case of
// the multiplier decides between milli and mega and the text shows no care for case.
TEST(Units, UnitInAnyCaseOnlyWithoutAMultiplier) {
    const unit_spelling hertz = {"Hz", false, true};
    const unit_error ok = unit_error::none, bad = unit_error::not_a_number,
                     unit_case = unit_error::unit_case;
    const struct {
        const char* text;
        unit_error error;
        double value;
    } rows[] = {
        {"10", ok, 10},          {"10Hz", ok, 10},
        {"10hz", ok, 10},        {"10HZ", ok, 10},
        {"1e6hz", ok, 1e6},      {"1MHz", ok, 1e6},
        {"1mHz", ok, 1e-3},      {"1kHz", ok, 1e3},
        {"1KHz", ok, 1e3},       {"6GHz", ok, 6e9},
        {"4k7Hz", ok, 4700},     {"1M", ok, 1e6},
        {"1mhz", unit_case, 0},  {"3000mhz", unit_case, 0},
        {"1Mhz", unit_case, 0},  {"1MHZ", unit_case, 0},
        {"1khz", unit_case, 0},  {"1KHZ", unit_case, 0},
        {"1ghz", unit_case, 0},  {"1Ghz", unit_case, 0},
        {"1gHz", unit_case, 0},  {"1thz", unit_case, 0},
        {"4k7hz", unit_case, 0}, {"1xhz", bad, 0},
        {"1hhz", bad, 0},        {"1MHzz", bad, 0},
        {"1 Hz", bad, 0},        {"1MH", bad, 0},
        {"hz", bad, 0},          {"1gz", bad, 0},
    };
    for (const auto& r : rows) {
        double v = -123;
        EXPECT_EQ(int(parse_with_unit(r.text, hertz, v)), int(r.error)) << r.text;
        EXPECT_EQ(v, r.error == ok ? r.value : -123) << r.text;
    }
    // Without any_case the symbol is as spelled, after a number too.
    double v = 0;
    EXPECT_EQ(int(parse_with_unit("10hz", {"Hz", false, false}, v)), int(bad));
    EXPECT_EQ(int(parse_with_unit("4n7f", {"F", false, false}, v)), int(bad));
}

// Arguments echoed in messages: what a terminal shows as typed passes, anything that would
// control the terminal, print nothing or not be text is escaped byte by byte. (The file is
// compiled for Shift_JIS, so the UTF-8 is written in escapes, split where a letter follows.)
TEST(Shown, PrintableUtf8AsTypedAndEverythingElseEscaped) {
    const struct {
        std::string text, shown;
    } rows[] = {
        {"4k7", "'4k7'"},
        {"1k\xce\xa9", "'1k\xce\xa9'"},                              // Greek capital omega
        {"1k\xe2\x84\xa6", "'1k\xe2\x84\xa6'"},                      // ohm sign
        {"\xe6\x97\xa5\xe6\x9c\xac", "'\xe6\x97\xa5\xe6\x9c\xac'"},  // two ideographs
        {"\xf0\x9f\x98\x80", "'\xf0\x9f\x98\x80'"},                  // U+1F600, four bytes
        {"a\x1b[2Jb\n\t\r\\\x7f", "'a\\x1b[2Jb\\n\\t\\r\\\\\\x7f'"},
        // Not UTF-8: a lone lead byte, a lone continuation, overlong forms, a surrogate, beyond
        // U+10FFFF, a sequence cut short by the next character or by the end, a Latin-1 byte.
        {"1k\xce", "'1k\\xce'"},
        {"\xa9"
         "x",
         "'\\xa9x'"},
        {"\xc0\xaf", "'\\xc0\\xaf'"},
        {"\xe0\x80\xaf", "'\\xe0\\x80\\xaf'"},
        {"\xed\xa0\x80", "'\\xed\\xa0\\x80'"},
        {"\xf4\x90\x80\x80", "'\\xf4\\x90\\x80\\x80'"},
        {"\xe2\x84"
         "x",
         "'\\xe2\\x84x'"},
        {"\xf0\x9f\x98", "'\\xf0\\x9f\\x98'"},
        {"caf\xe9", "'caf\\xe9'"},
        // Well-formed but invisible or a control: C1 CSI, right-to-left override, zero-width
        // space, byte order mark, line separator, a tag, a noncharacter.
        {"\xc2\x9b"
         "2J",
         "'\\xc2\\x9b2J'"},
        {"\xe2\x80\xae"
         "k1",
         "'\\xe2\\x80\\xaek1'"},
        {"1\xe2\x80\x8bk", "'1\\xe2\\x80\\x8bk'"},
        {"\xef\xbb\xbf"
         "50",
         "'\\xef\\xbb\\xbf50'"},
        {"\xe2\x80\xa8", "'\\xe2\\x80\\xa8'"},
        {"\xf3\xa0\x80\x81", "'\\xf3\\xa0\\x80\\x81'"},
        {"\xef\xbf\xbf", "'\\xef\\xbf\\xbf'"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(shown(r.text.c_str()), r.shown) << r.shown;
    // Cut at 40 characters as they appear, never inside a character: 40 omegas are 80 bytes.
    std::string omegas;
    for (int i = 0; i < 40; ++i)
        omegas += "\xce\xa9";
    EXPECT_EQ(shown(omegas.c_str()), "'" + omegas + "'");
    EXPECT_EQ(shown((omegas + "\xce\xa9").c_str()), "'" + omegas + "'...");
    EXPECT_EQ(shown(("x" + omegas).c_str()), "'x" + omegas.substr(0, 78) + "'...");
    // An escape counts as the characters it shows: 39 letters and \x1b make 43.
    EXPECT_EQ(shown((std::string(39, 'a') + "\x1b").c_str()), "'" + std::string(39, 'a') + "'...");
}

// 1 W into a 50 ohm 10 dB pad: 0.1 W reaches the load, the arms share the rest.
TEST(PadAnalysis, PowerSplit) {
    for (pad_topology type : T_AND_PI) {
        const circuit_power p = power_split(exact_circuit(exact_pad(type, 50, 50, 10)), 50, 1.0);
        EXPECT_NEAR(p.load_w, 0.1, 1e-12);
        EXPECT_NEAR(p.part_w[0] + p.part_w[1] + p.part_w[2], 0.9, 1e-12);
        EXPECT_NEAR(p.part_w[0], 0.5195, 5e-5);
        EXPECT_NEAR(p.part_w[1], 0.05195, 5e-6);
        EXPECT_NEAR(p.part_w[2], 0.3286, 5e-5);
    }
}

TEST(PadAnalysis, MinimumLossAndItsLPad) {
    EXPECT_NEAR(minimum_loss_db(50, 75), 5.719475, 1e-6);
    EXPECT_NEAR(minimum_loss_db(75, 50), 5.719475, 1e-6);
    EXPECT_EQ(minimum_loss_db(50, 50), 0);
    l_pad l = minimum_loss_pad(75, 50);
    EXPECT_NEAR(l.series, 43.30127, 1e-5);
    EXPECT_NEAR(l.shunt, 86.60254, 1e-5);
    // Matched both ways: 75 seen into the series arm, 50 seen into the shunt side.
    EXPECT_NEAR(l.series + l.shunt * 50 / (l.shunt + 50), 75, 1e-9);
    EXPECT_NEAR(l.shunt * (l.series + 75) / (l.shunt + l.series + 75), 50, 1e-9);
    // At exactly that loss a matched T-pad needs no series arm on the smaller side.
    EXPECT_NEAR(exact_pad(pad_topology::t, 50, 75, minimum_loss_db(50, 75)).arm[0], 0, 1e-6);
}

}  // namespace
