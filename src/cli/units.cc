#include "cli/units.h"

#include <cmath>
#include <cstring>
#include <string>

#include "common/numconv.h"

const char OHMS_SPELLING[] = "a decimal number or engineering notation such as 4k7, 2.2M or 0R5";
const char POWER_SPELLING[] = "watts such as 2, 250mW or 1W, or a level such as 30dBm";

namespace {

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
    double v = dec_to_double(text, &end);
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
        v = dec_to_double(digits.c_str(), &unused);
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
        double db = dec_to_double(number.c_str(), &end);
        if (end == number.c_str() || *end != '\0') return unit_error::not_a_number;
        double w = std::pow(10.0, db / 10 + level.second);
        if (!std::isfinite(w)) return unit_error::not_finite;
        watts = w;
        return unit_error::none;
    }
    return parse_with_unit(text, {"W", false}, watts);
}
