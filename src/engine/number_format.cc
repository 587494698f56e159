#include "engine/number_format.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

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

std::string engineering_text(double v, const std::string& unit) {
    // Rounded to six digits first, so that 999.9999 pF is 1 nF and not 1000 pF.
    const std::string digits = text_number(v);
    double r = 0;
    const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), r);
    if (read.ec != std::errc() || r == 0 || !std::isfinite(r)) return digits + " " + unit;
    static const struct {
        double scale;
        const char* prefix;
    } prefixes[] = {{1e12, "T"}, {1e9, "G"},  {1e6, "M"},  {1e3, "k"},   {1, ""},
                    {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}, {1e-12, "p"}, {1e-15, "f"}};
    const double size = std::fabs(r);
    if (size >= 1000 * prefixes[0].scale) return digits + " " + unit;
    for (const auto& p : prefixes)
        if (size >= p.scale) return text_number(r / p.scale) + " " + p.prefix + unit;
    return digits + " " + unit;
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
