// The cascade report: a loss split over a chain of pads, every stage's values, what the whole
// chain does, its analyses, sweep and SPICE card, as readable text, one JSON object (schema
// velt.cascade/1) or CSV tables. The engine writes nothing; the face writes the report and the
// Touchstone file.
#pragma once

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

// The report for standard output, whole.
std::string cascade_report(const design_request& req, const cascade_output& out);

// The Touchstone file of the chain's sweep (version 2.0, or 1 with one reference for both
// ports); false with `error` saying why when none can be made.
bool cascade_touchstone(const design_request& req, const cascade_output& out, std::string& text,
                        std::string& error);
