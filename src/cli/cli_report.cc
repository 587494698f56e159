// The reports of the command line: readable text or one JSON object, and SPICE subcircuits.
// Each section of a report is a function that returns its text or its JSON value.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_analysis.h"
#include "cli/cli_sweep.h"
#include "cli/pad_analysis.h"
#include "cli/pad_circuits.h"
#include "cli/pad_spice.h"
#include "cli/section_format.h"
#include "cli/standard_choice.h"
#include "cli/tolerance_report.h"
#include "cli/topology_report.h"
#include "common/output.h"

namespace {

using json = nlohmann::ordered_json;

constexpr int ALTERNATIVES = 2;     // sets shown after the chosen one
constexpr double LOW_PART_OHM = 1;  // parts outside these carry a warning
constexpr double HIGH_PART_OHM = 1e7;
constexpr double HIGH_LOSS_DB = 40;  // the warnings suggest cascaded pads from here on

// Six significant digits, as the interactive reports print them.
std::string g(double v) {
    char buf[32];
    return std::string(buf, format_g(buf, v));
}

// Every digit needed to read the same double back.
std::string exact_digits(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, static_cast<std::size_t>(r.ptr - buf));
}

// A number in JSON: JSON has no infinity or NaN, so those are the strings "inf", "-inf" and
// "nan"; null stands for a value that does not exist (no buildable part).
json number(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return v;
}

// One column of a pad's table: a set of arms and what the pad built from them does.
struct column {
    std::string key;    // "exact", "nearest", "chosen", "alternative", "two_part"
    std::string title;  // heading in the text
    std::string spice;  // subcircuit name
    int rank = 0;       // place under the objective (chosen 1, alternatives 2, 3)
    bool buildable = true;
    pad_arm arm[MAX_ARMS];  // the first arm_count of the pad's design
    pad_performance perf{};
    double loss_error_db = 0;
    double score = 0;
    bool scored = false;
    circuit_power power;                    // with --power, one entry per part
    std::vector<column_analysis> analysis;  // one when the analyses run on this column
};

struct pad_report {
    pad_design d;                   // the exact arms
    std::string name;               // "T-pad", "Pi-pad", ...
    std::string key;                // "t", "pi", ...
    std::string arms;               // what R1, R2, ... are
    double level_db;                // the loss the pad is made for
    std::vector<column> columns;    // exact, nearest, chosen, two-part: the table
    std::vector<column> next_sets;  // the alternatives
    std::vector<std::string> notes;
};

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int part_count(const pad_arm& a) {
    return a.parts.join == arm_join::single ? 1 : 2;
}

// The parts of arm i in the pad's circuit: both legs of a balanced arm, each of one or two
// parts (the arms are added in order, the legs of an arm one after the other).
int arm_part_count(const column& c, const pad_report& p, int i) {
    return arm_legs(p.d, i) * part_count(c.arm[i]);
}

int first_part(const column& c, const pad_report& p, int i) {
    int first = 0;
    for (int k = 0; k < i; ++k)
        first += arm_part_count(c, p, k);
    return first;
}

double arm_power(const column& c, const pad_report& p, int i) {
    double w = 0;
    for (int k = 0; k < arm_part_count(c, p, i); ++k)
        w += c.power.part_w[static_cast<std::size_t>(first_part(c, p, i) + k)];
    return w;
}

// The power entering port 1 with --power: as given, or what enters from a Z1 source that makes it
// available, less what the mismatch reflects.
double entering_w(const column& c, const cli_request& req) {
    if (req.analysis.source == drive_reference::entering) return req.power_w;
    return req.power_w * (1 - c.perf.gamma1 * c.perf.gamma1);
}

void analyse(column& c, const pad_report& p, const cli_request& req) {
    if (!c.buildable) return;
    const circuit circ = built_network(p.d, c.arm).c;
    c.perf = analyse_circuit(circ, req.z1, req.z2);
    c.loss_error_db = design_loss_db(p.d, c.perf) - p.level_db;
    if (req.power_w > 0) c.power = power_split(circ, req.z2, entering_w(c, req));
}

// The exact pad as it is by construction: no reflection at a matched port, whatever rounding
// leaves in the port impedances.
pad_performance matched_by_construction(const pad_design& d, const pad_performance& perf) {
    const pad_performance m = as_matched(perf);
    if (d.matched_port == 0) return m;
    pad_performance p = perf;
    if (d.matched_port == 1) {
        p.gamma1 = m.gamma1;
        p.return_loss1_db = m.return_loss1_db;
        p.vswr1 = m.vswr1;
    } else {
        p.gamma2 = m.gamma2;
        p.return_loss2_db = m.return_loss2_db;
        p.vswr2 = m.vswr2;
    }
    return p;
}

