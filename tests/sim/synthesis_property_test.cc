// Property checks of the pad synthesis over random inputs: the results agree with the textbook
// closed forms, and the networks built from them are matched at both ports and lose the wanted
// power, worked out by circuit algebra with rigorous error bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "design/synthesis.h"

namespace {

using ext = long double;

// Unit roundoff of long double (64-bit significand).
constexpr ext U_EXT = std::numeric_limits<ext>::epsilon() / 2;

struct pad_case {
    double z1, z2, level;
};

std::string describe(const pad_case& c) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "Z1=%.17g Z2=%.17g level=%.17g dB", c.z1, c.z2, c.level);
    return buf;
}

// The smallest loss between z1 and z2 for which all resistors are non-negative.
double minimum_loss(double z1, double z2) {
    double r = z1 > z2 ? z1 / z2 : z2 / z1;
    return 20 * std::log10(std::sqrt(r) + std::sqrt(r - 1));
}

// Random cases with a fixed seed: impedances log-uniform from 1 ohm to 1 Mohm, a quarter of
// them with equal ports, levels log-uniform from 0.01 dB to 100 dB. Levels close to the points
// where the equations degenerate are left out: the minimum loss (a resistor passes through zero
// or infinity) and 10*log10 of the impedance ratio (1 - c or 1 - d vanishes in the Pi-pad, 1 - a
// or 1 - b in the T-pad). For equal ports both points are at 0 dB, below every drawn level.
const std::vector<pad_case>& cases() {
    static const std::vector<pad_case> all = [] {
        constexpr double MARGIN_DB = 0.005;
        std::mt19937_64 gen(20240611);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<pad_case> v;
        while (v.size() < 4000) {
            bool equal = unit(gen) < 0.25;
            double z1 = std::pow(10.0, 6 * unit(gen));
            double z2 = equal ? z1 : std::pow(10.0, 6 * unit(gen));
            double level = std::pow(10.0, -2 + 4 * unit(gen));
            if (z1 != z2) {
                double ratio_db = 10 * std::log10(z1 / z2);
                if (std::fabs(level - minimum_loss(z1, z2)) < MARGIN_DB ||
                    std::fabs(level - ratio_db) < MARGIN_DB ||
                    std::fabs(level + ratio_db) < MARGIN_DB)
                    continue;
            }
            v.push_back({z1, z2, level});
        }
        return v;
    }();
    return all;
}

// A value with a bound on its absolute error. Each operation propagates the bounds of its
// operands exactly (not to first order) and adds the rounding of its own result, so the bound
// holds for the long double evaluation as a whole.
struct bounded {
    ext v, e;
};

bounded exact(ext v) {
    return {v, 0};
}

bounded rounded(ext v, ext e) {
    return {v, e + 2 * U_EXT * std::fabs(v)};
}

bounded operator+(bounded x, bounded y) {
    return rounded(x.v + y.v, x.e + y.e);
}

bounded operator-(bounded x, bounded y) {
    return rounded(x.v - y.v, x.e + y.e);
}

bounded operator*(bounded x, bounded y) {
    return rounded(x.v * y.v, std::fabs(x.v) * y.e + std::fabs(y.v) * x.e + x.e * y.e);
}

// A divisor that may be zero within its bound gives an infinite bound.
bounded operator/(bounded x, bounded y) {
    ext q = x.v / y.v;
    ext room = std::fabs(y.v) - y.e;
    if (!(room > 0)) return {q, HUGE_VALL};
    return rounded(q, (x.e + std::fabs(q) * y.e) / room);
}

// |sqrt(x') - sqrt(x)| = |x' - x| / (sqrt(x') + sqrt(x)) <= |x' - x| / sqrt(x).
bounded sqrt(bounded x) {
    ext r = std::sqrt(x.v);
    return rounded(r, x.e / r);
}

// As the reciprocal of the summed conductances, each arm enters once and its bound is not
// counted twice.
bounded parallel(bounded x, bounded y) {
    const bounded one = exact(1);
    return one / (one / x + one / y);
}

