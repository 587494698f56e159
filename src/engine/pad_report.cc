#include "engine/pad_report.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/cascade.h"
#include "engine/given_arms.h"
#include "engine/number_format.h"
#include "engine/pad_spice.h"
#include "engine/standard_choice.h"
#include "engine/yield_choice.h"

namespace {

constexpr int ALTERNATIVES = 2;     // sets shown after the chosen one
constexpr double LOW_PART_OHM = 1;  // parts outside these carry a warning
constexpr double HIGH_PART_OHM = 1e7;
constexpr double HIGH_LOSS_DB = 40;  // the warnings suggest cascaded pads from here on

// The command that splits the loss, as ": 'velt cascade Z1 Z2 DB --stages N --type T'", or
// nothing when no chain of two or more stages can be made.
std::string cascade_command(const design_request& req, pad_topology type) {
    if (type == pad_topology::l) type = pad_topology::t;
    const int n = suggested_stages(type, req.z1, req.z2, req.level_db, HIGH_LOSS_DB);
    if (n == 0) return "";
    return ": 'velt cascade " + text_number(req.z1) + " " + text_number(req.z2) + " " +
           text_number(req.level_db) + " --stages " + std::to_string(n) + " --type " +
           topology_key(type) + "'";
}

}  // namespace

std::string lower_ascii(std::string s) {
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
    if (!c.array[i].empty()) return arm_legs(p.d, i) * static_cast<int>(c.array[i].part_ohm.size());
    return arm_legs(p.d, i) * part_count(c.arm[i]);
}

