#include "design/synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "common/output.h"
#include "engine/number_format.h"
#include "engine/pad_synthesis.h"

namespace {

std::string g(double v) {
    char buf[32];
    return std::string(buf, format_g(buf, v));
}

struct worked_row {
    double z1, z2, level;
    const char* t[3];
    const char* pi[3];
};

// The printed values of known designs, including both sides of the minimum loss between 50 and
// 75 ohms (about 5.72 dB) and the extremes of the level.
const worked_row rows[] = {
    {50, 50, 10, {"25.9747", "25.9747", "35.1364"}, {"96.2475", "96.2475", "71.1512"}},
    {50, 75, 10, {"18.078", "48.6335", "43.0331"}, {"77.1073", "207.435", "87.1421"}},
    {75, 50, 10, {"48.6335", "18.078", "43.0331"}, {"207.435", "77.1073", "87.1421"}},
    {50, 50, 3, {"8.54987", "8.54987", "141.926"}, {"292.402", "292.402", "17.6148"}},
    {600, 600, 20, {"490.909", "490.909", "121.212"}, {"733.333", "733.333", "2970"}},
    {50, 50, 0.001, {"0.00287823", "0.00287823", "434294"}, {"868589", "868589", "0.00575646"}},
    {50, 50, 200, {"50", "50", "1e-08"}, {"50", "50", "2.5e+11"}},
    {50, 75, 5, {"-4.47675", "43.647", "100.724"}, {"85.9165", "-837.661", "37.2303"}},
    {50, 75, 3, {"-23.3473", "51.8907", "173.823"}, {"72.2673", "-160.618", "21.5736"}},
};

TEST(Synthesis, WorkedExamplesPrintExactly) {
    for (const worked_row& r : rows) {
        SCOPED_TRACE(g(r.z1) + " " + g(r.z2) + " " + g(r.level));
        r_triple t = t_design(r.z1, r.z2, r.level);
        r_triple pi = pi_design(r.z1, r.z2, r.level);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(g(t.r[i]), r.t[i]) << "T R" << i + 1;
            EXPECT_EQ(g(pi.r[i]), r.pi[i]) << "Pi R" << i + 1;
        }
    }
}