// N = 10^(-level/10), the power delivered over the power entering. Rounding level/10 moves the
// exponent by one unit roundoff relative, which moves N by |ln N| of them; powl itself is
// within one ulp. The bound takes twice that.
bounded power_ratio(double level) {
    ext n = std::pow(ext(10), -ext(level) / ext(10));
    return {n, 2 * (2 + std::fabs(std::log(n))) * U_EXT * n};
}

// Closed forms of both pads, each resistor with a bound on its distance from the exact value,
// and the condition number of the last subtraction that forms it (the operands' magnitudes over
// the result's): near the minimum loss a resistor is the small difference of large terms, or
// the quotient by one, and no evaluation can give it to better relative accuracy than that.
struct reference {
    bounded r[3];
    ext cond[3];
};

ext cancellation(bounded x, bounded y) {
    return (std::fabs(x.v) + std::fabs(y.v)) / std::fabs(x.v - y.v);
}

reference t_reference(const pad_case& c) {
    const bounded z1 = exact(c.z1), z2 = exact(c.z2), n = power_ratio(c.level);
    const bounded one = exact(1), two = exact(2);
    const bounded r3 = two * sqrt(n * z1 * z2) / (one - n);
    const bounded k = (one + n) / (one - n);
    return {{z1 * k - r3, z2 * k - r3, r3},
            {cancellation(z1 * k, r3), cancellation(z2 * k, r3), 1}};
}

reference pi_reference(const pad_case& c) {
    const bounded z1 = exact(c.z1), z2 = exact(c.z2), n = power_ratio(c.level);
    const bounded one = exact(1), two = exact(2);
    const bounded c2 = two * sqrt(n * z1 / z2), d2 = two * sqrt(n * z2 / z1);
    return {{z1 * (one - n) / (one + n - c2), z2 * (one - n) / (one + n - d2),
             ((one - n) / two) * sqrt(z1 * z2 / n)},
            {cancellation(one + n, c2), cancellation(one + n, d2), 1}};
}

// How far the synthesis may be from the closed forms, relative to |R| times the condition
// number above, beyond the closed forms' own bound. The result is rounded once to double
// (2^-53, 1.1e-16). Before that the synthesis carries long double roundings (5.4e-20 each)
// through a handful of steps, amplified by cancellations of its own arrangement: the sums
// a*(1-b) + (1-a) and (1-c)/c + (1-d), both equal to 1 - N, have terms up to about
// 2*sqrt(Zmax/Zmin) + 2 = 2002 for a 10^6 impedance ratio while 1 - N is at least 2.3e-3 at
// 0.01 dB, an amplification below 9e5; its last subtraction is at worst three times worse
// conditioned than the closed form's. Ten roundings of 5.4e-20 * 9e5 * 3 come to 1.5e-12 in a
// corner the drawn cases do not reach (the worst seen is 1.4e-14); a double evaluation of the
// same steps would be off by up to 2.2e-16 * 9e5 = 2e-10.
constexpr ext SYNTHESIS_TOL = 1e-12L;

constexpr ext DOUBLE_ROUNDING = std::numeric_limits<double>::epsilon() / 2;

ext synthesis_tolerance(const reference& ref, int i) {
    const bounded& w = ref.r[i];
    return w.e + (DOUBLE_ROUNDING + SYNTHESIS_TOL * ref.cond[i]) * std::fabs(w.v);
}

constexpr int MAX_REPORTED = 10;

