#include "cli/pad_analysis.h"

#include <algorithm>
#include <cmath>

#include "common/narrow.h"

namespace {

using ext = long double;

ext parallel(ext a, ext b) {
    return a * b / (a + b);
}

// Impedance at the port whose own arm is `near` (series arm of a T-pad, shunt arm of a Pi-pad),
// with the far port terminated in `load`.
ext port_impedance(pad_type type, ext near, ext far, ext middle, ext load) {
    if (type == PAD_T) return near + parallel(middle, far + load);
    return parallel(near, middle + parallel(far, load));
}

// Voltage across the load over the voltage at the driven port.
ext voltage_ratio(pad_type type, ext near, ext far, ext middle, ext load) {
    if (type == PAD_T) {
        ext shunt = parallel(middle, far + load);
        return shunt / (near + shunt) * load / (far + load);
    }
    ext rest = parallel(far, load);
    return rest / (middle + rest);
}

double return_loss_db(ext z, ext reference) {
    return narrow_fp<double>(-20 * std::log10(std::fabs((z - reference) / (z + reference))));
}

}  // namespace

pad_performance analyse_pad(pad_type type, const r_triple& r, double z1, double z2) {
    const ext r1 = r.r[0], r2 = r.r[1], r3 = r.r[2];
    pad_performance p;
    ext zin1 = port_impedance(type, r1, r2, r3, z2);
    ext zin2 = port_impedance(type, r2, r1, r3, z1);
    p.z_port1 = narrow_fp<double>(zin1);
    p.z_port2 = narrow_fp<double>(zin2);
    p.return_loss1_db = return_loss_db(zin1, z1);
    p.return_loss2_db = return_loss_db(zin2, z2);
    // Power in: V1^2 / Zin1; power out: (k V1)^2 / Z2.
    ext k = voltage_ratio(type, r1, r2, r3, z2);
    p.loss_db = narrow_fp<double>(10 * std::log10((ext(z2) / zin1) / (k * k)));
    return p;
}

pad_power pad_power_split(pad_type type, const r_triple& r, double z2, double watts) {
    const ext r1 = r.r[0], r2 = r.r[1], r3 = r.r[2], load = z2;
    ext zin1 = port_impedance(type, r1, r2, r3, load);
    ext v1 = std::sqrt(ext(watts) * zin1);
    pad_power p;
    if (type == PAD_T) {
        ext i1 = v1 / zin1;
        ext vm = v1 - i1 * r1;
        ext i2 = vm / (r2 + load);
        p.r[0] = narrow_fp<double>(i1 * i1 * r1);
        p.r[1] = narrow_fp<double>(i2 * i2 * r2);
        p.r[2] = narrow_fp<double>(vm * vm / r3);
        p.load = narrow_fp<double>(i2 * i2 * load);
    } else {
        ext i3 = v1 / (r3 + parallel(r2, load));
        ext v2 = i3 * parallel(r2, load);
        p.r[0] = narrow_fp<double>(v1 * v1 / r1);
        p.r[1] = narrow_fp<double>(v2 * v2 / r2);
        p.r[2] = narrow_fp<double>(i3 * i3 * r3);
        p.load = narrow_fp<double>(v2 * v2 / load);
    }
    return p;
}

double minimum_loss_db(double z1, double z2) {
    const ext ratio = ext(std::max(z1, z2)) / std::min(z1, z2);
    return narrow_fp<double>(20 * std::log10(std::sqrt(ratio) + std::sqrt(ratio - 1)));
}

l_pad minimum_loss_pad(double z1, double z2) {
    const ext high = std::max(z1, z2), low = std::min(z1, z2);
    const ext series = std::sqrt(high * (high - low));
    return {narrow_fp<double>(series), narrow_fp<double>(high * low / series)};
}
