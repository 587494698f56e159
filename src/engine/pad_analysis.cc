#include "engine/pad_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/pad_circuits.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double reflection(cplx z, double reference) {
    if (std::isinf(z.real())) return 1;
    return fp_cabs(fp_cdiv(z - cplx(reference), z + cplx(reference)));
}

double return_loss_db(double gamma) {
    if (gamma == 0) return std::numeric_limits<double>::infinity();
    return (-20 * fp_log10(double(gamma)));
}

double vswr(double gamma) {
    return ((1 + double(gamma)) / (1 - double(gamma)));
}

arm_parts one_part(double ohms) {
    return single_arm(ohms);
}

}  // namespace

pad_arm resistor_arm(const arm_parts& parts) {
    return {arm_kind::resistor, parts};
}
pad_arm link_arm() {
    return {arm_kind::link, one_part(0)};
}
pad_arm open_arm() {
    return {arm_kind::open, one_part(OPEN_OHMS)};
}

double pad_arm_ohms(const pad_arm& arm) {
    return arm.kind == arm_kind::none ? NaN : arm_ohms(arm.parts);
}

pad_performance analyse_circuit(const circuit& c, double z1, double z2) {
    pad_performance p;
    const parasitics ideal;
    const cplx zin1 = port_impedance(c, 0, z2, 0, ideal);
    const cplx zin2 = port_impedance(c, 1, z1, 0, ideal);
    p.z_port1 = (zin1.real());
    p.z_port2 = (zin2.real());
    p.gamma1 = reflection(zin1, z1);
    p.gamma2 = reflection(zin2, z2);
    p.return_loss1_db = return_loss_db(p.gamma1);
    p.return_loss2_db = return_loss_db(p.gamma2);
    p.vswr1 = vswr(p.gamma1);
    p.vswr2 = vswr(p.gamma2);
    // An ideal 1 V source at port 1: the power it delivers over the power into Z2.
    const circuit_state st = solve_circuit(c, {0, 1, 0, z2}, 0, ideal);
    if (!st.solved) {
        p.loss_db = p.insertion_loss_db = NaN;
        return p;
    }
    const double p_in = (st.port_voltage[0] * std::conj(st.port_current[0])).real();
    const double p_out = norm2(st.port_voltage[1]) / z2;
    p.loss_db = (10 * fp_log10(p_in / p_out));
    const s_params s = scattering(c, z1, z2, 0, ideal);
    p.insertion_loss_db = (-10 * fp_log10(norm2(s.s[1][0])));
    return p;
}

pad_performance as_matched(pad_performance p) {
    p.gamma1 = p.gamma2 = 0;
    p.return_loss1_db = p.return_loss2_db = std::numeric_limits<double>::infinity();
    p.vswr1 = p.vswr2 = 1;
    return p;
}

circuit_power power_split(const circuit& c, double z2, double watts) {
    circuit_power out;
    const circuit_state st = solve_circuit(c, {0, 1, 0, z2}, 0, {});
    if (!st.solved) {
        out.part_w.assign(c.parts.size(), NaN);
        out.load_w = NaN;
        return out;
    }
    const double p_in = (st.port_voltage[0] * std::conj(st.port_current[0])).real();
    const double scale = watts / p_in;
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
        const double w = (st.part_voltage[i] * std::conj(st.part_current[i])).real();
        out.part_w.push_back((w * scale));
    }
    out.load_w = (norm2(st.port_voltage[1]) / z2 * scale);
    return out;
}

double minimum_loss_db(double z1, double z2) {
    const double ratio = double(std::max(z1, z2)) / std::min(z1, z2);
    return (20 * fp_log10(std::sqrt(ratio) + std::sqrt(ratio - 1)));
}

l_pad minimum_loss_pad(double z1, double z2) {
    const double high = std::max(z1, z2), low = std::min(z1, z2);
    const double series = std::sqrt(high * (high - low));
    return {(series), (high * low / series)};
}
