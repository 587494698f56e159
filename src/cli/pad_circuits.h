// The circuits of the pad topologies, built from their arms.
#pragma once

#include <string>
#include <vector>

#include "cli/circuit.h"

// Nodes of the single-ended pads: 0 is the common terminal, 1 port 1, 2 port 2.
constexpr int NODE_COM = 0, NODE_P1 = 1, NODE_P2 = 2;

// T-pad: R1 from port 1 to the middle node, R2 from the middle to port 2, R3 from the middle to
// the common terminal.
circuit t_pad_circuit(const arm_parts (&arm)[3]);

// Pi-pad: R1 across port 1, R2 across port 2, R3 from port 1 to port 2.
circuit pi_pad_circuit(const arm_parts (&arm)[3]);

// The names of the parts of a pad built by the functions above, in the order of its parts: "R1"
// for an arm of one part, "R1a" and "R1b" for the two parts of an arm.
std::vector<std::string> pad_part_names(const arm_parts (&arm)[3]);
