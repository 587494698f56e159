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

struct part_array;

// A designed pad as a circuit, with the names a SPICE card gives its parts and nodes.
struct pad_network {
    circuit c;
    std::vector<std::string> part_name;  // of each part: R1, R1p and R1n (legs), R1a, R1b (pairs)
    std::vector<std::string> node_name;  // of each node
    bool balanced;                       // ports p1p p1n p2p p2n; else p1 p2 com
    board_parasitics board;              // the board the circuit's reactances stand for
    std::vector<std::string> reactance_name;  // of each: CN_<node>, LV_<arm>
};

// The circuit of the design. arms holds d.arm_count arms (standard values, pairs of parts), or
// is null for the design's own exact values.
//
// On a board the circuit gains its reactances. The ground of a single-ended pad is its common
// terminal, com: each shunt arm (an arm to com) returns to it through a via of inductance
// board.lv_henry from a node of its own, <arm>_v, and every other node, the vias' included, has
// board.cn_farad to com. The balanced pads have no common terminal: their ground is a plane under
// both legs, node "plane", connected to neither port, with board.cn_farad from every node to it;
// their shunt arms go from leg to leg, so they have no vias.
//
// arrays, when given, holds d.arm_count arrays of parts (part_arrays.h): a non-empty one takes the
// place of its arm in every leg.
pad_network pad_network_of(const pad_design& d, const arm_parts* arms,
                           const board_parasitics& board = {}, const part_array* arrays = nullptr);
