// The tolerance and fault analyses on circuits small enough to work out by hand, the fast solve
// against the general solver, and the generator's portable mapping.
#include "engine/tolerance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/faults.h"
#include "engine/fp_math.h"
#include "engine/pad_circuits.h"
#include "engine/topologies.h"

namespace {

constexpr double INF = OPEN_OHMS;

circuit pad(bool t, arm_parts a, arm_parts b, arm_parts c) {
    const arm_parts arm[3] = {a, b, c};
    return t ? t_pad_circuit(arm) : pi_pad_circuit(arm);
}

// The circuit of another pad type as the command line builds it: its exact arms, or the arms
// given (a two-part arm among them).
circuit typed_pad(pad_topology type, double z1, double z2, double db, int orient,
                  const std::vector<arm_parts>& arms = {}) {
    const pad_design d = design_topology(type, z1, z2, db, orient);
    return pad_network_of(d, arms.empty() ? nullptr : arms.data()).c;
}

// The 10000th output of a default-constructed std::mt19937_64 is fixed by the C++ standard as
// 9981545732273789042. Its top 53 bits are 9981545732273789042 >> 11 = 4873801627086811, and
// times 2^-53 that is 0x1.150b25eb02fdbp-1 = 0.5411006783847329 (worked out with integers).
TEST(MonteCarloGenerator, UniformMappingOfTheDocumentedOutput) {
    mc_generator g(std::mt19937_64::default_seed);
    g.engine.discard(9999);
    EXPECT_EQ(uniform01(g), 0x1.150b25eb02fdbp-1);
    // A uniform part value maps [0, 1) onto the limits: 100 ohm at 5 % -> 100 (1 + 0.05 (2 u - 1)).
    mc_generator h(std::mt19937_64::default_seed);
    h.engine.discard(9999);
    EXPECT_DOUBLE_EQ(draw_part(h, mc_distribution::uniform, 100, 0.05),
                     100 * (1 + 0.05 * (2 * 0.5411006783847329 - 1)));
}

// Truncated at 3 sigma: no draw beyond the limits, mean 0, and the variance of a standard normal
// truncated to +-3, 1 - 6 phi(3) / (2 Phi(3) - 1) = 0.973336.
TEST(MonteCarloGenerator, NormalDrawsStayWithinTheLimits) {
    mc_generator g(7);
    const int n = 200000;
    double sum = 0, sum2 = 0, lo = 1e9, hi = -1e9;
    for (int i = 0; i < n; ++i) {
        const double r = draw_part(g, mc_distribution::normal, 100, 0.03);
        const double z = (r / 100 - 1) / 0.01;
        sum += z;
        sum2 += z * z;
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_GE(lo, 97);
    EXPECT_LE(hi, 103);
    EXPECT_NEAR(sum / n, 0, 0.01);
    EXPECT_NEAR(sum2 / n, 0.973336, 0.01);
}

// The loaded nodal solve of the Monte Carlo loop against the general solver.
TEST(FastQuantities, AgreeWithTheSolver) {
    struct row {
        const char* what;
        circuit c;
        double z1, z2;
    } rows[] = {
        {"T 50 ohm 10 dB", pad(true, single_arm(25.97), single_arm(25.97), single_arm(35.14)), 50,
         50},
        {"Pi 50 to 75", pad(false, single_arm(75), single_arm(200), single_arm(91)), 50, 75},
        {"T, R1 series pair",
         pad(true, two_part_arm(arm_join::series, 20, 6), single_arm(26), single_arm(35)), 50, 50},
        {"Pi, R3 parallel pair",
         pad(false, single_arm(96), two_part_arm(arm_join::parallel, 180, 180), single_arm(71)), 50,
         50},
        {"T with a link arm (L-pad)", pad(true, single_arm(43.3), single_arm(0), single_arm(86.6)),
         75, 50},
        {"T with an open shunt arm", pad(true, single_arm(10), single_arm(20), single_arm(INF)), 50,
         50},
        {"Pi far from its ports", pad(false, single_arm(1e5), single_arm(1e3), single_arm(3e4)),
         1e3, 1e5},
        // The other pad types (their E24 nearest values, or near them): a fourth arm, floating
        // ports (node 0 is p1n), legs of pairs.
        {"bridged-T 50 ohm 10 dB",
         typed_pad(pad_topology::bridged_t, 50, 50, 10, 1,
                   {single_arm(51), single_arm(51), single_arm(110), single_arm(24)}),
         50, 50},
        {"bridged-T, R3 series pair",
         typed_pad(pad_topology::bridged_t, 50, 50, 10, 1,
                   {single_arm(51), single_arm(51), two_part_arm(arm_join::series, 100, 8.2),
                    single_arm(24)}),
         50, 50},
        {"H 600 ohm 20 dB",
         typed_pad(pad_topology::h, 600, 600, 20, 1,
                   {single_arm(240), single_arm(240), single_arm(120)}),
         600, 600},
        {"H 150 to 600, R1 parallel pairs",
         typed_pad(pad_topology::h, 150, 600, 15, 1,
                   {two_part_arm(arm_join::parallel, 1000, 82), single_arm(220), single_arm(130)}),
         150, 600},
        {"O 150 to 600 15 dB",
         typed_pad(pad_topology::o, 150, 600, 15, 1,
                   {single_arm(180), single_arm(1800), single_arm(390)}),
         150, 600},
        {"L 50 to 75 at the minimum loss",
         typed_pad(pad_topology::l, 50, 75, 5.71948, 1, {single_arm(43), single_arm(91)}), 50, 75},
        {"L 8 ohm 6 dB, matched at port 2",
         typed_pad(pad_topology::l, 8, 8, 6, 2, {single_arm(3.9), single_arm(8.2)}), 8, 8},
    };
    for (const row& r : rows) {
        std::vector<double> ohms;
        for (const circuit_part& p : r.c.parts)
            ohms.push_back(p.ohms);
        const pad_quantities want = solve_quantities(r.c, r.z1, r.z2);
        const pad_quantities got = fast_quantities(r.c, ohms.data(), r.z1, r.z2);
        for (int qi = 0; qi < Q_COUNT; ++qi) {
            const double w = quantity(want, qi), g = quantity(got, qi);
            if (std::isinf(w)) {
                EXPECT_EQ(g, w) << r.what << " " << QUANTITY_KEYS[qi];
            } else {
                EXPECT_NEAR(g, w, 1e-11 * std::max(1.0, std::fabs(w)))
                    << r.what << " " << QUANTITY_KEYS[qi];
            }
        }
    }
}

// A 30 ohm series part between 50 ohm ports, by hand: Zin = 80, |S21| = 2 sqrt(50 50) / 130,
// loss = 80 / 50, return loss -20 log10(30 / 130).
TEST(FastQuantities, SeriesPartByHand) {
    const circuit c = pad(true, single_arm(30), single_arm(0), single_arm(INF));
    const double ohms[] = {30, 0, INF};
    const pad_quantities q = fast_quantities(c, ohms, 50, 50);
    EXPECT_NEAR(q.z_port1, 80, 1e-12);
    EXPECT_NEAR(q.z_port2, 80, 1e-12);
    EXPECT_NEAR(q.loss_db, 10 * std::log10(80.0 / 50), 1e-12);
    EXPECT_NEAR(q.insertion_loss_db, -20 * std::log10(100.0 / 130), 1e-12);
    EXPECT_NEAR(q.return_loss1_db, -20 * std::log10(30.0 / 130), 1e-12);
}

TEST(ToleranceCorners, VariesOnlyPartsWithAValueAndATolerance) {
    struct row {
        const char* what;
        circuit c;
        std::vector<double> tolerance;
        std::size_t corners;
    } rows[] = {
        {"three parts",
         pad(true, single_arm(26), single_arm(26), single_arm(35)),
         {0.05, 0.05, 0.05},
         8},
        {"one part without tolerance",
         pad(true, single_arm(26), single_arm(26), single_arm(35)),
         {0.05, 0, 0.05},
         4},
        {"two-part arm counts two",
         pad(false, two_part_arm(arm_join::series, 50, 46), single_arm(96), single_arm(71)),
         {0.01, 0.01, 0.01, 0.01},
         16},
        {"link and open arm",
         pad(true, single_arm(43.3), single_arm(0), single_arm(INF)),
         {0.05, 0.05, 0.05},
         2},
    };
    for (const row& r : rows) {
        const corner_analysis a = tolerance_corners(r.c, r.tolerance, 50, 50);
        ASSERT_EQ(a.corners.size(), r.corners) << r.what;
        for (const tolerance_corner& k : a.corners) {
            for (std::size_t i = 0; i < a.varied.size(); ++i) {
                const std::size_t part = static_cast<std::size_t>(a.varied[i]);
                const double sign = (k.mask >> i) & 1 ? 1 : -1;
                EXPECT_EQ(k.ohms[part], r.c.parts[part].ohms * (1 + sign * r.tolerance[part]))
                    << r.what;
            }
        }
        for (int qi = 0; qi < Q_COUNT; ++qi)
            EXPECT_LE(a.span[qi].min, a.span[qi].max) << r.what;
    }
}

TEST(ToleranceCorners, RefusesBadTolerances) {
    const circuit c = pad(true, single_arm(26), single_arm(26), single_arm(35));
    EXPECT_FALSE(tolerance_corners(c, {0.05, 0.05}, 50, 50).error.empty());
    EXPECT_FALSE(tolerance_corners(c, {0.05, -0.01, 0.05}, 50, 50).error.empty());
    EXPECT_FALSE(tolerance_corners(c, {0.05, 1, 0.05}, 50, 50).error.empty());
    mc_options opt;
    EXPECT_FALSE(monte_carlo(c, {0.05, 0.05, 0.05}, 50, 50, opt).error.empty());
}

TEST(ToleranceCorners, SeriesTolerances) {
    const struct {
        const char* name;
        double pct;
    } rows[] = {{"E3", 20}, {"e6", 20}, {"E12", 10},   {"E24", 5},
                {"E48", 2}, {"E96", 1}, {"E192", 0.5}, {"E5", 0}};
    for (const auto& r : rows)
        EXPECT_EQ(series_tolerance_pct(r.name), r.pct) << r.name;
}

// Published values of the Wilson score interval at 95 %.
TEST(MonteCarlo, WilsonInterval) {
    const struct {
        std::uint64_t passed, n;
        double low, high;
    } rows[] = {{0, 10, 0, 0.2775},
                {10, 10, 0.7225, 1},
                {5, 10, 0.2366, 0.7634},
                {81, 263, 0.2553, 0.3662}};
    for (const auto& r : rows) {
        double low, high;
        wilson_interval(r.passed, r.n, 1.959963984540054, low, high);
        EXPECT_NEAR(low, r.low, 5e-5) << r.passed << "/" << r.n;
        EXPECT_NEAR(high, r.high, 5e-5) << r.passed << "/" << r.n;
    }
    // No pass and every pass: the bound is 0 or 1 exactly, not the formula's rounding.
    for (std::uint64_t n : {1u, 3u, 10u, 100u, 263u, 1000000u}) {
        double low, high;
        wilson_interval(0, n, 1.959963984540054, low, high);
        EXPECT_EQ(low, 0.0) << n;
        wilson_interval(n, n, 1.959963984540054, low, high);
        EXPECT_EQ(high, 1.0) << n;
    }
}

TEST(MonteCarlo, NearestRankPercentile) {
    const struct {
        int n;
        double p, want;
    } rows[] = {{100, 1, 1}, {100, 50, 50}, {100, 99, 99}, {10, 1, 1},
                {10, 50, 5}, {10, 99, 10},  {1, 1, 1},     {3, 50, 2}};
    for (const auto& r : rows) {
        std::vector<double> v;
        for (int i = r.n; i >= 1; --i)
            v.push_back(i);
        EXPECT_EQ(nearest_rank_percentile(v, r.p), r.want) << r.n << " " << r.p;
    }
}

// A selection with NaN or signed zeros among the values must not depend on the order they come
// in: every permutation gives the value of the stated order (numbers, -0 before +0, NaN last).
TEST(MonteCarlo, NearestRankPercentileIsOneOrderWithNaNAndSignedZeros) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::vector<double> values;
        double p, want;
    } rows[] = {
        {{nan, 3, 1, nan, 2}, 1, 1},           {{nan, 3, 1, nan, 2}, 50, 3},
        {{nan, 3, 1, nan, 2}, 80, nan},        {{nan, 3, 1, nan, 2}, 99, nan},
        {{0.0, -0.0, 0.0, 1}, 1, -0.0},        {{0.0, -0.0, 0.0, 1}, 50, 0.0},
        {{-0.0, nan, 0.0, -1, nan}, 40, -0.0}, {{nan, nan, nan}, 50, nan},
    };
    for (const auto& r : rows) {
        std::vector<double> order = r.values;
        std::sort(order.begin(), order.end(), [](double a, double b) {
            return std::memcmp(&a, &b, sizeof a) < 0;  // any fixed order of the bit patterns
        });
        do {
            std::vector<double> v = order;
            const double got = nearest_rank_percentile(v, r.p);
            EXPECT_TRUE(std::isnan(r.want)
                            ? std::isnan(got)
                            : got == r.want && std::signbit(got) == std::signbit(r.want))
                << r.p << ": " << got;
        } while (std::next_permutation(order.begin(), order.end(), [](double a, double b) {
            return std::memcmp(&a, &b, sizeof a) < 0;
        }));
    }
}

