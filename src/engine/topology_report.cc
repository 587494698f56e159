#include "engine/topology_report.h"

nlohmann::json topology_json(const pad_design& d) {
    nlohmann::json j = nlohmann::json::object();
    j["type"] = topology_key(d.type);
    j["name"] = topology_name(d.type);
    nlohmann::json arms = nlohmann::json::array();
    for (int k = 0; k < d.arm_count; ++k) {
        arms.push_back({{"name", arm_label(d, k)},
                        {"role", arm_role(d, k)},
                        {"legs", arm_legs(d, k)},
                        {"ohm", d.arm[k]}});
    }
    j["arms"] = std::move(arms);
    j["matched_ports"] = d.matched_port == 0 ? nlohmann::json::array({1, 2})
                                             : nlohmann::json::array({d.matched_port});
    j["l_shunt_port"] = d.type == pad_topology::l ? nlohmann::json(d.l_shunt_port) : nullptr;
    return j;
}
