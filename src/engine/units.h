// Numbers as engineers write them on the command line: plain decimals, engineering notation
// with a multiplier letter (1k, 2.2M, 100m), the letter standing for the decimal point (4k7,
// 0R5, 4n7) and an optional unit symbol (1MHz, 0.4nF, 250mW), plus power levels in dBm and dBW.
//
// Every function reads a whole argument: nothing may precede or follow the number (no white
// space, no second multiplier, no unit other than the one asked for).
#pragma once

#include <string>

enum class unit_error {
    none,
    not_a_number,  // not a plain decimal nor engineering notation
    not_finite,    // beyond the range of a double
};

// The multipliers, case-sensitive: f p n u m (none) k M G T, and K as k. `point_r` lets R stand
// for a multiplier of 1 (resistor values: 4R7, 0R5, 50R).
struct unit_spelling {
    const char* symbol;  // the unit's symbol that may follow, such as "Hz", "F", "W"; "" for none
    bool point_r;
};

// A number with an optional multiplier and the optional unit symbol: "1MHz", "6G", "0.05p",
// "4n7F", "-3.3", "1e3". On success stores the value and returns unit_error::none.
unit_error parse_with_unit(const char* text, const unit_spelling& spelling, double& value);

// A resistance or impedance in ohms: "50", "1k", "4k7", "2.2M", "0R5", "100m" (0.1 ohm).
unit_error parse_ohms(const char* text, double& ohms);

// A power in watts: "1" and "1W" (watts), "250mW", "30dBm", "-10dBm", "0dBW".
unit_error parse_power(const char* text, double& watts);

// What the spelling rules are, for messages: "a decimal number or engineering notation such as
// 4k7".
extern const char OHMS_SPELLING[];
extern const char POWER_SPELLING[];
