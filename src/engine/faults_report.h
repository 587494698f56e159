// The report sections of the fault analysis: readable text (80 columns) and JSON. `names` names
// each part of the circuit, in the order of its parts ("R1", "R3a", ...).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/faults.h"

// The drive, the power in every part in every case with the totals, and per part the worst case,
// its voltage and current, the worst voltage and current of any case, and the ratings.
std::string faults_text(const fault_analysis& fa, const fault_options& opt,
                        const std::vector<std::string>& names);
// {"power_w", "reference": "available"|"entering", "emf_v", "available_w", "derate",
//  "ratings_w": [...], "voltage_rating": "rms, no peak factor",
//  "cases": [{"name", "driven_port", "load_ohm", "solved", "total_w", "load_w", "entering_w",
//             "parts": {name: {"power_w", "voltage_v", "current_a"}}}],
//  "worst_total_case", "parts": {name: {"worst_case", "worst_power_w", "voltage_at_worst_v",
//  "current_at_worst_a", "worst_voltage_case", "worst_voltage_v", "worst_current_case",
//  "worst_current_a", "min_rating_w", "standard_rating_w" (null when above the list),
//  "voltage_rating_v"}}}
nlohmann::json faults_json(const fault_analysis& fa, const fault_options& opt,
                           const std::vector<std::string>& names);
