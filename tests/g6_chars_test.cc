// The six-digit %g formatter against the standard library's two conversions, std::to_chars in
// general format at precision 6 and snprintf("%g"): the same bytes for every value tried. The
// values are the edges where a formatter goes wrong (ties, carries into the next decade, the
// switch between the fixed and the exponent form, the ends of the range) and millions of random
// ones; VELT_G6_ROUNDS=n multiplies the random counts for a longer run by hand.
#include "common/g6_chars.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr long RANDOM_SCALE = 20;  // the sanitizer build runs a twentieth of the random values
#else
constexpr long RANDOM_SCALE = 1;
#endif

long random_count(long n) {
    const char* rounds = std::getenv("VELT_G6_ROUNDS");
    const long r = rounds != nullptr ? std::atol(rounds) : 1;
    return n * (r > 0 ? r : 1) / RANDOM_SCALE;
}

double from_bits(std::uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// Counts the values whose bytes differ from either oracle, and reports the first few.
struct checker {
    long failures = 0;
    long checked = 0;

    void operator()(double v) {
        if (!std::isfinite(v)) return;
        ++checked;
        char got[32], lib[32], c[32];
        std::memset(got, '#', sizeof got);
        const std::string mine(got, g6::to_chars(got, v));
        // The formatter may use 14 bytes as scratch, and no more.
        if (std::string(got + 14, sizeof got - 14) != std::string(sizeof got - 14, '#') &&
            ++failures <= 10)
            ADD_FAILURE() << std::hexfloat << v << ": written beyond 14 bytes";
        const std::string want(
            lib, std::to_chars(lib, lib + sizeof lib, v, std::chars_format::general, 6).ptr);
        const int n = std::snprintf(c, sizeof c, "%g", v);
        const std::string printed(c, static_cast<std::size_t>(n));
        if (mine != want || mine != printed) {
            if (++failures <= 10) {
                ADD_FAILURE() << std::hexfloat << v << ": " << mine << " against to_chars " << want
                              << " and %g " << printed;
            }
        }
    }
    void both_signs(double v) {
        (*this)(v);
        (*this)(-v);
    }
    // v and the doubles up to `ulps` steps either side of it.
    void around(double v, int ulps) {
        double up = v, down = v;
        both_signs(v);
        for (int i = 0; i < ulps; ++i) {
            up = std::nextafter(up, HUGE_VAL);
            down = std::nextafter(down, -HUGE_VAL);
            both_signs(up);
            both_signs(down);
        }
    }
};

// The nearest double to a decimal text (strtod rounds correctly).
double decimal(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

TEST(G6Chars, EdgeCasesAsTheLibrary) {
    checker check;
    // Zero of both signs, the ends of the range, subnormals, values with a short decimal form.
    const double plain[] = {0.0,
                            1.0,
                            0.5,
                            0.1,
                            50.0,
                            75.0,
                            123456.0,
                            1234567.0,
                            DBL_MAX,
                            DBL_MIN,
                            DBL_TRUE_MIN,
                            DBL_MIN - DBL_TRUE_MIN,
                            DBL_TRUE_MIN * 3,
                            std::ldexp(1.0, 53),
                            std::ldexp(1.0, 53) - 1,
                            std::ldexp(1.0, 64),
                            std::ldexp(1.0, 75),
                            std::ldexp(1.0, 76),
                            std::ldexp(1.0, -74),
                            std::ldexp(1.0, -75)};
    for (double v : plain)
        check.around(v, 3);
    // Exact ties at the sixth digit, which round to the even digit: integers ending in 5 beyond
    // six digits, and halves, quarters and eighths whose sixth digit is followed by a 5 alone.
    const double ties[] = {1234565.0,
                           1234575.0,
                           999999.5,
                           999998.5,
                           100000.5,
                           100001.5,
                           12345.25,
                           12345.75,
                           1.0000005e7,
                           9999995.0,
                           9999985.0,
                           0.03125,
                           1.5258789e-5,
                           2.44140625e-4,
                           std::ldexp(1.0, 60),
                           4503599627370497.0,
                           9007199254740991.0,
                           std::ldexp(1234565.0, 40),
                           std::ldexp(1234565.0, -30)};
    for (double v : ties)
        check.around(v, 2);
    // The nearest doubles to the carries into the next decade and the switch points of %g's
    // two forms (an exponent below -4 or above 5 after the rounding).
    const char* near[] = {"9.999995",     "9.9999949999",  "9.99999500001", "0.0001",
                          "0.000099999",  "0.0000999995",  "0.00009999949", "999999.4999",
                          "999999.5",     "1e6",           "99999.95",      "99999.949999",
                          "1e-5",         "1.00000e-4",    "9.999995e-5",   "9.999995e5",
                          "9.999995e99",  "9.999995e-100", "1e100",         "1e-100",
                          "9.999995e307", "1.797693e308",  "2.225074e-308", "4.940656e-324"};
    for (const char* t : near)
        check.around(decimal(t), 4);
    // Every power of ten and the doubles next to it, and the nearest doubles to the tie above
    // the greatest six-digit value of each decade (9.999995 * 10^e).
    for (int e = -323; e <= 308; ++e) {
        check.around(decimal("1e" + std::to_string(e)), 2);
        check.around(decimal("9.999995e" + std::to_string(e)), 2);
        check.around(decimal("1.000005e" + std::to_string(e)), 2);
    }
    // Every binary exponent, at its least and greatest significand.
    for (int e = -1074; e <= 1023; ++e) {
        check.both_signs(std::ldexp(1.0, e));
        if (e >= -1022) check.both_signs(std::ldexp(2.0 - DBL_EPSILON, e));
    }
    EXPECT_EQ(check.failures, 0) << "of " << check.checked;
}

// Exact ties: n + 1/2 for six-digit n, scaled by a power of ten that keeps it a double. Above
// the units these are (2n + 1) * 5^j * 2^(j - 1); below, an odd multiple of 5^k over 2^(k + 1)
// (the only such fractions a double holds).
TEST(G6Chars, ExactTiesRoundToEven) {
    checker check;
    std::mt19937_64 gen(7);
    std::uniform_int_distribution<std::uint64_t> six(100000, 999999);
    for (int i = 0; i < 10000; ++i) {
        const std::uint64_t odd = 2 * six(gen) + 1;
        std::uint64_t up = odd;
        for (int j = 0; j <= 13; ++j) {
            check.both_signs(std::ldexp(static_cast<double>(up), j - 1));
            up *= 5;
        }
        std::uint64_t p5 = 1;
        for (int k = 1; k <= 8; ++k) {
            p5 *= 5;
            // The odd multiple of 5^k nearest to odd, so that (o - 1) / 2 stays six digits.
            std::uint64_t o = odd / p5 * p5;
            if (o % 2 == 0) o += p5;
            if (o / 2 >= 100000 && o / 2 <= 999999)
                check.both_signs(std::ldexp(static_cast<double>(o / p5), -(k + 1)));
        }
    }
    EXPECT_GT(check.checked, 250000);
    EXPECT_EQ(check.failures, 0) << "of " << check.checked;
}

TEST(G6Chars, RandomValuesAsTheLibrary) {
    checker check;
    std::mt19937_64 gen(20270101);
    // Every finite double alike: uniform bit patterns, which reach every binary exponent.
    for (long i = random_count(600000); i > 0; --i)
        check(from_bits(gen()));
    // The values of designs: log-uniform from 10^-3 to 10^7.
    std::uniform_real_distribution<double> decades(-3.0, 7.0);
    for (long i = random_count(2000000); i > 0; --i)
        check(std::pow(10.0, decades(gen)));
    // The nearest doubles to seven-digit decimals ending in 5, the ties of decimal text, at every
    // exponent of ten: the fraction of N is a hair above or below one half.
    std::uniform_int_distribution<int> seven(1000000, 9999999), exponent(-330, 310);
    for (long i = random_count(400000); i > 0; --i) {
        const int digits = seven(gen) / 10 * 10 + 5;
        std::string text = std::to_string(digits);
        text.insert(1, ".");
        check(decimal(text + "e" + std::to_string(exponent(gen))));
    }
    EXPECT_EQ(check.failures, 0) << "of " << check.checked;
}

// N rounded to an integer, as the formatter rounds it.
std::uint64_t rounded(const g6::scaled& n) {
    return n.units + ((n.half > 0 || (n.half == 0 && (n.units & 1) != 0)) ? 1 : 0);
}

// Every power of ten of the table is 10^k truncated: T * 2^e <= 10^k < (T + 1) * 2^e, checked
// in big integers.
TEST(G6Chars, PowersOfTenAreTruncated) {
    for (int k = g6::G6_POW10_FIRST; k <= g6::G6_POW10_LAST; ++k) {
        const g6::pow10_entry& t = g6::G6_POW10[k - g6::G6_POW10_FIRST];
        g6::big lo(t.hi);
        lo.shl(64);
        lo.limb[0] = static_cast<std::uint32_t>(t.lo);
        lo.limb[1] = static_cast<std::uint32_t>(t.lo >> 32);
        g6::big hi = lo;  // T + 1
        for (std::uint32_t& l : hi.limb)
            if (++l != 0) break;
        // Both sides times 2^-e and times 10^-k where those are negative.
        g6::big ten(1);
        if (k >= 0) {
            for (int i = 0; i < k; ++i)
                ten.mul(10);
        } else {
            for (int i = 0; i < -k; ++i) {
                lo.mul(10);
                hi.mul(10);
            }
        }
        if (t.exp >= 0) {
            lo.shl(t.exp);
            hi.shl(t.exp);
        } else {
            ten.shl(-t.exp);
        }
        EXPECT_LE(compare(lo, ten), 0) << "10^" << k;
        EXPECT_GT(compare(hi, ten), 0) << "10^" << k;
    }
}

// The scaling from the table, where it decides, rounds as the exact quotient does, and so does
// the 128-bit product with 5^k, for values of every binary exponent and values next to ties.
TEST(G6Chars, EveryScalingAgreesWithTheExactOne) {
    std::mt19937_64 gen(11);
    std::uniform_int_distribution<std::uint64_t> mant(std::uint64_t{1} << 52,
                                                      (std::uint64_t{1} << 53) - 1);
    std::uniform_int_distribution<int> binexp(-1022, 1023);
    long failures = 0, decided = 0;
    auto agree = [&](std::uint64_t m, int q, int k, const g6::scaled& n) {
        const g6::scaled exact = g6::scale_exact(m, q, k);
        if (rounded(n) != rounded(exact) && ++failures <= 10)
            ADD_FAILURE() << m << " * 2^" << q << " * 10^" << k << ": " << n.units << "," << n.half
                          << " against " << exact.units << "," << exact.half;
    };
    for (long i = random_count(100000); i > 0; --i) {
        // Half of the values in the range of the 128-bit product, half anywhere.
        const int e2 = i % 2 == 0 ? binexp(gen) % 100 - 30 : binexp(gen);
        const std::uint64_t m = mant(gen);
        const int q = e2 - 52;
        const int k = 5 - static_cast<int>(std::floor(e2 * 0.30102999566398120));
        for (int kk : {k, k - 1}) {
            g6::scaled n;
            if (g6::scale_approx(m, q, kk, n)) {
                ++decided;
                agree(m, q, kk, n);
            }
            agree(m, q, kk, g6::scale(m, q, kk));
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(decided, random_count(100000));
}

}  // namespace
