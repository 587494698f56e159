#include "engine/number_format.h"

#include <charconv>
#include <cmath>
#include <cstddef>

// Every report prints 0 for a zero, never -0.
std::string text_number(double v) {
    if (v == 0) v = 0;
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
    // The general format with precision 6 is %g's rule: the same digits, exponent and
    // trailing-zero removal.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, static_cast<std::size_t>(r.ptr - buf));
}

std::string shortest_number(double v) {
    std::string s;
    append_shortest(s, v);
    return s;
}

void append_shortest(std::string& s, double v) {
    if (v == 0) v = 0;
    if (std::isnan(v)) {
        s += "nan";
    } else if (std::isinf(v)) {
        s += v > 0 ? "inf" : "-inf";
    } else {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        s.append(buf, static_cast<std::size_t>(r.ptr - buf));
    }
}
