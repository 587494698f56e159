#include "engine/pad_circuits.h"

namespace {

// Where one arm goes: between nodes a and b, with the suffix of its leg ("p", "n") when the arm
// is built twice, once in each leg of a balanced pad.
struct arm_place {
    int arm;
    int a, b;
    const char* leg;
};

struct topology_layout {
    int nodes;
    bool balanced;
    const char* node_name[6];
    int place_count;
    arm_place place[5];
};

constexpr int MID = 3;                   // middle node of the T and bridged-T
constexpr int NODE_MP = 4, NODE_MN = 5;  // junctions of the legs of the H-pad

topology_layout layout_of(const pad_design& d) {
    switch (d.type) {
        case pad_topology::t:
            return {4,
                    false,
                    {"com", "p1", "p2", "mid"},
                    3,
                    {{0, NODE_P1, MID, ""}, {1, MID, NODE_P2, ""}, {2, MID, NODE_COM, ""}}};
        case pad_topology::pi:
            return {3,
                    false,
                    {"com", "p1", "p2"},
                    3,
                    {{0, NODE_P1, NODE_COM, ""},
                     {1, NODE_P2, NODE_COM, ""},
                     {2, NODE_P1, NODE_P2, ""}}};
        case pad_topology::bridged_t:
            return {4,
                    false,
                    {"com", "p1", "p2", "mid"},
                    4,
                    {{0, NODE_P1, MID, ""},
                     {1, MID, NODE_P2, ""},
                     {2, NODE_P1, NODE_P2, ""},
                     {3, MID, NODE_COM, ""}}};
        case pad_topology::h:
            return {6,
                    true,
                    {"p1n", "p1p", "p2p", "p2n", "mp", "mn"},
                    5,
                    {{0, NODE_P1P, NODE_MP, "p"},
                     {0, NODE_P1N, NODE_MN, "n"},
                     {1, NODE_MP, NODE_P2P, "p"},
                     {1, NODE_MN, NODE_P2N, "n"},
                     {2, NODE_MP, NODE_MN, ""}}};
        case pad_topology::o:
            return {4,
                    true,
                    {"p1n", "p1p", "p2p", "p2n"},
                    4,
                    {{0, NODE_P1P, NODE_P1N, ""},
                     {1, NODE_P2P, NODE_P2N, ""},
                     {2, NODE_P1P, NODE_P2P, "p"},
                     {2, NODE_P1N, NODE_P2N, "n"}}};
        case pad_topology::l:
            break;
    }
    const int shunt = d.l_shunt_port == 1 ? NODE_P1 : NODE_P2;
    return {
        3, false, {"com", "p1", "p2"}, 2, {{0, NODE_P1, NODE_P2, ""}, {1, shunt, NODE_COM, ""}}};
}

pad_network build(const pad_design& d, const arm_parts* arms) {
    const topology_layout lay = layout_of(d);
    pad_network n;
    n.balanced = lay.balanced;
    n.c.node_count = lay.nodes;
    for (int i = 0; i < lay.nodes; ++i)
        n.node_name.emplace_back(lay.node_name[i]);
    if (lay.balanced) {
        n.c.port[0] = {NODE_P1P, NODE_P1N};
        n.c.port[1] = {NODE_P2P, NODE_P2N};
    } else {
        n.c.port[0] = {NODE_P1, NODE_COM};
        n.c.port[1] = {NODE_P2, NODE_COM};
    }
    for (int k = 0; k < lay.place_count; ++k) {
        const arm_place& p = lay.place[k];
        const arm_parts arm = arms ? arms[p.arm] : single_arm(d.arm[p.arm]);
        const std::string base = arm_label(d, p.arm) + p.leg;
        const int nodes_before = n.c.node_count;
        add_arm(n.c, p.a, p.b, arm);
        if (arm.join == arm_join::single) {
            n.part_name.push_back(base);
        } else {
            n.part_name.push_back(base + "a");
            n.part_name.push_back(base + "b");
        }
        if (n.c.node_count > nodes_before) n.node_name.push_back(base + "_m");
    }
    return n;
}

circuit circuit_of(pad_topology type, const arm_parts* arms, int shunt_port = 0) {
    pad_design d{};
    d.type = type;
    d.l_shunt_port = shunt_port;
    return build(d, arms).c;
}

}  // namespace

circuit t_pad_circuit(const arm_parts (&arm)[3]) {
    return circuit_of(pad_topology::t, arm);
}

circuit pi_pad_circuit(const arm_parts (&arm)[3]) {
    return circuit_of(pad_topology::pi, arm);
}

pad_network pad_network_of(const pad_design& d, const arm_parts* arms) {
    return build(d, arms);
}
