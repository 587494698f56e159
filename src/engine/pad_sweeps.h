// The S-parameter sweeps of the design report (--sparams): one column of each pad over
// frequency, its sections of the text, JSON and CSV reports, and the files of --touchstone and
// --plot.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/pad_circuits.h"
#include "engine/request.h"
#include "engine/rf_sweep.h"

struct pad_sweep {
    std::string type;     // "t", "pi", "bt", "h", "o", "l"
    std::string column;   // the column swept: "exact" or "chosen"
    std::string heading;  // "Pi-pad, E24 chosen values, 50 ohm to 75 ohm, 10 dB"
    pad_network network;
    rf_sweep sweep;
};

// The sweep of one column of a pad over the grid and parasitic model of the request.
pad_sweep sweep_pad(const design_request& req, const std::string& type, const std::string& column,
                    const std::string& heading, const pad_network& network);

// The text section: for each sweep a heading naming the pad, the column and its values, then
// the table of rf_text_section (at most 21 rows).
std::string sweeps_text(const std::vector<pad_sweep>& sweeps);

// [{"type", "column", "title", and the keys of rf_json_section with every point}].
nlohmann::json sweeps_json(const std::vector<pad_sweep>& sweeps);

// Every point of each sweep as a CSV table: the columns "table" (the header's cell "table", the
// rows' "sweep"), "type" and "column", then those of rf_csv_section; the tables one after another,
// each with its header line, an empty line between two.
std::string sweeps_csv(const std::vector<pad_sweep>& sweeps);

// The rows of points [from, to) of one sweep's table, with its header line when from is 0.
std::string sweep_csv(const pad_sweep& sweep, std::size_t from, std::size_t to);
// The same appended to `out`.
void append_sweep_csv(const pad_sweep& sweep, std::size_t from, std::size_t to, std::string& out);
