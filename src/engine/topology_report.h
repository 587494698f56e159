// What the reports say of a designed pad's topology: its arms and which ports it matches.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/topologies.h"

// One line naming the pad and what each arm is ("L-pad: R1 series arm at port 1, R2 shunt arm
// across port 2"), and for a pad matched at one port only a second line saying which.
std::string topology_summary(const pad_design& d);

// {"type": "l", "name": "L-pad", "arms": [{"name": "R1", "role": ..., "legs": 1, "ohm": ...}],
// "matched_ports": [1, 2] or the one matched port, "l_shunt_port": 1 or 2 (L-pad) or null}.
nlohmann::json topology_json(const pad_design& d);
