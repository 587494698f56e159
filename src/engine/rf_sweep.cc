#include "engine/rf_sweep.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/fp_math.h"
#include "engine/number_format.h"
#include "engine/pad_analysis.h"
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

// Generic boards of FR4: a starting point to edit. Cn is about two lands of a small chip part
// and their track over the plane, fringing included; Lv a via of 0.3 mm through the height.
const board_preset BOARD_PRESETS[] = {
    {"fr4-0.2mm",
     "ground plane 0.2 mm under the lands (a board of four layers)",
     {0.1e-12, 0.15e-9}},
    {"fr4-1.6mm", "ground plane on the far side of a 1.6 mm board", {0.03e-12, 1.3e-9}},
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

double grid_frequency(const freq_grid& g, int i) {
    if (i == 0) return g.start_hz;
    if (i == g.points - 1) return g.stop_hz;
    const double a = g.start_hz, b = g.stop_hz;
    const double t = double(i) / (g.points - 1);
    return g.log ? a * fp_pow(b / a, t) : a + (b - a) * t;
}

std::vector<double> grid_frequencies(const freq_grid& g) {
    std::vector<double> f(static_cast<std::size_t>(g.points));
    for (int i = 0; i < g.points; ++i)
        f[static_cast<std::size_t>(i)] = grid_frequency(g, i);
    return f;
}

const parasitic_preset* parasitic_presets() {
    return PRESETS;
}

namespace {

// A model of two values: "none", "K1=VALUE,K2=VALUE" (either may be left out and is then 0), or
// the name of a preset optionally followed by ",K1=..." or ",K2=..." to change its values. A key
// may be written as given or in lower case.
struct two_value_preset {
    const char* name;
    double value[2];
};

bool parse_two_values(const std::string& text, number_reader read, const char* const (&keys)[2],
                      const std::vector<two_value_preset>& presets, double (&out)[2],
                      std::string& error) {
    if (text == "none") {
        out[0] = out[1] = 0;
        return true;
    }
    double m[2] = {0, 0};
    std::vector<std::string> items = split(text, ',');
    std::size_t first = 0;
    for (const two_value_preset& p : presets) {
        if (items[0] == p.name) {
            m[0] = p.value[0];
            m[1] = p.value[1];
            first = 1;
        }
    }
    auto lower = [](std::string k) {
        for (char& c : k)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return k;
    };
    bool seen[2] = {false, false};
    for (std::size_t i = first; i < items.size(); ++i) {
        const std::string& item = items[i];
        const std::size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        int which = -1;
        for (int k = 0; k < 2; ++k)
            if (key == keys[k] || key == lower(keys[k])) which = k;
        double v = 0;
        if (which < 0 || eq == std::string::npos) {
            error = shown(item.c_str()) + " is neither " + keys[0] + "=VALUE, " + keys[1] +
                    "=VALUE nor a preset (none";
            for (const two_value_preset& p : presets)
                error += std::string(", ") + p.name;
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
        m[which] = v;
    }
    out[0] = m[0];
    out[1] = m[1];
    return true;
}

}  // namespace

bool parse_parasitics(const std::string& text, number_reader read, parasitics& model,
                      std::string& error) {
    std::vector<two_value_preset> presets;
    for (const parasitic_preset* p = PRESETS; p->name; ++p)
        presets.push_back({p->name, {p->model.cp_farad, p->model.ls_henry}});
    double v[2];
    if (!parse_two_values(text, read, {"Cp", "Ls"}, presets, v, error)) return false;
    model.cp_farad = v[0];
    model.ls_henry = v[1];
    return true;
}

const board_preset* board_presets() {
    return BOARD_PRESETS;
}

bool parse_board(const std::string& text, number_reader read, board_parasitics& board,
                 std::string& error) {
    std::vector<two_value_preset> presets;
    for (const board_preset* p = BOARD_PRESETS; p->name; ++p)
        presets.push_back({p->name, {p->board.cn_farad, p->board.lv_henry}});
    double v[2];
    if (!parse_two_values(text, read, {"Cn", "Lv"}, presets, v, error)) return false;
    board.cn_farad = v[0];
    board.lv_henry = v[1];
    return true;
}

std::string board_text(const board_parasitics& b, bool balanced) {
    if (b.cn_farad == 0 && b.lv_henry == 0) return "no board";
    if (balanced)
        return "Cn = " + engineering_text(b.cn_farad, "F") +
               " from each node to a ground plane under both legs, tied to neither port; no "
               "vias";
    return "Cn = " + engineering_text(b.cn_farad, "F") +
           " from each node to ground, Lv = " + engineering_text(b.lv_henry, "H") + " per via";
}

std::string parasitics_text(const parasitics& m) {
    if (m.cp_farad == 0 && m.ls_henry == 0) return "ideal parts";
    return "R + Ls = " + engineering_text(m.ls_henry, "H") +
           ", Cp = " + engineering_text(m.cp_farad, "F") + " across";
}

namespace {

bool same_bits(cplx x, cplx y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
}

rf_point sweep_point(const circuit& c, double z1, double z2, double f, const parasitics& model,
                     double temperature_k, mna_buffers& buffers) {
    constexpr double DEGREES = 57.295779513082320876798154814105;  // per radian
    rf_point p;
    const s_params sp = scattering(c, z1, z2, f, model, buffers, p.z_port, true);
    p.freq_hz = f;
    double gamma[2];
    for (int i = 0; i < 2; ++i) {
        // The raw S-parameters are data, as computed; the reflections' figures follow the
        // resolution of reflection.h.
        for (int j = 0; j < 2; ++j) {
            p.s[i][j] = sp.s[i][j];
            // S21 and S22 of a symmetric pad are often S12 and S11 bit for bit, and so are
            // their figures.
            if (i == 1 && same_bits(sp.s[1][j], sp.s[0][1 - j])) {
                p.s_db[1][j] = p.s_db[0][1 - j];
                p.phase_deg[1][j] = p.phase_deg[0][1 - j];
                if (i == j) gamma[i] = gamma[0];
                continue;
            }
            const double mag = i == j ? resolved_magnitude(sp.s[i][j]) : fp_cabs(sp.s[i][j]);
            if (i == j) gamma[i] = mag;
            p.s_db[i][j] = 20 * fp_log10(mag);
            // A reflection below the resolution has no phase to speak of.
            p.phase_deg[i][j] =
                mag == 0 ? 0 : fp_atan2(sp.s[i][j].imag(), sp.s[i][j].real()) * DEGREES;
        }
        // -20 log10 |Sii| is the negated decibels, but for the ends return_loss_db names.
        const double mag = gamma[i];
        p.return_loss_db[i] = mag == 0 || mag == 1 ? return_loss_db(mag) : -p.s_db[i][i];
        p.vswr[i] = vswr_of(mag);
    }
    p.group_delay_s = sp.group_delay21_s;
    p.noise_figure_db = noise_figure_db(c, sp, temperature_k);
    return p;
}

}  // namespace

rf_sweep deferred_sweep(const circuit& c, double z1, double z2, const freq_grid& grid,
                        const parasitics& model, double temperature_k) {
    rf_sweep sw;
    sw.z_ref[0] = z1;
    sw.z_ref[1] = z2;
    sw.model = model;
    sw.temperature_k = temperature_k;
    sw.log = grid.log;
    sw.deferred = true;
    sw.swept = c;
    sw.grid = grid;
    return sw;
}

rf_sweep sweep_sparams(const circuit& c, double z1, double z2, const freq_grid& grid,
                       const parasitics& model, double temperature_k) {
    return with_points(deferred_sweep(c, z1, z2, grid, model, temperature_k));
}

std::size_t sweep_size(const rf_sweep& sw) {
    return sw.deferred ? static_cast<std::size_t>(sw.grid.points) : sw.points.size();
}

void sweep_points(const rf_sweep& sw, std::size_t from, std::size_t to,
                  std::vector<rf_point>& out) {
    out.clear();
    if (!sw.deferred) {
        out.assign(sw.points.begin() + static_cast<std::ptrdiff_t>(from),
                   sw.points.begin() + static_cast<std::ptrdiff_t>(to));
        return;
    }
    // One set of buffers for every solve: the circuit is the same at every point.
    mna_buffers buffers;
    buffers.remember = true;
    out.reserve(to - from);
    for (std::size_t i = from; i < to; ++i)
        out.push_back(sweep_point(sw.swept, sw.z_ref[0], sw.z_ref[1],
                                  grid_frequency(sw.grid, static_cast<int>(i)), sw.model,
                                  sw.temperature_k, buffers));
}

rf_sweep with_points(const rf_sweep& sw) {
    rf_sweep full = sw;
    if (!sw.deferred) return full;
    sweep_points(sw, 0, sweep_size(sw), full.points);
    full.deferred = false;
    full.swept = circuit();
    full.grid = freq_grid();
    return full;
}
