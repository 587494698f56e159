// What the reports say of a designed pad's topology: its arms and which ports it matches.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/topologies.h"

// {"type": "l", "name": "L-pad", "arms": [{"name": "R1", "role": ..., "legs": 1, "ohm": ...}],
// "matched_ports": [1, 2] or the one matched port, "l_shunt_port": 1 or 2 (L-pad) or null}.
nlohmann::json topology_json(const pad_design& d);
