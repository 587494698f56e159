// The circuits of the pad topologies, built from their arms.
#pragma once

#include <string>
#include <vector>

#include "engine/circuit.h"
#include "engine/topologies.h"

// The circuits of the T-pad (R1 from port 1 to the middle node, R2 from the middle to port 2,
// R3 from the middle to the common terminal) and the Pi-pad (R1 across port 1, R2 across port 2,
// R3 from port 1 to port 2) from their arms, as pad_network_of builds them.
circuit t_pad_circuit(const arm_parts (&arm)[3]);
circuit pi_pad_circuit(const arm_parts (&arm)[3]);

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
