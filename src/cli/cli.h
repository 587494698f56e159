// Velt as a command-line calculator for scripts: "velt design Z1 Z2 DB [options]",
// "velt minloss Z1 Z2 [options]", "velt --help", "velt --version". Texts are English and ASCII.
#pragma once

#include <string>
#include <vector>

#include "cli/faults.h"
#include "cli/rf_sweep.h"
#include "cli/standard_choice.h"
#include "cli/tolerance.h"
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
    bool csv = false;  // --format csv: the sweep tables, then the corner and sample tables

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
};

// The tolerance that applies: the one given, else the series' own; 0 when there is none.
double analysis_tolerance_pct(const cli_request& req);

// Runs the command line; returns the exit status (0, 1 when the report could not be written, 2
// for bad arguments).
int cli_main(int argc, char** argv);

// The reports, written to standard output. The design report first writes the files of
// --touchstone, --plot and --mc-dump. It returns 0, or the exit status when nothing was written
// to standard output, having said why on standard error (1: a file could not be written; 2: the
// column of a CSV table cannot be built).
int cli_design_report(const cli_request& req);
void cli_minloss_report(const cli_request& req);
