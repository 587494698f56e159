// Velt as a command-line calculator for scripts: "velt design Z1 Z2 DB [options]",
// "velt minloss Z1 Z2 [options]", "velt --help", "velt --version". Texts are English and ASCII.
#pragma once

#include <string>
#include <vector>

#include "cli/rf_sweep.h"
#include "cli/standard_choice.h"
#include "cli/topologies.h"

struct cli_request {
    enum { DESIGN, MINLOSS } command = DESIGN;
    double z1 = 0, z2 = 0, level_db = 0;
    choice_options choice;   // choice.series is null without --series
    bool two_parts = false;  // --combine 2
    double power_w = 0;      // 0 without --power
    bool spice = false;
    bool json = false;

    // Pad types and S-parameter sweeps.
    std::vector<pad_topology> types = {pad_topology::t, pad_topology::pi};  // of --type
    bool all_types = false;                                                 // --type all
    std::vector<std::string> left_out;  // with all: the types that do not exist, and why
    bool level_given = true;            // false: DB left out (the L-pad between unequal ports)
    int orient = 1;                     // --orient: the matched port of the L-pad of equal ports
    bool sparams = false;
    bool freq_given = false;
    std::string freq_text;  // --freq, read once --log is known
    freq_grid grid;
    parasitics model;
    std::string model_text = "none";
    std::string touchstone_path;
    std::string plot_path;
    bool csv = false;  // --format csv: the tables, one after another
};

// Runs the command line; returns the exit status (0, 1 when the report could not be written, 2
// for bad arguments).
int cli_main(int argc, char** argv);

// The reports, written to standard output. The design report first writes the files of
// --touchstone and --plot; when one cannot be written it returns one line saying why, and
// writes no report.
std::string cli_design_report(const cli_request& req);
void cli_minloss_report(const cli_request& req);
