#include "engine/pad_synthesis.h"

#include <cmath>

#include "engine/narrow.h"

namespace {

using ext = long double;

// The power ratio N = 10^(-level/10) of the step formulas.
ext power_ratio(double level_db) {
    return std::pow(ext(10.0), -ext(level_db) / ext(10.0));
}

arm_triple t_steps(ext z1, ext z2, ext n) {
    const ext a = std::sqrt((z2 * n) / z1);
    const ext b = std::sqrt((n * z1) / z2);
    const ext r3 = ((z1 + z1) * a) / (a * (1 - b) + (1 - a));
    const ext r1 = ((1 - a) * r3) / a - z1;
    const ext r2 = ((1 - b) * r3) / b - z2;
    return {{narrow_fp<double>(r1), narrow_fp<double>(r2), narrow_fp<double>(r3)}};
}

arm_triple pi_steps(ext z1, ext z2, ext n) {
    const ext c = std::sqrt((z1 * n) / z2);
    const ext d = std::sqrt((n * z2) / z1);
    const ext r3 = (z1 / ext(2.0)) * ((1 - c) / c + (1 - d));
    // s1 and s2: R1 in parallel with Z1, R2 in parallel with Z2.
    const ext s1 = (c * r3) / (1 - c);
    const ext s2 = (d * r3) / (1 - d);
    const ext r1 = (z1 * s1) / (z1 - s1);
    const ext r2 = (z2 * s2) / (z2 - s2);
    return {{narrow_fp<double>(r1), narrow_fp<double>(r2), narrow_fp<double>(r3)}};
}

// Where a step gives no finite value, the closed form's when it has one.
void closed_form_where_infinite(arm_triple& r, const ext (&closed)[3]) {
    for (int i = 0; i < 3; ++i) {
        const double c = narrow_fp<double>(closed[i]);
        if (!std::isfinite(r.r[i]) && std::isfinite(c)) r.r[i] = c;
    }
}

}  // namespace

arm_triple t_pad_arms(double z1_in, double z2_in, double level_db) {
    const ext z1 = z1_in, z2 = z2_in;
    arm_triple r = t_steps(z1, z2, power_ratio(level_db));
    // Closed forms with the power ratio n = 10^(dB/10).
    const ext n = std::pow(ext(10), ext(level_db) / 10);
    const ext r3 = 2 * std::sqrt(n * z1 * z2) / (n - 1);
    closed_form_where_infinite(r, {z1 * (n + 1) / (n - 1) - r3, z2 * (n + 1) / (n - 1) - r3, r3});
    return r;
}

arm_triple pi_pad_arms(double z1_in, double z2_in, double level_db) {
    const ext z1 = z1_in, z2 = z2_in;
    arm_triple r = pi_steps(z1, z2, power_ratio(level_db));
    const ext n = std::pow(ext(10), ext(level_db) / 10);
    closed_form_where_infinite(r, {z1 * (n - 1) / (n + 1 - 2 * std::sqrt(n * z1 / z2)),
                                   z2 * (n - 1) / (n + 1 - 2 * std::sqrt(n * z2 / z1)),
                                   (n - 1) / 2 * std::sqrt(z1 * z2 / n)});
    return r;
}
