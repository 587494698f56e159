// What a resistive pad does between its two port impedances, worked out by the circuit solver
// on the pad as built: arms of one or two parts, links (0 ohm) and open arms.
#pragma once

#include <vector>

#include "engine/circuit.h"

// One arm as built: resistor parts, a link (a wire where the exact arm is nearly 0 ohm), an
// open arm (no part where the exact arm is nearly infinite), or none at all (the exact arm is
// negative or not a number: no passive part can stand for it).
enum class arm_kind { resistor, link, open, none };
struct pad_arm {
    arm_kind kind = arm_kind::none;
    arm_parts parts;  // for a resistor; a link is one part of 0 ohm, an open arm one of OPEN_OHMS
};
pad_arm resistor_arm(const arm_parts& parts);
pad_arm link_arm();
pad_arm open_arm();

// The value an arm presents (0 for a link, infinite when open, NaN for none).
double pad_arm_ohms(const pad_arm& arm);

struct pad_performance {
    double z_port1;          // seen at port 1, port 2 terminated in Z2 (ohms)
    double z_port2;          // seen at port 2, port 1 terminated in Z1 (ohms)
    double gamma1, gamma2;   // magnitude of the reflection coefficient against Z1 and Z2
    double return_loss1_db;  // -20 log10 gamma1: infinite for a perfect match
    double return_loss2_db;
    double vswr1, vswr2;       // (1 + gamma) / (1 - gamma)
    double loss_db;            // power entering port 1 over power delivered into Z2
    double insertion_loss_db;  // -20 log10 |S21| between a Z1 source and a Z2 load
};

// The performance of the circuit between Z1 and Z2, from the same analysis as the tolerance
// corners (solve_quantities); NaN where it has no solution.
pad_performance analyse_circuit(const circuit& c, double z1, double z2);

// The same for a matched pad: the reflections are exactly 0 (return losses infinite, VSWR 1)
// whatever rounding leaves in the port impedances.
pad_performance as_matched(pad_performance p);

// The power dissipated in each part of the circuit (in the order of c.parts) when `watts` enter
// port 1 with port 2 terminated in Z2, and the power delivered into Z2.
struct circuit_power {
    std::vector<double> part_w;
    double load_w;
};
circuit_power power_split(const circuit& c, double z2, double watts);

// The reference temperature of noise figures, 290 K.
constexpr double NOISE_REFERENCE_K = 290;

// The available gain of the two-port from a source of its port 1 reference (Z1): the power
// available at port 2 over the power the source makes available, |S21|^2 / (1 - |S22|^2).
double available_gain(const s_params& sp);

// The noise figure in dB of the circuit as a passive two-port all at temperature_k, from its
// available gain with the Z1 source: F = 1 + (T / 290 K) (1 / G_A - 1), so that at 290 K it is
// the loss of a matched pad. NaN for a circuit with a negative part (it is not passive, and the
// formula does not hold), infinite when no power gets through.
double noise_figure_db(const circuit& c, const s_params& sp, double temperature_k);

// The least loss of any matched pad between the two impedances (0 when they are equal), and the
// minimum-loss L-pad: its series arm on the side of the larger impedance, its shunt arm across
// the smaller.
double minimum_loss_db(double z1, double z2);
struct l_pad {
    double series;
    double shunt;
};
l_pad minimum_loss_pad(double z1, double z2);
