#include "design/synthesis.h"

#include <cmath>

#include "common/hot.h"
#include "common/narrow.h"

namespace {

using ext = long double;

r_triple to_triple(ext r1, ext r2, ext r3) {
    return {{narrow_fp<double>(r1), narrow_fp<double>(r2), narrow_fp<double>(r3)}};
}

}  // namespace

long double power_ratio(double level_db) {
    return std::pow(ext(10.0), -ext(level_db) / ext(10.0));
}

// The steps and their grouping are kept as they are: the printed digits at the extremes depend
// on them.
VELT_HOT r_triple t_design_n(double z1_in, double z2_in, long double n) {
    const ext z1 = z1_in, z2 = z2_in;
    const ext a = std::sqrt((z2 * n) / z1);
    const ext b = std::sqrt((n * z1) / z2);
    const ext r3 = ((z1 + z1) * a) / (a * (1 - b) + (1 - a));
    const ext r1 = ((1 - a) * r3) / a - z1;
    const ext r2 = ((1 - b) * r3) / b - z2;
    return to_triple(r1, r2, r3);
}

VELT_HOT r_triple pi_design_n(double z1_in, double z2_in, long double n) {
    const ext z1 = z1_in, z2 = z2_in;
    const ext c = std::sqrt((z1 * n) / z2);
    const ext d = std::sqrt((n * z2) / z1);
    const ext r3 = (z1 / ext(2.0)) * ((1 - c) / c + (1 - d));
    // s1 and s2: R1 in parallel with Z1, R2 in parallel with Z2.
    const ext s1 = (c * r3) / (1 - c);
    const ext s2 = (d * r3) / (1 - d);
    const ext r1 = (z1 * s1) / (z1 - s1);
    const ext r2 = (z2 * s2) / (z2 - s2);
    return to_triple(r1, r2, r3);
}

r_triple t_design(double z1, double z2, double level_db) {
    return t_design_n(z1, z2, power_ratio(level_db));
}

r_triple pi_design(double z1, double z2, double level_db) {
    return pi_design_n(z1, z2, power_ratio(level_db));
}
