// The joint choice of standard values screens the combinations of the arm candidates and scores
// only those that can be among the best; the candidates of two-part arms come from a window
// around the exact value. Both must give what looking at everything gives, bit for bit: the
// exhaustive searches are the reference here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/eseries.h"
#include "engine/pad_analysis.h"
#include "engine/standard_choice.h"
#include "engine/stock.h"
#include "engine/topologies.h"

namespace {

// Bit for bit: two doubles are the same number, NaN included.
bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expect_same_arm(const pad_arm& a, const pad_arm& b, const std::string& where) {
    EXPECT_EQ(a.kind, b.kind) << where;
    EXPECT_EQ(a.parts.join, b.parts.join) << where;
    EXPECT_TRUE(same_bits(a.parts.part[0], b.parts.part[0])) << where;
    EXPECT_TRUE(same_bits(a.parts.part[1], b.parts.part[1])) << where;
}

void expect_same_set(const standard_set& a, const standard_set& b, int arms,
                     const std::string& where) {
    for (int i = 0; i < arms; ++i)
        expect_same_arm(a.arm[i], b.arm[i], where + " arm " + std::to_string(i + 1));
    const double fa[] = {a.score,        a.loss_error_db, a.perf.gamma1,  a.perf.gamma2,
                         a.perf.z_port1, a.perf.z_port2,  a.perf.loss_db, a.perf.insertion_loss_db};
    const double fb[] = {b.score,        b.loss_error_db, b.perf.gamma1,  b.perf.gamma2,
                         b.perf.z_port1, b.perf.z_port2,  b.perf.loss_db, b.perf.insertion_loss_db};
    for (std::size_t k = 0; k < std::size(fa); ++k)
        EXPECT_TRUE(same_bits(fa[k], fb[k]))
            << where << " figure " << k << ": " << fa[k] << " against " << fb[k];
}

// The windowed candidates of a two-part arm are those of every pair, value for value and part
// for part: a sweep of exact values over a decade and a half, with the coarse and fine series,
// few and many neighbours, and values where a standard value or a frequent pair value lies.
TEST(ChoiceSearch, WindowedCandidatesAreThoseOfEveryPair) {
    struct row {
        const char* series;
        int k;
    };
    const row rows[] = {{"E3", 10}, {"E12", 2}, {"E12", 10}, {"E24", 5}, {"E96", 2}, {"E192", 10}};
    for (const row& r : rows) {
        choice_options opt;
        opt.series = find_series(r.series);
        opt.neighbours = r.k;
        // E192's pairs are 590,592 for each value: fewer values there.
        const bool fine = std::string(r.series) == "E192";
        std::vector<double> xs = {590.24, 25.9747, 0.287, 4.7e6};
        if (!fine) xs.insert(xs.end(), {13.5, 35.1364, 100, 1e-3});
        const int sweep = fine ? 3 : 12;
        for (int i = 0; i < sweep; ++i)
            xs.push_back(7.3 * std::pow(10.0, i * 1.5 / sweep));
        for (double x : xs) {
            SCOPED_TRACE(std::string(r.series) + " K " + std::to_string(r.k) + " x " +
                         std::to_string(x));
            const std::vector<pad_arm> fast = arm_candidates(x, opt, true);
            const std::vector<pad_arm> all = arm_candidates_exhaustive(x, opt, true);
            ASSERT_EQ(fast.size(), all.size());
            for (std::size_t i = 0; i < fast.size(); ++i)
                expect_same_arm(fast[i], all[i], "candidate " + std::to_string(i));
        }
    }
}

struct choice_case {
    pad_topology type;
    double z1, z2, level_db;
    const char* series;
    int k;
    bool two_parts;
    objective goal;
};

// The screened search chooses the sets the exhaustive one chooses, in the same order, with the
// same figures.
// `offer`, when given, offers its stock, further series and values left out.
void expect_same_choice(const choice_case& r, const choice_options* offer = nullptr) {
    const std::string where = std::string(topology_key(r.type)) + " " + std::to_string(r.z1) + " " +
                              std::to_string(r.z2) + " " + std::to_string(r.level_db) + " " +
                              r.series + " K " + std::to_string(r.k) +
                              (r.two_parts ? " x2 " : " ") + objective_name(r.goal);
    SCOPED_TRACE(where);
    const pad_design d = design_topology(r.type, r.z1, r.z2, r.level_db, 1);
    const double level = design_level_db(r.type, r.z1, r.z2, r.level_db);
    choice_options opt;
    opt.series = find_series(r.series);
    if (offer) {
        opt.series = offer->series;
        opt.more_series = offer->more_series;
        opt.excluded = offer->excluded;
        opt.stock = offer->stock;
        SCOPED_TRACE(offer_name(opt));
    }
    opt.neighbours = r.k;
    opt.goal = r.goal;
    opt.min_r_ohm = default_min_r_ohm(r.z1, r.z2);
    const int keep = 3;
    const standard_pads fast = choose_standard(d, r.z1, r.z2, level, opt, r.two_parts, keep);
    const standard_pads all =
        choose_standard_exhaustive(d, r.z1, r.z2, level, opt, r.two_parts, keep);
    EXPECT_EQ(fast.buildable, all.buildable);
    EXPECT_EQ(fast.degenerate, all.degenerate);
    expect_same_set(fast.nearest, all.nearest, d.arm_count, "nearest");
    ASSERT_EQ(fast.ranked.size(), all.ranked.size());
    EXPECT_FALSE(all.ranked.empty());
    for (std::size_t i = 0; i < all.ranked.size(); ++i)
        expect_same_set(fast.ranked[i], all.ranked[i], d.arm_count, "set " + std::to_string(i + 1));
}

using pt = pad_topology;
using ob = objective;
const double NEAR_MIN = minimum_loss_db(50, 75);  // 5.719 dB

#if defined(__SANITIZE_ADDRESS__)
// Scoring the bridged-T's 234,256 combinations one by one takes over a minute under the
// sanitizers: there its row has 3 neighbours each side, and 10 in the other builds.
constexpr int BRIDGED_T_K = 3;
#else
constexpr int BRIDGED_T_K = 10;
#endif

// Every pad type with arms of two parts and ten neighbours each side.
TEST(ChoiceSearch, EveryTypeWithTwoPartsAndTenNeighbours) {
    const choice_case rows[] = {
        {pt::t, 50, 50, 10, "E192", 10, true, ob::balanced},
        {pt::pi, 50, 50, 10, "E192", 10, true, ob::balanced},
        {pt::bridged_t, 50, 50, 10, "E192", BRIDGED_T_K, true, ob::balanced},
        {pt::h, 600, 600, 20, "E96", 10, true, ob::match},
        {pt::o, 50, 75, 12, "E24", 10, true, ob::loss},
        {pt::l, 50, 75, NEAR_MIN, "E192", 10, true, ob::balanced},
    };
    for (const choice_case& r : rows)
        expect_same_choice(r);
}

// One part and two, every objective, series from E12 to E192, few neighbours and many, equal
// and unequal ports either way round, losses near the minimum loss (a T's shunt arm grows large,
// a Pi's series arm small), low and high losses, and ties in the score.
TEST(ChoiceSearch, EveryObjectiveSeriesAndPorts) {
    const choice_case rows[] = {
        {pt::t, 50, 50, 6, "E12", 10, false, ob::loss},
        {pt::t, 50, 75, 6, "E24", 5, false, ob::match},
        {pt::pi, 75, 50, 30, "E96", 5, false, ob::balanced},
        {pt::pi, 50, 50, 3, "E12", 2, false, ob::loss},
        {pt::bridged_t, 50, 50, 20, "E24", 2, false, ob::match},
        {pt::bridged_t, 75, 75, 6, "E12", 3, true, ob::loss},
        {pt::h, 50, 75, 10, "E192", 2, false, ob::loss},
        {pt::h, 150, 150, 40, "E12", 5, false, ob::balanced},
        {pt::o, 600, 600, 1, "E192", 5, false, ob::match},
        {pt::o, 50, 50, 60, "E96", 2, true, ob::balanced},
        {pt::l, 50, 50, 10, "E24", 10, false, ob::match},
        {pt::l, 75, 50, NEAR_MIN, "E12", 2, true, ob::loss},
        {pt::t, 50, 75, NEAR_MIN + 0.01, "E192", 5, true, ob::balanced},
        {pt::pi, 50, 75, NEAR_MIN + 0.01, "E96", 5, false, ob::loss},
        {pt::t, 75, 50, NEAR_MIN + 0.5, "E24", 2, true, ob::match},
        {pt::t, 50, 50, 0.1, "E96", 5, false, ob::balanced},
        {pt::pi, 50, 50, 80, "E24", 5, true, ob::balanced},
        // Mirrored sets of a symmetric pad with the same worst reflection: a tie in the score
        // under match, between the chosen set and the next and between two next sets.
        {pt::t, 75, 75, 1, "E12", 2, false, ob::match},
        {pt::t, 50, 50, 4, "E12", 2, false, ob::match},
    };
    for (const choice_case& r : rows)
        expect_same_choice(r);
}

// Stocks (with counts, two parts of a value only where there are two), joined series and values
// left out: the screened search still chooses what the exhaustive one chooses, on every type.
TEST(ChoiceSearch, StocksJoinedSeriesAndValuesLeftOut) {
    auto stock = std::make_shared<part_stock>();
    const std::pair<double, int> parts[] = {{4.7, -1}, {10, 2},  {18, 1},   {22, 3},  {27, 1},
                                            {39, -1},  {47, 2},  {68, 1},   {100, 4}, {150, 1},
                                            {220, -1}, {330, 1}, {1000, 2}, {4700, 1}};
    for (const auto& p : parts) {
        stock_item item;
        item.ohms = p.first;
        item.count = p.second;
        stock->items.push_back(item);
    }
    choice_options from_stock;
    from_stock.series = stock_series();
    from_stock.stock = stock;
    choice_options joined;
    joined.series = find_series("E24");
    joined.more_series = {find_series("E96")};
    joined.excluded = {26.1, 27, 36};
    choice_options left_out;
    left_out.series = find_series("E12");
    left_out.excluded = {27, 33, 39};
    const choice_case rows[] = {
        {pt::t, 50, 50, 10, "", 3, false, ob::balanced},
        {pt::t, 50, 50, 10, "", 3, true, ob::balanced},
        {pt::pi, 50, 75, 10, "", 2, true, ob::loss},
        {pt::bridged_t, 50, 50, 20, "", 2, true, ob::match},
        {pt::h, 50, 75, 10, "", 3, true, ob::balanced},
        {pt::o, 50, 50, 6, "", 2, true, ob::loss},
        {pt::l, 75, 50, NEAR_MIN + 0.5, "", 5, true, ob::balanced},
    };
    for (const choice_options* offer : {&from_stock, &joined, &left_out})
        for (const choice_case& r : rows)
            expect_same_choice(r, offer);
}

// The screening's bound on every finite-score set of a few pads, against its exact score: never
// above it, and within a hair of it, or the screening would pass over good sets or score them
// all. High losses put the balanced pads' port 2 voltages far below their node potentials.
TEST(ChoiceSearch, ScreenedBoundIsBelowTheExactScoreAndClose) {
    const choice_case rows[] = {
        {pt::t, 50, 50, 10, "E24", 3, true, ob::balanced},
        {pt::pi, 50, 75, 20, "E96", 3, false, ob::loss},
        {pt::bridged_t, 50, 50, 6, "E12", 2, true, ob::match},
        {pt::h, 50, 50, 40, "E24", 3, false, ob::balanced},
        {pt::o, 75, 50, 50, "E12", 3, true, ob::balanced},
        {pt::l, 50, 75, NEAR_MIN, "E192", 3, true, ob::loss},
        {pt::l, 50, 50, 3, "E24", 3, false, ob::match},
    };
    for (const choice_case& r : rows) {
        SCOPED_TRACE(std::string(topology_key(r.type)) + " " + objective_name(r.goal));
        const pad_design d = design_topology(r.type, r.z1, r.z2, r.level_db, 1);
        const double level = design_level_db(r.type, r.z1, r.z2, r.level_db);
        choice_options opt;
        opt.series = find_series(r.series);
        opt.neighbours = r.k;
        opt.goal = r.goal;
        opt.min_r_ohm = default_min_r_ohm(r.z1, r.z2);
        const standard_pads all =
            choose_standard_exhaustive(d, r.z1, r.z2, level, opt, r.two_parts, 1 << 30);
        ASSERT_GT(all.ranked.size(), 5u);
        double widest = 0;
        for (std::size_t i = 0; i < all.ranked.size(); ++i) {
            const standard_set& s = all.ranked[i];
            for (bool precise : {false, true}) {
                const double lower =
                    screened_lower_score(d, r.z1, r.z2, level, opt, s, all.nearest, precise);
                ASSERT_LE(lower, s.score) << "set " << i << (precise ? " precise" : " rough");
                if (precise) widest = std::max(widest, (s.score - lower) / (1 + s.score));
            }
        }
        EXPECT_LT(widest, 1e-5);
    }
}

}  // namespace