// The Monte Carlo run puts its samples in order by keys from which the quantities follow by
// fp_log10 (the percentiles are then the values of the keys at the wanted ranks): that holds
// only while fp_log10 never falls from a double to the next one up. Across the whole range, and
// closely about 1 and the powers of ten, where the logarithm's steps are finest.
TEST(MonteCarlo, LogarithmNeverFallsFromOneDoubleToTheNext) {
    std::mt19937_64 bits(7);
    std::vector<double> xs;
    for (int i = 0; i < 400000; ++i) {
        const std::uint64_t b = bits() & 0x7fefffffffffffffULL;  // positive and finite
        double x;
        std::memcpy(&x, &b, sizeof x);
        xs.push_back(x);
    }
    for (double centre : {1.0, 10.0, 100.0, 1e-3, 1e22}) {
        double x = centre;
        for (int i = 0; i < 20000; ++i)
            x = std::nextafter(x, 0.0);
        for (int i = 0; i < 40000; ++i, x = std::nextafter(x, INF))
            xs.push_back(x);
    }
    int falls = 0;
    for (double x : xs) {
        const double up = std::nextafter(x, INF);
        if (fp_log10(up) < fp_log10(x) && ++falls <= 5)
            ADD_FAILURE() << std::hexfloat << x << ": " << fp_log10(x) << " then " << fp_log10(up);
    }
    EXPECT_EQ(falls, 0);
}

