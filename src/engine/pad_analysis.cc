#include "engine/pad_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/pad_circuits.h"
#include "engine/reflection.h"
#include "engine/tolerance.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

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
    const pad_quantities q = solve_quantities(c, z1, z2);
    pad_performance p;
    p.z_port1 = q.z_port1;
    p.z_port2 = q.z_port2;
    p.gamma1 = reflection_of(q.z_port1, z1);
    p.gamma2 = reflection_of(q.z_port2, z2);
    p.return_loss1_db = q.return_loss1_db;
    p.return_loss2_db = q.return_loss2_db;
    p.vswr1 = vswr_of(p.gamma1);
    p.vswr2 = vswr_of(p.gamma2);
    p.loss_db = q.loss_db;
    p.insertion_loss_db = q.insertion_loss_db;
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
    // No power enters a port that reflects all of it (an open or shorted port): every part and
    // the load take 0 W, whether or not the circuit with an ideal source has a solution.
    if (watts == 0) {
        out.part_w.assign(c.parts.size(), 0);
        out.load_w = 0;
        return out;
    }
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

double available_gain(const s_params& sp) {
    return norm2(sp.s[1][0]) / (1 - norm2(sp.s[1][1]));
}

double noise_figure_db(const circuit& c, const s_params& sp, double temperature_k) {
    for (const circuit_part& p : c.parts)
        if (!(p.ohms >= 0)) return NaN;
    double gain = available_gain(sp);
    // A pad of no loss may come out a rounding above 1.
    if (gain > 1 && gain <= 1 + 1e-12) gain = 1;
    if (!(gain >= 0 && gain <= 1)) return NaN;
    if (gain == 0) return std::numeric_limits<double>::infinity();
    return 10 * fp_log10(1 + temperature_k / NOISE_REFERENCE_K * (1 / gain - 1));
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
