// The table of packages read from a CSV file (--packages): the power rating and voltage limit of
// each package and the parasitic preset of its parts. The file is data only: names, numbers and
// preset names, never a path or a command.
//
// The first line that is neither empty nor a comment ('#') is the header
//   name,power,voltage,limit[,parasitics]
// and every line after it one package:
//   name        letters, digits and - / . _ (at most 10, the width of the text tables); unique
//               in the file, in any letter case
//   power       the power rating above 0: 1/4, 250mW, 0.25W or 0.25
//   voltage     the voltage limit above 0, in volts: 200 or 200V
//   limit       dc or peak (the limit is the peak voltage), rms (its peak is sqrt(2) times it)
//   parasitics  a parasitic preset (chip0402, chip0603, chip1206, axial), none or empty
// A line `builtin` (a field of its own) adds the packages built in; a package of the file takes
// the place of the built-in one of the same name. The table is ordered by power rating, equal
// ratings by peak voltage limit, the order of the file among equals.
#pragma once

#include <string>
#include <vector>

#include "engine/faults.h"

// At most this many packages in a table.
constexpr int MAX_PACKAGES = 100;

// False with one line in `error` ("FILE: line N: field F: why") when the text is not a table.
bool parse_package_csv(const std::string& text, const std::string& file,
                       std::vector<package_rating>& table, std::string& error);
