// The parts one has: a stock of resistor values, each with how many there are, their power
// rating, tolerance and package, read from a CSV file or typed as a list; and what the joint
// choice is offered when a stock, several series or values left out take the place of one
// whole E series.
#pragma once

#include <string>
#include <vector>

#include "engine/eseries.h"

struct stock_item {
    double ohms = 0;
    int count = -1;            // -1: as many as needed (no count given)
    double rating_w = 0;       // 0: none given
    double tolerance_pct = 0;  // 0: none given
    std::string package;       // empty: none given
};

// Ascending by value, each value once.
struct part_stock {
    std::string name;  // the file's name, or "inline"
    std::vector<stock_item> items;
    // The item of that value (exactly), or null.
    const stock_item* find(double ohms) const;
};

// The stock of a CSV text: a header naming the columns, in any order and letter case, "value"
// (required), "count", "rating", "tolerance" and "package"; then one part a line, empty lines
// and lines from '#' skipped, fields apart by commas and trimmed of blanks. A value in ohms
// (engineering notation) above 0; a count a whole number above 0; a rating a power above 0
// ("1/4", "250mW", "0.25"); a tolerance in per cent above 0 ("1", "1%"); a package any text.
// A field left empty takes the column's default. A value listed twice is an error. On error
// returns false with `error` saying "FILE: line N: field F: what is wrong" (line 1 the header).
bool parse_stock_csv(const std::string& text, const std::string& file, part_stock& out,
                     std::string& error);

// The stock of a list typed inline, "10,22,4k7": exact values in engineering notation, each
// once, as many of each as needed.
bool parse_stock_list(const std::string& text, part_stock& out, std::string& error);

// The series of "E24+E96" (each named once); false when a name is not a series.
bool parse_series_list(const std::string& text, std::vector<const e_series*>& out,
                       std::string& bad_name);

// What choice_options.series points to when a stock is the choice's offer: it names the
// columns "stock" and has no tolerance of its own.
const e_series* stock_series();

// The tolerance of a stock value without one, when --tolerance is not given: that of E24.
constexpr double STOCK_DEFAULT_TOLERANCE_PCT = 5;
