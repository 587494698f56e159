#include "engine/touchstone.h"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "engine/number_format.h"

namespace {

std::string comment_lines(const std::string& comment) {
    std::string s;
    std::size_t from = 0;
    while (from < comment.size()) {
        std::size_t at = comment.find('\n', from);
        if (at == std::string::npos) at = comment.size();
        s += "! " + comment.substr(from, at - from) + "\n";
        from = at + 1;
    }
    return s;
}

// The lines of network data, "f S11 S21 S12 S22" (each re im); false when a value is not
// finite.
bool data_lines(const rf_sweep& sweep, std::string& s) {
    static const int order[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const rf_point& p : sweep.points) {
        if (!std::isfinite(p.freq_hz)) return false;
        s += shortest_number(p.freq_hz);
        for (const auto& ij : order) {
            const std::complex<double> v = p.s[ij[0]][ij[1]];
            if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return false;
            s += " " + shortest_number(v.real()) + " " + shortest_number(v.imag());
        }
        s += "\n";
    }
    return true;
}

}  // namespace

bool touchstone_v1_text(const rf_sweep& sweep, const std::string& comment, std::string& text) {
    text.clear();
    std::string s = comment_lines(comment);
    s += "# Hz S RI R " + shortest_number(sweep.z_ref[0]) + "\n";
    s += "! freq_hz S11 (re im) S21 (re im) S12 (re im) S22 (re im)\n";
    if (!data_lines(sweep, s)) return false;
    text = std::move(s);
    return true;
}

bool touchstone_text(const rf_sweep& sweep, const std::string& comment, std::string& text) {
    text.clear();
    std::string s = comment_lines(comment);
    s += "[Version] 2.0\n";
    s += "# Hz S RI R " + shortest_number(sweep.z_ref[0]) + "\n";
    s += "[Number of Ports] 2\n";
    s += "[Two-Port Data Order] 21_12\n";
    s += "[Number of Frequencies] " + std::to_string(sweep.points.size()) + "\n";
    s += "[Reference] " + shortest_number(sweep.z_ref[0]) + " " + shortest_number(sweep.z_ref[1]) +
         "\n";
    s += "[Network Data]\n";
    s += "! freq_hz S11 (re im) S21 (re im) S12 (re im) S22 (re im)\n";
    if (!data_lines(sweep, s)) return false;
    s += "[End]\n";
    text = std::move(s);
    return true;
}
