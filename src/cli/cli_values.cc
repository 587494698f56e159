#include "cli/cli_values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/cli_options.h"
#include "common/numconv.h"
#include "engine/shown.h"
#include "engine/units.h"

void fail(const std::string& what) {
#if defined(__wasm__) && !defined(__wasm_exception_handling__)
    std::exit(refuse_arguments(what));
#else
    throw bad_arguments{what};
#endif
}

bool looks_numeric(const char* word) {
    return word[0] == '-' && (is_digit(word[1]) || word[1] == '.');
}

// Numbers of the options. The decimal number `number` of the argument `text`, which the message
// names.
namespace {
double decimal(const std::string& what, const char* text, const char* number) {
    const char* end;
    const double v = dec_to_double(number, &end);
    if (end == number || *end != '\0' || is_space(number[0]))
        fail(what + " " + shown(text) + " is not a decimal number");
    if (!std::isfinite(v)) fail(what + " " + shown(text) + " is not finite");
    return v;
}
}  // namespace

double plain_number(const std::string& what, const char* text) {
    return decimal(what, text, text);
}

double percent_value(const std::string& what, const char* text) {
    std::string number(text);
    if (!number.empty() && number.back() == '%') number.pop_back();
    return decimal(what, text, number.c_str());
}

double kelvin_value(const std::string& what, const char* text) {
    std::string number(text);
    if (!number.empty() && number.back() == 'K') number.pop_back();
    const double v = decimal(what, text, number.c_str());
    if (!(v > 0)) fail(what + " " + shown(text) + " is not a temperature above 0 K");
    return v;
}

double positive_decimal(const std::string& what, const char* text) {
    const double v = plain_number(what, text);
    if (!(v > 0)) fail(what + " " + shown(text) + " is not greater than 0");
    return v;
}

double loss_value(const std::string& what, const char* text) {
    double v = 0;
    switch (parse_loss(text, v)) {
        case unit_error::not_a_number:
        case unit_error::unit_case:
            fail(what + " " + shown(text) + " is not a decimal number");
        case unit_error::not_finite:
            fail(what + " " + shown(text) + " is not finite");
        case unit_error::none:
            break;
    }
    if (!(v > 0)) fail(what + " " + shown(text) + " is not greater than 0");
    return v;
}

double ohms_value(const std::string& what, const char* text) {
    double v = 0;
    switch (parse_ohms(text, v)) {
        case unit_error::not_a_number:
        case unit_error::unit_case:  // no unit of ohms has a letter case to get wrong
            fail(what + " " + shown(text) + " is not a number (" + OHMS_SPELLING + ")");
        case unit_error::not_finite:
            fail(what + " " + shown(text) + " is not finite");
        case unit_error::none:
            break;
    }
    return v;
}

double positive_ohms(const std::string& what, const char* text) {
    const double v = ohms_value(what, text);
    if (!(v > 0)) fail(what + " " + shown(text) + " is not greater than 0");
    return v;
}

// The port impedances and the power whose results stay finite. Beyond 1e12 ohm (or below 1e-12)
// the analysis of even the exact pad loses the port impedances at high losses (they come out
// infinite or not a number), and above 1e290 W the source's EMF squared, 4 P Z, overflows at the
// largest impedance, with room for the mismatch of a standard pad and the VSWR loads.

double port_impedance(const std::string& what, const char* text) {
    const double v = positive_ohms(what, text);
    if (!(v >= LEAST_OHMS && v <= MOST_OHMS))
        fail(what + " " + shown(text) + " is not from 1e-12 to 1e12 ohm");
    return v;
}

std::string one_of(const std::string& what, const char* text, const char* choices) {
    std::vector<std::string> names;
    std::string list(choices);
    for (std::size_t at = 0; at <= list.size();) {
        std::size_t bar = list.find('|', at);
        if (bar == std::string::npos) bar = list.size();
        names.push_back(list.substr(at, bar - at));
        at = bar + 1;
    }
    // In any letter case, as the series are: --type PI is --type pi. ASCII only, whatever the
    // locale.
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    for (const std::string& n : names)
        if (lower(n) == lower(text)) return n;
    std::string said;
    for (std::size_t i = 0; i < names.size(); ++i)
        said += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    fail("unknown " + what + " " + shown(text) + " (" + said + ")" + suggestion(text, names));
}

// The numbers of --freq (Hz) and --parasitics (F, H): engineering notation, the unit optional.
const unit_spelling HERTZ = {"Hz", false, true};
bool hertz(const std::string& text, double& value) {
    return parse_with_unit(text.c_str(), HERTZ, value) == unit_error::none;
}
bool farads_or_henries(const std::string& text, double& value) {
    return parse_with_unit(text.c_str(), {"F", false, false}, value) == unit_error::none ||
           parse_with_unit(text.c_str(), {"H", false, false}, value) == unit_error::none;
}

std::string frequency_case_hint(const std::string& text) {
    const std::vector<std::string> fields = comma_list(text.c_str(), ':');
    for (std::size_t i = 0; i < 2 && i < fields.size(); ++i) {
        double unused;
        if (parse_with_unit(fields[i].c_str(), HERTZ, unused) == unit_error::unit_case)
            return " (a multiplier's case counts: write kHz, MHz, GHz; mHz is millihertz)";
    }
    return "";
}

std::vector<std::string> comma_list(const char* text, char separator) {
    std::vector<std::string> items;
    const std::string list(text);
    for (std::size_t at = 0;;) {
        const std::size_t comma = list.find(separator, at);
        items.push_back(list.substr(at, comma == std::string::npos ? comma : comma - at));
        if (comma == std::string::npos) return items;
        at = comma + 1;
    }
}

double whole_number(const std::string& what, const char* text, double least, double most) {
    const double v = plain_number(what, text);
    if (!(v >= least && v <= most && v == std::floor(v)))
        fail(what + " " + shown(text) + " is not a whole number from " +
             std::to_string(static_cast<std::uint64_t>(least)) + " to " +
             std::to_string(static_cast<std::uint64_t>(most)));
    return v;
}

double power_value(const std::string& what, const char* text) {
    double w = 0;
    switch (parse_power(text, w)) {
        case unit_error::not_a_number:
            fail(what + " " + shown(text) + " is not a power (" + POWER_SPELLING + ")");
        case unit_error::unit_case:
            fail(what + " " + shown(text) +
                 " is not a power: a multiplier's case counts, so write the unit as W, as in "
                 "250mW (milliwatts) or 2kW; MW is megawatts");
        case unit_error::not_finite:
            fail(what + " " + shown(text) + " is not finite");
        case unit_error::none:
            break;
    }
    if (!(w > 0)) fail(what + " " + shown(text) + " is not greater than 0");
    return w;
}