// Every part value of every sample of a run, as its stream draws them again.
std::vector<double> drawn_ohms(const mc_result& r) {
    std::vector<double> all;
    mc_sample_stream s(r);
    pad_quantities q;
    while (s.next(q))
        all.insert(all.end(), s.ohms().begin(), s.ohms().end());
    return all;
}

TEST(MonteCarlo, SameSeedSameSamples) {
    const circuit c = pad(false, single_arm(75), single_arm(200), single_arm(91));
    mc_options opt;
    opt.samples = 2000;
    opt.seed = 42;
    for (mc_distribution d : {mc_distribution::uniform, mc_distribution::normal}) {
        opt.dist = d;
        const mc_result a = monte_carlo(c, {0.05, 0.05, 0.05}, 50, 75, opt);
        const mc_result b = monte_carlo(c, {0.05, 0.05, 0.05}, 50, 75, opt);
        opt.seed = 43;
        const mc_result other = monte_carlo(c, {0.05, 0.05, 0.05}, 50, 75, opt);
        opt.seed = 42;
        const std::vector<double> a_ohms = drawn_ohms(a);
        EXPECT_EQ(a_ohms, drawn_ohms(b));
        EXPECT_NE(a_ohms, drawn_ohms(other));
        ASSERT_EQ(a_ohms.size(), 3 * opt.samples);
        for (std::size_t i = 0; i < a_ohms.size(); ++i) {
            const double nominal = c.parts[i % 3].ohms;
            EXPECT_GE(a_ohms[i], nominal * 0.95);
            EXPECT_LE(a_ohms[i], nominal * 1.05);
        }
    }
}