column from_set(const standard_set& s, const std::string& key, const std::string& title,
                const std::string& spice, int rank) {
    column c;
    c.key = key;
    c.title = title;
    c.spice = spice;
    c.rank = rank;
    for (int i = 0; i < MAX_ARMS; ++i)
        c.arm[i] = s.arm[i];
    c.score = s.score;
    c.scored = rank > 0;
    return c;
}

std::string arm_name(int i) {
    return "R" + std::to_string(i + 1);
}

void standard_columns(pad_report& p, const cli_request& req) {
    const choice_options& opt = req.choice;
    const std::string series = opt.series->name;
    const std::string base = std::string("velt_") + p.key + "_" + lower(series);
    const standard_pads single =
        choose_standard(p.d, req.z1, req.z2, p.level_db, opt, false, 1 + ALTERNATIVES);
    if (!single.buildable) {
        // The nearest values of the arms that have one, and none for the others; no set is
        // chosen.
        column nearest = from_set(single.nearest, "nearest", series + " nearest", "", 0);
        nearest.buildable = false;
        column chosen = nearest;
        chosen.key = "chosen";
        chosen.title = series + " chosen";
        p.columns.push_back(nearest);
        p.columns.push_back(chosen);
        for (int i = 0; i < p.d.arm_count; ++i) {
            const double x = p.d.arm[i];
            if (std::fabs(x) < opt.min_r_ohm || std::fabs(x) > opt.max_r_ohm) continue;
            if (!(x > 0)) {
                p.notes.push_back("Note: " + arm_name(i) + " (" + g(x) +
                                  " ohm) has no standard value: no passive part stands for it.");
            } else if (single.nearest.arm[i].kind == arm_kind::none) {
                p.notes.push_back("Note: " + arm_name(i) + " (" + g(x) +
                                  " ohm) has no standard value: the values of the series around "
                                  "it are beyond the range of numbers.");
            }
        }
        return;
    }
    p.columns.push_back(
        from_set(single.nearest, "nearest", series + " nearest", base + "_nearest", 0));
    for (std::size_t k = 0; k < single.ranked.size(); ++k) {
        if (k == 0) {
            p.columns.push_back(
                from_set(single.ranked[0], "chosen", series + " chosen", base + "_chosen", 1));
        } else {
            p.next_sets.push_back(from_set(single.ranked[k], "alternative",
                                           series + " alternative " + std::to_string(k),
                                           base + "_alt" + std::to_string(k), int(k) + 1));
        }
    }
    if (req.two_parts) {
        const standard_pads pairs = choose_standard(p.d, req.z1, req.z2, p.level_db, opt, true, 1);
        if (!pairs.ranked.empty())
            p.columns.push_back(
                from_set(pairs.ranked[0], "two_part", series + " x2", base + "_x2", 1));
    }
    if (single.ranked.empty()) {
        p.notes.push_back("Note: no set of " + series + " values has a finite score under " +
                          "--optimize " + objective_name(opt.goal) + ", so none is chosen.");
    }
    if (single.degenerate) {
        for (int i = 0; i < p.d.arm_count; ++i) {
            const pad_arm& a = single.nearest.arm[i];
            if (a.kind == arm_kind::link) {
                p.notes.push_back("Note: " + arm_name(i) + " (" + g(p.d.arm[i]) +
                                  " ohm) is below --min-r and is built as a link (0 ohm).");
            } else if (a.kind == arm_kind::open) {
                p.notes.push_back("Note: " + arm_name(i) + " (" + g(p.d.arm[i]) +
                                  " ohm) is above --max-r and is left open.");
            }
        }
        const bool near_minimum =
            req.z1 != req.z2 && std::fabs(req.level_db - minimum_loss_db(req.z1, req.z2)) < 1;
        if (near_minimum) {
            p.notes.push_back(
                "Note: the standard columns are the L-pad of that circuit, and are "
                "analysed as such; see 'velt minloss " +
                g(req.z1) + " " + g(req.z2) + "'.");
        } else {
            p.notes.push_back(
                "Note: the standard columns are analysed as built with that arm; a "
                "loss this high is better split over cascaded pads.");
        }
    }
}

