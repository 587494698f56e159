// The reports of the command line: readable text or one JSON object, and SPICE subcircuits.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/pad_analysis.h"
#include "common/output.h"
#include "design/synthesis.h"

namespace {

// Six significant digits, as the interactive reports print them.
std::string g(double v) {
    char buf[32];
    return std::string(buf, format_g(buf, v));
}

// Every digit needed to read the same double back; JSON has no infinity or NaN, so those are
// null.
std::string json_number(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, static_cast<std::size_t>(r.ptr - buf));
}

std::string spice_number(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
    return std::string(buf, static_cast<std::size_t>(r.ptr - buf));
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// One pad built from given resistor values, and what it does.
struct pad_values {
    r_triple r;
    bool buildable;  // all three values finite and greater than 0
    pad_performance perf;
    pad_power power;
};

struct pad_report {
    pad_type type;
    const char* name;  // "T-pad", "Pi-pad"
    const char* key;   // "t", "pi"
    const char* arms;  // what R1, R2 and R3 are
    pad_values exact;
    pad_values standard;  // with --series
};

pad_values evaluate(pad_type type, const r_triple& r, const cli_request& req) {
    pad_values v;
    v.r = r;
    v.buildable = true;
    for (double x : r.r)
        v.buildable = v.buildable && std::isfinite(x) && x > 0;
    v.perf = analyse_pad(type, r, req.z1, req.z2);
    if (req.power_w > 0) v.power = pad_power_split(type, r, req.z2, req.power_w);
    return v;
}

std::vector<pad_report> make_pads(const cli_request& req) {
    std::vector<pad_report> pads;
    if (req.want_t) {
        pads.push_back({PAD_T,
                        "T-pad",
                        "t",
                        "R1 series arm at port 1, R2 series arm at port 2, R3 shunt arm",
                        {},
                        {}});
    }
    if (req.want_pi) {
        pads.push_back({PAD_PI,
                        "Pi-pad",
                        "pi",
                        "R1 shunt arm at port 1, R2 shunt arm at port 2, R3 series arm",
                        {},
                        {}});
    }
    for (pad_report& p : pads) {
        r_triple exact = p.type == PAD_T ? t_design(req.z1, req.z2, req.level_db)
                                         : pi_design(req.z1, req.z2, req.level_db);
        p.exact = evaluate(p.type, exact, req);
        if (req.series) {
            r_triple standard;
            for (int i = 0; i < 3; ++i)
                standard.r[i] = nearest_standard(*req.series, exact.r[i]);
            p.standard = evaluate(p.type, standard, req);
        }
    }
    return pads;
}

std::string subcircuit(const pad_report& p, const pad_values& v, const std::string& name,
                       const std::string& title) {
    for (double x : v.r.r) {
        // No simulator reads "inf" or "nan" as a resistance.
        if (!std::isfinite(x))
            return "* " + title + ": not every resistor is finite, no subcircuit\n";
    }
    std::string s = "* " + title + "\n.subckt " + name + " p1 p2 gnd\n";
    if (p.type == PAD_T) {
        s += "R1 p1 mid " + spice_number(v.r.r[0]) + "\n";
        s += "R2 mid p2 " + spice_number(v.r.r[1]) + "\n";
        s += "R3 mid gnd " + spice_number(v.r.r[2]) + "\n";
    } else {
        s += "R1 p1 gnd " + spice_number(v.r.r[0]) + "\n";
        s += "R2 p2 gnd " + spice_number(v.r.r[1]) + "\n";
        s += "R3 p1 p2 " + spice_number(v.r.r[2]) + "\n";
    }
    return s + ".ends " + name + "\n";
}

std::string subcircuits(const cli_request& req, const pad_report& p) {
    std::string about = g(req.z1) + " ohm to " + g(req.z2) + " ohm, " + g(req.level_db) + " dB";
    std::string s = subcircuit(p, p.exact, std::string("velt_") + p.key,
                               std::string(p.name) + ", exact values, " + about);
    if (req.series && p.standard.buildable) {
        std::string series = req.series->name;
        for (char& c : series)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        s += subcircuit(p, p.standard, std::string("velt_") + p.key + "_" + series,
                        std::string(p.name) + ", " + req.series->name + " values, " + about);
    }
    return s;
}

std::string warning_text(const cli_request& req, double min_loss) {
    if (req.z1 == req.z2 || req.level_db >= min_loss) return "";
    // Six digits, unless they would show the two as equal.
    std::string level = g(req.level_db), least = g(min_loss);
    if (level == least) {
        level = json_number(req.level_db);
        least = json_number(min_loss);
    }
    return level + " dB is below the minimum loss of " + least +
           " dB: some resistors are negative, and the pad cannot be built from passive "
           "resistors";
}

// Text: one aligned table per pad, a column for the exact values and one for the standard ones.
void text_report(const cli_request& req, const std::vector<pad_report>& pads, double min_loss) {
    std::string s = "Pad from Z1 = " + g(req.z1) + " ohm (port 1) to Z2 = " + g(req.z2) +
                    " ohm (port 2), loss " + g(req.level_db) + " dB\n";
    if (req.z1 != req.z2) s += "Minimum loss between the ports: " + g(min_loss) + " dB\n";
    std::string warning = warning_text(req, min_loss);
    if (!warning.empty()) s += "Warning: " + warning + ".\n";

    auto cell = [](const std::string& text) {
        return std::string(text.size() < 14 ? 14 - text.size() : 1, ' ') + text;
    };
    for (const pad_report& p : pads) {
        s += "\n" + std::string(p.name) + ": " + p.arms + "\n";
        s += std::string(24, ' ') + cell("exact") + (req.series ? cell(req.series->name) : "") +
             "\n";
        auto row = [&](const char* label, double exact, double standard, bool standard_known) {
            std::string line = std::string("  ") + label;
            line.resize(24, ' ');
            line += cell(g(exact));
            if (req.series) line += cell(standard_known ? g(standard) : "n/a");
            s += line + "\n";
        };
        const pad_values& e = p.exact;
        const pad_values& st = p.standard;
        bool known = st.buildable;
        for (int i = 0; i < 3; ++i) {
            std::string label = "R" + std::to_string(i + 1) + " [ohm]";
            row(label.c_str(), e.r.r[i], st.r.r[i], std::isfinite(st.r.r[i]));
        }
        row("Z at port 1 [ohm]", e.perf.z_port1, st.perf.z_port1, known);
        row("Z at port 2 [ohm]", e.perf.z_port2, st.perf.z_port2, known);
        row("return loss 1 [dB]", e.perf.return_loss1_db, st.perf.return_loss1_db, known);
        row("return loss 2 [dB]", e.perf.return_loss2_db, st.perf.return_loss2_db, known);
        row("loss [dB]", e.perf.loss_db, st.perf.loss_db, known);
        row("loss error [dB]", e.perf.loss_db - req.level_db, st.perf.loss_db - req.level_db,
            known);
        if (req.power_w > 0) {
            for (int i = 0; i < 3; ++i) {
                std::string label = "power in R" + std::to_string(i + 1) + " [W]";
                row(label.c_str(), e.power.r[i], st.power.r[i], known);
            }
            row("power into Z2 [W]", e.power.load, st.power.load, known);
        }
    }
    if (req.spice) {
        for (const pad_report& p : pads)
            s += "\n" + subcircuits(req, p);
    }
    out_str(OUT_STDOUT, s.c_str());
}

std::string json_pad_values(const cli_request& req, const pad_values& v) {
    std::string s = "{\"r1\": " + json_number(v.r.r[0]) + ", \"r2\": " + json_number(v.r.r[1]) +
                    ", \"r3\": " + json_number(v.r.r[2]) +
                    ", \"z_port1\": " + json_number(v.perf.z_port1) +
                    ", \"z_port2\": " + json_number(v.perf.z_port2) +
                    ", \"return_loss1_db\": " + json_number(v.perf.return_loss1_db) +
                    ", \"return_loss2_db\": " + json_number(v.perf.return_loss2_db) +
                    ", \"loss_db\": " + json_number(v.perf.loss_db) +
                    ", \"loss_error_db\": " + json_number(v.perf.loss_db - req.level_db);
    if (req.power_w > 0) {
        s += ", \"power_w\": {\"r1\": " + json_number(v.power.r[0]) +
             ", \"r2\": " + json_number(v.power.r[1]) + ", \"r3\": " + json_number(v.power.r[2]) +
             ", \"load\": " + json_number(v.power.load) + "}";
    } else {
        s += ", \"power_w\": null";
    }
    return s + "}";
}

void json_report(const cli_request& req, const std::vector<pad_report>& pads, double min_loss) {
    std::string warning = warning_text(req, min_loss);
    std::string s = "{\"z1\": " + json_number(req.z1) + ", \"z2\": " + json_number(req.z2) +
                    ", \"loss_db\": " + json_number(req.level_db) +
                    ", \"min_loss_db\": " + (req.z1 != req.z2 ? json_number(min_loss) : "null") +
                    ", \"warning\": " + (warning.empty() ? "null" : json_string(warning)) +
                    ", \"series\": " + (req.series ? json_string(req.series->name) : "null") +
                    ", \"power_in_w\": " + (req.power_w > 0 ? json_number(req.power_w) : "null") +
                    ", \"pads\": [";
    for (std::size_t i = 0; i < pads.size(); ++i) {
        const pad_report& p = pads[i];
        s += std::string(i ? ", " : "") + "{\"type\": \"" + p.key +
             "\", \"exact\": " + json_pad_values(req, p.exact) + ", \"standard\": ";
        if (!req.series) {
            s += "null";
        } else {
            s += json_pad_values(req, p.standard);
        }
        s += ", \"spice\": " + (req.spice ? json_string(subcircuits(req, p)) : "null") + "}";
    }
    s += "]}\n";
    out_str(OUT_STDOUT, s.c_str());
}

}  // namespace

