// Velt as a command-line calculator for scripts: "velt design Z1 Z2 DB [options]",
// "velt minloss Z1 Z2 [options]", "velt --help", "velt --version". Texts are English and ASCII.
// The arguments are parsed here; the engine computes and composes the reports, and this face
// writes them and their files.
#pragma once

#include "engine/request.h"

// Runs the command line; returns the exit status (0, 1 when the report could not be written, 2
// for bad arguments).
int cli_main(int argc, char** argv);

// The reports, written to standard output. The design report first writes the files of
// --mc-dump, --touchstone, --smith and --plot. It returns 0, or the exit status when nothing was
// written to standard output, having said why on standard error (1: a file could not be
// written; 2: the column of a CSV table cannot be built).
int cli_design_report(const design_request& req);
void cli_minloss_report(const design_request& req);
// The cascade report, after the Touchstone file of --touchstone; the exit status as
// cli_design_report's (2: no chain can be made as asked).
int cli_cascade_report(const design_request& req);
// The step attenuator report; the exit status as cli_cascade_report's.
int cli_step_report(const design_request& req);
