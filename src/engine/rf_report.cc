#include "engine/rf_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/number_format.h"

namespace {

nlohmann::json pair(std::complex<double> z) {
    return nlohmann::json::array({json_value(z.real()), json_value(z.imag())});
}

std::string right(const std::string& text, std::size_t width) {
    return std::string(text.size() < width ? width - text.size() : 1, ' ') + text;
}

const char* const S_NAMES[2][2] = {{"s11", "s12"}, {"s21", "s22"}};

}  // namespace

std::string rf_text_section(const rf_sweep& sw, int max_rows) {
    const std::size_t n = sweep_size(sw);
    std::size_t step = 1;
    if (max_rows > 1 && n > static_cast<std::size_t>(max_rows))
        step = (n - 1 + static_cast<std::size_t>(max_rows) - 2) /
               (static_cast<std::size_t>(max_rows) - 1);
    std::string s = "S-parameters, port 1 referred to Z1 = " + text_number(sw.z_ref[0]) +
                    " ohm, port 2 to Z2 = " + text_number(sw.z_ref[1]) + " ohm\n";
    s += "Parts: " + parasitics_text(sw.model) +
         (sw.model_source.empty() ? "" : " (" + sw.model_source + ")") + "\n";
    if (sw.board.cn_farad > 0 || sw.board.lv_henry > 0)
        s += wrap_words("Board: " + board_text(sw.board, sw.balanced), 80, 2);
    std::size_t shown = 0;
    for (std::size_t i = 0; i < n; i += step)
        ++shown;
    if ((n - 1) % step != 0) ++shown;
    s += std::to_string(n) + " points, " + (sw.log ? "logarithmic" : "linear") + " sweep";
    if (shown < n)
        s += ", " + std::to_string(shown) + " shown (one in " + std::to_string(step) +
             " and the last)";
    s += "\n\n";
    const std::size_t w0 = 12, w = 9;
    s += right("freq [Hz]", w0) + right("S11 dB", w) + right("S22 dB", w) + right("S21 dB", w) +
         right("RL1 dB", w) + right("RL2 dB", w) + right("VSWR1", w) + right("VSWR2", w) + "\n";
    // The points shown, computed once for the three tables (only those of a deferred sweep).
    std::vector<rf_point> table, one;
    for (std::size_t i = 0; i < n; i += step) {
        sweep_points(sw, i, i + 1, one);
        table.push_back(one[0]);
        if (i + step >= n && i != n - 1) {
            sweep_points(sw, n - 1, n, one);
            table.push_back(one[0]);
        }
    }
    auto rows = [&](auto row) {
        for (const rf_point& p : table)
            row(p);
    };
    rows([&](const rf_point& p) {
        s += right(text_number(p.freq_hz), w0) + right(text_number(p.s_db[0][0]), w) +
             right(text_number(p.s_db[1][1]), w) + right(text_number(p.s_db[1][0]), w) +
             right(text_number(p.return_loss_db[0]), w) +
             right(text_number(p.return_loss_db[1]), w) + right(text_number(p.vswr[0]), w) +
             right(text_number(p.vswr[1]), w) + "\n";
    });
    // The phases, the group delay of S21, and the port impedances as R + jX, in tables of their
    // own within 80 columns.
    // The noise figure at the pad's temperature, when one is asked for, ends the table of the
    // phases and delay.
    const std::size_t wp = 13, wd = 13, wz = 14;
    s += "\n" + right("freq [Hz]", w0) + right("S11 deg", wp) + right("S22 deg", wp) +
         right("S21 deg", wp) + right("delay [s]", wd) + (sw.noise_text ? right("NF dB", w) : "") +
         "\n";
    rows([&](const rf_point& p) {
        s += right(text_number(p.freq_hz), w0) + right(text_number(p.phase_deg[0][0]), wp) +
             right(text_number(p.phase_deg[1][1]), wp) + right(text_number(p.phase_deg[1][0]), wp) +
             right(text_number(p.group_delay_s), wd) +
             (sw.noise_text ? right(text_number(p.noise_figure_db), w) : "") + "\n";
    });
    s += "\n" + right("freq [Hz]", w0) + right("R1 [ohm]", wz) + right("X1 [ohm]", wz) +
         right("R2 [ohm]", wz) + right("X2 [ohm]", wz) + "\n";
    rows([&](const rf_point& p) {
        s += right(text_number(p.freq_hz), w0) + right(text_number(p.z_port[0].real()), wz) +
             right(text_number(p.z_port[0].imag()), wz) +
             right(text_number(p.z_port[1].real()), wz) +
             right(text_number(p.z_port[1].imag()), wz) + "\n";
    });
    return s;
}

nlohmann::json rf_json_point(const rf_point& p) {
    nlohmann::json j = nlohmann::json::object();
    j["freq_hz"] = json_value(p.freq_hz);
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k) {
            j[S_NAMES[i][k]] = pair(p.s[i][k]);
            j[std::string(S_NAMES[i][k]) + "_db"] = json_value(p.s_db[i][k]);
            j[std::string(S_NAMES[i][k]) + "_deg"] = json_value(p.phase_deg[i][k]);
        }
    j["group_delay_s"] = json_value(p.group_delay_s);
    j["noise_figure_db"] = json_value(p.noise_figure_db);
    for (int i = 0; i < 2; ++i) {
        const std::string port = std::to_string(i + 1);
        j["return_loss" + port + "_db"] = json_value(p.return_loss_db[i]);
        j["vswr" + port] = json_value(p.vswr[i]);
        j["z_port" + port + "_ohm"] = pair(p.z_port[i]);
    }
    return j;
}