// Swapping the ports swaps R1 and R2 and keeps R3; equal ports give R1 = R2.
TEST(Synthesis, PortSymmetry) {
    const double cases[][3] = {{50, 75, 10}, {1, 1e6, 80}, {300, 75, 12.5}, {50, 75, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(g(c[0]) + " " + g(c[1]) + " " + g(c[2]));
        r_triple t = t_design(c[0], c[1], c[2]), ts = t_design(c[1], c[0], c[2]);
        r_triple pi = pi_design(c[0], c[1], c[2]), pis = pi_design(c[1], c[0], c[2]);
        EXPECT_EQ(g(t.r[0]), g(ts.r[1]));
        EXPECT_EQ(g(t.r[1]), g(ts.r[0]));
        EXPECT_EQ(g(t.r[2]), g(ts.r[2]));
        EXPECT_EQ(g(pi.r[0]), g(pis.r[1]));
        EXPECT_EQ(g(pi.r[1]), g(pis.r[0]));
        EXPECT_EQ(g(pi.r[2]), g(pis.r[2]));
    }
    for (double level : {0.01, 1.0, 6.0, 40.0, 120.0}) {
        r_triple t = t_design(75, 75, level), pi = pi_design(75, 75, level);
        EXPECT_EQ(t.r[0], t.r[1]) << level;
        EXPECT_EQ(pi.r[0], pi.r[1]) << level;
        for (double v : {t.r[0], t.r[2], pi.r[0], pi.r[2]})
            EXPECT_GT(v, 0) << level;
    }
}

// Inputs where the evaluation meets 0/0, inf/inf or a vanishing radicand give IEEE values, which
// print as numbers, "Inf", "-Inf" or "NaN" and never trap.
TEST(Synthesis, UndefinedCasesGiveIeeeValues) {
    const double cases[][3] = {
        {50, 50, 1e-17},          // N is 1 at working precision
        {100, 10, 10},            // c is 1: 1 - c vanishes
        {50, 5000, 20},           // d is 1
        {50, 50, 1e6},            // N underflows to 0
        {50, 50, HUGE_VAL},       // an infinite level
        {HUGE_VAL, 50, 10},       // an infinite impedance
        {1e-300, 1e300, 1e-300},  // extreme ratios
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(g(c[0]) + " " + g(c[1]) + " " + g(c[2]));
        r_triple t = t_design(c[0], c[1], c[2]);
        r_triple pi = pi_design(c[0], c[1], c[2]);
        for (double v : {t.r[0], t.r[1], t.r[2], pi.r[0], pi.r[1], pi.r[2]}) {
            // The printed text names the value's class and reads back as the value.
            std::string s = g(v);
            if (std::isnan(v)) {
                EXPECT_EQ(s, "NaN");
            } else if (std::isinf(v)) {
                EXPECT_EQ(s, v > 0 ? "Inf" : "-Inf");
            } else {
                double back = std::strtod(s.c_str(), nullptr);
                EXPECT_LE(std::fabs(back - v), 5e-6 * std::fabs(v)) << s;
            }
        }
    }
    // Exactly where 1 - c vanishes, the Pi-pad's shunt arm at port 1 has no finite value.
    r_triple pi = pi_design(100, 10, 10);
    EXPECT_FALSE(std::isfinite(pi.r[0]));
    // Between 1 ohm and 1 Mohm at 60 dB an intermediate goes to zero: a shunt arm is NaN.
    EXPECT_TRUE(std::isnan(pi_design(1, 1e6, 60).r[0]) || std::isnan(pi_design(1, 1e6, 60).r[1]));
    // When N is 0, a and b are 0: the T-pad's shunt arm is 0 ohm and the Pi-pad's series arm,
    // Z1 / 2 times 1 / c, is infinite.
    for (double level : {1e6, HUGE_VAL}) {
        EXPECT_EQ(t_design(50, 50, level).r[2], 0.0) << level;
        EXPECT_EQ(pi_design(50, 50, level).r[2], HUGE_VAL) << level;
    }
}

TEST(FormatG, MatchesPercentG) {
    const double values[] = {0,       -0.0,  1,       10,       0.0001,    0.00001, 123456,
                             1234567, 1e-08, 2.5e+11, 18.07803, -4.476751, 1e39,    3.4e38};
    for (double v : values) {
        char expect[64];
        std::snprintf(expect, sizeof expect, "%g", v);
        EXPECT_EQ(g(v), expect);
    }
    EXPECT_EQ(g(HUGE_VAL), "Inf");
    EXPECT_EQ(g(-HUGE_VAL), "-Inf");
    EXPECT_EQ(g(std::nan("")), "NaN");
    EXPECT_EQ(g(-std::nan("")), "NaN");
}

TEST(PutUnsigned, MatchesPercentU) {
    for (unsigned v : {0u, 7u, 10u, 20u, 99u, 100u, 4294967295u}) {
        char got[10];
        const std::string text(got, put_unsigned(got, v));
        char expect[16];
        std::snprintf(expect, sizeof expect, "%u", v);
        EXPECT_EQ(text, expect);
    }
}

// Each pad computing its own power ratio, step for step, as a design of one pad did before both
// pads shared one: the shared ratio must give the same bits for every level.
r_triple t_own_ratio(double z1_in, double z2_in, double level_db) {
    using ext = long double;
    const ext z1 = z1_in, z2 = z2_in;
    const ext n = std::pow(ext(10.0), -ext(level_db) / ext(10.0));
    const ext a = std::sqrt((z2 * n) / z1);
    const ext b = std::sqrt((n * z1) / z2);
    const ext r3 = ((z1 + z1) * a) / (a * (1 - b) + (1 - a));
    const ext r1 = ((1 - a) * r3) / a - z1;
    const ext r2 = ((1 - b) * r3) / b - z2;
    return {{double(r1), double(r2), double(r3)}};
}

r_triple pi_own_ratio(double z1_in, double z2_in, double level_db) {
    using ext = long double;
    const ext z1 = z1_in, z2 = z2_in;
    const ext n = std::pow(ext(10.0), -ext(level_db) / ext(10.0));
    const ext c = std::sqrt((z1 * n) / z2);
    const ext d = std::sqrt((n * z2) / z1);
    const ext r3 = (z1 / ext(2.0)) * ((1 - c) / c + (1 - d));
    const ext s1 = (c * r3) / (1 - c);
    const ext s2 = (d * r3) / (1 - d);
    const ext r1 = (z1 * s1) / (z1 - s1);
    const ext r2 = (z2 * s2) / (z2 - s2);
    return {{double(r1), double(r2), double(r3)}};
}

bool same_bits(const r_triple& a, const r_triple& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Synthesis, SharedPowerRatioGivesTheBitsOfEachPadsOwn) {
    // Levels from 0.001 dB to 300 dB on a fine grid and at random, over impedances from
    // 1 ohm to 1 Mohm (the results stay finite, so the plain casts above are defined).
    std::mt19937_64 rng(16);
    std::uniform_real_distribution<double> level_dist(0.001, 300.0);
    std::uniform_real_distribution<double> log_z(0.0, 6.0);
    int compared = 0;
    for (int i = 0; i < 200000; ++i) {
        const double level = i < 100000 ? 0.001 + i * 0.003 : level_dist(rng);
        const double z1 = std::pow(10.0, log_z(rng)), z2 = std::pow(10.0, log_z(rng));
        const long double n = power_ratio(level);
        const r_triple t = t_design_n(z1, z2, n), pi = pi_design_n(z1, z2, n);
        const r_triple t_own = t_own_ratio(z1, z2, level), pi_own = pi_own_ratio(z1, z2, level);
        if (!same_bits(t, t_own) || !same_bits(pi, pi_own)) {
            ADD_FAILURE() << "level " << level << " z1 " << z1 << " z2 " << z2;
            break;
        }
        ++compared;
    }
    EXPECT_EQ(compared, 200000);
}

// The command line's engine computes the T and Pi in double, the interactive design in extended
// precision: printed at six digits, the two agree on random designs above the minimum loss and
// below it, over impedances from 1 mohm to 1 Gohm and losses from 0.01 to 150 dB.
TEST(Synthesis, EngineArmsAgreeWithTheInteractiveDesignAtSixDigits) {
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> level_dist(0.01, 150.0);
    std::uniform_real_distribution<double> log_z(-3.0, 9.0);
    int differ = 0, compared = 0;
    for (int i = 0; i < 200000; ++i) {
        const double level = level_dist(rng);
        const double z1 = std::pow(10.0, log_z(rng)), z2 = std::pow(10.0, log_z(rng));
        const r_triple t = t_design(z1, z2, level), pi = pi_design(z1, z2, level);
        const arm_triple te = t_pad_arms(z1, z2, level), pie = pi_pad_arms(z1, z2, level);
        for (int k = 0; k < 3; ++k) {
            ++compared;
            if (g(t.r[k]) != text_number(te.r[k]) || g(pi.r[k]) != text_number(pie.r[k])) {
                if (++differ <= 5)
                    ADD_FAILURE() << "z1 " << z1 << " z2 " << z2 << " level " << level << " arm "
                                  << k + 1 << ": T " << g(t.r[k]) << " / " << text_number(te.r[k])
                                  << ", Pi " << g(pi.r[k]) << " / " << text_number(pie.r[k]);
            }
        }
    }
    EXPECT_EQ(differ, 0) << "of " << compared;
}

}  // namespace
