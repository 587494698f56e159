// SPICE subcircuits of designed pads, ideal or with the parasitic model of every part.
#pragma once

#include <string>

#include "engine/circuit.h"
#include "engine/pad_circuits.h"

// A subcircuit of the pad's parts: `.subckt NAME p1 p2 com` (com the common terminal of both
// ports) or, for the balanced pads, `.subckt NAME p1p p1n p2p p2n` with no common terminal.
// A 0 ohm part is a link (a 0 V source), an open part is left out. With a parasitic model each
// part R becomes R in series with L_R (Ls), the pair in parallel with C_R (Cp); an open part
// keeps its Cp, and a link its Ls (after its source) and Cp. Comment lines give the title, the
// ports and the model. A negative part (an exact arm below the minimum loss) is written as it is,
// after a comment line that says so (negative_part_comment), as every simulator takes it; a value
// that is not a number gives a comment line saying so and no subcircuit. The network's board
// elements follow the parts, named as the network names them (CN_<node>, LV_<arm>), after comment
// lines saying what they are.
std::string spice_card(const pad_network& n, const std::string& name, const std::string& title,
                       const parasitics& model);

// "* R1 is negative (below the minimum loss): no passive part" and a line end.
std::string negative_part_comment(const std::string& part);
