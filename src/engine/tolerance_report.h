// The report sections of the tolerance analysis: readable text (80 columns), JSON, and CSV
// tables of the corners and of the Monte Carlo samples. `names` names each part of the circuit,
// in the order of its parts ("R1", "R3a", ...).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/tolerance.h"

// The span of every quantity over the corners, the corners at the extremes of the loss, and the
// worst return loss against the nominal one.
std::string corners_text(const corner_analysis& a, const std::vector<double>& tolerance,
                         const std::vector<std::string>& names);
// {"corner_count", "varied_parts": [names], "tolerance_pct": {name: pct},
//  "nominal": {quantities}, "span": {quantity: {"min", "max", "min_corner", "max_corner",
//  "min_ohm", "max_ohm"}} (a corner null where the extreme is inside the box; the part values of
//  an extreme searched inside it, else null),
//  "worst_return_loss": {"db", "port", "corner", "nominal_db", "ports": [the ports that count]},
//  "corners": [{"corner", "ohm": {name: value}, quantities...}]}
// A corner is named by its index; its parts at the upper limit are the bits set.
nlohmann::json corners_json(const corner_analysis& a, const std::vector<double>& tolerance,
                            const std::vector<std::string>& names);
// The CSV tables begin every line with the cells "table,type,column" (the header) or the table's
// name ("corners", "samples"), the pad's type and the column's key: `lead` is "t,nearest".
// One line per corner: the lead, corner, the value of every part, the six quantities.
std::string corners_csv(const corner_analysis& a, const std::vector<std::string>& names,
                        const std::string& lead);

// Percentiles, extremes, the worst return loss and the yield. With the corners, the worst return
// loss of the samples is shown beside that of the corners.
std::string mc_text(const mc_result& r, const mc_options& opt, const corner_analysis* corners);
// {"samples", "seed", "distribution": "uniform"|"normal", "percentile_rule",
//  "percentiles": {quantity: {"p1", "p50", "p99", "min", "max"}}, "worst_return_loss_db",
//  "return_loss_ports": [the ports that count in it and in the yield],
//  "yield": null | {"spec_loss_db", "target_db", "spec_rl_db", "passed", "fraction",
//  "wilson95_low", "wilson95_high"}}
nlohmann::json mc_json(const mc_result& r, const mc_options& opt);
// The samples' table in pieces, drawn from the stream as they are written: the header when no
// sample is drawn yet, then one line per sample (the lead, sample, the value of every part, the
// six quantities), up to `rows` of them, appended to `piece`.
void mc_samples_csv(mc_sample_stream& samples, const std::vector<std::string>& names,
                    const std::string& lead, std::size_t rows, std::string& piece);
