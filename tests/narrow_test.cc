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
    // The midpoint between DBL_MAX and 2^1024, where an extended value has the bits to tell.
    if (LDBL_MANT_DIG > DBL_MANT_DIG && LDBL_MAX_EXP > DBL_MAX_EXP) {
        const long double midpoint = std::ldexp(1.0L, 1024) - std::ldexp(1.0L, 970);
        EXPECT_EQ(narrow_fp<double>(std::nextafter(midpoint, 0.0L)), DBL_MAX);
        EXPECT_EQ(narrow_fp<double>(-std::nextafter(midpoint, 0.0L)), -DBL_MAX);
        EXPECT_EQ(narrow_fp<double>(midpoint), HUGE_VAL);
        EXPECT_EQ(narrow_fp<double>(-midpoint), -HUGE_VAL);
    }
    EXPECT_TRUE(std::isnan(narrow_fp<double>(std::nanl(""))));
    EXPECT_TRUE(std::signbit(narrow_fp<double>(-0.0L)));
}

}  // namespace
