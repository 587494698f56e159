// The decimal conversion of bracketed values and answers against the C library's strtod, the
// standard string-to-double conversion: the same double, bit for bit, and the same end.
#include "common/numconv.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expect_as_strtod(const std::string& text) {
    const char* end = nullptr;
    const double v = dec_to_double(text.c_str(), &end);
    char* want_end = nullptr;
    const double want = std::strtod(text.c_str(), &want_end);
    EXPECT_TRUE(same_bits(v, want)) << text << ": " << v << " against " << want;
    EXPECT_EQ(end - text.c_str(), want_end - text.c_str()) << text;
}

// The edges of the range: the largest double and the step beyond it, the subnormals and the
// values that round to 0, overflow and underflow of either sign, the halfway cases, and numbers
// longer than any buffer.
TEST(DecToDouble, EdgesOfTheRangeAsStrtod) {
    const char* cases[] = {
        "0",
        "-0",
        "+0",
        "0.0e-999",
        "5",
        "+5",
        "-5",
        ".5",
        "5.",
        "-.5e1",
        "  \t12",
        "1e",
        "1e+",
        "1E-2",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "-1.7976931348623159e308",
        "1e308",
        "1e309",
        "1e400",
        "-1e400",
        "1e99999999999999999999",
        "2.2250738585072014e-308",
        "2.2250738585072011e-308",
        "1e-310",
        "-1e-310",
        "4.9406564584124654e-324",
        "2.4703282292062328e-324",
        "2.4703282292062327e-324",
        "2.4703282292062329e-324",
        "1e-324",
        "-1e-324",
        "1e-400",
        "-1e-99999999999999999999",
        "9007199254740993",
        "9007199254740993.0000000000000000000001",
        "0.1",
        "0.3",
        "123456789012345678901234567890e-10",
    };
    for (const char* c : cases)
        expect_as_strtod(c);
    std::string long_number(300, '9');
    expect_as_strtod(long_number);
    expect_as_strtod("0." + std::string(400, '0') + "1e400");
    expect_as_strtod(long_number + "e-300");
    expect_as_strtod("-" + long_number + "e10");
}

// Random decimal numbers of every length and exponent: signs, digits around a decimal point,
// exponents far beyond the range on both sides, and text after the number.
TEST(DecToDouble, RandomDecimalNumbersAsStrtod) {
    std::mt19937_64 rng(1616);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int i = 0; i < 200000; ++i) {
        std::string s;
        int sign = pick(3);
        if (sign == 1) s += '-';
        if (sign == 2) s += '+';
        const int int_digits = pick(4) == 0 ? 0 : 1 + pick(pick(5) == 0 ? 40 : 20);
        for (int k = 0; k < int_digits; ++k)
            s += static_cast<char>('0' + pick(10));
        if (int_digits == 0 || pick(2) == 0) {
            s += '.';
            const int frac = (int_digits == 0 ? 1 : 0) + pick(25);
            for (int k = 0; k < frac; ++k)
                s += static_cast<char>('0' + pick(10));
        }
        if (pick(3) != 0) {
            s += pick(2) ? 'e' : 'E';
            const int e = pick(900) - 450;
            s += std::to_string(e);
        }
        if (pick(4) == 0) s += "]x";
        SCOPED_TRACE(s);
        expect_as_strtod(s);
        if (HasFailure()) break;
    }
}

// Hexadecimal forms, infinities and NaN are no numbers, or end at the first character that is
// not decimal.
TEST(DecToDouble, OnlyDecimalFormsAreNumbers) {
    struct row {
        const char* text;
        double value;
        int end;
    };
    const row rows[] = {
        {"0x10", 0.0, 1}, {"inf", 0.0, 0}, {"-infinity", 0.0, 0}, {"nan", 0.0, 0},
        {"1e5x", 1e5, 3}, {"-", 0.0, 0},   {".", 0.0, 0},         {"", 0.0, 0},
    };
    for (const row& r : rows) {
        const char* end = nullptr;
        const double v = dec_to_double(r.text, &end);
        EXPECT_TRUE(same_bits(v, r.value)) << r.text << ": " << v;
        EXPECT_EQ(end - r.text, r.end) << r.text;
    }
}

// The white space of the command language is what isspace gives in the C locale (the test's
// locale), for every byte.
TEST(IsSpace, EveryByteAsTheCLocale) {
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        EXPECT_EQ(is_space(c), std::isspace(b) != 0) << "byte " << b;
    }
}

}  // namespace
