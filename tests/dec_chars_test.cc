// The decimal reader against the standard library's two conversions, std::from_chars in general
// format and strtod: the same double bit for bit, the same end and the same error for every text
// tried. The texts are the edges where a reader goes wrong (the limits of the exact path in
// digits, significand and power of ten, ties, subnormals, overflow, signs, leading zeros, an
// exponent without digits, the end of the text given) and millions of random ones;
// VELT_DEC_ROUNDS=n multiplies the random counts for a longer run by hand.
#include "common/dec_chars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr long RANDOM_SCALE = 20;  // the sanitizer build runs a twentieth of the random texts
#else
constexpr long RANDOM_SCALE = 1;
#endif

long random_count(long n) {
    const char* rounds = std::getenv("VELT_DEC_ROUNDS");
    const long r = rounds != nullptr ? std::atol(rounds) : 1;
    return n * (r > 0 ? r : 1) / RANDOM_SCALE;
}

std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A value the reader must leave alone where the library leaves it alone.
constexpr double UNTOUCHED = -12345.678;

// Counts the texts on which the reader differs from the library, and reports the first few.
struct checker {
    long failures = 0;
    long checked = 0;

    void operator()(const char* first, const char* last) {
        ++checked;
        double got = UNTOUCHED, want = UNTOUCHED;
        const auto g = dec::from_chars(first, last, got);
        const auto w = std::from_chars(first, last, want, std::chars_format::general);
        bool same = g.ptr == w.ptr && g.ec == w.ec && bits(got) == bits(want);
        // strtod, where it reads the same number (a text of its own, ended where the
        // library's number ends): the correctly rounded value.
        if (same && w.ec == std::errc() && *first != '+' && std::isfinite(want)) {
            const std::string own(first, w.ptr);
            same = bits(std::strtod(own.c_str(), nullptr)) == bits(got);
        }
        if (!same && ++failures <= 10) {
            ADD_FAILURE() << "\"" << std::string(first, last) << "\": read " << (g.ptr - first)
                          << " bytes, error " << static_cast<int>(g.ec) << ", " << std::hexfloat
                          << got << "; the library " << (w.ptr - first) << ", "
                          << static_cast<int>(w.ec) << ", " << want;
        }
    }
    void operator()(const std::string& s) { (*this)(s.data(), s.data() + s.size()); }
    // The text and every shorter text cut from its end, within the whole text: the reader must
    // stop at last, whatever follows.
    void with_prefixes(const std::string& s) {
        for (std::size_t n = 0; n <= s.size(); ++n)
            (*this)(s.data(), s.data() + n);
    }
};

TEST(DecChars, EdgeCasesAsTheLibrary) {
    const char* cases[] = {
        // Signs, leading zeros, points, no digits at all.
        "",
        "-",
        "+",
        "+5",
        "--5",
        "-+5",
        ".",
        "-.",
        "-.5",
        "5.",
        "-5.",
        "0",
        "-0",
        "-0.0",
        "000",
        "0005.5",
        "0.000",
        "00.00e5",
        "-000.0001e4",
        ".5",
        "0.5",
        "x1",
        "inf",
        "-inf",
        "infinity",
        "nan",
        "-nan",
        "NaN(1)",
        "0x1p3",
        "1.5.5",
        "12.5]",
        "12.5]x",
        "12:5",
        "1/2",
        "1./",
        "1e/",
        "1e:",
        // An exponent, with and without digits.
        "1e",
        "1e+",
        "1E-",
        "1ex",
        "1e-x",
        "1.e5",
        ".e5",
        "-.e5",
        "1e0",
        "1e-0",
        "1e+22",
        "1e0022",
        "1e-000000000000000000022",
        "1e000000000000000000000000001",
        "1e5e5",
        "1E5",
        // The limits of the exact path: 22 powers of ten either way.
        "1e22",
        "1e-22",
        "1e23",
        "1e-23",
        "9e22",
        "1.5e-21",
        "1.5e-22",
        "15e-23",
        "0.0000000000000000000001",
        "0.00000000000000000000001",
        "123456e17",
        "123456e18",
        "4.3e-21",
        "0.3",
        "0.1",
        "0.2",
        "2.5",
        "523.45",
        "30.55",
        "999.9",
        // Significands about 2^53 and 19, 20 digits.
        "9007199254740991",
        "9007199254740992",
        "9007199254740993",
        "9007199254740994",
        "9007199254740992e22",
        "9007199254740993e22",
        "9007199254740992e-22",
        "9007199254740993e-22",
        "900719925474099.2",
        "9007199254740.993e3",
        "1234567890123456789",
        "1234567890123456789e-22",
        "12345678901234567890",
        "18446744073709551615",
        "18446744073709551616",
        "18446744073709551617e-20",
        "99999999999999999999",
        "9999999999999999999",
        "1000000000000000000",
        "1.000000000000000000",
        "1.0000000000000000000",
        "0.000000000000000000000000000000001",
        "00000000000000000000000000000000000000012.5",
        "1.00000000000000000000000000000000000000000000000000000000001",
        // Ties and near-ties of the last bit.
        "9007199254740993.0000000000000000000001",
        "4503599627370497.5",
        "4503599627370496.5",
        "4503599627370496.50000000000000000001",
        "2.0000000000000002",
        "2.0000000000000003",
        "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203124",
        "45035996273704955e-1",
        "7.2057594037927933e16",
        "72057594037927933",
        // Subnormals, the range's ends, overflow, underflow.
        "2.2250738585072014e-308",
        "2.2250738585072011e-308",
        "4.9406564584124654e-324",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "2.4703282292062329e-324",
        "1e-320",
        "-1e-320",
        "1e-324",
        "1e-400",
        "-1e-400",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "-1.7976931348623159e308",
        "1e308",
        "1e309",
        "-1e400",
        "1e99999999999999999999",
        "-1e-99999999999999999999",
        "0e99999999999999999999",
        "-0e-400",
        "123456789012345678901234567890e-10",
    };
    checker check;
    for (const char* c : cases)
        check.with_prefixes(c);
    const std::string nines(400, '9');
    check(nines);
    check("0." + std::string(400, '0') + "1e400");
    check(nines + "e-300");
    check("-" + nines + "e10");
    EXPECT_EQ(check.failures, 0) << "of " << check.checked;
}