// Parts outside 1 ohm to 10 Mohm are hard to buy and to trust.
void part_warnings(pad_report& p, double level_db) {
    for (const column& c : p.columns) {
        if (c.key == "exact" || !c.buildable) continue;
        for (int i = 0; i < p.d.arm_count; ++i) {
            if (c.arm[i].kind != arm_kind::resistor) continue;
            for (int k = 0; k < part_count(c.arm[i]); ++k) {
                const double v = c.arm[i].parts.part[k];
                if (v >= LOW_PART_OHM && v <= HIGH_PART_OHM) continue;
                const bool low = v < LOW_PART_OHM;
                // Tiny shunt arms and huge series arms come from very high losses.
                const bool high_loss = level_db >= HIGH_LOSS_DB;
                p.notes.push_back("Warning: " + arm_name(i) + " of the " + c.title + " set has a " +
                                  g(v) + " ohm part, " + (low ? "below 1 ohm" : "above 10 Mohm") +
                                  (high_loss
                                       ? "; a loss this high is better split over cascaded pads."
                                   : low ? "; leads and tracks add to it."
                                         : "; leakage and capacitance change it."));
            }
        }
    }
}

// What the arms of a pad are, in the heading of its table: the T and Pi as they always read,
// the other types from their roles.
std::string arms_text(const pad_design& d) {
    if (d.type == pad_topology::t)
        return "R1 series arm at port 1, R2 series arm at port 2, R3 shunt arm";
    if (d.type == pad_topology::pi)
        return "R1 shunt arm at port 1, R2 shunt arm at port 2, R3 series arm";
    std::string s;
    for (int k = 0; k < d.arm_count; ++k)
        s += (k ? ", " : "") + arm_label(d, k) + " " + arm_role(d, k);
    return s;
}

std::string arm_cell(const column& c, int i);

// The tolerance, Monte Carlo and fault analyses of the columns they are asked for.
void analyse_columns(pad_report& p, const cli_request& req) {
    const cli_request::analyses& a = req.analysis;
    if (!a.corners && !a.ratings) return;
    const struct {
        const char* key;
        unsigned bit;
    } keys[] = {{"exact", COLUMN_EXACT},
                {"nearest", COLUMN_NEAREST},
                {"chosen", COLUMN_CHOSEN},
                {"two_part", COLUMN_TWO_PART}};
    for (column& c : p.columns) {
        bool wanted = false;
        for (const auto& k : keys)
            wanted = wanted || (c.key == k.key && (a.columns & k.bit));
        if (!wanted) continue;
        const std::string title = c.key == "exact" ? "exact" : c.title;
        // Only passive parts of finite value make a pad that can be built.
        bool passive = c.buildable;
        for (int i = 0; passive && i < p.d.arm_count; ++i) {
            if (c.arm[i].kind != arm_kind::resistor) continue;
            for (int k = 0; k < part_count(c.arm[i]); ++k) {
                const double v = c.arm[i].parts.part[k];
                passive = passive && std::isfinite(v) && v >= 0;
            }
        }
        if (!passive) {
            p.notes.push_back("Note: the " + title +
                              " column cannot be built; it has no tolerance or fault analysis.");
            continue;
        }
        // The circuit as built, its parts named as the network names them: both legs of a
        // balanced arm, both parts of a pair.
        const pad_network net = built_network(p.d, c.arm);
        std::string about = p.name + ", " + title + ":";
        for (int i = 0; i < p.d.arm_count; ++i)
            about += (i ? ", " : " ") + arm_name(i) + " " + arm_cell(c, i);
        c.analysis.push_back(analyse_column(req, net.c, net.part_name, about + " ohm"));
    }
}

std::vector<pad_report> make_pads(const cli_request& req) {
    std::vector<pad_report> pads;
    for (pad_topology type : req.types) {
        pad_report p;
        p.d = design_topology(type, req.z1, req.z2, req.level_db, req.orient);
        if (type == pad_topology::t || type == pad_topology::pi) {
            // The arms of the interactive design, which holds at the singular point too.
            const r_triple r = exact_design(type == pad_topology::t ? PAD_T : PAD_PI, req.z1,
                                            req.z2, req.level_db);
            for (int i = 0; i < 3; ++i)
                p.d.arm[i] = r.r[i];
        }
        p.name = topology_name(type);
        p.key = topology_key(type);
        p.arms = arms_text(p.d);
        p.level_db = design_level_db(type, req.z1, req.z2, req.level_db);
        if (p.d.matched_port != 0) {
            p.notes.push_back("Note: matched at port " + std::to_string(p.d.matched_port) +
                              " only; port " + std::to_string(3 - p.d.matched_port) +
                              " is not matched; loss is the insertion loss.");
        }
        pads.push_back(p);
    }
    for (pad_report& p : pads) {
        column e;
        e.key = e.title = "exact";
        e.spice = std::string("velt_") + p.key;
        bool finite = true;
        for (int i = 0; i < p.d.arm_count; ++i) {
            e.arm[i] = resistor_arm(single_arm(p.d.arm[i]));
            finite = finite && std::isfinite(p.d.arm[i]);
        }
        p.columns.push_back(e);
        if (req.choice.series) standard_columns(p, req);
        for (column& c : p.columns)
            analyse(c, p, req);
        for (column& c : p.next_sets)
            analyse(c, p, req);
        // The exact pad is matched by construction; rounding leaves some 300 dB.
        if (finite) p.columns[0].perf = matched_by_construction(p.d, p.columns[0].perf);
        part_warnings(p, req.level_db);
        analyse_columns(p, req);
    }
    return pads;
}

