#include "common/narrow.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// Around the top of the single-precision range: below the midpoint between FLT_MAX and 2^128 the
// value rounds to FLT_MAX, from it on to infinity.
TEST(NarrowFp, RoundsToNearestAtTheEdgeOfTheRange) {
    const double midpoint = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    struct row {
        double in;
        float out;
    };
    const row rows[] = {
        {0.1, 0.1f},
        {-2.5, -2.5f},
        {double(FLT_MAX), FLT_MAX},
        {std::nextafter(midpoint, 0.0), FLT_MAX},
        {-std::nextafter(midpoint, 0.0), -FLT_MAX},
        {midpoint, HUGE_VALF},
        {-midpoint, -HUGE_VALF},
        {1e39, HUGE_VALF},
        {-1e300, -HUGE_VALF},
        {HUGE_VAL, HUGE_VALF},
        {1e-50, 0.0f},
    };
    for (const row& r : rows)
        EXPECT_EQ(narrow_fp<float>(r.in), r.out) << r.in;
    EXPECT_TRUE(std::isnan(narrow_fp<float>(std::nan(""))));
    EXPECT_TRUE(std::signbit(narrow_fp<float>(-0.0)));
}

TEST(NarrowFp, ExtendedToDouble) {
    const long double big = std::ldexp(1.0L, 1100);
    EXPECT_EQ(narrow_fp<double>(big), HUGE_VAL);
    EXPECT_EQ(narrow_fp<double>(-big), -HUGE_VAL);
    EXPECT_EQ(narrow_fp<double>(static_cast<long double>(DBL_MAX)), DBL_MAX);
    EXPECT_EQ(narrow_fp<double>(0.1L), 0.1);
}

}  // namespace
