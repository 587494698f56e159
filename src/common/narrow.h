// Narrowing of floating-point values with IEEE 754 round-to-nearest, defined for every input: a
// value beyond the target's range becomes the largest finite value or an infinity of its sign,
// exactly as IEEE rounding gives. Between IEC 559 types that is the plain conversion: the target
// holds the infinities, so every value is one of its values or lies between two adjacent ones
// (the largest finite value and the infinity at the top of the range), where the language lets
// the implementation choose either, and it rounds as IEEE 754 does, to nearest. Elsewhere, where
// a value beyond the range would be undefined behaviour, the range is tested first.
#pragma once

#include <cmath>
#include <limits>

// Values beyond the target's range, and NaNs. Out of line: seldom needed, and kept out of the
// code that inlines every narrowing.
template <class To, class From>
[[gnu::noinline, gnu::cold]] To narrow_fp_outside(From x) {
    using lim = std::numeric_limits<To>;
    if (std::isnan(x)) return std::signbit(x) ? -lim::quiet_NaN() : lim::quiet_NaN();
    // Values from the largest finite value up to the midpoint between it and the next power of
    // two round down to it; from the midpoint on (ties go to even) they round to infinity.
    From midpoint = std::ldexp(From(1), lim::max_exponent) -
                    std::ldexp(From(1), lim::max_exponent - lim::digits - 1);
    To r = std::fabs(x) < midpoint ? lim::max() : lim::infinity();
    return std::signbit(x) ? -r : r;
}

template <class To, class From>
inline To narrow_fp(From x) {
    if constexpr (std::numeric_limits<To>::is_iec559 && std::numeric_limits<From>::is_iec559) {
        // One conversion, without a test of the range: on x87 the comparison of an extended
        // value cost more than the conversion itself.
        return static_cast<To>(x);
    } else {
        // The common case, a value within the range, first; a NaN fails the comparison.
        if (std::fabs(x) <= static_cast<From>(std::numeric_limits<To>::max()))
            return static_cast<To>(x);
        return narrow_fp_outside<To>(x);
    }
}