// Random texts: signs, digits around a point (runs of zeros and nines among them), exponents
// within and beyond the exact path and the range, text after the number; integers up to 2^53
// and about it times every power of ten of the exact path; every double written with 17 and
// with fewer significant digits.
TEST(DecChars, RandomTextsAsTheLibrary) {
    std::mt19937_64 rng(2027);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* digit_sets[] = {"0123456789", "0", "9", "09", "05"};
    checker check;

    for (long i = 0, n = random_count(1000000); i < n; ++i) {
        std::string s;
        if (pick(3) == 0) s += '-';
        if (pick(50) == 0) s += '+';
        const char* set = digit_sets[pick(4) == 0 ? 1 + pick(4) : 0];
        const int set_size = static_cast<int>(std::strlen(set));
        auto digits = [&](int count) {
            for (int k = 0; k < count; ++k)
                s += set[pick(set_size)];
        };
        if (pick(4) == 0) s.append(static_cast<std::size_t>(pick(4)), '0');
        const int int_digits = pick(5) == 0 ? 0 : 1 + pick(pick(5) == 0 ? 25 : 10);
        digits(int_digits);
        if (int_digits == 0 || pick(2) == 0) {
            s += '.';
            digits((int_digits == 0 ? 1 : 0) + pick(pick(5) == 0 ? 25 : 12));
        }
        if (pick(3) != 0) {
            s += pick(2) ? 'e' : 'E';
            const int sign = pick(3);
            if (sign == 1) s += '-';
            if (sign == 2) s += '+';
            const int e = pick(4) == 0 ? pick(700) : pick(30);
            s += std::to_string(e);
        }
        if (pick(4) == 0) s += "]x";
        check(s);
        if (check.failures > 10) break;
    }

    char buf[64];
    for (long i = 0, n = random_count(500000); i < n && check.failures <= 10; ++i) {
        std::uint64_t w = rng() >> (11 + pick(50));
        if (pick(4) == 0) w = (std::uint64_t{1} << 53) - 2 + static_cast<std::uint64_t>(pick(5));
        const int e = pick(47) - 23;
        check(std::string(
            buf, static_cast<std::size_t>(std::snprintf(buf, sizeof buf, "%llue%d",
                                                        static_cast<unsigned long long>(w), e))));
    }

    for (long i = 0, n = random_count(1000000); i < n && check.failures <= 10; ++i) {
        double v;
        const std::uint64_t b = rng();
        std::memcpy(&v, &b, sizeof v);
        if (!std::isfinite(v)) continue;
        const int precision = pick(2) == 0 ? 17 : 1 + pick(16);
        const char* format = pick(2) ? "%.*e" : "%.*g";
        if (pick(2) == 0) {
            // A value of the size of an impedance or a level, in the fixed form.
            v = std::ldexp(static_cast<double>(b >> 11), -53) * std::pow(10.0, pick(9) - 2);
            format = "%.*f";
        }
        const int len = std::snprintf(buf, sizeof buf, format, precision, v);
        check(std::string(buf, static_cast<std::size_t>(len)));
    }
    EXPECT_EQ(check.failures, 0) << "of " << check.checked;
}

}  // namespace
