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

// Nodes of the single-ended pads: 0 is the common terminal, 1 port 1, 2 port 2, 3 the middle
// node of the T and bridged-T. Nodes of the balanced pads, which have no common terminal (the
// analysis refers the voltages to p1n), and 4, 5 the junctions of the H-pad's legs.
constexpr int NODE_COM = 0, NODE_P1 = 1, NODE_P2 = 2, NODE_MID = 3;
constexpr int NODE_P1N = 0, NODE_P1P = 1, NODE_P2P = 2, NODE_P2N = 3, NODE_MP = 4, NODE_MN = 5;

// Where one arm goes in the circuit: between nodes a and b, with the suffix of its leg ("p",
// "n") when the arm is built twice, once in each leg of a balanced pad.
struct arm_place {
    int arm;
    int a, b;
    const char* leg;
};

// One pad type, everything the program knows of it but its closed forms (design_topology) and
// when it exists (topology_refusal): its key and name, its arms and what they are, and its
// circuit. The parser, the help, the reports and the circuits read it; a new type is a row here,
// its closed form and its refusal.
struct topology_row {
    pad_topology type;
    const char* key;   // on the command line
    const char* name;  // in reports
    int arm_count;
    const char* role[4];  // what each arm is; the L-pad's name its ports (see arm_role)
    bool balanced;        // ports p1p p1n p2p p2n, no common terminal; else p1 p2 com
    int nodes;
    const char* node_name[6];
    int place_count;
    arm_place place[5];  // the L-pad's shunt arm is across port 2 here (see pad_network_of)
};
extern const topology_row TOPOLOGIES[6];
const topology_row& topology_row_of(pad_topology type);

// The keys in table order, "t|pi|bt|h|o|l" (between "|", last "|") or "t, pi, bt, h, o or l".
std::string topology_keys(const char* between, const char* last);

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
// How many parts make up the arm: 2 for the legs of the balanced pads, else 1 (the places of
// the arm in the type's circuit).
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
