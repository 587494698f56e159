// Narrowing of floating-point values with IEEE 754 round-to-nearest, defined for every input.
// A plain cast of a value beyond the target's range is undefined behaviour in C++; here such a
// value becomes the largest finite value or an infinity of its sign, exactly as IEEE rounding
// would give.
#pragma once

#include <cmath>
#include <limits>

template <class To, class From>
To narrow_fp(From x) {
    using lim = std::numeric_limits<To>;
    From mag = std::fabs(x);
    if (mag <= static_cast<From>(lim::max())) return static_cast<To>(x);  // never a NaN
    if (std::isnan(x)) return std::signbit(x) ? -lim::quiet_NaN() : lim::quiet_NaN();
    // Values from the largest finite value up to the midpoint between it and the next power of
    // two round down to it; from the midpoint on (ties go to even) they round to infinity.
    From midpoint = std::ldexp(From(1), lim::max_exponent) -
                    std::ldexp(From(1), lim::max_exponent - lim::digits - 1);
    To r = mag < midpoint ? lim::max() : lim::infinity();
    return std::signbit(x) ? -r : r;
}
