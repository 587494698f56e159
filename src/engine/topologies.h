// Exact arm values of every pad topology Velt designs, by closed form: the single-ended T and Pi,
// the bridged-T, the balanced H and O, and the L-pad. Pure arithmetic: no output and no state.
#pragma once

#include <string>
#include <vector>

enum class pad_topology { t, pi, bridged_t, h, o, l };

// The arms of one designed pad, in ohms. What each arm is depends on the topology:
//   t          R1 series at port 1, R2 series at port 2, R3 shunt from their junction
//   pi         R1 shunt across port 1, R2 shunt across port 2, R3 series between the ports
//   bridged_t  R1 and R2 the two series arms (each Z0), R3 the bridge from port 1 to port 2,
//              R4 the shunt arm from the junction of R1 and R2 to the common terminal
//   h          R1 each of the two legs at port 1, R2 each of the two legs at port 2 (half the
//              series arms of the T of the same ports and loss), R3 across the two junctions
//   o          R1 across port 1, R2 across port 2, R3 each of the two legs between the ports
//              (half the series arm of the Pi of the same ports and loss)
//   l          R1 the series arm, R2 the shunt arm across port `l_shunt_port`; the series arm is
//              at the other port
struct pad_design {
    pad_topology type;
    int arm_count;     // 3, 4 for the bridged-T, 2 for the L-pad
    double arm[4];     // ohms
    int l_shunt_port;  // l only: 1 or 2
    int matched_port;  // 0 when both ports are matched, else the only matched port (1 or 2)
};

// The topology's key on the command line ("t", "pi", "bt", "h", "o", "l") and its name in
// reports ("T-pad", "Pi-pad", "Bridged-T pad", "H-pad", "O-pad", "L-pad").
const char* topology_key(pad_topology type);
const char* topology_name(pad_topology type);
// The topology of a key, false when there is none.
bool topology_of_key(const std::string& key, pad_topology& type);

// The name of one arm in reports and SPICE cards ("R1" .. "R4") and what it is ("series arm at
// port 1", ...).
std::string arm_label(const pad_design& d, int arm);
std::string arm_role(const pad_design& d, int arm);
// How many parts make up the arm: 2 for the legs of the balanced pads, else 1.
int arm_legs(const pad_design& d, int arm);

// Why the topology cannot be designed for these ports and loss, as one line; empty when it can.
// `level_given` false means the loss was left out (only the L-pad between unequal ports allows
// that: its loss is the minimum loss).
std::string topology_refusal(pad_topology type, double z1, double z2, double level_db,
                             bool level_given);

// The types `all` stands for: every topology that can be designed for these ports and loss, in
// the order t, pi, bt, h, o, l; `left_out` gets one line for each of the others, naming it and
// saying why.
std::vector<pad_topology> all_topologies(double z1, double z2, double level_db, bool level_given,
                                         std::vector<std::string>& left_out);

// The exact pad. Call only when topology_refusal is empty. orient (1 or 2) chooses the matched
// port of the L-pad between equal ports; it is ignored otherwise. The L-pad between unequal
// ports ignores level_db.
pad_design design_topology(pad_topology type, double z1, double z2, double level_db, int orient);

// The loss the design is made for: level_db, or for the L-pad between unequal ports the minimum
// loss between them.
double design_level_db(pad_topology type, double z1, double z2, double level_db);
