// Number formats shared by the report sections of the tolerance and fault analyses: six
// significant digits in text, every digit in JSON and CSV.
#pragma once

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "common/output.h"

// Six significant digits, as the interactive reports print them ("Inf", "NaN").
inline std::string text_number(double v) {
    char buf[32];
    return std::string(buf, format_g(buf, v));
}

// The shortest digits that read back the same double; "inf", "-inf" and "nan" otherwise.
inline std::string csv_number(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, static_cast<std::size_t>(r.ptr - buf));
}

// A JSON number for a finite value; JSON has no infinity or NaN, so those are the strings
// "inf", "-inf" (a perfect match is an infinite return loss) and "nan".
inline nlohmann::json json_value(double v) {
    if (std::isfinite(v)) return v;
    return csv_number(v);
}

// Text padded with spaces on the right to `width` bytes.
inline std::string pad_right(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}
