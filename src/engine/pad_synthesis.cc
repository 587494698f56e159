#include "engine/pad_synthesis.h"

#include <cmath>
#include <limits>

#include "engine/fp_math.h"
#include "engine/pad_analysis.h"

namespace {

// The power ratio N = 10^(-level/10) of the step formulas.
double power_ratio(double level_db) {
    return fp_exp10(-level_db / 10);
}

arm_triple t_steps(double z1, double z2, double n) {
    const double a = std::sqrt((z2 * n) / z1);
    const double b = std::sqrt((n * z1) / z2);
    const double r3 = ((z1 + z1) * a) / (a * (1 - b) + (1 - a));
    const double r1 = ((1 - a) * r3) / a - z1;
    const double r2 = ((1 - b) * r3) / b - z2;
    return {{r1, r2, r3}};
}

arm_triple pi_steps(double z1, double z2, double n) {
    const double c = std::sqrt((z1 * n) / z2);
    const double d = std::sqrt((n * z2) / z1);
    const double r3 = (z1 / 2) * ((1 - c) / c + (1 - d));
    // s1 and s2: R1 in parallel with Z1, R2 in parallel with Z2.
    const double s1 = (c * r3) / (1 - c);
    const double s2 = (d * r3) / (1 - d);
    const double r1 = (z1 * s1) / (z1 - s1);
    const double r2 = (z2 * s2) / (z2 - s2);
    return {{r1, r2, r3}};
}

// Where a step gives no finite value, the closed form's when it has one.
void closed_form_where_infinite(arm_triple& r, const double (&closed)[3]) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(r.r[i]) && std::isfinite(closed[i])) r.r[i] = closed[i];
}

}  // namespace

// The closed forms are written with the voltage ratio K = 10^(dB/20) and its inverse, so that
// they stay finite where the power ratio K^2 overflows (above some 3080 dB).
arm_triple t_pad_arms(double z1, double z2, double level_db) {
    arm_triple r = t_steps(z1, z2, power_ratio(level_db));
    const double k = fp_exp10(level_db / 20), q = 1 / k;
    const double r3 = 2 * std::sqrt(z1 * z2) / (k - q);
    const double f = (1 + q * q) / (1 - q * q);  // (K^2 + 1) / (K^2 - 1)
    closed_form_where_infinite(r, {z1 * f - r3, z2 * f - r3, r3});
    // At the minimum loss the series arm on the smaller impedance's side is 0 by construction
    // (the steps leave some 1e-16 of the ports there).
    if (z1 != z2 && level_db == minimum_loss_db(z1, z2)) r.r[z1 < z2 ? 0 : 1] = 0;
    return r;
}

arm_triple pi_pad_arms(double z1, double z2, double level_db) {
    arm_triple r = pi_steps(z1, z2, power_ratio(level_db));
    const double k = fp_exp10(level_db / 20), q = 1 / k;
    closed_form_where_infinite(r, {z1 * (1 - q * q) / (1 + q * q - 2 * q * std::sqrt(z1 / z2)),
                                   z2 * (1 - q * q) / (1 + q * q - 2 * q * std::sqrt(z2 / z1)),
                                   (k - q) / 2 * std::sqrt(z1 * z2)});
    // At the minimum loss the shunt arm across the larger impedance is open by construction
    // (the steps leave some 1e19 ohm of either sign there).
    if (z1 != z2 && level_db == minimum_loss_db(z1, z2))
        r.r[z1 > z2 ? 0 : 1] = std::numeric_limits<double>::infinity();
    return r;
}
