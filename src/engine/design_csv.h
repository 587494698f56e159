// The design table of the CSV report: one row for every column of every pad (exact, nearest,
// chosen, two-part, the alternatives) with every figure of the text table.
#pragma once

#include <string>
#include <vector>

#include "engine/pad_report.h"

// The header line and one row per column. Every line begins with the cell "table" (the header)
// or "design" (a row), as every table of the CSV report does, so that rows of different tables
// read from one file are never taken for each other's.
std::string design_csv(const design_request& req, const std::vector<pad_report>& pads);