TEST(SynthesisProperty, AgreesWithClosedForms) {
    int failures = 0, equal = 0, below_min = 0, above_min = 0;
    for (const pad_case& c : cases()) {
        if (c.z1 == c.z2) {
            ++equal;
        } else if (c.level < minimum_loss(c.z1, c.z2)) {
            ++below_min;
        } else {
            ++above_min;
        }
        const r_triple got[2] = {t_design(c.z1, c.z2, c.level), pi_design(c.z1, c.z2, c.level)};
        const reference want[2] = {t_reference(c), pi_reference(c)};
        for (int pad = 0; pad < 2; ++pad) {
            for (int i = 0; i < 3; ++i) {
                const bounded& w = want[pad].r[i];
                ext tol = synthesis_tolerance(want[pad], i);
                if (std::fabs(ext(got[pad].r[i]) - w.v) <= tol) continue;
                if (++failures <= MAX_REPORTED)
                    ADD_FAILURE() << describe(c) << (pad == 0 ? " T" : " Pi") << " R" << i + 1
                                  << " = " << got[pad].r[i] << ", closed form "
                                  << static_cast<double>(w.v) << ", tolerance "
                                  << static_cast<double>(tol);
            }
        }
    }
    EXPECT_EQ(failures, 0);
    // The sample must hold every kind of case: equal ports and both sides of the minimum loss.
    EXPECT_GT(equal, 500);
    EXPECT_GT(below_min, 500);
    EXPECT_GT(above_min, 400);
}

// Resistances seen at both ports with the other port terminated, and the power ratio, of one
// pad with a source at port 1. The power entering port 1 is I^2 * Zin1; with I = 1 A the ratio
// is the load's power over Zin1.
struct port_view {
    bounded zin1, zin2, ratio;
};

port_view t_network(const bounded r[3], bounded z1, bounded z2) {
    bounded arm2 = r[1] + z2;
    bounded zin1 = r[0] + parallel(r[2], arm2);
    bounded zin2 = r[1] + parallel(r[2], r[0] + z1);
    bounded i_load = exact(1) / (exact(1) + arm2 / r[2]);
    return {zin1, zin2, i_load * i_load * z2 / zin1};
}

port_view pi_network(const bounded r[3], bounded z1, bounded z2) {
    bounded node2 = parallel(r[1], z2);
    bounded zin1 = parallel(r[0], r[2] + node2);
    bounded zin2 = parallel(r[1], r[2] + parallel(r[0], z1));
    bounded v2 = zin1 / (exact(1) + r[2] / node2);
    return {zin1, zin2, v2 * v2 / (z2 * zin1)};
}

// A bound above this share of the value would let a wrong design pass unnoticed.
constexpr ext MAX_USEFUL_BOUND = 1e-5L;

void check_matched(bool t_pad) {
    int failures = 0;
    for (const pad_case& c : cases()) {
        r_triple got = t_pad ? t_design(c.z1, c.z2, c.level) : pi_design(c.z1, c.z2, c.level);
        reference ref = t_pad ? t_reference(c) : pi_reference(c);
        // How far each resistor may be from the exact design: the tolerance against the closed
        // form, which holds as checked above, plus the closed form's own bound.
        bounded r[3];
        for (int i = 0; i < 3; ++i)
            r[i] = {got.r[i], synthesis_tolerance(ref, i) + ref.r[i].e};
        port_view pv = t_pad ? t_network(r, exact(c.z1), exact(c.z2))
                             : pi_network(r, exact(c.z1), exact(c.z2));
        const bounded n = power_ratio(c.level);
        struct {
            const char* what;
            bounded got;
            ext want, extra;
        } checks[] = {
            {"Zin at port 1", pv.zin1, ext(c.z1), 0},
            {"Zin at port 2", pv.zin2, ext(c.z2), 0},
            {"power ratio", pv.ratio, n.v, n.e},
        };
        for (const auto& k : checks) {
            ext bound = k.got.e + k.extra;
            if (std::fabs(k.got.v - k.want) <= bound && bound <= MAX_USEFUL_BOUND * k.want)
                continue;
            if (++failures <= MAX_REPORTED)
                ADD_FAILURE() << describe(c) << (t_pad ? " T " : " Pi ") << k.what << " = "
                              << static_cast<double>(k.got.v) << ", want "
                              << static_cast<double>(k.want) << ", bound "
                              << static_cast<double>(bound);
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(SynthesisProperty, TPadIsMatched) {
    check_matched(true);
}

TEST(SynthesisProperty, PiPadIsMatched) {
    check_matched(false);
}

}  // namespace
