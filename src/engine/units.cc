#include "engine/units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/fp_math.h"

const char OHMS_SPELLING[] = "a decimal number or engineering notation such as 4k7, 2.2M or 0R5";
const char POWER_SPELLING[] = "watts such as 2, 250mW, 1W or 1/4, or a level such as 30dBm";

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// ASCII letters only, whatever the locale says.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char other_case(char c) {
    if (c >= 'A' && c <= 'Z') return lower(c);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c;
}
bool same_but_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

// A non-empty run of digits and nothing else.
bool whole_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!is_digit(c)) return false;
    return true;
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
    // Beyond the range from_chars leaves the value alone (it gives the subnormals itself): the
    // number rounds to an infinity or to 0, and the place of its first significant digit tells
    // which, for nothing lies between so far out. (Not strtod: its decimal point is the
    // locale's.)
    const char* q = first;
    if (*q == '-') ++q;
    // The significant digits before the point; the zeros after it that precede the first.
    long integer_digits = 0, fraction_zeros = 0;
    for (; is_digit(*q); ++q)
        if (*q != '0' || integer_digits > 0) ++integer_digits;
    if (*q == '.')
        for (++q; is_digit(*q) && *q == '0' && integer_digits == 0; ++q)
            ++fraction_zeros;
    long place = integer_digits > 0 ? integer_digits - 1 : -fraction_zeros - 1;
    while (q < r.ptr && *q != 'e' && *q != 'E')
        ++q;
    if (q < r.ptr) {
        ++q;
        const bool down = *q == '-';
        if (*q == '+' || *q == '-') ++q;
        long exponent = 0;  // held below 1e9: far beyond every double either way
        for (; q < r.ptr && is_digit(*q); ++q)
            exponent = std::min(exponent * 10 + (*q - '0'), 1000000000L);
        place += down ? -exponent : exponent;
    }
    const double magnitude = place >= 0 ? HUGE_VAL : 0.0;
    return *first == '-' ? -magnitude : magnitude;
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
    const bool scaled = multiplier(*end, spelling.point_r, exponent);
    if (scaled) {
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
    if (*end != '\0' && std::strcmp(end, spelling.symbol) != 0) {
        if (!spelling.any_case || !*spelling.symbol) return unit_error::not_a_number;
        // "10hz" is 10 Hz; "1mhz", "1GHZ" and "1ghz" (g as G) say nothing sure of the
        // multiplier's case.
        int unused;
        if (same_but_case(end, spelling.symbol)) {
            if (scaled) return unit_error::unit_case;
        } else if (!scaled && multiplier(other_case(*end), false, unused) &&
                   same_but_case(end + 1, spelling.symbol)) {
            return unit_error::unit_case;
        } else {
            return unit_error::not_a_number;
        }
    }
    if (!std::isfinite(v)) return unit_error::not_finite;
    value = v;
    return unit_error::none;
}

unit_error parse_ohms(const char* text, double& ohms) {
    // The sign is U+03A9 (Greek capital omega) from most keyboards, U+2126 (ohm sign) from some.
    for (const char* symbol : {"", "ohm", "ohms", "\xce\xa9", "\xe2\x84\xa6"}) {
        const unit_error e = parse_with_unit(text, {symbol, true, false}, ohms);
        if (e != unit_error::not_a_number) return e;
    }
    return unit_error::not_a_number;
}

unit_error parse_power(const char* text, double& watts) {
    const std::size_t n = std::strlen(text);
    // A rating as a fraction, "1/4" or "1/20W": the quotient of two whole numbers, correctly
    // rounded while both are below 2^53, so that 1/20 is the same double as 0.05.
    if (const char* slash = std::strchr(text, '/')) {
        const std::string numerator(text, slash);
        std::string denominator(slash + 1);
        if (!denominator.empty() && lower(denominator.back()) == 'w') denominator.pop_back();
        if (!whole_digits(numerator) || !whole_digits(denominator)) return unit_error::not_a_number;
        const char* end;
        const double a = read_decimal(numerator.c_str(), &end);
        const double b = read_decimal(denominator.c_str(), &end);
        if (!(b > 0)) return unit_error::not_a_number;
        const double w = a / b;
        if (!std::isfinite(w)) return unit_error::not_finite;
        watts = w;
        return unit_error::none;
    }
    for (const auto& level : {std::make_pair("dBm", -3), std::make_pair("dBW", 0)}) {
        const std::size_t k = std::strlen(level.first);
        if (n <= k || !same_but_case(text + n - k, level.first)) continue;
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
    return parse_with_unit(text, {"W", false, true}, watts);
}

unit_error parse_loss(const char* text, double& db) {
    const std::size_t n = std::strlen(text);
    double scale = 1;
    std::size_t digits = n;
    if (n > 2 && (same_but_case(text + n - 2, "dB") || same_but_case(text + n - 2, "Np"))) {
        digits = n - 2;
        if (lower(text[n - 2]) == 'n') scale = DB_PER_NEPER;
    }
    const std::string number(text, digits);
    if (!starts_number(number[0])) return unit_error::not_a_number;
    const char* end;
    const double v = read_decimal(number.c_str(), &end);
    if (end == number.c_str() || *end != '\0') return unit_error::not_a_number;
    const double d = v * scale;
    if (!std::isfinite(d)) return unit_error::not_finite;
    db = d;
    return unit_error::none;
}
