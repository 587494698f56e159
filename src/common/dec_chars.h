// A decimal number read into a double: the same result as std::from_chars(first, last, v,
// std::chars_format::general) for every text (the same double, bit for bit, the same end and the
// same error), found for the common numbers without it.
//
// The digits are read one byte at a time. When the significant digits (leading zeros aside) are
// at most 19, they are gathered into a 64-bit integer w; when w is at most 2^53 and the power of
// ten p that scales it lies within -22..22, both w and 10^|p| are doubles exactly, and the one
// correctly rounded IEEE multiplication or division of the two is the correctly rounded value of
// the number, which is what std::from_chars returns too. Every other text (more digits, a larger
// significand or power, no digits at all, "inf" and "nan") is given to std::from_chars.
//
// Reading byte by byte matters where the text was written a moment before: a wide read of bytes
// still on their way from narrower stores waits for them, while a byte read is forwarded from the
// store at once.
//
// Header only, so that the yardstick of the batch benchmark compiles exactly this code too.
#pragma once

#include <charconv>
#include <cstdint>
#include <system_error>

namespace dec {

// 10^0 .. 10^22, the powers of ten that are doubles exactly.
inline constexpr int POW10_LAST = 22;
inline constexpr double POW10[POW10_LAST + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

inline constexpr std::uint64_t SIGNIFICAND_MAX = std::uint64_t{1} << 53;
inline constexpr long DIGITS_MAX = 19;
// An exponent's digits stop counting here: far beyond any power of the fast path, and no
// overflow of the sum with the count of fraction digits.
inline constexpr long EXPONENT_CAP = 100000;

// The texts off the exact path. Out of line, so that a reader inlined at several places stays
// small.
[[gnu::noinline, gnu::cold]] inline std::from_chars_result library(const char* first,
                                                                   const char* last, double& v) {
    return std::from_chars(first, last, v, std::chars_format::general);
}

inline bool digit_at(const char* p, const char* last, unsigned& d) {
    if (p == last) return false;
    d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - unsigned{'0'};
    return d <= 9;
}

inline std::from_chars_result from_chars(const char* first, const char* last, double& v) {
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) ++p;

    std::uint64_t w = 0;
    unsigned d = 0;
    // The integer part: its leading zeros, then the digits that count.
    const char* const int_begin = p;
    while (p != last && *p == '0')
        ++p;
    const char* sig = p;
    while (digit_at(p, last, d)) {
        w = w * 10 + d;  // wraps past 19 digits; such a text goes to std::from_chars
        ++p;
    }
    long digits = p - sig;
    bool any_digit = p != int_begin;
    long power = 0;
    if (p != last && *p == '.') {
        ++p;
        const char* const frac_begin = p;
        if (digits == 0) {
            while (p != last && *p == '0')
                ++p;
        }
        sig = p;
        while (digit_at(p, last, d)) {
            w = w * 10 + d;
            ++p;
        }
        digits += p - sig;
        power = -(p - frac_begin);
        any_digit = any_digit || p != frac_begin;
    }
    if (!any_digit) return library(first, last, v);

    // The exponent belongs to the number only when it has digits.
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        const bool e_negative = e != last && *e == '-';
        if (e != last && (*e == '-' || *e == '+')) ++e;
        if (digit_at(e, last, d)) {
            long x = 0;
            do {
                if (x < EXPONENT_CAP) x = x * 10 + d;
                ++e;
            } while (digit_at(e, last, d));
            power += e_negative ? -x : x;
            p = e;
        }
    }

    if (digits > DIGITS_MAX || w > SIGNIFICAND_MAX || power < -POW10_LAST || power > POW10_LAST)
        return library(first, last, v);
    double r = static_cast<double>(w);
    if (power < 0) {
        r /= POW10[-power];
    } else {
        r *= POW10[power];
    }
    v = negative ? -r : r;
    return {p, std::errc()};
}

}  // namespace dec