pad_network column_network(const pad_report& p, const column& c, const board_parasitics& board) {
    return array_network(p.d, c.arm, c.array, board);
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

std::string arm_name(int i) {
    return "R" + std::to_string(i + 1);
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
    if (!c.array[i].empty()) return text_number(array_ohms(c.array[i])) + "#";
    return text_number(arm_ohms(c.arm[i].parts)) +
           (c.arm[i].parts.join == arm_join::single ? "" : "*");
}

// How far a resistor is from its exact value; NaN for a link or an open arm, which stand for
// a limit, not a value.
double deviation_pct(const column& c, const pad_report& p, int i) {
    if (c.key == "exact") return 0;
    if (c.arm[i].kind != arm_kind::resistor) return std::nan("");
    const double ohms = c.array[i].empty() ? pad_arm_ohms(c.arm[i]) : array_ohms(c.array[i]);
    return (ohms / p.d.arm[i] - 1) * 100;
}

std::string warning_text(const design_request& req, double min_loss) {
    // Given values are what they are, whatever the loss they are meant for.
    if (req.command == design_request::ANALYSE) return "";
    if (req.z1 == req.z2 || req.level_db >= min_loss) return "";
    // Six digits, unless they would show the two as equal.
    std::string level = text_number(req.level_db), least = text_number(min_loss);
    if (level == least) {
        level = shortest_number(req.level_db);
        least = shortest_number(min_loss);
    }
    return level + " dB is below the minimum loss of " + least +
           " dB: some resistors are negative, and the pad cannot be built from passive "
           "resistors";
}

namespace {

// The power entering port 1 with --power: as given, or what enters from a Z1 source that makes it
// available, less what the mismatch reflects.
double entering_w(const column& c, const design_request& req) {
    if (req.analysis.source == drive_reference::entering) return req.power_w;
    return req.power_w * (1 - c.perf.gamma1 * c.perf.gamma1);
}

void analyse(column& c, const pad_report& p, const design_request& req) {
    if (!c.buildable) return;
    const circuit circ = column_network(p, c).c;
    c.perf = analyse_circuit(circ, req.z1, req.z2);
    c.loss_error_db = design_loss_db(p.d, c.perf) - p.level_db;
    c.noise_figure_db =
        noise_figure_db(circ, scattering(circ, req.z1, req.z2, 0, {}), req.temperature_k);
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

// "83.544 % (83544 of 100000 samples)".
std::string yield_pct(std::uint64_t passed, std::uint64_t samples) {
    return text_number(static_cast<double>(passed) / static_cast<double>(samples) * 100) +
           "\x01% (" + std::to_string(passed) + " of " + std::to_string(samples) + " samples)";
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

void standard_columns(pad_report& p, const design_request& req) {
    const choice_options& opt = req.choice;
    const std::string series = offer_name(opt);
    std::string key = lower_ascii(series);
    std::replace(key.begin(), key.end(), '+', '_');
    const std::string base = std::string("velt_") + p.key + "_" + key;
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
                p.notes.push_back("Note: " + arm_name(i) + " (" + text_number(x) +
                                  " ohm) has no standard value: no passive part stands for it.");
            } else if (single.nearest.arm[i].kind == arm_kind::none) {
                p.notes.push_back("Note: " + arm_name(i) + " (" + text_number(x) +
                                  " ohm) has no standard value: the values of the series around "
                                  "it are beyond the range of numbers.");
            }
        }
        return;
    }
    const double tolerance = analysis_tolerance_pct(req) / 100;
    const mc_options& mc = req.analysis.mc;
    // The yield choice, or the yields of every candidate set to compare the chosen one with.
    const bool by_yield = req.optimize_yield;
    const bool compare = !by_yield && mc.samples > 0 && (mc.spec_loss || mc.spec_rl);
    yield_ranking yields;
    if (by_yield || compare) {
        yields = choose_for_yield(p.d, req.z1, req.z2, p.level_db, opt, false, tolerance, mc);
        if (by_yield && !yields.error.empty()) {
            p.refused = "--optimize yield: the " + p.name + " has " + yields.error +
                        "; lower --mc or --neighbours";
            return;
        }
    }
    std::vector<standard_set> ranked = single.ranked;
    std::vector<std::uint64_t> passed;
    if (by_yield) {
        ranked.clear();
        for (std::size_t k = 0; k < yields.ranked.size() && k < 1 + ALTERNATIVES; ++k) {
            ranked.push_back(yields.ranked[k].set);
            passed.push_back(yields.ranked[k].passed);
        }
    }
    column nearest = from_set(single.nearest, "nearest", series + " nearest", base + "_nearest", 0);
    std::uint64_t nearest_passed = 0, chosen_passed = 0;
    if (by_yield || (compare && yields.error.empty())) {
        nearest_passed = set_passed(p.d, single.nearest.arm, req.z1, req.z2, tolerance, mc);
        if (!ranked.empty())
            chosen_passed = by_yield
                                ? passed[0]
                                : set_passed(p.d, ranked[0].arm, req.z1, req.z2, tolerance, mc);
    }
    if (by_yield) {
        nearest.has_set_yield = true;
        nearest.set_passed = nearest_passed;
    }
    p.columns.push_back(nearest);
    for (std::size_t k = 0; k < ranked.size(); ++k) {
        column c = k == 0 ? from_set(ranked[0], "chosen", series + " chosen", base + "_chosen", 1)
                          : from_set(ranked[k], "alternative",
                                     series + " alternative " + std::to_string(k),
                                     base + "_alt" + std::to_string(k), int(k) + 1);
        if (by_yield) {
            c.has_set_yield = true;
            c.set_passed = passed[k];
        }
        (k == 0 ? p.columns : p.next_sets).push_back(c);
    }
    if (req.two_parts) {
        if (by_yield) {
            const yield_ranking pairs =
                choose_for_yield(p.d, req.z1, req.z2, p.level_db, opt, true, tolerance, mc);
            if (!pairs.error.empty()) {
                p.refused = "--optimize yield: the " + p.name + " with --combine 2 has " +
                            pairs.error + "; lower --mc or --neighbours";
                return;
            }
            if (!pairs.ranked.empty()) {
                column c =
                    from_set(pairs.ranked[0].set, "two_part", series + " x2", base + "_x2", 1);
                c.has_set_yield = true;
                c.set_passed = pairs.ranked[0].passed;
                p.columns.push_back(c);
            }
        } else {
            const standard_pads pairs =
                choose_standard(p.d, req.z1, req.z2, p.level_db, opt, true, 1);
            if (!pairs.ranked.empty())
                p.columns.push_back(
                    from_set(pairs.ranked[0], "two_part", series + " x2", base + "_x2", 1));
        }
    }
    // A note of several lines within the 80 columns of the text.
    auto note = [&p](const std::string& text) {
        // A figure keeps its unit on its line: "\x01" is a space that does not break.
        std::string lines = wrap_words(text, 80, 2);
        lines.pop_back();
        std::replace(lines.begin(), lines.end(), '\x01', ' ');
        p.notes.push_back(lines);
    };
    const std::string same = "in the same " + std::to_string(mc.samples) + " samples (seed " +
                             std::to_string(mc.seed) + ", parts " + text_number(100 * tolerance) +
                             "\x01%)";
    if (by_yield) {
        note("Note: --optimize yield ran " + std::to_string(yields.ranked.size()) +
             " candidate sets " + same + ": the chosen set yields " +
             yield_pct(chosen_passed, mc.samples) + ", the nearest " +
             yield_pct(nearest_passed, mc.samples) + ".");
    } else if (compare && !ranked.empty()) {
        if (!yields.error.empty()) {
            note("Note: the yields of the candidate sets are not compared: " + yields.error + ".");
        } else {
            const yield_set& best = yields.ranked.front();
            auto more = [&](std::uint64_t better) {
                return text_number(static_cast<double>(better - chosen_passed) /
                                   static_cast<double>(mc.samples) * 100) +
                       " points more than the chosen set's " +
                       text_number(static_cast<double>(chosen_passed) /
                                   static_cast<double>(mc.samples) * 100) +
                       "\x01%";
            };
            if (nearest_passed > chosen_passed)
                note("Note: " + same + " the nearest set yields " +
                     yield_pct(nearest_passed, mc.samples) + ", " + more(nearest_passed) + ".");
            if (best.passed > chosen_passed && best.passed > nearest_passed) {
                std::string arms;
                const column b = from_set(best.set, "", "", "", 0);
                for (int i = 0; i < p.d.arm_count; ++i)
                    arms += (i ? ", " : "") + arm_name(i) + " " + arm_cell(b, i);
                note("Note: " + same + " the set " + arms + " ohm yields " +
                     yield_pct(best.passed, mc.samples) + ", " + more(best.passed) +
                     ", the most of the " + std::to_string(yields.ranked.size()) +
                     " candidate sets; --optimize yield chooses by yield.");
            }
        }
    }
    if (opt.stock && single.ranked.empty()) {
        p.stock_short = true;
        p.notes.push_back(
            "Note: the stock holds no set of parts that builds this pad (too few "
            "parts of the values it needs), so none is chosen.");
    } else if (ranked.empty()) {
        p.notes.push_back("Note: no set of " + series + " values has a finite score under " +
                          "--optimize " + optimize_name(req) + ", so none is chosen.");
    }
    if (single.degenerate) {
        for (int i = 0; i < p.d.arm_count; ++i) {
            const pad_arm& a = single.nearest.arm[i];
            if (a.kind == arm_kind::link) {
                p.notes.push_back("Note: " + arm_name(i) + " (" + text_number(p.d.arm[i]) +
                                  " ohm) is below --min-r and is built as a link (0 ohm).");
            } else if (a.kind == arm_kind::open) {
                p.notes.push_back("Note: " + arm_name(i) + " (" + text_number(p.d.arm[i]) +
                                  " ohm) is above --max-r and is left open.");
            }
        }
        const bool near_minimum =
            req.z1 != req.z2 && std::fabs(req.level_db - minimum_loss_db(req.z1, req.z2)) < 1;
        if (near_minimum) {
            p.notes.push_back(
                "Note: the standard columns are the L-pad of that circuit, and are "
                "analysed as such; see 'velt minloss " +
                text_number(req.z1) + " " + text_number(req.z2) + "'.");
        } else {
            p.notes.push_back(
                "Note: the standard columns are analysed as built with that arm; a "
                "loss this high is better split over cascaded pads" +
                cascade_command(req, p.d.type) + ".");
        }
    }
}

// Parts outside 1 ohm to 10 Mohm are hard to buy and to trust.
void part_warnings(pad_report& p, const design_request& req) {
    const double level_db = req.level_db;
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
                p.notes.push_back(
                    "Warning: " + arm_name(i) + " of the " + c.title + " set has a " +
                    text_number(v) + " ohm part, " + (low ? "below 1 ohm" : "above 10 Mohm") +
                    (high_loss ? "; a loss this high is better split over cascaded pads" +
                                     cascade_command(req, p.d.type) + "."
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

// The tolerance, Monte Carlo and fault analyses of the columns they are asked for.
void analyse_columns(pad_report& p, const design_request& req) {
    const design_request::analyses& a = req.analysis;
    if (!a.corners && !a.ratings) return;
    const struct {
        const char* key;
        unsigned bit;
    } keys[] = {{"exact", COLUMN_EXACT},
                {"nearest", COLUMN_NEAREST},
                {"chosen", COLUMN_CHOSEN},
                {"two_part", COLUMN_TWO_PART},
                {"given", COLUMN_GIVEN}};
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
        const pad_network net = column_network(p, c);
        std::string about = p.name + ", " + title + ":";
        for (int i = 0; i < p.d.arm_count; ++i)
            about += (i ? ", " : " ") + arm_name(i) + " " + arm_cell(c, i);
        column_analysis ca = analyse_column(req, net.c, net.part_name, about + " ohm",
                                            p.d.matched_port, p.d.type == pad_topology::bridged_t,
                                            c.key != "exact" && c.key != "given");
        // An analysis that cannot be made for this column is a note of the column.
        const std::string why = !ca.corners.error.empty() ? ca.corners.error
                                : !ca.mc.error.empty()    ? ca.mc.error
                                                          : ca.faults.error;
        if (!why.empty()) {
            p.notes.push_back("Note: the " + title +
                              " column has no tolerance or fault analysis: " + why + ".");
            continue;
        }
        if (ca.corners_skipped > 0) {
            std::string line = wrap_words(
                "Note: the " + title + " column has " + std::to_string(ca.corners_skipped) +
                    " varied parts, more than the " + std::to_string(MAX_CORNER_PARTS) +
                    " of the tolerance corners (2^" + std::to_string(MAX_CORNER_PARTS) +
                    " corners): it has no corners; the Monte Carlo run and the fault cases vary "
                    "and load every part; lower --max-parts for the corners.",
                80, 2);
            line.pop_back();
            p.notes.push_back(line);
        }
        c.analysis.push_back(std::move(ca));
    }
}

// The verdict of each column: whether it can be built as asked, in one line.
void verdicts(pad_report& p, const design_request& req) {
    const choice_options& opt = req.choice;
    const mc_options& mc = req.analysis.mc;
    const bool yield_limits = req.analysis.mc.samples > 0 && (mc.spec_loss || mc.spec_rl);
    // The verdicts say what was asked for: a stock, a power or yield limits.
    p.verdict_lines = opt.stock != nullptr || req.power_w > 0 || yield_limits;
    std::vector<column*> all;
    for (column& c : p.columns)
        all.push_back(&c);
    for (column& c : p.next_sets)
        all.push_back(&c);
    for (column* each : all) {
        column& c = *each;
        std::vector<std::string> said;
        const bool offered = c.key != "exact" && c.key != "given";
        // Exact values are not parts one has.
        if (opt.stock && c.key == "exact") continue;
        if (!c.buildable) {
            c.verdict = "cannot be built: an arm has no part";
            continue;
        }
        if (opt.stock && offered) {
            bool arrays = false;
            for (const part_array& arr : c.array)
                arrays = arrays || !arr.empty();
            const std::string short_of = arrays ? array_stock_shortfall(opt, p.d, c.arm, c.array)
                                                : stock_shortfall(opt, p.d, c.arm);
            c.in_stock = short_of.empty();
            said.push_back(short_of.empty() ? "in stock" : "not in stock (" + short_of + ")");
        }
        const pad_network net = column_network(p, c);
        const column_analysis* a = c.analysis.empty() ? nullptr : &c.analysis[0];
        if (req.power_w > 0 && (!c.power.part_w.empty() || (a && a->has_faults))) {
            const double derate = req.analysis.faults.derate;
            const bool limits = req.analysis.faults.limits && a && a->has_faults;
            std::string over, volts, none;
            double need_most = 0;
            bool all_rated = true;
            for (std::size_t k = 0; k < net.c.parts.size(); ++k) {
                const double need = a && a->has_faults ? a->faults.parts[k].min_rating_w
                                                       : c.power.part_w[k] / derate;
                need_most = std::max(need_most, need);
                const stock_item* item =
                    opt.stock && offered ? opt.stock->find(net.c.parts[k].ohms) : nullptr;
                // With limits, every rating is derated by the ambient, and a part of no rating
                // in the stock takes its package's.
                double rated = item ? item->rating_w : 0;
                if (limits) {
                    const part_stress& ps = a->faults.parts[k];
                    // A stock's package of the table takes the place of the one of the analysis.
                    const package_rating* own =
                        item ? find_package(req.analysis.faults.packages, item->package) : nullptr;
                    const part_limit l =
                        limit_of_part(ps, item ? item->rating_w : 0, own, a->faults.power_factor);
                    rated = l.rated_w;
                    if (l.none) {
                        none += (none.empty() ? "" : ", ") + net.part_name[k];
                    } else if (ps.peak_v > l.limit_v) {
                        volts += (volts.empty() ? "" : ", ") + net.part_name[k] + " peaks at " +
                                 text_number(ps.peak_v) + " V, limit " + text_number(l.limit_v) +
                                 " V";
                    }
                }
                if (!(rated > 0)) {
                    all_rated = false;
                    continue;
                }
                if (need > rated)
                    over += (over.empty() ? "" : ", ") + net.part_name[k] + " needs " +
                            text_number(need) + " W, rated " + text_number(rated) + " W";
            }
            const std::string at = " at " + text_number(derate * 100) + " % derating";
            const std::string cases = a && a->has_faults ? " in the fault cases" : "";
            if (all_rated) {
                c.within_ratings = over.empty();
                said.push_back(over.empty() ? "every part within its rating" + at + cases
                                            : "over its rating" + at + cases + ": " + over);
            } else if (!over.empty()) {
                c.within_ratings = 0;
                said.push_back("over its rating" + at + cases + ": " + over);
            } else {
                said.push_back("no rating given; each part needs at least " +
                               text_number(need_most) + " W" + at + cases);
            }
            if (limits) {
                // A part no package carries is within neither limit; one over its voltage limit
                // is said apart from the power ratings.
                c.within_voltage = volts.empty() && none.empty();
                if (!none.empty()) c.within_ratings = 0;
                if (!none.empty()) said.push_back("no package within power and voltage: " + none);
                if (!volts.empty()) said.push_back("over its voltage limit: " + volts);
                if (volts.empty() && none.empty())
                    said.push_back("every part within voltage at crest factor " +
                                   text_number(req.analysis.faults.crest));
            }
        }
        if (yield_limits && a && a->has_mc && a->mc.has_yield) {
            const double error = std::fabs(c.loss_error_db);
            double rl = c.perf.return_loss1_db;
            if (p.d.matched_port == 2) rl = c.perf.return_loss2_db;
            if (p.d.matched_port == 0) rl = std::min(rl, c.perf.return_loss2_db);
            const bool met =
                (!mc.spec_loss || error <= mc.spec_loss_db) && (!mc.spec_rl || rl >= mc.spec_rl_db);
            c.spec_met = met;
            said.push_back(std::string(met ? "meets the yield limits" : "misses the yield limits") +
                           " at its nominal values, yield " + text_number(a->mc.yield * 100) +
                           " %");
        }
        std::string s;
        for (std::size_t i = 0; i < said.size(); ++i)
            s += (i ? "; " : "") + said[i];
        const bool ok =
            c.in_stock != 0 && c.within_ratings != 0 && c.within_voltage != 0 && c.spec_met != 0;
        c.verdict =
            said.empty() ? "" : std::string(ok ? "can be built as asked: " : "not as asked: ") + s;
    }
}

// The note of a pad matched at one port only.
void note_matched_port(pad_report& p) {
    if (p.d.matched_port == 0) return;
    p.notes.push_back("Note: matched at port " + std::to_string(p.d.matched_port) + " only; port " +
                      std::to_string(3 - p.d.matched_port) +
                      " is not matched; loss is the insertion loss.");
}

// The pad of analyse: the given arms are its design and its one column, analysed as every column
// of a design is.
pad_report given_pad(const design_request& req) {
    pad_report p;
    p.d = given_design(req);
    p.name = topology_name(p.d.type);
    p.key = topology_key(p.d.type);
    p.arms = arms_text(p.d);
    p.level_db = req.level_db;
    note_matched_port(p);
    column c;
    c.key = c.title = "given";
    c.spice = std::string("velt_") + p.key + "_given";
    for (int i = 0; i < p.d.arm_count; ++i)
        c.arm[i] = req.given[static_cast<std::size_t>(i)];
    analyse(c, p, req);
    p.columns.push_back(c);
    part_warnings(p, req);
    analyse_columns(p, req);
    verdicts(p, req);
    return p;
}

}  // namespace

std::vector<pad_report> make_pads(const design_request& req) {
    if (req.command == design_request::ANALYSE) return {given_pad(req)};
    std::vector<pad_report> pads;
    for (pad_topology type : req.types) {
        pad_report p;
        p.d = design_topology(type, req.z1, req.z2, req.level_db, req.orient);
        p.name = topology_name(type);
        p.key = topology_key(type);
        p.arms = arms_text(p.d);
        p.level_db = design_level_db(type, req.z1, req.z2, req.level_db);
        note_matched_port(p);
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
        // Arms that no rating carries in one part become arrays, and their columns are analysed
        // again as built.
        for (column& c : p.columns)
            if (build_arrays(p, c, req)) analyse(c, p, req);
        // The exact pad is matched by construction (rounding leaves some 300 dB of return loss)
        // and loses the loss it is made for; rounding leaves a few 1e-15 dB.
        if (finite) {
            p.columns[0].perf = matched_by_construction(p.d, p.columns[0].perf);
            p.columns[0].loss_error_db = 0;
        }
        part_warnings(p, req);
        analyse_columns(p, req);
        verdicts(p, req);
    }
    return pads;
}

namespace {}  // namespace

std::string column_heading(const pad_report& p, const column& c, const design_request& req) {
    return p.name + ", " + c.title + " values, " + text_number(req.z1) + " ohm to " +
           text_number(req.z2) + " ohm" +
           (has_target_loss(req) ? ", " + text_number(p.level_db) + " dB" : "");
}

namespace {

std::string subcircuit(const pad_report& p, const column& c, const design_request& req) {
    const std::string about = column_heading(p, c, req);
    if (!c.buildable) return "* " + about + ": no standard value for every arm, no subcircuit\n";
    // The other types, and every type with the parasitic model of --parasitics or the board of
    // --board, as the card of its circuit; the ideal T and Pi keep their own layout.
    const bool t_or_pi = p.d.type == pad_topology::t || p.d.type == pad_topology::pi;
    bool arrays = false;
    for (const part_array& a : c.array)
        arrays = arrays || !a.empty();
    if (!t_or_pi || arrays || req.model.cp_farad > 0 || req.model.ls_henry > 0 ||
        req.board.cn_farad > 0 || req.board.lv_henry > 0)
        return spice_card(column_network(p, c, req.board), c.spice, about, req.model);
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
        if (arm.kind == arm_kind::resistor && pad_arm_ohms(arm) < 0)
            s += negative_part_comment(name);
        if (arm.kind == arm_kind::link) {
            s += "* " + name + " is a link\nV" + name + " " + a + " " + b + " 0\n";
        } else if (arm.kind == arm_kind::open) {
            s += "* " + name + " is open: no part\n";
        } else if (arm.parts.join == arm_join::single) {
            s += name + " " + a + " " + b + " " + shortest_number(arm.parts.part[0]) + "\n";
        } else if (arm.parts.join == arm_join::series) {
            const std::string m = lower_ascii(name) + "m";
            s += name + "a " + a + " " + m + " " + shortest_number(arm.parts.part[0]) + "\n";
            s += name + "b " + m + " " + b + " " + shortest_number(arm.parts.part[1]) + "\n";
        } else {
            s += name + "a " + a + " " + b + " " + shortest_number(arm.parts.part[0]) + "\n";
            s += name + "b " + a + " " + b + " " + shortest_number(arm.parts.part[1]) + "\n";
        }
    }
    return s + ".ends " + c.spice + "\n";
}

}  // namespace

std::string subcircuits(const pad_report& p, const design_request& req) {
    std::string s;
    for (const column& c : p.columns)
        s += subcircuit(p, c, req);
    for (const column& c : p.next_sets)
        s += subcircuit(p, c, req);
    return s;
}

// The sweep of each pad: the chosen set when standard values are asked for and one is chosen,
// else the exact pad.
std::vector<pad_sweep> make_sweeps(const design_request& req, const std::vector<pad_report>& pads) {
    std::vector<pad_sweep> sweeps;
    if (!req.sparams) return sweeps;
    for (const pad_report& p : pads) {
        const column* swept = &p.columns[0];
        for (const column& c : p.columns)
            if (c.key == "chosen" && c.buildable) swept = &c;
        const std::string heading = column_heading(p, *swept, req);
        sweeps.push_back(
            sweep_pad(req, p.key, swept->key, heading, column_network(p, *swept, req.board)));
    }
    return sweeps;
}
