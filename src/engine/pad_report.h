// The pads of a design report as plain data: for each pad type asked for, its exact arms and
// the columns of its table (exact, nearest, chosen, two-part, the alternatives), each analysed
// as built; and the pieces that the text and the JSON report both read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/column_analysis.h"
#include "engine/pad_analysis.h"
#include "engine/pad_circuits.h"
#include "engine/pad_sweeps.h"
#include "engine/part_arrays.h"
#include "engine/request.h"
#include "engine/topologies.h"

// One column of a pad's table: a set of arms and what the pad built from them does.
struct column {
    std::string key;    // "exact", "nearest", "chosen", "alternative", "two_part"
    std::string title;  // heading in the text
    std::string spice;  // subcircuit name
    int rank = 0;       // place under the objective (chosen 1, alternatives 2, 3)
    bool buildable = true;
    pad_arm arm[MAX_ARMS];  // the first arm_count of the pad's design
    // The arms built as arrays of parts for power (part_arrays.h); empty for the others.
    part_array array[MAX_ARMS];
    pad_performance perf{};
    double loss_error_db = 0;
    double noise_figure_db = 0;  // at DC, at the temperature of the request
    double score = 0;
    bool scored = false;
    // With --optimize yield, of the nearest and the ranked sets: the samples of its Monte Carlo
    // run within the yield limits.
    bool has_set_yield = false;
    std::uint64_t set_passed = 0;
    circuit_power power;                    // with --power, one entry per part
    std::vector<column_analysis> analysis;  // one when the analyses run on this column
    // Whether the column can be built as asked: from the stock (with --stock), every part
    // within its rating at the derating (with --power), every part within its package's
    // voltage limit (with the limits of packages), the yield limits (--spec-loss, --spec-rl);
    // -1 where not asked. The line of the report says it in words.
    int in_stock = -1, within_ratings = -1, within_voltage = -1, spec_met = -1;
    std::string verdict;
};

struct pad_report {
    pad_design d;                   // the exact arms
    std::string name;               // "T-pad", "Pi-pad", ...
    std::string key;                // "t", "pi", ...
    std::string arms;               // what R1, R2, ... are
    double level_db;                // the loss the pad is made for
    std::vector<column> columns;    // exact, nearest, chosen, two-part: the table
    std::vector<column> next_sets;  // the alternatives
    std::vector<std::string> notes;
    std::string refused;       // why the request cannot be answered for this pad; empty when it can
    bool stock_short = false;  // with --stock: no set of the stock builds this pad
    bool verdict_lines = false;  // the text gives the verdicts (with --stock)
};

// The pads of the request, in the order of its types, every column analysed.
std::vector<pad_report> make_pads(const design_request& req);

// The sweep of each pad: the chosen set when standard values are asked for and one is chosen,
// else the exact pad.
std::vector<pad_sweep> make_sweeps(const design_request& req, const std::vector<pad_report>& pads);

// "R1" .. "R4".
std::string arm_name(int i);
std::string lower_ascii(std::string s);

// The parts of arm i in the pad's circuit: both legs of a balanced arm, each of one or two
// parts or an array; the index of its first part, and the power its parts take with --power.
int part_count(const pad_arm& a);
int arm_part_count(const column& c, const pad_report& p, int i);
int first_part(const column& c, const pad_report& p, int i);
double arm_power(const column& c, const pad_report& p, int i);

// The name of an arm's kind ("resistor", "link", "open", "none"), the arm's table cell, and how
// far a resistor is from its exact value (NaN for a link or an open arm).
const char* kind_name(arm_kind k);
std::string arm_cell(const column& c, int i);
double deviation_pct(const column& c, const pad_report& p, int i);

// The circuit of a column as built, its arrays included.
pad_network column_network(const pad_report& p, const column& c,
                           const board_parasitics& board = {});

// "T-pad, E24 chosen values, 50 ohm to 75 ohm, 10 dB": what a column's subcircuit and sweep are
// of (the loss left out when there is none to meet).
std::string column_heading(const pad_report& p, const column& c, const design_request& req);

// The SPICE subcircuits of every column of the pad.
std::string subcircuits(const pad_report& p, const design_request& req);

// The warning of a loss below the minimum loss; empty when there is none.
std::string warning_text(const design_request& req, double min_loss);