// --- SPICE -------------------------------------------------------------------------------

std::string subcircuit(const pad_report& p, const column& c, const cli_request& req) {
    const std::string about = std::string(p.name) + ", " + c.title + " values, " + g(req.z1) +
                              " ohm to " + g(req.z2) + " ohm, " + g(p.level_db) + " dB";
    if (!c.buildable) return "* " + about + ": no standard value for every arm, no subcircuit\n";
    // The other types, and every type with the parasitic model of --parasitics, as the card
    // of its circuit; the ideal T and Pi keep their own layout.
    const bool t_or_pi = p.d.type == pad_topology::t || p.d.type == pad_topology::pi;
    if (!t_or_pi || req.model.cp_farad > 0 || req.model.ls_henry > 0)
        return spice_card(built_network(p.d, c.arm), c.spice, about, req.model);
    for (const pad_arm& a : c.arm) {
        // No simulator reads "inf" or "nan" as a resistance.
        if (a.kind == arm_kind::resistor &&
            (!std::isfinite(a.parts.part[0]) || !std::isfinite(a.parts.part[1])))
            return "* " + about + ": not every resistor is finite, no subcircuit\n";
    }
    std::string s = "* " + about + "; ports p1, p2 and com, the common terminal\n";
    s += ".subckt " + c.spice + " p1 p2 com\n";
    const char* ends[2][3][2] = {{{"p1", "mid"}, {"mid", "p2"}, {"mid", "com"}},
                                 {{"p1", "com"}, {"p2", "com"}, {"p1", "p2"}}};
    const int layout = p.d.type == pad_topology::t ? 0 : 1;
    for (int i = 0; i < 3; ++i) {
        const std::string a = ends[layout][i][0], b = ends[layout][i][1];
        const pad_arm& arm = c.arm[i];
        const std::string name = arm_name(i);
        if (arm.kind == arm_kind::link) {
            s += "* " + name + " is a link\nV" + name + " " + a + " " + b + " 0\n";
        } else if (arm.kind == arm_kind::open) {
            s += "* " + name + " is open: no part\n";
        } else if (arm.parts.join == arm_join::single) {
            s += name + " " + a + " " + b + " " + exact_digits(arm.parts.part[0]) + "\n";
        } else if (arm.parts.join == arm_join::series) {
            const std::string m = lower(name) + "m";
            s += name + "a " + a + " " + m + " " + exact_digits(arm.parts.part[0]) + "\n";
            s += name + "b " + m + " " + b + " " + exact_digits(arm.parts.part[1]) + "\n";
        } else {
            s += name + "a " + a + " " + b + " " + exact_digits(arm.parts.part[0]) + "\n";
            s += name + "b " + a + " " + b + " " + exact_digits(arm.parts.part[1]) + "\n";
        }
    }
    return s + ".ends " + c.spice + "\n";
}

std::string subcircuits(const pad_report& p, const cli_request& req) {
    std::string s;
    for (const column& c : p.columns)
        s += subcircuit(p, c, req);
    for (const column& c : p.next_sets)
        s += subcircuit(p, c, req);
    return s;
}

// --- Text --------------------------------------------------------------------------------

std::string warning_text(const cli_request& req, double min_loss) {
    if (req.z1 == req.z2 || req.level_db >= min_loss) return "";
    // Six digits, unless they would show the two as equal.
    std::string level = g(req.level_db), least = g(min_loss);
    if (level == least) {
        level = exact_digits(req.level_db);
        least = exact_digits(min_loss);
    }
    return level + " dB is below the minimum loss of " + least +
           " dB: some resistors are negative, and the pad cannot be built from passive "
           "resistors";
}

std::string cell(const std::string& text) {
    return std::string(text.size() < 14 ? 14 - text.size() : 1, ' ') + text;
}

// The name of an arm's kind, as the text and the JSON reports give it.
const char* kind_name(arm_kind k) {
    switch (k) {
        case arm_kind::resistor:
            return "resistor";
        case arm_kind::link:
            return "link";
        case arm_kind::open:
            return "open";
        case arm_kind::none:
            break;
    }
    return "none";
}