void cli_design_report(const cli_request& req) {
    std::vector<pad_report> pads = make_pads(req);
    double min_loss = minimum_loss_db(req.z1, req.z2);
    if (req.json) {
        json_report(req, pads, min_loss);
    } else {
        text_report(req, pads, min_loss);
    }
}

void cli_minloss_report(const cli_request& req) {
    const bool equal = req.z1 == req.z2;
    const double loss = minimum_loss_db(req.z1, req.z2);
    const l_pad l = minimum_loss_pad(req.z1, req.z2);
    const char* series_port = req.z1 > req.z2 ? "1" : "2";
    const char* shunt_port = req.z1 > req.z2 ? "2" : "1";
    std::string s;
    if (req.json) {
        s = "{\"z1\": " + json_number(req.z1) + ", \"z2\": " + json_number(req.z2) +
            ", \"min_loss_db\": " + json_number(equal ? 0.0 : loss) + ", \"l_pad\": ";
        if (equal) {
            s += "null}\n";
        } else {
            s += "{\"series_ohm\": " + json_number(l.series) + ", \"series_port\": " + series_port +
                 ", \"shunt_ohm\": " + json_number(l.shunt) + ", \"shunt_port\": " + shunt_port +
                 "}}\n";
        }
    } else if (equal) {
        s = "Z1 and Z2 are both " + g(req.z1) + " ohm: the minimum loss is 0 dB, no pad needed\n";
    } else {
        s = "Minimum loss between Z1 = " + g(req.z1) + " ohm and Z2 = " + g(req.z2) +
            " ohm: " + g(loss) + " dB\n" + "L-pad: series arm " + g(l.series) + " ohm at port " +
            series_port + ", shunt arm " + g(l.shunt) + " ohm across port " + shunt_port + "\n";
    }
    out_str(OUT_STDOUT, s.c_str());
}
