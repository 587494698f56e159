// The cascade report: a loss split over a chain of pads, every stage's values, what the whole
// chain does, its analyses, sweep and SPICE card, as readable text, one JSON object (schema
// velt.cascade/1) or CSV tables. The engine writes nothing; the face writes the report and the
// Touchstone file.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/cascade.h"
#include "engine/column_analysis.h"
#include "engine/request.h"
#include "engine/rf_sweep.h"

struct cascade_output {
    // 0 when the report can be given; otherwise the exit status (2) and `error`, one line.
    int status = 0;
    std::string error;
    cascade_plan plan;
    standard_set exact;  // the chain of exact values
    bool has_choice = false;
    chain_choice choice;
    // The chain the power, the analyses, the sweep and the card are of: the chosen standard
    // values with --series, else the exact ones.
    std::string analysed;  // "chosen" or "exact"
    pad_network network;
    std::vector<int> part_stage;  // the stage (0-based) of each part of the network
    bool has_power = false;
    fault_analysis power;  // the matched case and the faults asked for, with the ratings
    bool has_analysis = false;
    column_analysis analysis;      // corners, Monte Carlo (no fault section: see power)
    std::string corners_left_out;  // why a Monte Carlo run has no corners beside it, or empty
    bool has_sweep = false;
    rf_sweep sweep;
};

cascade_output run_cascade(const design_request& req);

// The layout the reports of chains share (velt cascade, velt step): "50 ohm"; a cell of a table,
// the text right-aligned in `width` columns (after one space when longer); an arm as the tables
// show it ("link", "open", "n/a", "47", "47+2.2", "100||100") and as JSON (kind, ohm, and for a
// resistor its join and parts); a CSV number (0 for -0).
std::string chain_ohm_text(double v);
std::string chain_cell(const std::string& text, std::size_t width = 14);
std::string chain_arm_text(const pad_arm& a);
nlohmann::ordered_json chain_arm_json(const pad_arm& a);
std::string chain_csv_number(double v);
// The Touchstone file of a chain's sweep under `title`: version 2.0, or with
// --touchstone-version 1 the circuit swept again between req.touchstone_ref at both ports; false
// with `error` saying why when a value is not finite.
bool chain_touchstone(const design_request& req, const circuit& c, const rf_sweep& sweep,
                      const std::string& title, std::string& text, std::string& error);

// The report for standard output, whole.
std::string cascade_report(const design_request& req, const cascade_output& out);

// The Touchstone file of the chain's sweep (version 2.0, or 1 with one reference for both
// ports); false with `error` saying why when none can be made.
bool cascade_touchstone(const design_request& req, const cascade_output& out, std::string& text,
                        std::string& error);
