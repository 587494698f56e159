#include "engine/units.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/fp_math.h"

const char OHMS_SPELLING[] = "a decimal number or engineering notation such as 4k7, 2.2M or 0R5";
const char POWER_SPELLING[] = "watts such as 2, 250mW or 1W, or a level such as 30dBm";

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number at text: an optional sign, digits with an optional decimal point and
// fraction (at least one digit), an optional exponent, correctly rounded to a double (an
// infinity of the sign beyond the range, 0 or a subnormal below it). *end is set just past it;
// with no number there, 0 and *end = text. "inf", "nan" and hexadecimal forms are no numbers.
double read_decimal(const char* text, const char** end) {
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    if (!is_digit(*p) && *p != '.') {
        *end = text;
        return 0.0;
    }
    const char* first = *text == '+' ? text + 1 : text;
    double v = 0.0;
    const auto r =
        std::from_chars(first, first + std::strlen(first), v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) {
        *end = text;
        return 0.0;
    }
    *end = r.ptr;
    if (r.ec == std::errc()) return v;
    // Beyond the range from_chars leaves the value alone; strtod, correctly rounded in every C
    // library, gives the infinity, 0 or subnormal.
    const std::string digits(text, r.ptr);
    return std::strtod(digits.c_str(), nullptr);
}

// The power of ten a multiplier letter stands for, or false when c is none.
bool multiplier(char c, bool point_r, int& exponent) {
    static const char letters[] = "fpnumkKMGT";
    static const int exponents[] = {-15, -12, -9, -6, -3, 3, 3, 6, 9, 12};
    if (point_r && c == 'R') {
        exponent = 0;
        return true;
    }
    const char* at = c ? std::strchr(letters, c) : nullptr;
    if (!at) return false;
    exponent = exponents[at - letters];
    return true;
}

bool starts_number(char c) {
    return is_digit(c) || c == '.' || c == '+' || c == '-';
}

}  // namespace

unit_error parse_with_unit(const char* text, const unit_spelling& spelling, double& value) {
    // White space before a number is no part of it (the decimal reader would skip it).
    if (!starts_number(text[0])) return unit_error::not_a_number;
    const char* end;
    double v = read_decimal(text, &end);
    if (end == text) return unit_error::not_a_number;
    std::string digits(text, end);
    int exponent = 0;
    if (multiplier(*end, spelling.point_r, exponent)) {
        const char* after = end + 1;
        // "4k7": the letter is the decimal point; digits only, and no exponent before it.
        if (digits.find_first_of("eE") != std::string::npos) return unit_error::not_a_number;
        if (is_digit(*after)) {
            if (digits.find('.') != std::string::npos) return unit_error::not_a_number;
            const char* frac = after;
            while (is_digit(*after))
                ++after;
            digits += "." + std::string(frac, after);
        }
        end = after;
        digits += "e" + std::to_string(exponent);
        const char* unused;
        v = read_decimal(digits.c_str(), &unused);
    }
    if (std::strcmp(end, spelling.symbol) != 0 && *end != '\0') return unit_error::not_a_number;
    if (!std::isfinite(v)) return unit_error::not_finite;
    value = v;
    return unit_error::none;
}

unit_error parse_ohms(const char* text, double& ohms) {
    return parse_with_unit(text, {"", true}, ohms);
}

unit_error parse_power(const char* text, double& watts) {
    const std::size_t n = std::strlen(text);
    for (const auto& level : {std::make_pair("dBm", -3), std::make_pair("dBW", 0)}) {
        const std::size_t k = std::strlen(level.first);
        if (n <= k || std::strcmp(text + n - k, level.first) != 0) continue;
        const std::string number(text, n - k);
        const char* end;
        if (!starts_number(number[0])) return unit_error::not_a_number;
        double db = read_decimal(number.c_str(), &end);
        if (end == number.c_str() || *end != '\0') return unit_error::not_a_number;
        double w = fp_exp10(db / 10 + level.second);
        if (!std::isfinite(w)) return unit_error::not_finite;
        watts = w;
        return unit_error::none;
    }
    return parse_with_unit(text, {"W", false}, watts);
}