// The count of the yield choice is the run's own: the samples that the stream of the run draws
// again, counted against the limits here, for a Pi-pad, a T-pad with a link and an open arm,
// one that passes nothing, the balanced H-pad and an L-pad whose matched port alone counts.
TEST(MonteCarlo, PassedCountIsTheRunsCount) {
    const struct {
        circuit c;
        double z1, z2, target;
        int matched_port;
    } pads[] = {
        {pad(false, single_arm(75), single_arm(200), single_arm(91)), 50, 75, 10, 0},
        {pad(true, single_arm(30), single_arm(0), single_arm(INF)), 50, 50, 2.3, 0},
        {pad(true, single_arm(INF), single_arm(10), single_arm(40)), 50, 50, 3, 0},
        {typed_pad(pad_topology::h, 600, 600, 20, 1), 600, 600, 20, 0},
        {typed_pad(pad_topology::l, 8, 8, 6, 1), 8, 8, 6, 1},
    };
    for (const auto& p : pads) {
        for (int spec = 1; spec <= 3; ++spec) {
            for (mc_distribution d : {mc_distribution::uniform, mc_distribution::normal}) {
                mc_options opt;
                opt.samples = 3001;
                opt.seed = 5;
                opt.dist = d;
                opt.matched_port = p.matched_port;
                opt.target_db = p.target;
                opt.spec_loss = spec & 1;
                opt.spec_loss_db = 0.2;
                opt.spec_rl = spec & 2;
                opt.spec_rl_db = 30;
                const std::vector<double> tol(p.c.parts.size(), 0.1);
                const mc_result run = monte_carlo(p.c, tol, p.z1, p.z2, opt);
                ASSERT_EQ(run.error, "");
                std::uint64_t counted = 0;
                mc_sample_stream stream(run);
                pad_quantities q;
                while (stream.next(q)) {
                    bool ok = !opt.spec_loss ||
                              std::fabs(q.insertion_loss_db - p.target) <= opt.spec_loss_db;
                    if (opt.spec_rl && p.matched_port != 2) ok = ok && q.return_loss1_db >= 30;
                    if (opt.spec_rl && p.matched_port != 1) ok = ok && q.return_loss2_db >= 30;
                    counted += ok ? 1 : 0;
                }
                SCOPED_TRACE(testing::Message() << "pad " << (&p - pads) << " spec " << spec);
                EXPECT_EQ(run.passed, counted);
                EXPECT_EQ(monte_carlo_passed(p.c, tol, p.z1, p.z2, opt), counted);
            }
        }
    }
}

