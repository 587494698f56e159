#include "cli/pad_circuits.h"

namespace {

circuit single_ended(int nodes) {
    circuit c;
    c.node_count = nodes;
    c.port[0] = {NODE_P1, NODE_COM};
    c.port[1] = {NODE_P2, NODE_COM};
    return c;
}

}  // namespace

circuit t_pad_circuit(const arm_parts (&arm)[3]) {
    constexpr int mid = 3;
    circuit c = single_ended(4);
    add_arm(c, NODE_P1, mid, arm[0]);
    add_arm(c, mid, NODE_P2, arm[1]);
    add_arm(c, mid, NODE_COM, arm[2]);
    return c;
}

circuit pi_pad_circuit(const arm_parts (&arm)[3]) {
    circuit c = single_ended(3);
    add_arm(c, NODE_P1, NODE_COM, arm[0]);
    add_arm(c, NODE_P2, NODE_COM, arm[1]);
    add_arm(c, NODE_P1, NODE_P2, arm[2]);
    return c;
}

std::vector<std::string> pad_part_names(const arm_parts (&arm)[3]) {
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        const std::string arm_name = "R" + std::to_string(i + 1);
        if (arm[i].join == arm_join::single) {
            names.push_back(arm_name);
        } else {
            names.push_back(arm_name + "a");
            names.push_back(arm_name + "b");
        }
    }
    return names;
}
