// The stock of --stock: a list of values typed inline, or a CSV file read whole.
#pragma once

#include <memory>

#include "engine/faults.h"
#include "engine/stock.h"

// "10,22,4k7" (a word that reads as values, one or more apart by commas) is a list; anything
// else names a file. A stock that cannot be read ends the parse (fail) with one line naming the
// file, and for a line that is wrong the line and the field.
std::shared_ptr<const part_stock> stock_option(const char* value);

// The table of packages of --packages FILE (see engine/package_file.h); a file that cannot be
// read or is no table ends the parse (fail) with one line naming the file and the line.
std::vector<package_rating> packages_option(const char* value);

// The values of --exclude, ascending.
std::vector<double> excluded_values(const char* value);