std::string arm_cell(const column& c, int i) {
    if (c.arm[i].kind != arm_kind::resistor) return kind_name(c.arm[i].kind);
    return g(arm_ohms(c.arm[i].parts)) + (c.arm[i].parts.join == arm_join::single ? "" : "*");
}

// How far a resistor is from its exact value; NaN for a link or an open arm, which stand for
// a limit, not a value.
double deviation_pct(const column& c, const pad_report& p, int i) {
    if (c.key == "exact") return 0;
    if (c.arm[i].kind != arm_kind::resistor) return std::nan("");
    return (pad_arm_ohms(c.arm[i]) / p.d.arm[i] - 1) * 100;
}

std::string pad_table_text(const pad_report& p, const cli_request& req) {
    std::string s = "\n" + wrap_at_commas(p.name + ": " + p.arms, 80, 2) + std::string(24, ' ');
    for (const column& c : p.columns)
        s += cell(c.title);
    s += "\n";
    auto row = [&](const std::string& label, auto value) {
        std::string line = "  " + label;
        line.resize(24, ' ');
        for (const column& c : p.columns)
            line += cell(c.buildable ? value(c) : std::string("n/a"));
        s += line + "\n";
    };
    for (int i = 0; i < p.d.arm_count; ++i) {
        std::string line = "  " + arm_name(i) + " [ohm]";
        line.resize(24, ' ');
        for (const column& c : p.columns)
            line += cell(arm_cell(c, i));
        s += line + "\n";
    }
    if (p.columns.size() > 1) {
        for (int i = 0; i < p.d.arm_count; ++i) {
            row(arm_name(i) + " deviation [%]", [&](const column& c) {
                return c.arm[i].kind == arm_kind::resistor ? g(deviation_pct(c, p, i))
                                                           : std::string("-");
            });
        }
    }
    row("Z at port 1 [ohm]", [](const column& c) { return g(c.perf.z_port1); });
    row("Z at port 2 [ohm]", [](const column& c) { return g(c.perf.z_port2); });
    row("return loss 1 [dB]", [](const column& c) { return g(c.perf.return_loss1_db); });
    row("return loss 2 [dB]", [](const column& c) { return g(c.perf.return_loss2_db); });
    row("VSWR 1", [](const column& c) { return g(c.perf.vswr1); });
    row("VSWR 2", [](const column& c) { return g(c.perf.vswr2); });
    row("loss [dB]", [](const column& c) { return g(c.perf.loss_db); });
    row("insertion loss [dB]", [](const column& c) { return g(c.perf.insertion_loss_db); });
    row("loss error [dB]", [](const column& c) { return g(c.loss_error_db); });
    if (req.power_w > 0) {
        for (int i = 0; i < p.d.arm_count; ++i)
            row("power in " + arm_name(i) + " [W]",
                [&](const column& c) { return g(arm_power(c, p, i)); });
        row("power into Z2 [W]", [](const column& c) { return g(c.power.load_w); });
    }
    return s;
}

// The parts of two-part arms, marked * in the table.
std::string two_part_text(const pad_report& p, const cli_request& req) {
    std::string s;
    for (const column& c : p.columns) {
        if (!c.buildable) continue;
        for (int i = 0; i < p.d.arm_count; ++i) {
            const pad_arm& a = c.arm[i];
            if (a.kind != arm_kind::resistor || a.parts.join == arm_join::single) continue;
            const bool series = a.parts.join == arm_join::series;
            s += "  " + c.title + " " + arm_name(i) + ": " + g(a.parts.part[0]) +
                 (series ? " + " : " || ") + g(a.parts.part[1]) + " ohm (" +
                 (series ? "series" : "parallel") + ") = " + g(arm_ohms(a.parts)) + " ohm, " +
                 g(deviation_pct(c, p, i)) + " %";
            if (req.power_w > 0) {
                // The parts of one leg (each leg of a balanced arm takes the same).
                const int first = first_part(c, p, i);
                s += "\n      power " + g(c.power.part_w[static_cast<std::size_t>(first)]) +
                     " W + " + g(c.power.part_w[static_cast<std::size_t>(first + 1)]) + " W";
            }
            s += "\n";
        }
    }
    return s.empty() ? s : "  * two parts:\n" + s;
}

