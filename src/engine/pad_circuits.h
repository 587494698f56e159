// The circuits of the pad topologies, built from their arms.
#pragma once

#include <string>
#include <vector>

#include "engine/circuit.h"
#include "engine/topologies.h"

// Nodes of the single-ended pads: 0 is the common terminal, 1 port 1, 2 port 2.
constexpr int NODE_COM = 0, NODE_P1 = 1, NODE_P2 = 2;

// T-pad: R1 from port 1 to the middle node, R2 from the middle to port 2, R3 from the middle to
// the common terminal.
circuit t_pad_circuit(const arm_parts (&arm)[3]);

// Pi-pad: R1 across port 1, R2 across port 2, R3 from port 1 to port 2.
circuit pi_pad_circuit(const arm_parts (&arm)[3]);

// Bridged-T pad: R1 from port 1 to the middle node, R2 from the middle to port 2, R3 the bridge
// from port 1 to port 2, R4 from the middle to the common terminal.
circuit bridged_t_pad_circuit(const arm_parts (&arm)[4]);

// L-pad: R1 the series arm from port 1 to port 2, R2 the shunt arm across port shunt_port (1 or
// 2).
circuit l_pad_circuit(const arm_parts (&arm)[2], int shunt_port);

// Nodes of the balanced pads, which have no common terminal: the analysis refers the voltages
// to p1n.
constexpr int NODE_P1N = 0, NODE_P1P = 1, NODE_P2P = 2, NODE_P2N = 3;

// H-pad: arm[0] in each leg at port 1 (p1p and p1n to their junctions), arm[1] in each leg at
// port 2, arm[2] across the two junctions.
circuit h_pad_circuit(const arm_parts (&arm)[3]);

// O-pad: arm[0] across port 1, arm[1] across port 2, arm[2] in each leg between the ports (p1p
// to p2p, p1n to p2n).
circuit o_pad_circuit(const arm_parts (&arm)[3]);

// A designed pad as a circuit, with the names a SPICE card gives its parts and nodes.
struct pad_network {
    circuit c;
    std::vector<std::string> part_name;  // of each part: R1, R1p and R1n (legs), R1a, R1b (pairs)
    std::vector<std::string> node_name;  // of each node
    bool balanced;                       // ports p1p p1n p2p p2n; else p1 p2 com
};

// The circuit of the design. arms holds d.arm_count arms (standard values, pairs of parts), or
// is null for the design's own exact values.
pad_network pad_network_of(const pad_design& d, const arm_parts* arms);
