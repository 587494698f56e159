// The limits of packages, heat and peaks of a step attenuator's parts, worst over every state:
// each part's worst power and worst RMS voltage over every state and every fault case, its peak
// voltage at the crest factor, and the package that carries it (the one asked for, or the least
// of the table within both limits), chosen as for one pad.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/faults.h"
#include "engine/request.h"
#include "engine/step_report.h"

struct step_part_limit {
    std::string name;
    double ohms = 0;
    double worst_power_w = -1;  // over every state and case
    unsigned power_state = 0;
    std::string power_case;
    double worst_voltage_v = -1;  // RMS, over every state and case
    unsigned voltage_state = 0;
    std::string voltage_case;
    part_stress stress{};  // min_rating_w, peak_v and the package
};

struct step_limits {
    std::string error;  // of the fault analysis; empty when there is one
    double power_factor = 1;
    std::vector<step_part_limit> parts;  // in the order of the report's power table
};

// The parts of out.power, every state of the analysed values solved again in the fault cases.
step_limits analyse_step_limits(const design_request& req, const step_output& out);

// "Limits ... worst over every state" and a line per part (80 columns).
std::string step_limits_text(const design_request& req, const step_limits& l);
// {"ambient_c", "derating_curve_c", "power_factor", "crest", "package", "parts": [{"name",
//  "ohm", "worst_power_w", "power_state", "power_case", "worst_voltage_v", "voltage_state",
//  "voltage_case", "min_rating_w", "peak_v", "package", "package_power_w", "package_peak_v",
//  "within_power", "within_voltage", "decides"}]}; a part no package carries has null package
// cells.
nlohmann::ordered_json step_limits_json(const design_request& req, const step_limits& l);
// The table "limits" of the CSV: a header line and a line per part, the keys of the JSON's
// parts as columns, then ambient_c, power_factor and crest.
std::string step_limits_csv(const design_request& req, const step_limits& l);