std::string next_sets_text(const pad_report& p, const cli_request& req) {
    if (!req.choice.series) return "";
    std::string s;
    for (const column& c : p.next_sets) {
        s += "  " + std::to_string(c.rank) + ". ";
        for (int i = 0; i < p.d.arm_count; ++i)
            s += (i ? ", " : "") + arm_name(i) + " " + arm_cell(c, i);
        s += " ohm\n     loss error " + g(c.loss_error_db) + " dB, return loss " +
             g(c.perf.return_loss1_db) + " dB / " + g(c.perf.return_loss2_db) + " dB\n";
    }
    if (s.empty()) return s;
    return "  Next sets by --optimize " + std::string(objective_name(req.choice.goal)) +
           " (the chosen set is 1.):\n" + s;
}

std::string notes_text(const pad_report& p) {
    std::string s;
    for (const std::string& n : p.notes)
        s += n + "\n";
    return s;
}

std::string heading_text(const cli_request& req, double min_loss) {
    std::string s = "Pad from Z1 = " + g(req.z1) + " ohm (port 1) to Z2 = " + g(req.z2) +
                    " ohm (port 2), loss " + g(req.level_db) + " dB\n";
    if (req.z1 != req.z2) s += "Minimum loss between the ports: " + g(min_loss) + " dB\n";
    const std::string warning = warning_text(req, min_loss);
    if (!warning.empty()) s += "Warning: " + warning + ".\n";
    if (req.choice.series) {
        s += "Standard values: " + std::string(req.choice.series->name) + ", nearest by ratio\n";
        s += "Chosen: --optimize " + std::string(objective_name(req.choice.goal)) +
             " over the nearest value and " + std::to_string(req.choice.neighbours) +
             " each side of every arm\n";
    }
    return s;
}

// With --type all, the types that do not exist for these ports and loss.
std::string left_out_text(const cli_request& req) {
    std::string s;
    for (const std::string& why : req.left_out)
        s += wrap_words("Left out: " + why, 80, 2);
    return s;
}

// The analyses of the pad's columns, after its table.
std::string analyses_text(const pad_report& p, const cli_request& req) {
    std::string s;
    for (const column& c : p.columns)
        for (const column_analysis& a : c.analysis)
            s += column_analysis_text(a, req);
    return s;
}

std::string design_text(const cli_request& req, const std::vector<pad_report>& pads,
                        double min_loss, const std::vector<pad_sweep>& sweeps) {
    std::string s = heading_text(req, min_loss) + left_out_text(req);
    for (const pad_report& p : pads) {
        s +=
            pad_table_text(p, req) + two_part_text(p, req) + next_sets_text(p, req) + notes_text(p);
        s += analyses_text(p, req);
    }
    s += sweeps_text(sweeps);
    if (req.spice) {
        for (const pad_report& p : pads)
            s += "\n" + subcircuits(p, req);
    }
    return s;
}

// --- JSON --------------------------------------------------------------------------------

json arm_json(const column& c, const pad_report& p, int i, const cli_request& req) {
    json a = json::object();
    a["name"] = lower(arm_name(i));
    a["exact_ohm"] = number(p.d.arm[i]);
    const pad_arm& arm = c.arm[i];
    a["kind"] = kind_name(arm.kind);
    if (arm.kind == arm_kind::none) return a;
    a["ohm"] = number(pad_arm_ohms(arm));
    a["deviation_pct"] =
        arm.kind == arm_kind::resistor ? number(deviation_pct(c, p, i)) : json(nullptr);
    if (arm.kind == arm_kind::resistor) {
        const char* joins[] = {"single", "series", "parallel"};
        a["join"] = joins[static_cast<int>(arm.parts.join)];
        json parts = json::array();
        for (int k = 0; k < part_count(arm); ++k)
            parts.push_back(number(arm.parts.part[k]));
        a["parts_ohm"] = parts;
    }
    if (req.power_w > 0 && c.buildable) {
        a["power_w"] = number(arm_power(c, p, i));
        json parts = json::array();
        for (int k = 0; k < arm_part_count(c, p, i); ++k)
            parts.push_back(
                number(c.power.part_w[static_cast<std::size_t>(first_part(c, p, i) + k)]));
        a["parts_power_w"] = parts;
    }
    return a;
}