nlohmann::json rf_json_section(const rf_sweep& sw) {
    nlohmann::json points = nlohmann::json::array();
    std::vector<rf_point> all;
    sweep_points(sw, 0, sweep_size(sw), all);
    for (const rf_point& p : all)
        points.push_back(rf_json_point(p));
    nlohmann::json out = nlohmann::json::object();
    out["z_ref_ohm"] = nlohmann::json::array({sw.z_ref[0], sw.z_ref[1]});
    out["parasitics"] = {{"cp_farad", sw.model.cp_farad}, {"ls_henry", sw.model.ls_henry}};
    if (!sw.model_source.empty()) out["parasitics"]["source"] = sw.model_source;
    out["board"] = {{"cn_farad", sw.board.cn_farad},
                    {"lv_henry", sw.balanced ? 0.0 : sw.board.lv_henry},
                    {"ground", sw.balanced ? "plane" : "com"}};
    out["temperature_k"] = sw.temperature_k;
    out["log"] = sw.log;
    out["points"] = std::move(points);
    return out;
}

std::string rf_csv_section(const rf_sweep& sw, std::size_t from, std::size_t to) {
    if (from > 0) return rf_csv_rows(sw, from, to);
    return rf_csv_header() + rf_csv_rows(sw, 0, to);
}

std::string rf_csv_header() {
    std::string s = "freq_hz";
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k)
            s += std::string(",") + S_NAMES[i][k] + "_re," + S_NAMES[i][k] + "_im";
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k)
            s += std::string(",") + S_NAMES[i][k] + "_db";
    s += ",return_loss1_db,return_loss2_db,vswr1,vswr2,z_port1_re_ohm,z_port1_im_ohm,"
         "z_port2_re_ohm,z_port2_im_ohm";
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k)
            s += std::string(",") + S_NAMES[i][k] + "_deg";
    s += ",group_delay_s,noise_figure_db\n";
    return s;
}

namespace {

// The number as shortest_number writes it, at p; the end of what was written.
char* put_number(char* p, double v) {
    if (v == 0) v = 0;
    if (std::isnan(v)) {
        std::memcpy(p, "nan", 3);
        return p + 3;
    }
    if (std::isinf(v)) {
        if (v < 0) *p++ = '-';
        std::memcpy(p, "inf", 3);
        return p + 3;
    }
    return std::to_chars(p, p + 32, v).ptr;
}

// One row of the table, after `lead`, at p (room for the lead and 30 numbers of at most 24
// characters); the end of the row, its newline included.
char* put_row(char* p, const rf_point& pt, const std::string& lead) {
    std::memcpy(p, lead.data(), lead.size());
    p += lead.size();
    p = put_number(p, pt.freq_hz);
    auto add = [&p](double v) {
        *p++ = ',';
        p = put_number(p, v);
    };
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k) {
            add(pt.s[i][k].real());
            add(pt.s[i][k].imag());
        }
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k)
            add(pt.s_db[i][k]);
    add(pt.return_loss_db[0]);
    add(pt.return_loss_db[1]);
    add(pt.vswr[0]);
    add(pt.vswr[1]);
    for (int i = 0; i < 2; ++i) {
        add(pt.z_port[i].real());
        add(pt.z_port[i].imag());
    }
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k)
            add(pt.phase_deg[i][k]);
    add(pt.group_delay_s);
    add(pt.noise_figure_db);
    *p++ = '\n';
    return p;
}

}  // namespace

std::string rf_csv_rows(const rf_sweep& sw, std::size_t from, std::size_t to,
                        const std::string& lead) {
    std::string s;
    rf_csv_append_rows(sw, from, to, lead, s);
    return s;
}

void rf_csv_append_rows(const rf_sweep& sw, std::size_t from, std::size_t to,
                        const std::string& lead, std::string& out) {
    to = std::min(to, sweep_size(sw));
    if (from >= to) return;
    std::vector<rf_point> points;
    sweep_points(sw, from, to, points);
    // 30 numbers of at most 24 characters and their commas a row.
    const std::size_t most = lead.size() + 30 * 25 + 1;
    std::vector<char> row(most);
    out.reserve(out.size() + points.size() * (lead.size() + 560));
    for (const rf_point& p : points) {
        const char* end = put_row(row.data(), p, lead);
        out.append(row.data(), static_cast<std::size_t>(end - row.data()));
    }
}

std::string plot_title(const std::string& heading, const pad_network& network,
                       const parasitics& model) {
    std::string s = heading;
    for (std::size_t i = 0; i < network.c.parts.size(); ++i) {
        const double ohms = network.c.parts[i].ohms;
        s += (i ? ", " : ": ") + network.part_name[i] + " = " +
             (ohms == 0          ? std::string("link")
              : std::isinf(ohms) ? "open"
                                 : text_number(ohms));
    }
    s += " ohm\nparts: " + parasitics_text(model);
    if (network.board.cn_farad > 0 || network.board.lv_henry > 0)
        s += "\nboard: " + board_text(network.board, network.balanced);
    return s;
}

std::string plot_input(const rf_sweep& sw, const std::string& title) {
    std::string s = title + "\n--\n" + (sw.log ? "log" : "linear") + "\n";
    for (const rf_point& p : sw.points) {
        s += shortest_number(p.freq_hz) + " " + shortest_number(p.return_loss_db[0]) + " " +
             shortest_number(p.return_loss_db[1]) + " " + shortest_number(-p.s_db[1][0]) + "\n";
    }
    return s;
}
