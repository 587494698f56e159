// The special values of engine/fp_math.h as C99's Annex F and G give them, bit for bit with
// their signs: the C library, which follows the same rules for them, must agree on each; and the
// cases where a careless formula overflows or underflows on the way. Accuracy over random
// arguments is tests/fp_math_test.py's concern.
#include "engine/fp_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

namespace {

using cplx = std::complex<double>;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double PI = 0x1.921fb54442d18p+1;  // pi rounded
constexpr double MAX = std::numeric_limits<double>::max();
constexpr double TINY = std::numeric_limits<double>::denorm_min();

// The same double, the sign of a zero included; any NaN matches any NaN.
bool same(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct unary_case {
    double x, want;
};

void expect_unary(const char* name, double (*f)(double), double (*libc)(double),
                  const unary_case& c) {
    EXPECT_TRUE(same(f(c.x), c.want))
        << name << "(" << c.x << ") = " << f(c.x) << ", not " << c.want;
    EXPECT_TRUE(same(libc(c.x), c.want)) << "the C library's " << name << "(" << c.x << ")";
}

double libc_log(double x) {
    return std::log(x);
}
double libc_log10(double x) {
    return std::log10(x);
}
double libc_exp(double x) {
    return std::exp(x);
}
double libc_exp10(double x) {
    return std::pow(10.0, x);
}

TEST(FpMath, LogarithmSpecialValues) {
    const unary_case cases[] = {
        {0.0, -INF}, {-0.0, -INF}, {-TINY, NaN}, {-1.0, NaN},
        {-INF, NaN}, {INF, INF},   {NaN, NaN},   {1.0, 0.0},
    };
    for (const unary_case& c : cases) {
        expect_unary("log", fp_log, libc_log, c);
        expect_unary("log10", fp_log10, libc_log10, c);
    }
}

TEST(FpMath, ExponentialSpecialValuesAndRangeEnds) {
    const unary_case exp_cases[] = {
        {0.0, 1.0},
        {-0.0, 1.0},
        {INF, INF},
        {-INF, 0.0},
        {NaN, NaN},
        {709.8, INF},
        {1e6, INF},
        {-746.0, 0.0},
        {-1e6, 0.0},
        {-745.1, TINY},
        {0x1p-60, 1.0},
        {-0x1p-60, 1.0},
        {-708.5, 0x0.e6cf6d08897acp-1022},  // subnormal, one rounding
    };
    for (const unary_case& c : exp_cases)
        expect_unary("exp", fp_exp, libc_exp, c);
    const unary_case exp10_cases[] = {
        {0.0, 1.0},   {-0.0, 1.0},   {INF, INF},     {-INF, 0.0},    {NaN, NaN},
        {308.3, INF}, {-324.0, 0.0}, {-323.5, TINY}, {1.0, 10.0},    {2.0, 100.0},
        {22.0, 1e22}, {-1.0, 0.1},   {-2.0, 0.01},   {308.0, 1e308},
    };
    for (const unary_case& c : exp10_cases)
        expect_unary("10^", fp_exp10, libc_exp10, c);
}

TEST(FpMath, ExactPowersOfTen) {
    // Power ratios of whole decibel steps of ten: 10^n is a double for n = 0..22.
    double p = 1.0;
    for (int n = 0; n <= 22; ++n) {
        EXPECT_TRUE(same(fp_exp10(n), p)) << n;
        EXPECT_TRUE(same(fp_log10(p), n)) << n;
        EXPECT_TRUE(same(fp_pow(10.0, n), p)) << n;
        p *= 10.0;  // exact up to 10^22
    }
}

struct binary_case {
    double x, y, want;
};

TEST(FpMath, PowSpecialValues) {
    const binary_case cases[] = {
        // x^0 = 1 and 1^y = 1, even for NaN.
        {NaN, 0.0, 1.0},
        {NaN, -0.0, 1.0},
        {1.0, NaN, 1.0},
        {1.0, INF, 1.0},
        {-1.0, INF, 1.0},
        {-1.0, -INF, 1.0},
        {NaN, 1.0, NaN},
        {2.0, NaN, NaN},
        // Zero bases.
        {0.0, -3.0, INF},
        {-0.0, -3.0, -INF},
        {-0.0, -2.0, INF},
        {-0.0, -0.5, INF},
        {0.0, -INF, INF},
        {0.0, 3.0, 0.0},
        {-0.0, 3.0, -0.0},
        {-0.0, 2.0, 0.0},
        {-0.0, 0.5, 0.0},
        {-0.0, INF, 0.0},
        // Infinite exponents.
        {0.5, INF, 0.0},
        {-0.5, INF, 0.0},
        {0.5, -INF, INF},
        {2.0, INF, INF},
        {-2.0, -INF, 0.0},
        {INF, INF, INF},
        // Infinite bases.
        {INF, -1.0, 0.0},
        {INF, 0.5, INF},
        {-INF, -3.0, -0.0},
        {-INF, -2.0, 0.0},
        {-INF, 3.0, -INF},
        {-INF, 2.5, INF},
        // Negative finite bases: integral exponents only.
        {-2.0, 0.5, NaN},
        {-8.0, 1.0 / 3.0, NaN},
        {-2.0, 3.0, -8.0},
        {-2.0, 2.0, 4.0},
        {-2.0, -1.0, -0.5},
        {-2.0, -1077.0, -0.0},
        {-2.0, 1025.0, -INF},
        {-1.0, 0x1p64, 1.0},
        {-1.0, 0x1p53 + 1.0 + 1.0, 1.0},
        // Overflow and underflow, also where |y| alone is enormous.
        {2.0, 1024.0, INF},
        {2.0, -1074.0, TINY},
        {2.0, -1076.0, 0.0},
        {10.0, 400.0, INF},
        {1.0 + 0x1p-52, 0x1p70, INF},
        {1.0 - 0x1p-53, 0x1p70, 0.0},
        {0.5, 0x1p63, 0.0},
        {MAX, 2.0, INF},
        {MAX, -2.0, 0.0},
        {TINY, 0.5, 0x1p-537},
        {4.0, 0.5, 2.0},
    };
    for (const binary_case& c : cases) {
        EXPECT_TRUE(same(fp_pow(c.x, c.y), c.want))
            << "pow(" << c.x << ", " << c.y << ") = " << fp_pow(c.x, c.y) << ", not " << c.want;
        EXPECT_TRUE(same(std::pow(c.x, c.y), c.want))
            << "the C library's pow(" << c.x << ", " << c.y << ")";
    }
}

TEST(FpMath, Atan2SignsAndQuadrants) {
    const double pi_2 = 0x1.921fb54442d18p+0;
    const double pi_4 = 0x1.921fb54442d18p-1;
    const double pi_3_4 = 0x1.2d97c7f3321d2p+1;
    const binary_case cases[] = {
        // (y, x): on the axes, with signed zeros.
        {0.0, 0.0, 0.0},
        {-0.0, 0.0, -0.0},
        {0.0, -0.0, PI},
        {-0.0, -0.0, -PI},
        {0.0, 5.0, 0.0},
        {-0.0, 5.0, -0.0},
        {0.0, -5.0, PI},
        {-0.0, -5.0, -PI},
        {5.0, 0.0, pi_2},
        {5.0, -0.0, pi_2},
        {-5.0, 0.0, -pi_2},
        {-5.0, -0.0, -pi_2},
        // Infinities.
        {INF, INF, pi_4},
        {-INF, INF, -pi_4},
        {INF, -INF, pi_3_4},
        {-INF, -INF, -pi_3_4},
        {3.0, INF, 0.0},
        {-3.0, INF, -0.0},
        {3.0, -INF, PI},
        {-3.0, -INF, -PI},
        {INF, 3.0, pi_2},
        {-INF, -3.0, -pi_2},
        {NaN, 1.0, NaN},
        {1.0, NaN, NaN},
        // The diagonals and the four quadrants.
        {1.0, 1.0, pi_4},
        {-1.0, -1.0, -pi_3_4},
        {1.0, -1.0, pi_3_4},
        {-1.0, 1.0, -pi_4},
        // Ratios at the ends of the range, where a quotient under- or overflows.
        {TINY, 2.0, 0.0},
        {-TINY, 0.5, -2 * TINY},
        {TINY, -MAX, PI},
        {MAX, TINY, pi_2},
        {MAX, MAX, pi_4},
        {TINY, TINY, pi_4},
        {-3 * TINY, -3 * TINY, -pi_3_4},
    };
    for (const binary_case& c : cases) {
        EXPECT_TRUE(same(fp_atan2(c.x, c.y), c.want))
            << "atan2(" << c.x << ", " << c.y << ") = " << fp_atan2(c.x, c.y) << ", not " << c.want;
        EXPECT_TRUE(same(std::atan2(c.x, c.y), c.want))
            << "the C library's atan2(" << c.x << ", " << c.y << ")";
    }
}

TEST(FpMath, HypotWithoutSpuriousOverflowOrUnderflow) {
    const binary_case cases[] = {
        {INF, NaN, INF},
        {NaN, -INF, INF},
        {NaN, 1.0, NaN},
        {0.0, -0.0, 0.0},
        {-3.0, 0.0, 3.0},
        {3.0, -4.0, 5.0},
        {3e300, 4e300, 5e300},
        {-3e-300, 4e-300, 5e-300},
        {3 * TINY, 4 * TINY, 5 * TINY},
        {MAX, MAX, INF},
        {MAX, 1.0, MAX},
        {0x1.6a09e667f3bccp1023, 0x1.6a09e667f3bccp1023, 0x1.fffffffffffffp1023},
        {TINY, TINY, TINY},  // sqrt(2) 2^-1074 rounds to 2^-1074
        {0x1p-1022, 0x1p-1022, 0x1.6a09e667f3bcdp-1022},
    };
    for (const binary_case& c : cases) {
        EXPECT_TRUE(same(fp_hypot(c.x, c.y), c.want))
            << "hypot(" << c.x << ", " << c.y << ") = " << fp_hypot(c.x, c.y) << ", not " << c.want;
        EXPECT_TRUE(same(std::hypot(c.x, c.y), c.want))
            << "the C library's hypot(" << c.x << ", " << c.y << ")";
        EXPECT_TRUE(same(fp_cabs(cplx(c.x, c.y)), c.want)) << "cabs(" << c.x << ", " << c.y << ")";
    }
}

// What Annex G makes of a complex value: infinite when either part is, else NaN when either
// part is, else zero or finite.
enum class kind { zero, finite, infinite, nan };

kind kind_of(cplx z) {
    if (std::isinf(z.real()) || std::isinf(z.imag())) return kind::infinite;
    if (std::isnan(z.real()) || std::isnan(z.imag())) return kind::nan;
    if (z.real() == 0.0 && z.imag() == 0.0) return kind::zero;
    return kind::finite;
}

struct complex_case {
    cplx a, b;
    kind product, quotient;
};

TEST(FpMath, ComplexInfinitiesAndNaNsAsAnnexG) {
    const complex_case cases[] = {
        {{1.0, 2.0}, {0.0, 0.0}, kind::zero, kind::infinite},
        {{0.0, 0.0}, {0.0, 0.0}, kind::zero, kind::nan},
        {{INF, 0.0}, {1.0, 1.0}, kind::infinite, kind::infinite},
        {{INF, NaN}, {2.0, 0.0}, kind::infinite, kind::infinite},
        {{NaN, INF}, {0.0, 3.0}, kind::infinite, kind::infinite},
        {{INF, INF}, {0.0, 1.0}, kind::infinite, kind::infinite},
        {{1.0, 1.0}, {INF, 1.0}, kind::infinite, kind::zero},
        {{1.0, 1.0}, {INF, INF}, kind::infinite, kind::zero},
        {{1.0, 1.0}, {NaN, INF}, kind::infinite, kind::zero},
        {{INF, INF}, {INF, INF}, kind::infinite, kind::nan},
        {{NaN, 1.0}, {1.0, 1.0}, kind::nan, kind::nan},
        {{1.0, 1.0}, {NaN, 0.0}, kind::nan, kind::nan},
        {{1e300, 1e300}, {1e300, 1e300}, kind::infinite, kind::finite},
        {{1e-300, 1e-300}, {1e-300, -1e-300}, kind::zero, kind::finite},
    };
    for (const complex_case& c : cases) {
        EXPECT_EQ(kind_of(fp_cmul(c.a, c.b)), c.product) << c.a << " * " << c.b;
        EXPECT_EQ(kind_of(fp_cdiv(c.a, c.b)), c.quotient) << c.a << " / " << c.b;
        EXPECT_EQ(kind_of(c.a * c.b), c.product) << "the C++ library's " << c.a << " * " << c.b;
        EXPECT_EQ(kind_of(c.a / c.b), c.quotient) << "the C++ library's " << c.a << " / " << c.b;
    }
}

struct quotient_case {
    cplx a, b, want;
};

TEST(FpMath, ComplexQuotientWithoutSpuriousOverflowOrUnderflow) {
    // Exact quotients whose parts, squared or multiplied the plain way, leave the range.
    const quotient_case cases[] = {
        {{MAX, MAX}, {MAX, MAX}, {1.0, 0.0}},
        {{1e308, -1e308}, {0.0, 1e308}, {-1.0, -1.0}},
        {{0x1p-1070, 0x1p-1070}, {0x1p-1070, -0x1p-1070}, {0.0, 1.0}},
        {{4 * TINY, 2 * TINY}, {2 * TINY, 0.0}, {2.0, 1.0}},
        {{0x1p1000, 0.0}, {0x1p600, 0x1p600}, {0x1p399, -0x1p399}},
        {{0x1p-1000, 0.0}, {0x1p-600, 0x1p-600}, {0x1p-401, -0x1p-401}},
        {{0x1p-1000, 0.0}, {0x1p60, 0x1p60}, {0x1p-1061, -0x1p-1061}},
        {{3.0, 4.0}, {1.0, 2.0}, {2.2, -0.4}},
        {{5.0, 0.0}, {3.0, 4.0}, {0.6, -0.8}},
    };
    for (const quotient_case& c : cases) {
        const cplx q = fp_cdiv(c.a, c.b);
        // Exact, or within an ulp of each part for the decimal quotients.
        EXPECT_NEAR(q.real(), c.want.real(), std::abs(c.want.real()) * 0x1p-52)
            << c.a << " / " << c.b;
        EXPECT_NEAR(q.imag(), c.want.imag(), std::abs(c.want.imag()) * 0x1p-52)
            << c.a << " / " << c.b;
    }
    EXPECT_TRUE(same(fp_cdiv({1.0, 0.0}, {0x1p-1074, 0.0}).real(), INF));  // true overflow
    EXPECT_TRUE(same(fp_cdiv({0x1p-1074, 0.0}, {4.0, 0.0}).real(), 0.0));  // true underflow
}

}  // namespace
