#include "engine/rf_sweep.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/fp_math.h"
#include "engine/number_format.h"
#include "engine/reflection.h"
#include "engine/shown.h"

namespace {

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = text.find(sep, from);
        fields.push_back(
            text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return fields;
        from = at + 1;
    }
}

// "Hz" in any letter case after a plain number ("1e6Hz", "10hz"). After a multiplier it stays
// for the reader, whose multipliers it belongs to: "1mhz" and "4m7hz" are no millihertz.
bool ends_with_hz(const std::string& s) {
    if (s.size() < 3) return false;
    const char h = s[s.size() - 2], z = s[s.size() - 1];
    return (h == 'H' || h == 'h') && (z == 'z' || z == 'Z') &&
           s.find_first_not_of("0123456789.+-eE") == s.size() - 2;
}

// Generic values of small resistors; a starting point to edit, not data of any maker.
const parasitic_preset PRESETS[] = {
    {"chip0402", "small chip resistor", {0.03e-12, 0.3e-9}},
    {"chip0603", "chip resistor", {0.05e-12, 0.4e-9}},
    {"chip1206", "large chip resistor", {0.08e-12, 0.8e-9}},
    {"axial", "leaded resistor, short leads", {0.3e-12, 8e-9}},
    {nullptr, nullptr, {0, 0}},
};

}  // namespace

std::string freq_grid_refusal(const freq_grid& g) {
    if (g.points < 1 || g.points > MAX_FREQ_POINTS)
        return "POINTS must be from 1 to " + std::to_string(MAX_FREQ_POINTS);
    if (!std::isfinite(g.start_hz) || !std::isfinite(g.stop_hz) || g.start_hz < 0)
        return "START and STOP must be finite frequencies of 0 Hz or more";
    if (g.log && !(g.start_hz > 0)) return "a logarithmic sweep needs START above 0 Hz";
    if (g.stop_hz < g.start_hz) return "STOP must not be below START";
    if (g.points == 1 && g.stop_hz != g.start_hz) return "a sweep of one point needs START = STOP";
    if (g.points > 1 && g.stop_hz == g.start_hz)
        return "START = STOP is a sweep of one point (POINTS 1)";
    return "";
}

bool parse_freq_grid(const std::string& text, bool log, number_reader read, freq_grid& grid,
                     std::string& error) {
    const std::vector<std::string> f = split(text, ':');
    if (f.size() != 3) {
        error = "expected START:STOP:POINTS, not " + shown(text.c_str());
        return false;
    }
    freq_grid g;
    g.log = log;
    double bound[2];
    for (int i = 0; i < 2; ++i) {
        std::string v = f[static_cast<std::size_t>(i)];
        if (ends_with_hz(v)) v.resize(v.size() - 2);
        if (v.empty() || !read(v, bound[i])) {
            error = std::string(i == 0 ? "START " : "STOP ") +
                    shown(f[static_cast<std::size_t>(i)].c_str()) + " is not a frequency";
            return false;
        }
    }
    g.start_hz = bound[0];
    g.stop_hz = bound[1];
    const std::string& n = f[2];
    long points = 0;
    bool digits = !n.empty() && n.size() <= 7;
    for (char c : n)
        digits = digits && c >= '0' && c <= '9';
    if (digits) points = std::stol(n);
    if (!digits) {
        error = "POINTS " + shown(n.c_str()) + " is not a whole number";
        return false;
    }
    g.points = static_cast<int>(points);
    error = freq_grid_refusal(g);
    if (!error.empty()) return false;
    grid = g;
    return true;
}

std::vector<double> grid_frequencies(const freq_grid& g) {
    std::vector<double> f(static_cast<std::size_t>(g.points));
    const double a = g.start_hz, b = g.stop_hz;
    for (int i = 0; i < g.points; ++i) {
        const double t = g.points > 1 ? double(i) / (g.points - 1) : 0;
        const double v = g.log ? a * fp_pow(b / a, t) : a + (b - a) * t;
        f[static_cast<std::size_t>(i)] = (v);
    }
    f.front() = g.start_hz;
    f.back() = g.stop_hz;
    return f;
}

const parasitic_preset* parasitic_presets() {
    return PRESETS;
}

bool parse_parasitics(const std::string& text, number_reader read, parasitics& model,
                      std::string& error) {
    if (text == "none") {
        model = {};
        return true;
    }
    parasitics m;
    std::vector<std::string> items = split(text, ',');
    std::size_t first = 0;
    for (const parasitic_preset* p = PRESETS; p->name; ++p) {
        if (items[0] == p->name) {
            m = p->model;
            first = 1;
        }
    }
    bool seen[2] = {false, false};
    for (std::size_t i = first; i < items.size(); ++i) {
        const std::string& item = items[i];
        const std::size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        int which = key == "Cp" || key == "cp" ? 0 : key == "Ls" || key == "ls" ? 1 : -1;
        double v = 0;
        if (which < 0 || eq == std::string::npos) {
            error = shown(item.c_str()) + " is neither Cp=VALUE, Ls=VALUE nor a preset (none";
            for (const parasitic_preset* p = PRESETS; p->name; ++p)
                error += std::string(", ") + p->name;
            error += ")";
            return false;
        }
        if (seen[which]) {
            error = key + " is given twice";
            return false;
        }
        seen[which] = true;
        if (!read(item.substr(eq + 1), v) || !std::isfinite(v) || v < 0) {
            error = key + " " + shown(item.substr(eq + 1).c_str()) + " is not a value of 0 or more";
            return false;
        }
        (which == 0 ? m.cp_farad : m.ls_henry) = v;
    }
    model = m;
    return true;
}

std::string parasitics_text(const parasitics& m) {
    if (m.cp_farad == 0 && m.ls_henry == 0) return "ideal parts";
    return "R + Ls = " + engineering_text(m.ls_henry, "H") +
           ", Cp = " + engineering_text(m.cp_farad, "F") + " across";
}

rf_sweep sweep_sparams(const circuit& c, double z1, double z2, const freq_grid& grid,
                       const parasitics& model) {
    constexpr double DEGREES = 57.295779513082320876798154814105;  // per radian
    rf_sweep sw;
    sw.z_ref[0] = z1;
    sw.z_ref[1] = z2;
    sw.model = model;
    sw.log = grid.log;
    for (double f : grid_frequencies(grid)) {
        const s_params sp = scattering(c, z1, z2, f, model);
        rf_point p;
        p.freq_hz = f;
        for (int i = 0; i < 2; ++i) {
            // The raw S-parameters are data, as computed; the reflections' figures follow the
            // resolution of reflection.h.
            for (int j = 0; j < 2; ++j) {
                p.s[i][j] = sp.s[i][j];
                const double mag = i == j ? resolved_magnitude(sp.s[i][j]) : fp_cabs(sp.s[i][j]);
                p.s_db[i][j] = 20 * fp_log10(mag);
                // A reflection below the resolution has no phase to speak of.
                p.phase_deg[i][j] =
                    mag == 0 ? 0 : fp_atan2(sp.s[i][j].imag(), sp.s[i][j].real()) * DEGREES;
            }
            const double mag = resolved_magnitude(sp.s[i][i]);
            p.return_loss_db[i] = return_loss_db(mag);
            p.vswr[i] = vswr_of(mag);
        }
        p.group_delay_s = sp.group_delay21_s;
        p.z_port[0] = (port_impedance(c, 0, z2, f, model));
        p.z_port[1] = (port_impedance(c, 1, z1, f, model));
        sw.points.push_back(p);
    }
    return sw;
}
