// Numbers as engineers write them on the command line: plain decimals, engineering notation
// with a multiplier letter (1k, 2.2M, 100m), the letter standing for the decimal point (4k7,
// 0R5, 4n7) and an optional unit symbol (1MHz, 0.4nF, 250mW, 4k7 ohm as 4k7ohm or 4k7Ω), plus
// power levels in dBm and dBW and power ratings as fractions (1/4).
//
// Every function reads a whole argument: nothing may precede or follow the number (no white
// space, no second multiplier, no unit other than the one asked for). Nothing depends on the
// locale: letters are compared as ASCII bytes.
#pragma once

#include <string>

enum class unit_error {
    none,
    not_a_number,  // not a plain decimal nor engineering notation
    not_finite,    // beyond the range of a double
    // A multiplier before a unit written in another letter case ("1mhz", "1GHZ", "250mw"): the
    // case of m (milli) and M (mega) decides the value, and whoever typed the unit's case
    // loosely may have typed the multiplier's so too.
    unit_case,
};

// The multipliers, case-sensitive: f p n u m (none) k M G T, and K as k. `point_r` lets R stand
// for a multiplier of 1 (resistor values: 4R7, 0R5, 50R).
// With `any_case` the symbol may be written in any letter case right after the number ("10hz",
// "1w"), but after a multiplier only as spelled ("1MHz", "250mW"); otherwise unit_case.
struct unit_spelling {
    const char* symbol;  // the unit's symbol that may follow, such as "Hz", "F", "W"; "" for none
    bool point_r;
    bool any_case;
};

// A number with an optional multiplier and the optional unit symbol: "1MHz", "6G", "0.05p",
// "4n7F", "-3.3", "1e3". On success stores the value and returns unit_error::none; a failure
// leaves the value alone.
unit_error parse_with_unit(const char* text, const unit_spelling& spelling, double& value);

// A resistance or impedance in ohms: "50", "1k", "4k7", "2.2M", "0R5", "100m" (0.1 ohm),
// optionally followed by "ohm", "ohms" or the sign (U+03A9 or U+2126, in UTF-8): "50ohm", "4k7Ω".
unit_error parse_ohms(const char* text, double& ohms);

// A power in watts: "1", "1W" and "1w" (watts), "250mW", a fraction of whole numbers with an
// optional W ("1/4", "1/20W", the way power ratings are written), or a level in dBm or dBW in
// any letter case ("30dBm", "30dbm", "-10DBM", "0dBW").
unit_error parse_power(const char* text, double& watts);

// A loss in decibels: a decimal number, in decibels as it stands ("10") or with "dB" right after
// it, or in nepers with "Np" right after it ("1.2Np"), either unit in any letter case; no space
// before the unit. Nepers are those of a field quantity: the loss in dB is the number of nepers
// times DB_PER_NEPER (20 / ln 10), rounded once. The sign is the caller's to check.
unit_error parse_loss(const char* text, double& db);
// 20 / ln 10, the decibels of one neper: the double nearest it.
constexpr double DB_PER_NEPER = 8.685889638065037;

// What the spelling rules are, for messages: "a decimal number or engineering notation such as
// 4k7".
extern const char OHMS_SPELLING[];
extern const char POWER_SPELLING[];
