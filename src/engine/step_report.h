// The step attenuator report: every section's values, every state's loss, loss error and match,
// the worst power per part over all states and the tolerance of the worst state, as readable
// text, one JSON object (schema velt.step/1) or CSV tables. The engine writes nothing.
#pragma once

#include <string>
#include <vector>

#include "engine/column_analysis.h"
#include "engine/request.h"
#include "engine/rf_sweep.h"
#include "engine/step_attenuator.h"

// The worst power of one part (named by its section, as in state_network) over every state.
struct step_part_power {
    std::string name;
    double ohms = 0;
    double worst_w = 0;
    unsigned worst_state = 0;
    std::string worst_case;  // the fault case of the worst power in that state
    double rating_w = 0;     // the standard rating for it
};

struct step_output {
    // 0 when the report can be given; otherwise the exit status (2) and `error`, one line.
    int status = 0;
    std::string error;
    step_plan plan;
    bool has_choice = false;
    step_choice choice;
    // The values the states, power, tolerance and cards are of: "chosen" with --series, else
    // "exact".
    std::string analysed;
    std::vector<step_state> states;
    step_summary summary;
    std::vector<step_state> nearest_states;  // with --series: of the nearest sets, for comparison
    step_summary nearest_summary;
    bool has_sparams = false;
    std::vector<rf_point> sparams;  // of each state at the sweep's stop frequency
    bool has_state_sweep = false;   // --state: that state over every frequency
    unsigned sweep_state = 0;
    rf_sweep state_sweep;
    bool has_power = false;
    std::vector<step_part_power> power;
    unsigned tolerance_state = 0;              // the worst state with a section switched in
    std::vector<std::string> tolerance_parts;  // the part names of its chain
    bool has_analysis = false;
    column_analysis analysis;
    std::string corners_left_out;
};

step_output run_step(const design_request& req);

// The report for standard output, whole.
std::string step_report(const design_request& req, const step_output& out);

// The Touchstone file of the sweep of --state (version 1 referred to req.touchstone_ref); false
// with one line in `error` when a value is not finite.
bool step_touchstone(const design_request& req, const step_output& out, std::string& text,
                     std::string& error);

// States shown one by one in the text; past them the worst STEP_TEXT_WORST and a summary.
constexpr std::size_t STEP_TEXT_STATES = 64, STEP_TEXT_WORST = 16;
// Rows of the sweep of --state in the text, as in rf_text_section.
constexpr int STEP_SWEEP_ROWS = 21;
