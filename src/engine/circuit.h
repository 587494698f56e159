// A pad as a circuit of resistor parts, and what it does between its two ports: at DC or at a
// frequency, with the ports driven and terminated as asked, by modified nodal analysis.
//
// Every pad type (T, Pi, bridged-T, balanced H and O, L, arms of two parts) is described as a
// list of parts between numbered nodes, so one solver serves the port impedances, losses,
// S-parameters, the power and voltage of every part, tolerance corners and fault cases alike.
#pragma once

#include <complex>
#include <limits>
#include <vector>

#include "engine/fp_math.h"

// Values of the analyses. Complex division and magnitude go through the engine's own routines
// (fp_cdiv, fp_cabs), which give the same bits with every C++ library; the library's own differ
// in their last bits.
using cplx = std::complex<double>;

// |z|^2, as re^2 + im^2 (the library's std::norm may square its own magnitude instead).
inline double norm2(cplx z) {
    return z.real() * z.real() + z.imag() * z.imag();
}

constexpr double OPEN_OHMS = std::numeric_limits<double>::infinity();

// One resistor between nodes a and b. 0 ohms is a link (a wire), an infinite value an open arm
// (no part at all).
struct circuit_part {
    int a, b;
    double ohms;
};

// A port is the pair of nodes it is taken across: the voltage is v(pos) - v(neg), and the port
// current flows into pos and out of neg.
struct port_nodes {
    int pos, neg;
};

// One capacitor (farads) or inductor (henries) between nodes a and b: the elements of the board
// the parts sit on, such as a land's capacitance to the ground plane or a ground via. The
// parasitic model of the parts does not apply to them.
enum class reactance_kind { capacitor, inductor };
struct circuit_reactance {
    int a, b;
    reactance_kind kind;
    double value;
};

// Node 0 is the reference of the analysis; nodes run from 0 to node_count - 1.
struct circuit {
    int node_count = 0;
    std::vector<circuit_part> parts;
    std::vector<circuit_reactance> reactances;
    port_nodes port[2];  // port 1, port 2
};

// The simple model of a real resistor: R in series with ls, that pair in parallel with cp.
// Zero for both is the ideal part.
struct parasitics {
    double cp_farad = 0;
    double ls_henry = 0;
};

// The board under a pad: a capacitance cn from every node of its circuit to ground (the lands
// and track of that node over the ground plane) and an inductance lv in the return of each arm
// that goes to ground (its via). Zero for both is no board.
struct board_parasitics {
    double cn_farad = 0;
    double lv_henry = 0;
};

// A source at one port (0 for port 1, 1 for port 2): an EMF (rms volts) behind the impedance zs,
// and a load zl at the other port. zl = 0 shorts that port, an infinite zl leaves it open; an
// infinite zs is a current source of emf amperes.
struct circuit_drive {
    int port;
    cplx emf;
    cplx zs;
    cplx zl;
};

struct circuit_state {
    bool solved = false;             // false when the circuit has no unique solution
    std::vector<cplx> part_current;  // through each part, from a to b
    std::vector<cplx> part_voltage;  // v(a) - v(b) of each part
    cplx port_voltage[2];            // across each port
    cplx port_voltage_dw[2];         // their derivatives by the angular frequency, when asked
    cplx port_current[2];            // into the pos node of each port
};

// The matrices and vectors of a solve, kept by a caller that solves one circuit many times (a
// sweep) so that each solve after the first allocates nothing; they hold no result of a solve.
// Each solve sets them up afresh (the row pointers included), so a copy is as good as new.
struct mna_buffers {
    int size = -1;  // the unknowns they are sized for
    std::vector<cplx> a, da, a0, a0h, vec, inv_pivot;
    std::vector<cplx*> rows;
    std::vector<int> perm, scaled;
    // With remember, the buffers also keep the values below, which the solves of one point of a
    // sweep share (the same circuit at the same frequency, driven and loaded by the same
    // impedances), so that each is computed once: the parts' admittances and their derivatives
    // at one frequency, valid for the parts' values, the frequency and the model they were
    // computed at,
    bool remember = false;
    bool parts_valid = false;
    double parts_freq = 0;
    parasitics parts_model;
    std::vector<double> parts_ohms;
    std::vector<cplx> parts_y, parts_dy;
    // and the quotients of the drive (the source's and the load's admittances, the Norton
    // current).
    struct quotient {
        cplx num, den, value;
    };
    std::vector<quotient> quotients;
    // 1 / z of the references z of the S-parameters' drives (drive_z), kept whatever remember
    // says: they depend on nothing else.
    double drive_z[2] = {std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::quiet_NaN()};
    cplx drive_y[2];
};

// The impedance of one part at freq_hz (0 for DC) under the parasitic model.
cplx part_impedance(double ohms, double freq_hz, const parasitics& model);

// The voltages and currents of the driven circuit; with_derivative adds the derivatives of the
// port voltages by the angular frequency (one more solve with the same factors).
circuit_state solve_circuit(const circuit& c, const circuit_drive& drive, double freq_hz,
                            const parasitics& model, bool with_derivative = false);
// The same in the buffers given; without with_parts, part_current and part_voltage stay empty.
circuit_state solve_circuit(const circuit& c, const circuit_drive& drive, double freq_hz,
                            const parasitics& model, bool with_derivative, mna_buffers& buffers,
                            bool with_parts);

// The impedance seen at one port (0 or 1) with the other terminated in `load`.
cplx port_impedance(const circuit& c, int port, cplx load, double freq_hz, const parasitics& model);
cplx port_impedance(const circuit& c, int port, cplx load, double freq_hz, const parasitics& model,
                    mna_buffers& buffers);

// Scattering parameters of the two-port with port 1 referred to the real impedance z1 and port 2
// to z2 (power waves): s[i][j] is b_i / a_j.
struct s_params {
    cplx s[2][2];
    double group_delay21_s;  // -d arg(S21) / d omega, from the derivative of the solution
};
s_params scattering(const circuit& c, double z1, double z2, double freq_hz,
                    const parasitics& model);
s_params scattering(const circuit& c, double z1, double z2, double freq_hz, const parasitics& model,
                    mna_buffers& buffers);
// The same, with_ports adding the impedance at each port with the other terminated in its
// reference (port_impedance(c, 0, z2, ...) and port_impedance(c, 1, z1, ...)) in z_port. With
// real references above 0, one factorisation of the circuit's matrix serves both drives, the
// group delay and, where that is as accurate, the port impedances.
s_params scattering(const circuit& c, double z1, double z2, double freq_hz, const parasitics& model,
                    mna_buffers& buffers, cplx (&z_port)[2], bool with_ports);

// Builders of the common topologies from their arm values in ohms. An arm may be given as two
// parts joined in series or in parallel: add_arm adds its parts between a and b (a series pair
// gets a node of its own) and returns the index of its first part.
enum class arm_join { single, series, parallel };
struct arm_parts {
    arm_join join = arm_join::single;
    double part[2] = {0, 0};  // part[1] only for series and parallel
};
arm_parts single_arm(double ohms);
arm_parts two_part_arm(arm_join join, double a, double b);
// The value the arm presents: one part, the sum, or the parallel value.
double arm_ohms(const arm_parts& arm);
int add_arm(circuit& c, int a, int b, const arm_parts& arm);
