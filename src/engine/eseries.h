// Standard resistor values: the E series of preferred numbers (E6 to E192).
#pragma once

#include <vector>

struct e_series {
    const char* name;  // "E6", ..., "E192"
    int per_decade;
};

// Whether two series names are the same in any letter case ("e24" is "E24").
bool same_name(const char* a, const char* b);

// The series of that name (any letter case), or null.
const e_series* find_series(const char* name);

// The values of one decade of a series, from 100 up to below 1000 (E6 to E24 have two
// significant digits, so their values there are 100, 150, ...).
std::vector<int> series_decade(const e_series& s);

// The standard value of the series nearest to x by ratio: of the two values around x, the lower
// one when x is below their geometric mean sqrt(lower * upper), the upper one from it on. x must
// be finite and greater than 0; otherwise the result is NaN.
double nearest_standard(const e_series& s, double x);

// The standard values of the series from lo to hi (both included), ascending. Values below
// one decade keep their exact decimal form (27 is 270 / 10, not 270 * 0.1).
std::vector<double> standard_values(const e_series& s, double lo, double hi);
