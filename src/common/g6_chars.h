// A finite double as %g writes it with six significant digits (the C locale, the usual rounding
// to nearest with ties to even): the same bytes as std::to_chars(first, last, v,
// std::chars_format::general, 6) and snprintf("%g"), computed in integer arithmetic only.
//
// The value v = m * 2^q is scaled to N = v * 10^k with k chosen so that 10^5 <= N < 10^6; the six
// digits are N rounded to an integer, and the exponent of %g is 5 - k (one more when the rounding
// carries into a seventh digit). The rounding of N is exact: for 10^-22 <= v < 10^6, N is
// m * 5^k shifted by q + k bits in a 128-bit product; for other values, N is the product of m
// and 10^k truncated to 128 bits, whose error is bounded, and when that bound leaves the rounding
// open (ties, and values within about 2^-100 of one), N is found exactly, by a 64-bit division up
// to 2^53 and as the quotient of two integers of up to 1280 bits beyond. A tie is thus seen as a
// tie and rounded to the even digit.
//
// Header only, so that the yardstick of the batch benchmark compiles exactly this code too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/hot.h"

namespace g6 {

__extension__ typedef unsigned __int128 u128;

// 5^0 .. 5^27, the powers below 2^63.
inline constexpr int POW5_LAST = 27;
struct pow5_table {
    std::uint64_t v[POW5_LAST + 1];
    constexpr pow5_table() : v() {
        v[0] = 1;
        for (int i = 1; i <= POW5_LAST; ++i)
            v[i] = v[i - 1] * 5;
    }
};
inline constexpr pow5_table POW5{};

// N split at the units: its integer part and how its fraction compares with one half (-1 less,
// 0 equal, 1 more).
struct scaled {
    std::uint64_t units;
    int half;
};

template <typename T>
constexpr int compare(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// An unsigned integer of 40 32-bit limbs (1280 bits), the least significant first: room for
// m * 2^971 and for 5^330 * 2^53, with bits to spare for the shifts of the division below.
struct big {
    static constexpr int LIMBS = 40;
    std::uint32_t limb[LIMBS];

    explicit big(std::uint64_t v) : limb() {
        limb[0] = static_cast<std::uint32_t>(v);
        limb[1] = static_cast<std::uint32_t>(v >> 32);
    }
    void mul(std::uint32_t f) {
        std::uint64_t carry = 0;
        for (std::uint32_t& l : limb) {
            const std::uint64_t t = std::uint64_t{l} * f + carry;
            l = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
    }
    void mul_pow5(int e) {
        for (; e >= 13; e -= 13)
            mul(1220703125u);  // 5^13, the largest power of five below 2^32
        mul(static_cast<std::uint32_t>(POW5.v[e]));
    }
    void shl(int bits) {
        const int words = bits / 32, rest = bits % 32;
        for (int i = LIMBS - 1; i >= 0; --i) {
            const int from = i - words;
            std::uint64_t hi = from >= 0 ? limb[from] : 0;
            std::uint64_t lo = from >= 1 ? limb[from - 1] : 0;
            limb[i] = static_cast<std::uint32_t>(((hi << 32 | lo) << rest) >> 32);
        }
    }
    void shr1() {
        for (int i = 0; i < LIMBS; ++i) {
            const std::uint32_t up = i + 1 < LIMBS ? limb[i + 1] : 0;
            limb[i] = (limb[i] >> 1) | (up << 31);
        }
    }
    void sub(const big& b) {  // *this >= b
        std::uint64_t borrow = 0;
        for (int i = 0; i < LIMBS; ++i) {
            const std::uint64_t t = std::uint64_t{limb[i]} - b.limb[i] - borrow;
            limb[i] = static_cast<std::uint32_t>(t);
            borrow = (t >> 32) & 1;
        }
    }
    friend int compare(const big& a, const big& b) {
        for (int i = LIMBS - 1; i >= 0; --i)
            if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
        return 0;
    }
};

struct pow10_entry {
    std::uint64_t hi, lo;
    int exp;
};
#include "common/g6_pow10.inc"

// N = m * 2^q * 10^k for any double and any k that puts N below 2^27, as the quotient A / D of
// A = m * 5^max(k,0) * 2^max(q+k,0) and D = 5^max(-k,0) * 2^max(-(q+k),0), by long division.
[[gnu::noinline, gnu::cold]] inline scaled scale_exact(std::uint64_t m, int q, int k) {
    big a(m), d(1);
    if (k >= 0) {
        a.mul_pow5(k);
    } else {
        d.mul_pow5(-k);
    }
    if (q + k >= 0) {
        a.shl(q + k);
    } else {
        d.shl(-(q + k));
    }
    constexpr int BITS = 27;
    d.shl(BITS - 1);
    std::uint64_t units = 0;
    for (int b = BITS - 1; b >= 0; --b) {
        if (compare(a, d) >= 0) {
            a.sub(d);
            units |= std::uint64_t{1} << b;
        }
        if (b > 0) d.shr1();
    }
    // a is now the remainder and d the divisor: compare 2a with d.
    a.shl(1);
    return {units, compare(a, d)};
}

// N from 10^k truncated to 128 bits, T * 2^e <= 10^k < (T + 1) * 2^e: with m shifted up to 64
// bits, P = m * T is N * 2^(128 + sh) short of less than m < 2^64, so that the fraction of N is
// known to 64 bits fewer than it has. False when that leaves the rounding open: a fraction of
// N within 2^-(128 + sh - 64) below or at one half. (A floor one short of the truth, just below
// the next integer, rounds up to the same integer, also at 10^5 and 10^6.)
inline bool scale_approx(std::uint64_t m, int q, int k, scaled& out) {
    if (k < G6_POW10_FIRST || k > G6_POW10_LAST) return false;
    const pow10_entry& t = G6_POW10[k - G6_POW10_FIRST];
    const int z = __builtin_clzll(m);
    const std::uint64_t top = m << z;
    const u128 lo = u128{top} * t.lo;
    const u128 hi = u128{top} * t.hi;
    // P = w2:w1:w0, below 2^192.
    const u128 mid = (lo >> 64) + static_cast<std::uint64_t>(hi);
    const std::uint64_t w0 = static_cast<std::uint64_t>(lo);
    const std::uint64_t w1 = static_cast<std::uint64_t>(mid);
    const std::uint64_t w2 =
        static_cast<std::uint64_t>(hi >> 64) + static_cast<std::uint64_t>(mid >> 64);
    // The bits of N's fraction in w2.
    const int sh = -(q - z + t.exp) - 128;
    if (sh < 1 || sh > 63) return false;
    constexpr std::uint64_t ONES = ~std::uint64_t{0};
    const std::uint64_t mask = (std::uint64_t{1} << sh) - 1;
    const std::uint64_t units = w2 >> sh, frac = w2 & mask, half = std::uint64_t{1} << (sh - 1);
    int h;
    if (frac > half || (frac == half && (w1 | w0) != 0)) {
        h = 1;
    } else if (frac < half && !(frac == half - 1 && w1 == ONES)) {
        h = -1;
    } else {
        return false;
    }
    out = {units, h};
    return true;
}

// N exactly: in 128-bit arithmetic from 10^-22 to 10^6, from the table where that decides the
// rounding, else by a 64-bit division up to 2^53 and as a quotient of big integers beyond.
VELT_HOT inline scaled scale(std::uint64_t m, int q, int k) {
    if (k >= 0 && k <= POW5_LAST) {
        // N = m * 5^k * 2^(q+k), m * 5^k below 2^116.
        const u128 p = u128{m} * POW5.v[k];
        // Normal values have m >= 2^52 > N, so the shift is to the right.
        const int s = -(q + k);
        if (s > 0 && s < 128) {
            const u128 rest = p & ((u128{1} << s) - 1);
            return {static_cast<std::uint64_t>(p >> s), compare(rest, u128{1} << (s - 1))};
        }
    }
    scaled n;
    if (scale_approx(m, q, k, n)) return n;
    if (k < 0 && -k <= POW5_LAST && q + k < 0 && q + k > -64) {
        // Between 10^6 and 2^53, where the ties are (integers ending in 5, halves ending in 5 and
        // the like): N = m / (5^j * 2^s) with j = -k and s = -(q + k), in 64-bit division.
        const std::uint64_t f = POW5.v[-k];
        const int s = -(q + k);
        const std::uint64_t whole = m / f, rem = m % f;
        const std::uint64_t low = whole & ((std::uint64_t{1} << s) - 1);
        return {whole >> s, compare((u128{low} * f + rem) * 2, u128{f} << s)};
    }
    return scale_exact(m, q, k);
}

// Eight bytes at p, the first of them the lowest byte of w.
inline void store8(char* p, std::uint64_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, &w, sizeof w);
#else
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<char>(w >> (8 * i));
#endif
}

// The two digits of x < 100 as two bytes, the tens in the lower one.
inline std::uint64_t two_digits(std::uint32_t x) {
    const std::uint32_t tens = (x * 103) >> 10;  // x / 10 for x < 179
    return (std::uint64_t{tens} | std::uint64_t{x - tens * 10} << 8) + 0x3030;
}

// v as %g writes it with six significant digits; v is finite. Returns the position after the
// last byte written; up to 14 bytes from p may be written, at most 13 of them kept
// (e.g. "-1.23457e-308").
inline char* to_chars(char* p, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    if ((bits >> 63) != 0) *p++ = '-';
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0 && m == 0) {
        *p = '0';
        return p + 1;
    }
    int q;
    if (biased == 0) {
        q = -1074;
    } else {
        m |= std::uint64_t{1} << 52;
        q = biased - 1075;
    }
    // floor(log2 v), and from it an estimate of floor(log10 v): floor(e2 * log10(2)) by the
    // multiplier 78913 / 2^18 (the right shift of a negative number rounds towards minus infinity
    // in GCC and Clang), which is floor(log10 v) or one less, give or take one for e2 < 0.
    const int e2 = q + 63 - __builtin_clzll(m);
    int k = 5 - ((e2 * 78913) >> 18);
    scaled n = scale(m, q, k);
    // The estimate of the decade may be one off either way: N is then found again.
    if (n.units >= 1000000) {
        n = scale(m, q, --k);
    } else if (n.units < 100000) {
        n = scale(m, q, ++k);
    }
    // Round to nearest, ties to even; 999999.5 and above carry into the next decade.
    std::uint32_t digits = static_cast<std::uint32_t>(n.units);
    if (n.half > 0 || (n.half == 0 && (digits & 1) != 0)) ++digits;
    int x = 5 - k;
    if (digits == 1000000) {
        digits = 100000;
        ++x;
    }
    // The six digits as six bytes, the first digit lowest; `shown` of them are left once the
    // trailing zeros are dropped (the first digit is never 0).
    const std::uint32_t low4 = digits % 10000;
    const std::uint64_t w =
        two_digits(digits / 10000) | two_digits(low4 / 100) << 16 | two_digits(low4 % 100) << 32;
    const int shown = (63 - __builtin_clzll(w ^ 0x303030303030u)) / 8 + 1;
    // The first `whole` digits, then a point and the rest of the shown ones when there are any.
    auto with_point = [&](int whole) {
        if (shown <= whole) {
            store8(p, w);
            return p + whole;
        }
        const std::uint64_t head = w & ((std::uint64_t{1} << (8 * whole)) - 1);
        store8(p, head | std::uint64_t{'.'} << (8 * whole) | (w >> (8 * whole)) << (8 * whole + 8));
        return p + shown + 1;
    };
    if (x >= 0 && x < 6) return with_point(x + 1);
    if (x < 0 && x >= -4) {
        // 0.000ddd: the point, then -x - 1 zeros before the digits.
        store8(p, 0x3030303030302e30u);  // "0.000000"
        p += 1 - x;
        store8(p, w);
        return p + shown;
    }
    p = with_point(1);
    const std::uint32_t ex = static_cast<std::uint32_t>(x < 0 ? -x : x);
    p[0] = 'e';
    p[1] = x < 0 ? '-' : '+';
    if (ex >= 100) {
        p[2] = static_cast<char>('0' + ex / 100);
        ++p;
    }
    const std::uint64_t last2 = two_digits(ex % 100);
    p[2] = static_cast<char>(last2);
    p[3] = static_cast<char>(last2 >> 8);
    return p + 4;
}

}  // namespace g6