// One 50 ohm part in series between 50 ohm ports, 1 W available from the 50 ohm source
// (EMF sqrt(200) V): matched 200 / 150^2 * 50 = 0.4444 W, shorted 200 / 100^2 * 50 = 1 W at
// 7.0711 V, open nothing, reversed the same as matched.
TEST(Faults, SeriesPartByHand) {
    const circuit c = pad(true, single_arm(50), single_arm(0), single_arm(INF));
    fault_options opt;
    opt.power_w = 1;
    opt.open = opt.shorted = opt.reverse = true;
    const fault_analysis fa = analyse_faults(c, 50, 50, opt);
    ASSERT_EQ(fa.cases.size(), 4u);
    const double want[] = {200.0 / 22500 * 50, 0, 1, 200.0 / 22500 * 50};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(fa.cases[i].power_w[0], want[i], 1e-12) << fa.cases[i].name;
    const part_stress& p = fa.parts[0];
    EXPECT_EQ(fa.cases[static_cast<std::size_t>(p.worst_case)].name, "short");
    EXPECT_NEAR(p.worst_power_w, 1, 1e-12);
    EXPECT_NEAR(p.voltage_at_worst_v, std::sqrt(50.0), 1e-12);
    EXPECT_NEAR(p.min_rating_w, 2, 1e-12);
    EXPECT_EQ(p.standard_rating_w, 2);
    // Entering: 1 W entering when matched needs EMF^2 / 150^2 * 100 = 1, EMF = 15 V.
    opt.reference = drive_reference::entering;
    EXPECT_NEAR(analyse_faults(c, 50, 50, opt).emf_v, 15, 1e-12);
}

TEST(Faults, RatingFromTheList) {
    const circuit c = pad(true, single_arm(50), single_arm(0), single_arm(INF));
    const struct {
        double derate;
        std::vector<double> ratings;
        double want;
    } rows[] = {{0.5, default_power_ratings(), 2},
                {1, default_power_ratings(), 1},
                {0.3, default_power_ratings(), 5},
                {0.5, {0.25, 1}, INF},
                {0.5, {0.5, 2.5}, 2.5}};
    for (const auto& r : rows) {
        fault_options opt;
        opt.power_w = 1;
        opt.shorted = true;
        opt.derate = r.derate;
        opt.ratings_w = r.ratings;
        EXPECT_EQ(analyse_faults(c, 50, 50, opt).parts[0].standard_rating_w, r.want) << r.derate;
    }
}

TEST(Faults, RefusesBadOptions) {
    const circuit c = pad(true, single_arm(26), single_arm(26), single_arm(35));
    const struct {
        double power, derate, vswr;
        std::vector<double> ratings;
    } rows[] = {{0, 0.5, 0, {1}}, {-1, 0.5, 0, {1}},  {INF, 0.5, 0, {1}},  {1, 0, 0, {1}},
                {1, 1.5, 0, {1}}, {1, 0.5, 0.5, {1}}, {1, 0.5, 0, {2, 1}}, {1, 0.5, 0, {0, 1}}};
    for (const auto& r : rows) {
        fault_options opt;
        opt.power_w = r.power;
        opt.derate = r.derate;
        opt.vswr = r.vswr;
        opt.ratings_w = r.ratings;
        EXPECT_FALSE(analyse_faults(c, 50, 50, opt).error.empty()) << r.power;
    }
}

}  // namespace
