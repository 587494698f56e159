// The tolerance, Monte Carlo and fault analyses of the command line, run on a column of a pad as
// built, and their sections of the design report.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/faults.h"
#include "engine/request.h"
#include "engine/tolerance.h"

// What the analyses found for one column.
struct column_analysis {
    std::string about;               // "Pi-pad, E24 chosen: R1 75, R2 200, R3 91 ohm"
    std::vector<std::string> names;  // of the parts, in the order of the circuit
    std::vector<double> tolerance;   // of each part, as a fraction
    bool has_corners = false, has_mc = false, has_faults = false;
    // The varied parts when there are more than the corners take (arrays of parts): no corners.
    int corners_skipped = 0;
    mc_options mc_settings;  // those of the request, with the pad's matched port
    corner_analysis corners;
    mc_result mc;
    fault_analysis faults;
};

// Runs the analyses the request asks for on the circuit of a column. `names` names its parts;
// matched_port is that of the pad's design (0 for both ports), the ports whose return loss
// counts in the worst return loss and the yield; search_loss asks for the extremes of the loss
// searched over the box of part values (the bridged-T's loss is not monotone in its parts).
column_analysis analyse_column(const design_request& req, const circuit& c,
                               const std::vector<std::string>& names, const std::string& about,
                               int matched_port, bool search_loss, bool offered = false);

// The text sections: corners, Monte Carlo, fault cases and ratings.
std::string column_analysis_text(const column_analysis& a, const design_request& req);

// Adds "tolerance", "monte_carlo" and "faults" (those that ran) to the JSON of the column.
void add_column_analysis_json(nlohmann::ordered_json& column, const column_analysis& a,
                              const design_request& req);
