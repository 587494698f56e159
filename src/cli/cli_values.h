// The values of the command line's options and arguments, read and checked: numbers,
// impedances, powers, lists and choices. A value that is not good ends the parse: fail throws
// bad_arguments with the message, which the command line prints with its status 2. Where a
// throw cannot unwind (WebAssembly without its exception handling), fail prints the message
// itself and ends the run with that status.
#pragma once

#include <string>
#include <vector>

struct bad_arguments {
    std::string what;
};

[[noreturn]] void fail(const std::string& what);

// Writes the message of arguments refused, with the help of the command being parsed, to
// standard error; returns the exit status, 2.
int refuse_arguments(const std::string& what);

// A word with a single '-' that reads as a negative number.
bool looks_numeric(const char* word);

// A decimal number, one greater than 0; an impedance in ohms (engineering notation), one
// greater than 0, one within the range where the pads' results stay finite; `what` names the
// value in the message.
double plain_number(const std::string& what, const char* text);
double positive_decimal(const std::string& what, const char* text);
// A loss greater than 0 in decibels: "10", "10dB" or in nepers "1.2Np" (see parse_loss).
double loss_value(const std::string& what, const char* text);
// A decimal number of per cent, "1" or "1%".
double percent_value(const std::string& what, const char* text);
// A temperature in kelvin above 0, the unit K optional ("77", "77K").
double kelvin_value(const std::string& what, const char* text);
double ohms_value(const std::string& what, const char* text);
double positive_ohms(const std::string& what, const char* text);
double port_impedance(const std::string& what, const char* text);

// The impedances and powers beyond which the results stop being finite.
constexpr double LEAST_OHMS = 1e-12, MOST_OHMS = 1e12;
constexpr double MOST_WATTS = 1e290;

// One of the choices "a|b|c" in any letter case, returned as the table spells it; else a message
// with the choices and a suggestion.
std::string one_of(const std::string& what, const char* text, const char* choices);

// The numbers of --freq (Hz) and --parasitics (F, H).
bool hertz(const std::string& text, double& value);
bool farads_or_henries(const std::string& text, double& value);
// What to add to the message of a --freq refused because START or STOP has a unit in another
// letter case after a multiplier ("1mhz": milli or mega?); empty otherwise.
std::string frequency_case_hint(const std::string& text);

// The items of a comma-separated list (or of another separator); a whole number within
// [least, most]; a power in watts.
std::vector<std::string> comma_list(const char* text, char separator = ',');
double whole_number(const std::string& what, const char* text, double least, double most);
double power_value(const std::string& what, const char* text);