json column_json(const column& c, const pad_report& p, const cli_request& req) {
    json j = json::object();
    j["column"] = c.key;
    j["title"] = c.title;
    j["rank"] = c.scored ? json(c.rank) : json(nullptr);
    j["buildable"] = c.buildable;
    json arms = json::array();
    for (int i = 0; i < p.d.arm_count; ++i)
        arms.push_back(arm_json(c, p, i, req));
    j["arms"] = arms;
    const char* keys[] = {"z_port1_ohm",  "z_port2_ohm", "return_loss1_db", "return_loss2_db",
                          "vswr1",        "vswr2",       "loss_db",         "insertion_loss_db",
                          "loss_error_db"};
    const double values[] = {
        c.perf.z_port1, c.perf.z_port2, c.perf.return_loss1_db, c.perf.return_loss2_db,
        c.perf.vswr1,   c.perf.vswr2,   c.perf.loss_db,         c.perf.insertion_loss_db,
        c.loss_error_db};
    for (std::size_t k = 0; k < std::size(keys); ++k)
        j[keys[k]] = c.buildable ? number(values[k]) : json(nullptr);
    j["matched"] = c.buildable ? json(c.perf.gamma1 == 0 && c.perf.gamma2 == 0) : json(nullptr);
    j["score"] = c.scored ? number(c.score) : json(nullptr);
    j["load_power_w"] = c.buildable && req.power_w > 0 ? number(c.power.load_w) : json(nullptr);
    j["spice_name"] = c.buildable ? json(c.spice) : json(nullptr);
    for (const column_analysis& a : c.analysis)
        add_column_analysis_json(j, a, req);
    return j;
}

// The design's topology: its name, arms and roles, legs, matched ports and the loss it is made
// for.
json topology_section(const pad_report& p) {
    json t = topology_json(p.d);
    t["level_db"] = number(p.level_db);
    for (auto& a : t["arms"])
        a["ohm"] = number(a["ohm"].get<double>());
    return t;
}

json pad_json(const pad_report& p, const cli_request& req) {
    json j = json::object();
    j["type"] = p.key;
    j["arms"] = p.arms;
    json columns = json::array();
    for (const column& c : p.columns)
        columns.push_back(column_json(c, p, req));
    for (const column& c : p.next_sets)
        columns.push_back(column_json(c, p, req));
    j["columns"] = columns;
    j["notes"] = p.notes;
    j["spice"] = req.spice ? json(subcircuits(p, req)) : json(nullptr);
    j["topology"] = topology_section(p);
    return j;
}

// How --power is meant, and the settings of the analyses (null when none runs).
void analysis_settings_json(json& j, const cli_request& req) {
    const cli_request::analyses& a = req.analysis;
    j["power_source"] = req.power_w <= 0                         ? json(nullptr)
                        : a.source == drive_reference::available ? json("available")
                                                                 : json("entering");
    if (!a.corners && !a.ratings) {
        j["analysis"] = nullptr;
        return;
    }
    json columns = json::array();
    const char* names[] = {"exact", "nearest", "chosen", "two_part"};
    for (unsigned k = 0; k < std::size(names); ++k)
        if (a.columns & (1u << k)) columns.push_back(names[k]);
    json settings = json::object();
    settings["columns"] = columns;
    const double pct = analysis_tolerance_pct(req);
    settings["tolerance_pct"] = a.corners ? json(pct) : json(nullptr);
    j["analysis"] = settings;
}

json design_json(const cli_request& req, const std::vector<pad_report>& pads, double min_loss,
                 const std::vector<pad_sweep>& sweeps) {
    json j = json::object();
    j["schema"] = "velt.design/2";
    j["z1_ohm"] = req.z1;
    j["z2_ohm"] = req.z2;
    j["loss_db"] = req.level_db;
    j["min_loss_db"] = min_loss;
    const std::string warning = warning_text(req, min_loss);
    j["warning"] = warning.empty() ? json(nullptr) : json(warning);
    if (req.choice.series) {
        const choice_options& o = req.choice;
        j["standard"] = {{"series", o.series->name},
                         {"nearest", "ratio"},
                         {"optimize", objective_name(o.goal)},
                         {"neighbours", o.neighbours},
                         {"combine", req.two_parts ? 2 : 1},
                         {"min_rl_db", o.min_rl_db},
                         {"max_loss_error_db", o.max_loss_error_db},
                         {"min_r_ohm", o.min_r_ohm},
                         {"max_r_ohm", o.max_r_ohm}};
    } else {
        j["standard"] = nullptr;
    }
    j["power_in_w"] = req.power_w > 0 ? json(req.power_w) : json(nullptr);
    analysis_settings_json(j, req);
    json list = json::array();
    for (const pad_report& p : pads)
        list.push_back(pad_json(p, req));
    j["pads"] = list;
    j["left_out"] = req.left_out;
    j["sweeps"] = req.sparams ? json(sweeps_json(sweeps)) : json(nullptr);
    return j;
}

