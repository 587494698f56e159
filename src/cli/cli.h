// Velt as a command-line calculator for scripts: "velt design Z1 Z2 DB [options]",
// "velt minloss Z1 Z2 [options]", "velt --help", "velt --version". Texts are English and ASCII.
#pragma once

#include "cli/standard_choice.h"

struct cli_request {
    enum { DESIGN, MINLOSS } command = DESIGN;
    double z1 = 0, z2 = 0, level_db = 0;
    bool want_t = true, want_pi = true;
    choice_options choice;   // choice.series is null without --series
    bool two_parts = false;  // --combine 2
    double power_w = 0;      // 0 without --power
    bool spice = false;
    bool json = false;
};

// Runs the command line; returns the exit status (0, 1 when the report could not be written, 2
// for bad arguments).
int cli_main(int argc, char** argv);

// The reports, written to standard output.
void cli_design_report(const cli_request& req);
void cli_minloss_report(const cli_request& req);
