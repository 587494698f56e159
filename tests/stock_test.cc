// The joint choice from a stock against an enumeration written here: every assignment of the
// stock's parts to the arms (single parts, and pairs in series or in parallel), no value used
// more often than its count, scored from the closed forms of the T- and Pi-pad.
#include "engine/stock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/standard_choice.h"
#include "engine/topologies.h"

namespace {

// One way to build an arm: a part, or two in series or in parallel.
struct build {
    double a, b;  // b is 0 for a single part
    bool parallel;
    double ohms() const {
        if (b == 0) return a;
        return parallel ? a * b / (a + b) : a + b;
    }
};

double parallel(double a, double b) {
    return a * b / (a + b);
}

// The loss (power entering port 1 over the power into Z2) and the reflections at both ports,
// from the T-pad's and the Pi-pad's closed forms.
struct figures {
    double loss_db, gamma1, gamma2;
};

figures t_figures(double r1, double r2, double r3, double z1, double z2) {
    const double zin1 = r1 + parallel(r3, r2 + z2), zin2 = r2 + parallel(r3, r1 + z1);
    // 1 A into port 1: the share of it that reaches the load.
    const double load_current = r3 / (r3 + r2 + z2);
    const double ratio = zin1 / (load_current * load_current * z2);
    return {10 * std::log10(ratio), std::fabs(zin1 - z1) / (zin1 + z1),
            std::fabs(zin2 - z2) / (zin2 + z2)};
}

figures pi_figures(double r1, double r2, double r3, double z1, double z2) {
    const double zin1 = parallel(r1, r3 + parallel(r2, z2));
    const double zin2 = parallel(r2, r3 + parallel(r1, z1));
    // 1 V across port 1: the voltage across the load.
    const double v2 = parallel(r2, z2) / (r3 + parallel(r2, z2));
    const double ratio = (1 / zin1) / (v2 * v2 / z2);
    return {10 * std::log10(ratio), std::fabs(zin1 - z1) / (zin1 + z1),
            std::fabs(zin2 - z2) / (zin2 + z2)};
}

// The balanced objective at its defaults: loss error over 0.1 dB plus the worst reflection over
// that of 30 dB return loss.
double balanced_score(const figures& f, double level_db) {
    return std::fabs(f.loss_db - level_db) / 0.1 +
           std::max(f.gamma1, f.gamma2) / std::pow(10.0, -30.0 / 20);
}

struct stock_row {
    const char* name;
    std::vector<std::pair<double, int>> parts;  // value, count (-1: as many as needed)
    bool two_parts;
};

struct pad_row {
    pad_topology type;
    double z1, z2, level_db;
};

std::shared_ptr<const part_stock> stock_of(const stock_row& r) {
    auto s = std::make_shared<part_stock>();
    s->name = r.name;
    for (const auto& p : r.parts) {
        stock_item item;
        item.ohms = p.first;
        item.count = p.second;
        s->items.push_back(item);
    }
    std::sort(s->items.begin(), s->items.end(),
              [](const stock_item& a, const stock_item& b) { return a.ohms < b.ohms; });
    return s;
}

// The parts a set uses, by value.
std::map<double, int> parts_used(const build* arm, int n) {
    std::map<double, int> used;
    for (int i = 0; i < n; ++i) {
        ++used[arm[i].a];
        if (arm[i].b != 0) ++used[arm[i].b];
    }
    return used;
}

bool within_counts(const stock_row& r, const std::map<double, int>& used) {
    for (const auto& u : used)
        for (const auto& p : r.parts)
            if (p.first == u.first && p.second >= 0 && u.second > p.second) return false;
    return true;
}

// The best score of every assignment, and the arm values of the best; infinite when no
// assignment keeps to the counts.
struct best_set {
    double score = std::numeric_limits<double>::infinity();
    double second = std::numeric_limits<double>::infinity();
    double ohms[3] = {};
};

best_set enumerate(const stock_row& r, const pad_row& p, const pad_design& d) {
    std::vector<build> ways[3];
    for (int i = 0; i < 3; ++i) {
        const double x = d.arm[i];
        for (const auto& a : r.parts) {
            ways[i].push_back({a.first, 0, false});
            if (!r.two_parts || a.first < x / 100 || a.first > 100 * x) continue;
            for (const auto& b : r.parts) {
                if (b.first > a.first || b.first < x / 100) continue;
                ways[i].push_back({a.first, b.first, false});
                ways[i].push_back({a.first, b.first, true});
            }
        }
    }
    best_set best;
    for (const build& w0 : ways[0])
        for (const build& w1 : ways[1])
            for (const build& w2 : ways[2]) {
                const build arm[3] = {w0, w1, w2};
                if (!within_counts(r, parts_used(arm, 3))) continue;
                const figures f = p.type == pad_topology::t
                                      ? t_figures(w0.ohms(), w1.ohms(), w2.ohms(), p.z1, p.z2)
                                      : pi_figures(w0.ohms(), w1.ohms(), w2.ohms(), p.z1, p.z2);
                const double s = balanced_score(f, p.level_db);
                if (s < best.score) {
                    best.second = best.score;
                    best.score = s;
                    for (int i = 0; i < 3; ++i)
                        best.ohms[i] = arm[i].ohms();
                } else if (s < best.second) {
                    best.second = s;
                }
            }
    return best;
}

double arm_value(const pad_arm& a) {
    return arm_ohms(a.parts);
}

build build_of(const pad_arm& a) {
    if (a.parts.join == arm_join::single) return {a.parts.part[0], 0, false};
    return {a.parts.part[0], a.parts.part[1], a.parts.join == arm_join::parallel};
}

const std::vector<stock_row> stocks = {
    {"tiny", {{22, -1}, {27, -1}, {36, -1}}, false},
    {"lopsided", {{10, -1}, {12, -1}, {15, -1}, {18, -1}, {22, -1}, {270, -1}, {330, -1}}, false},
    {"counts of one", {{22, 1}, {27, 1}, {33, 1}, {36, 1}, {39, 1}, {91, 1}, {200, 1}}, false},
    {"a value missing", {{20, -1}, {22, -1}, {24, -1}, {30, -1}, {33, -1}, {36, -1}}, false},
    {"two parts, counted", {{10, 2}, {47, 1}, {150, 1}}, true},
    {"two parts, one each", {{12, 1}, {56, 1}, {180, 1}}, true},
};

const pad_row pads[] = {
    {pad_topology::t, 50, 50, 10},
    {pad_topology::pi, 50, 75, 10},
    {pad_topology::t, 50, 50, 20},
    {pad_topology::pi, 50, 50, 6},
};

TEST(StockChoice, ChoosesTheBestSetTheStockBuilds) {
    for (const stock_row& r : stocks) {
        for (const pad_row& p : pads) {
            SCOPED_TRACE(std::string(r.name) + " " + topology_key(p.type) + " " +
                         std::to_string(p.z1) + " " + std::to_string(p.z2) + " " +
                         std::to_string(p.level_db));
            const pad_design d = design_topology(p.type, p.z1, p.z2, p.level_db, 1);
            choice_options opt;
            opt.series = stock_series();
            opt.stock = stock_of(r);
            opt.neighbours = 10;  // every value of these stocks is a candidate
            opt.min_r_ohm = default_min_r_ohm(p.z1, p.z2);
            const best_set want = enumerate(r, p, d);
            for (bool screened : {true, false}) {
                const standard_pads got =
                    screened ? choose_standard(d, p.z1, p.z2, p.level_db, opt, r.two_parts, 1)
                             : choose_standard_exhaustive(d, p.z1, p.z2, p.level_db, opt,
                                                          r.two_parts, 1);
                ASSERT_TRUE(got.buildable);
                if (std::isinf(want.score)) {
                    EXPECT_TRUE(got.ranked.empty());
                    continue;
                }
                ASSERT_EQ(got.ranked.size(), 1u);
                const standard_set& s = got.ranked[0];
                build arm[3];
                for (int i = 0; i < 3; ++i)
                    arm[i] = build_of(s.arm[i]);
                EXPECT_TRUE(within_counts(r, parts_used(arm, 3)));
                const figures f =
                    p.type == pad_topology::t
                        ? t_figures(arm[0].ohms(), arm[1].ohms(), arm[2].ohms(), p.z1, p.z2)
                        : pi_figures(arm[0].ohms(), arm[1].ohms(), arm[2].ohms(), p.z1, p.z2);
                EXPECT_NEAR(balanced_score(f, p.level_db), want.score, 1e-9 * want.score);
                // Where the best is clear of the next, the chosen values are its values.
                if (want.second - want.score > 1e-6 * want.score) {
                    for (int i = 0; i < 3; ++i)
                        EXPECT_DOUBLE_EQ(arm_value(s.arm[i]), want.ohms[i]) << "arm " << i + 1;
                }
            }
        }
    }
}

// Three arms and one part: no set; a stock of three parts of one value builds a T-pad but not
// with two of them in one arm.
TEST(StockChoice, TooFewPartsBuildNoSet) {
    const pad_design d = design_topology(pad_topology::t, 50, 50, 10, 1);
    choice_options opt;
    opt.series = stock_series();
    opt.min_r_ohm = default_min_r_ohm(50, 50);
    const struct {
        std::vector<std::pair<double, int>> parts;
        bool two_parts;
        bool builds;
    } rows[] = {{{{100, 1}}, false, false},
                {{{100, 2}}, false, false},
                {{{27, 2}, {100, 1}}, false, true},
                {{{30, 3}}, true, true},
                {{{30, 2}}, true, false}};
    for (const auto& r : rows) {
        opt.stock = stock_of({"rows", r.parts, r.two_parts});
        const standard_pads got = choose_standard(d, 50, 50, 10, opt, r.two_parts, 3);
        EXPECT_EQ(!got.ranked.empty(), r.builds) << r.parts.size() << " values";
        for (const standard_set& s : got.ranked)
            EXPECT_EQ(stock_shortfall(opt, d, s.arm), "");
    }
}

// The CSV reader: each fault one message naming the file, the line and the field.
TEST(StockFile, ReadsColumnsAndNamesEachFault) {
    part_stock s;
    std::string error;
    ASSERT_TRUE(parse_stock_csv(
        "# my parts\nTolerance, value ,count,rating,package\n1%,4k7,3,1/4,0805\n\n,100,,,\n",
        "a.csv", s, error))
        << error;
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_EQ(s.items[0].ohms, 100);
    EXPECT_EQ(s.items[0].count, -1);
    EXPECT_EQ(s.items[1].ohms, 4700);
    EXPECT_EQ(s.items[1].count, 3);
    EXPECT_EQ(s.items[1].rating_w, 0.25);
    EXPECT_EQ(s.items[1].tolerance_pct, 1);
    EXPECT_EQ(s.items[1].package, "0805");
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"", "f.csv: empty: no header and no parts"},
        {"100\n47\n", "f.csv: line 1: the header names a column '100'"},
        {"count\n3\n", "f.csv: line 1: the header has no column 'value'"},
        {"value\n100\n-47\n", "f.csv: line 3: field value: '-47' is not above 0"},
        {"value\n0\n", "f.csv: line 2: field value: '0' is not above 0"},
        {"value,count\n100,two\n", "f.csv: line 2: field count: 'two' is not a whole number"},
        {"value,count\n100,0\n", "f.csv: line 2: field count: '0' is not a whole number above 0"},
        {"value,rating\n100,big\n", "f.csv: line 2: field rating: 'big' is not a power rating"},
        {"value,tolerance\n100,5x\n", "f.csv: line 2: field tolerance: '5x' is not a tolerance"},
        {"value\nabc\n", "f.csv: line 2: field value: 'abc' is not a value in ohms"},
        {"value\n100\n100\n", "f.csv: line 3: field value: '100' is listed on an earlier line"},
        {"value\n100,1\n", "f.csv: line 2: 2 fields where the header names 1"},
        {"value\n", "f.csv: no parts below the header"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        EXPECT_FALSE(parse_stock_csv(b.text, "f.csv", s, error));
        EXPECT_EQ(error.rfind(b.error, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    ASSERT_TRUE(parse_stock_list("4k7,10,0R5", s, error));
    ASSERT_EQ(s.items.size(), 3u);
    EXPECT_EQ(s.items[0].ohms, 0.5);
    EXPECT_EQ(s.items[2].ohms, 4700);
    EXPECT_FALSE(parse_stock_list("10,,22", s, error));
    EXPECT_FALSE(parse_stock_list("10,10", s, error));
}

}  // namespace