// The sweep of each pad: the chosen set when standard values are asked for and one is chosen,
// else the exact pad.
std::vector<pad_sweep> make_sweeps(const cli_request& req, const std::vector<pad_report>& pads) {
    std::vector<pad_sweep> sweeps;
    if (!req.sparams) return sweeps;
    for (const pad_report& p : pads) {
        const column* swept = &p.columns[0];
        for (const column& c : p.columns)
            if (c.key == "chosen" && c.buildable) swept = &c;
        const std::string heading = p.name + ", " + swept->title + " values, " + g(req.z1) +
                                    " ohm to " + g(req.z2) + " ohm, " + g(p.level_db) + " dB";
        sweeps.push_back(
            sweep_pad(req, p.key, swept->key, heading, built_network(p.d, swept->arm)));
    }
    return sweeps;
}

// The one analysed column of a CSV table or a samples' file (the options allow no more than
// one); null when it cannot be built.
const column_analysis* single_analysis(const std::vector<pad_report>& pads) {
    for (const pad_report& p : pads)
        for (const column& c : p.columns)
            if (!c.analysis.empty()) return &c.analysis[0];
    return nullptr;
}

// The samples' file of --mc-dump, and the checks of --format csv; the exit status, 0 when the
// report may follow.
int analysis_files(const cli_request& req, const std::vector<pad_report>& pads) {
    const cli_request::analyses& a = req.analysis;
    if (!(req.csv && a.corners) && a.mc_dump.empty()) return 0;
    const column_analysis* one = single_analysis(pads);
    if (!one) {
        const std::string what = req.csv ? "--format csv" : "--mc-dump";
        out_str(OUT_STDERR, ("velt: " + what + ": the column cannot be built, no table\n").c_str());
        return 2;
    }
    if (a.mc_dump.empty()) return 0;
    std::string error;
    if (!out_write_file(a.mc_dump.c_str(), mc_samples_csv(one->mc, one->names), error)) {
        out_str(OUT_STDERR,
                ("velt: the samples could not be written to '" + a.mc_dump + "': " + error + "\n")
                    .c_str());
        return 1;
    }
    return 0;
}

// --format csv: each table asked for, one after another, each with its header line: the
// sweeps, then the corners and samples of the analysed column.
std::string csv_tables(const std::vector<pad_sweep>& sweeps, const std::vector<pad_report>& pads,
                       const cli_request& req) {
    std::string s = sweeps_csv(sweeps);
    if (req.analysis.corners) {
        if (!s.empty()) s += "\n";
        s += column_analysis_csv(*single_analysis(pads));
    }
    return s;
}

}  // namespace

int cli_design_report(const cli_request& req) {
    const std::vector<pad_report> pads = make_pads(req);
    const int status = analysis_files(req, pads);
    if (status != 0) return status;
    const double min_loss = minimum_loss_db(req.z1, req.z2);
    const std::vector<pad_sweep> sweeps = make_sweeps(req, pads);
    const std::string why = write_sweep_files(req, sweeps);
    if (!why.empty()) {
        out_str(OUT_STDERR, ("velt: " + why + "\n").c_str());
        return 1;
    }
    const std::string s = req.csv    ? csv_tables(sweeps, pads, req)
                          : req.json ? design_json(req, pads, min_loss, sweeps).dump() + "\n"
                                     : design_text(req, pads, min_loss, sweeps);
    out_str(OUT_STDOUT, s.c_str());
    return 0;
}

void cli_minloss_report(const cli_request& req) {
    const bool equal = req.z1 == req.z2;
    const double loss = minimum_loss_db(req.z1, req.z2);
    const l_pad l = minimum_loss_pad(req.z1, req.z2);
    const int series_port = req.z1 > req.z2 ? 1 : 2;
    const int shunt_port = req.z1 > req.z2 ? 2 : 1;
    std::string s;
    if (req.json) {
        json j = json::object();
        j["schema"] = "velt.minloss/2";
        j["z1_ohm"] = req.z1;
        j["z2_ohm"] = req.z2;
        j["min_loss_db"] = loss;
        if (equal) {
            j["l_pad"] = nullptr;
        } else {
            j["l_pad"] = {{"series_ohm", l.series},
                          {"series_port", series_port},
                          {"shunt_ohm", l.shunt},
                          {"shunt_port", shunt_port}};
        }
        s = j.dump() + "\n";
    } else if (equal) {
        s = "Z1 and Z2 are both " + g(req.z1) + " ohm: the minimum loss is 0 dB, no pad needed\n";
    } else {
        s = "Minimum loss between Z1 = " + g(req.z1) + " ohm and Z2 = " + g(req.z2) +
            " ohm: " + g(loss) + " dB\n" + "L-pad: series arm " + g(l.series) + " ohm at port " +
            std::to_string(series_port) + ", shunt arm " + g(l.shunt) + " ohm across port " +
            std::to_string(shunt_port) + "\n";
    }
    out_str(OUT_STDOUT, s.c_str());
}
