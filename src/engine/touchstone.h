// Touchstone files of version 2.0: the S-parameters of a sweep with each port's own reference
// impedance, so that a reader recovers both.
#pragma once

#include <string>

#include "engine/rf_sweep.h"

// The whole file: comment lines (each line of `comment` becomes one, after "! "), then
// [Version] 2.0, the option line "# Hz S RI R Z1", [Number of Ports] 2, [Two-Port Data Order]
// 21_12 (S11 S21 S12 S22 on each line, the column order of version 1 files too),
// [Number of Frequencies], [Reference] Z1 Z2, [Network Data], one line per frequency, [End].
// Numbers are written with every digit needed to read the same double back. False when a
// value is not finite (Touchstone has no infinity or NaN), with the text left empty.
bool touchstone_text(const rf_sweep& sweep, const std::string& comment, std::string& text);

// A file of version 1: comment lines, the option line "# Hz S RI R REF" and one line per
// frequency of S11 S21 S12 S22. Every port is referred to the one impedance of the option line,
// so `sweep` must hold the S-parameters of the circuit between that impedance at both ports
// (as a network analyser of that reference would measure them). False as touchstone_text.
bool touchstone_v1_text(const rf_sweep& sweep, const std::string& comment, std::string& text);
