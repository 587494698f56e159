// Velt as a command-line calculator for scripts: "velt design Z1 Z2 DB [options]",
// "velt minloss Z1 Z2", "velt --help", "velt --version". Texts are English and ASCII.
#pragma once

#include "cli/eseries.h"

struct cli_request {
    enum { DESIGN, MINLOSS } command;
    double z1, z2, level_db;
    bool want_t, want_pi;
    const e_series* series;  // null without --series
    double power_w;          // 0 without --power
    bool spice;
    bool json;
};

// Runs the command line; returns the exit status (0, or 2 for bad arguments).
int cli_main(int argc, char** argv);

// The reports, written to standard output.
void cli_design_report(const cli_request& req);
void cli_minloss_report(const cli_request& req);
