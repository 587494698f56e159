// What the command line asks of the engine: plain data, filled by the argument parser of a face
// and read by the engine's analyses and reports.
#pragma once

#include <string>
#include <vector>

#include "engine/faults.h"
#include "engine/rf_sweep.h"
#include "engine/standard_choice.h"
#include "engine/tolerance.h"
#include "engine/topologies.h"

struct design_request {
    enum { DESIGN, MINLOSS, ANALYSE, CASCADE, STEP } command = DESIGN;
    double z1 = 0, z2 = 0, level_db = 0;
    // analyse: the arms as given, one for each arm of the only type; level_db is the loss they
    // are meant for when level_given (--loss), else NaN.
    std::vector<pad_arm> given;
    choice_options choice;  // choice.series is null without --series
    // --optimize yield: the sets ranked by the yield of --mc against --spec-loss and --spec-rl,
    // ties by the balanced score (choice.goal is balanced).
    bool optimize_yield = false;
    bool min_r_given = false;  // --min-r; else choice.min_r_ohm is default_min_r_ohm
    bool two_parts = false;    // --combine 2
    int max_parts = 0;         // --max-parts: the most parts of an arm's array; 0 not given
    double power_w = 0;        // 0 without --power
    bool spice = false;
    bool json = false;
    // cascade: the number of pads the loss is split over, and how (--split).
    int stages = 0;
    bool split_dissipation = false;
    // step: the loss of each section (--steps), the through path's resistance and its switch's
    // model (--through R,Ls=H,Cp=F: see step_plan).
    std::vector<double> steps;
    double through_ohm = 0;
    parasitics through_model;
    int step_state = -1;  // --state: the state swept over --freq; -1: none

    // Pad types and S-parameter sweeps.
    std::vector<pad_topology> types = {pad_topology::t, pad_topology::pi};  // of --type
    bool all_types = false;                                                 // --type all
    std::vector<std::string> left_out;  // with all: the types that do not exist, and why
    bool level_given = true;  // false: DB left out (the L-pad between unequal ports), no --loss
    int orient = 1;           // --orient: the matched port of the L-pad of equal ports
    bool orient_given = false;
    bool sparams = false;
    bool freq_given = false;
    std::string freq_text;  // --freq, read once --log is known
    freq_grid grid;
    parasitics model;
    std::string model_text = "none";
    std::string model_source;    // --parasitics package: "preset chip0603 of package 0603"
    board_parasitics board;      // --board: the board under the parts of the sweeps and cards
    double temperature_k = 290;  // --temperature: of the pad, for its noise figure
    bool temperature_given = false;
    std::string touchstone_path;
    int touchstone_version = 2;  // 1: both ports referred to touchstone_ref
    double touchstone_ref = 0;   // ohms; 0 until given or taken from Z1
    std::string plot_path;
    std::string smith_path;  // --smith: the Smith chart's SVG file
    bool csv = false;        // --format csv: the design table, the sweeps, the corners and samples

    // The tolerance, Monte Carlo and fault analyses of the columns named in `analyse`.
    struct analyses {
        unsigned columns = 0;      // COLUMN_* bits; 0 until parsed: every column of the table
        double tolerance_pct = 0;  // 0: none given, the series' own with --series
        mc_options mc;             // mc.samples 0: no Monte Carlo run
        std::string mc_dump;       // the file of the samples; empty: none
        drive_reference source = drive_reference::available;
        bool corners = false;  // the corners (--tolerance, --mc, or --analyse with --series)
        bool ratings = false;  // the fault and ratings section (--faults, --derate, --ratings)
        fault_options faults;
    } analysis;
};

// The columns the analyses run on.
enum : unsigned {
    COLUMN_EXACT = 1,
    COLUMN_NEAREST = 2,
    COLUMN_CHOSEN = 4,
    COLUMN_TWO_PART = 8,
    COLUMN_GIVEN = 16,  // the one column of analyse
};

// Whether the pads have a loss to meet (a loss error): always but in analyse without --loss.
inline bool has_target_loss(const design_request& req) {
    return req.command != design_request::ANALYSE || req.level_given;
}

// The objective of --optimize as the option names it.
inline const char* optimize_name(const design_request& req) {
    return req.optimize_yield ? "yield" : objective_name(req.choice.goal);
}

// The tolerance that applies: the one given, else the series' own (a stock's values without
// one: 5 %); 0 when there is none.
double analysis_tolerance_pct(const design_request& req);
