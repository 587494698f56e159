// The sections of the command line's reports that show a sweep: readable text, JSON, CSV, and
// the input of the plotter.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/pad_circuits.h"
#include "engine/rf_sweep.h"

// At most max_rows rows of the sweep, every Nth point and always the last, 80 columns wide:
// frequency, |S11|, |S22|, |S21| in dB, both return losses and both VSWR, 6 significant digits.
// A heading names the references and the parasitic model, and how many points are shown.
std::string rf_text_section(const rf_sweep& sweep, int max_rows);

// Every point: {"z_ref_ohm": [Z1, Z2], "parasitics": {"cp_farad", "ls_henry"}, "log": bool,
// "points": [{"freq_hz", "s11", "s21", "s12", "s22" ([re, im]), "s11_db", "s21_db", "s12_db",
// "s22_db", "return_loss1_db", "return_loss2_db", "vswr1", "vswr2", "z_port1_ohm",
// "z_port2_ohm" ([re, im])}]}. Numbers are the shortest that read back as the same double; a
// value that is not finite is the string "inf", "-inf" or "nan".
nlohmann::json rf_json_section(const rf_sweep& sweep);
// One point as rf_json_section writes it.
nlohmann::json rf_json_point(const rf_point& point);

// Every point as CSV with a header line, the columns of the JSON points with the complex values
// split into _re and _im; numbers as in the JSON ("inf", "-inf", "nan" when not finite).
std::string rf_csv_section(const rf_sweep& sweep, std::size_t from = 0, std::size_t to = SIZE_MAX);
// The rows of points [from, to) alone, without the header line, each after `lead`.
std::string rf_csv_rows(const rf_sweep& sweep, std::size_t from, std::size_t to,
                        const std::string& lead = "");
// The same rows appended to `out`.
void rf_csv_append_rows(const rf_sweep& sweep, std::size_t from, std::size_t to,
                        const std::string& lead, std::string& out);
// The header line alone.
std::string rf_csv_header();

// The title of a plot: `heading` (e.g. "Pi-pad, E24 values, 50 ohm to 75 ohm, 10 dB"), the parts
// of the network with their values to 6 digits, and on a second line the parasitic model.
std::string plot_title(const std::string& heading, const pad_network& network,
                       const parasitics& model);

// What velt-plot reads on its standard input: the title (one or more lines), a line "--", a
// line "log" or "linear", then one line per point: frequency in Hz, return loss at port 1 and
// at port 2 and the insertion loss (-20 log10 |S21|), in dB.
std::string plot_input(const rf_sweep& sweep, const std::string& title);
