#include "cli/rf_report.h"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "common/output.h"

namespace {

std::string six_digits(double v) {
    char buf[32];
    return std::string(buf, format_g(buf, v));
}

std::string shortest(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, static_cast<std::size_t>(r.ptr - buf));
}

nlohmann::json pair(std::complex<double> z) {
    return nlohmann::json::array({rf_json_number(z.real()), rf_json_number(z.imag())});
}

std::string right(const std::string& text, std::size_t width) {
    return std::string(text.size() < width ? width - text.size() : 1, ' ') + text;
}

const char* const S_NAMES[2][2] = {{"s11", "s12"}, {"s21", "s22"}};

}  // namespace

std::string rf_text_section(const rf_sweep& sw, int max_rows) {
    const std::size_t n = sw.points.size();
    std::size_t step = 1;
    if (max_rows > 1 && n > static_cast<std::size_t>(max_rows))
        step = (n - 1 + static_cast<std::size_t>(max_rows) - 2) /
               (static_cast<std::size_t>(max_rows) - 1);
    std::string s = "S-parameters, port 1 referred to Z1 = " + six_digits(sw.z_ref[0]) +
                    " ohm, port 2 to Z2 = " + six_digits(sw.z_ref[1]) + " ohm\n";
    s += "Parts: " + parasitics_text(sw.model) + "\n";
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
    for (std::size_t i = 0; i < n; i += step) {
        auto row = [&](const rf_point& p) {
            s += right(six_digits(p.freq_hz), w0) + right(six_digits(p.s_db[0][0]), w) +
                 right(six_digits(p.s_db[1][1]), w) + right(six_digits(p.s_db[1][0]), w) +
                 right(six_digits(p.return_loss_db[0]), w) +
                 right(six_digits(p.return_loss_db[1]), w) + right(six_digits(p.vswr[0]), w) +
                 right(six_digits(p.vswr[1]), w) + "\n";
        };
        row(sw.points[i]);
        if (i + step >= n && i != n - 1) row(sw.points[n - 1]);
    }
    return s;
}

nlohmann::json rf_json_number(double v) {
    if (std::isfinite(v)) return v;
    return shortest(v);
}

nlohmann::json rf_json_section(const rf_sweep& sw) {
    nlohmann::json points = nlohmann::json::array();
    for (const rf_point& p : sw.points) {
        nlohmann::json j = nlohmann::json::object();
        j["freq_hz"] = rf_json_number(p.freq_hz);
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 2; ++k) {
                j[S_NAMES[i][k]] = pair(p.s[i][k]);
                j[std::string(S_NAMES[i][k]) + "_db"] = rf_json_number(p.s_db[i][k]);
            }
        for (int i = 0; i < 2; ++i) {
            const std::string port = std::to_string(i + 1);
            j["return_loss" + port + "_db"] = rf_json_number(p.return_loss_db[i]);
            j["vswr" + port] = rf_json_number(p.vswr[i]);
            j["z_port" + port + "_ohm"] = pair(p.z_port[i]);
        }
        points.push_back(std::move(j));
    }
    nlohmann::json out = nlohmann::json::object();
    out["z_ref_ohm"] = nlohmann::json::array({sw.z_ref[0], sw.z_ref[1]});
    out["parasitics"] = {{"cp_farad", sw.model.cp_farad}, {"ls_henry", sw.model.ls_henry}};
    out["log"] = sw.log;
    out["points"] = std::move(points);
    return out;
}

std::string rf_csv_section(const rf_sweep& sw) {
    std::string s = "freq_hz";
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k)
            s += std::string(",") + S_NAMES[i][k] + "_re," + S_NAMES[i][k] + "_im";
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k)
            s += std::string(",") + S_NAMES[i][k] + "_db";
    s += ",return_loss1_db,return_loss2_db,vswr1,vswr2,z_port1_re_ohm,z_port1_im_ohm,"
         "z_port2_re_ohm,z_port2_im_ohm\n";
    for (const rf_point& p : sw.points) {
        s += shortest(p.freq_hz);
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 2; ++k)
                s += "," + shortest(p.s[i][k].real()) + "," + shortest(p.s[i][k].imag());
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 2; ++k)
                s += "," + shortest(p.s_db[i][k]);
        s += "," + shortest(p.return_loss_db[0]) + "," + shortest(p.return_loss_db[1]) + "," +
             shortest(p.vswr[0]) + "," + shortest(p.vswr[1]);
        for (int i = 0; i < 2; ++i)
            s += "," + shortest(p.z_port[i].real()) + "," + shortest(p.z_port[i].imag());
        s += "\n";
    }
    return s;
}

std::string plot_title(const std::string& heading, const pad_network& network,
                       const parasitics& model) {
    std::string s = heading;
    for (std::size_t i = 0; i < network.c.parts.size(); ++i) {
        const double ohms = network.c.parts[i].ohms;
        s += (i ? ", " : ": ") + network.part_name[i] + " = " +
             (ohms == 0          ? std::string("link")
              : std::isinf(ohms) ? "open"
                                 : six_digits(ohms));
    }
    return s + " ohm\nparts: " + parasitics_text(model);
}

std::string plot_input(const rf_sweep& sw, const std::string& title) {
    std::string s = title + "\n--\n" + (sw.log ? "log" : "linear") + "\n";
    for (const rf_point& p : sw.points) {
        s += shortest(p.freq_hz) + " " + shortest(p.return_loss_db[0]) + " " +
             shortest(p.return_loss_db[1]) + " " + shortest(-p.s_db[1][0]) + "\n";
    }
    return s;
}
