#include "engine/pad_circuits.h"

#include "engine/part_arrays.h"

namespace {

// The parts of an array between a and b: all across them, or one after another through nodes of
// their own.
void add_array(pad_network& n, int a, int b, const part_array& arr, const std::string& base) {
    const std::size_t count = arr.part_ohm.size();
    for (std::size_t k = 0; k < count; ++k) {
        int from = a, to = b;
        if (arr.join == arm_join::series) {
            from = k == 0 ? a : n.c.node_count - 1;
            if (k + 1 < count) {
                to = n.c.node_count++;
                n.node_name.push_back(base + "_m" + std::to_string(k + 1));
            }
        }
        n.c.parts.push_back({from, to, arr.part_ohm[k]});
        n.part_name.push_back(base + "_" + std::to_string(k + 1));
    }
}

pad_network build(const pad_design& d, const arm_parts* arms, const board_parasitics& board,
                  const part_array* arrays) {
    topology_row lay = topology_row_of(d.type);
    // The L-pad's shunt arm across port 1 when the design says so.
    if (d.type == pad_topology::l && d.l_shunt_port == 1) lay.place[1].a = NODE_P1;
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
        int a = p.a, b = p.b;
        if (!lay.balanced && board.lv_henry > 0 && (a == NODE_COM || b == NODE_COM)) {
            const int via = n.c.node_count++;
            n.node_name.push_back(base + "_v");
            n.c.reactances.push_back({via, NODE_COM, reactance_kind::inductor, board.lv_henry});
            n.reactance_name.push_back("LV_" + base);
            (a == NODE_COM ? a : b) = via;
        }
        const int nodes_before = n.c.node_count;
        if (arrays && !arrays[p.arm].empty()) {
            add_array(n, a, b, arrays[p.arm], base);
            continue;
        }
        add_arm(n.c, a, b, arm);
        if (arm.join == arm_join::single) {
            n.part_name.push_back(base);
        } else {
            n.part_name.push_back(base + "a");
            n.part_name.push_back(base + "b");
        }
        if (n.c.node_count > nodes_before) n.node_name.push_back(base + "_m");
    }
    n.board = board;
    if (board.cn_farad > 0) {
        int ground = NODE_COM;
        if (lay.balanced) {
            ground = n.c.node_count++;
            n.node_name.emplace_back("plane");
        }
        for (int node = 0; node < n.c.node_count; ++node) {
            if (node == ground) continue;
            n.c.reactances.push_back({node, ground, reactance_kind::capacitor, board.cn_farad});
            n.reactance_name.push_back("CN_" + n.node_name[static_cast<std::size_t>(node)]);
        }
    }
    return n;
}

circuit circuit_of(pad_topology type, const arm_parts* arms, int shunt_port = 0) {
    pad_design d{};
    d.type = type;
    d.l_shunt_port = shunt_port;
    return build(d, arms, {}, nullptr).c;
}

}  // namespace

circuit t_pad_circuit(const arm_parts (&arm)[3]) {
    return circuit_of(pad_topology::t, arm);
}

circuit pi_pad_circuit(const arm_parts (&arm)[3]) {
    return circuit_of(pad_topology::pi, arm);
}

pad_network pad_network_of(const pad_design& d, const arm_parts* arms,
                           const board_parasitics& board, const part_array* arrays) {
    return build(d, arms, board, arrays);
}
