// The circuit solver against circuits small enough to solve by hand.
#include "engine/circuit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/pad_circuits.h"

namespace {

constexpr double INF = OPEN_OHMS;

double re(cplx z) {
    return static_cast<double>(z.real());
}

// T-pad 10 / 20 / 30 ohm seen at port 1 behind a load at port 2: 10 + 30 || (20 + load).
TEST(Circuit, PortImpedanceOfTPadByLoadAndArm) {
    struct row {
        const char* what;
        arm_parts arm[3];
        cplx load;
        double expected;
    } rows[] = {
        {"40 ohm load", {single_arm(10), single_arm(20), single_arm(30)}, 40, 30},
        {"shorted port 2", {single_arm(10), single_arm(20), single_arm(30)}, 0, 22},
        {"open port 2", {single_arm(10), single_arm(20), single_arm(30)}, INF, 40},
        {"R1 a link", {single_arm(0), single_arm(20), single_arm(30)}, 40, 20},
        {"R3 open", {single_arm(10), single_arm(20), single_arm(INF)}, 40, 70},
        {"R1 as 4 + 6 in series",
         {two_part_arm(arm_join::series, 4, 6), single_arm(20), single_arm(30)},
         40,
         30},
        {"R1 as 20 || 20",
         {two_part_arm(arm_join::parallel, 20, 20), single_arm(20), single_arm(30)},
         40,
         30},
    };
    for (const row& r : rows) {
        circuit c = t_pad_circuit(r.arm);
        cplx z = port_impedance(c, 0, r.load, 0, {});
        EXPECT_NEAR(re(z), r.expected, 1e-12) << r.what;
        EXPECT_EQ(static_cast<double>(z.imag()), 0) << r.what;
    }
}

// Pi-pad 60 / 30 / 20 seen at port 2 with 60 ohm at port 1: 30 || (20 + 60 || 60) = 30 || 50.
TEST(Circuit, PortImpedanceOfPiPadFromPort2) {
    circuit c = pi_pad_circuit({single_arm(60), single_arm(30), single_arm(20)});
    EXPECT_NEAR(re(port_impedance(c, 1, 60, 0, {})), 30.0 * 50 / 80, 1e-12);
}

// Open everywhere: port 1 sees nothing.
TEST(Circuit, OpenPortIsInfinite) {
    circuit c = t_pad_circuit({single_arm(10), single_arm(INF), single_arm(INF)});
    EXPECT_TRUE(std::isinf(re(port_impedance(c, 0, INF, 0, {}))));
}

// The 50 ohm 10 dB T-pad from its closed form (N = 0.1): matched, |S21|^2 = N, and with 2 V
// behind 50 ohm the port sees 1 V, 20 mW go in and 2 mW reach the load.
TEST(Circuit, MatchedPadScatteringAndPower) {
    const double n = 0.1, z0 = 50;
    const double r3 = 2 * std::sqrt(n) * z0 / (1 - n);
    const double r1 = z0 * (1 + n) / (1 - n) - r3;
    circuit c = t_pad_circuit({single_arm(r1), single_arm(r1), single_arm(r3)});
    s_params sp = scattering(c, z0, z0, 0, {});
    EXPECT_LT(std::abs(sp.s[0][0]), 1e-15);
    EXPECT_LT(std::abs(sp.s[1][1]), 1e-15);
    EXPECT_NEAR(static_cast<double>(std::norm(sp.s[1][0])), n, 1e-15);
    EXPECT_NEAR(static_cast<double>(std::abs(sp.s[1][0] - sp.s[0][1])), 0, 1e-15);

    circuit_state st = solve_circuit(c, {0, 2, z0, z0}, 0, {});
    ASSERT_TRUE(st.solved);
    EXPECT_NEAR(re(st.port_voltage[0]), 1, 1e-15);
    EXPECT_NEAR(re(st.port_voltage[0] * std::conj(st.port_current[0])), 0.02, 1e-16);
    EXPECT_NEAR(re(-st.port_voltage[1] * std::conj(st.port_current[1])), 0.002, 1e-16);
    double dissipated = 0;
    for (std::size_t i = 0; i < c.parts.size(); ++i)
        dissipated += re(st.part_voltage[i] * std::conj(st.part_current[i]));
    EXPECT_NEAR(dissipated, 0.018, 1e-16);
}

// Unequal references: a through line (R3 of a Pi-pad a link) between 50 and 75 ohm.
TEST(Circuit, ScatteringWithTwoReferenceImpedances) {
    circuit c = pi_pad_circuit({single_arm(INF), single_arm(INF), single_arm(0)});
    s_params sp = scattering(c, 50, 75, 0, {});
    const double gamma = (75.0 - 50) / (75 + 50);
    EXPECT_NEAR(re(sp.s[0][0]), gamma, 1e-15);
    EXPECT_NEAR(re(sp.s[1][1]), -gamma, 1e-15);
    EXPECT_NEAR(static_cast<double>(std::norm(sp.s[1][0])), 1 - gamma * gamma, 1e-15);
}

// A balanced pad has no common node: each series arm split over the two legs behaves like the
// T-pad of the summed arms.
TEST(Circuit, FloatingBalancedPad) {
    circuit h;
    h.node_count = 6;  // 0 port 1 -, 1 port 1 +, 2 port 2 +, 3 port 2 -, 4 and 5 the middles
    h.port[0] = {1, 0};
    h.port[1] = {2, 3};
    h.parts = {{1, 4, 5}, {0, 5, 5}, {4, 2, 10}, {5, 3, 10}, {4, 5, 30}};
    EXPECT_NEAR(re(port_impedance(h, 0, 40, 0, {})), 30, 1e-12);
    EXPECT_NEAR(re(port_impedance(h, 1, 20, 0, {})), 20 + 30.0 * 30 / 60, 1e-12);
}

// R in series with Ls, in parallel with Cp; links stay wires.
TEST(Circuit, PartImpedanceUnderParasitics) {
    const double r = 100, cp = 1e-12;
    const double f = 1 / (2 * M_PI * r * cp);  // wRC = 1: Z = R / (1 + j)
    cplx z = part_impedance(r, f, {cp, 0});
    EXPECT_NEAR(re(z), 50, 1e-9);
    EXPECT_NEAR(static_cast<double>(z.imag()), -50, 1e-9);
    const double ls = 1e-9, f2 = 1e9;
    cplx zl = part_impedance(r, f2, {0, ls});
    EXPECT_NEAR(static_cast<double>(zl.imag()), 2 * M_PI * f2 * ls, 1e-9);
    EXPECT_EQ(part_impedance(0, f2, {cp, ls}), cplx(0));
    EXPECT_NEAR(re(part_impedance(r, 0, {cp, ls})), r, 1e-12);
}

}  // namespace
