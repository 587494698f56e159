#include "engine/tolerance_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/number_format.h"

namespace {

const char* const QUANTITY_LABELS[Q_COUNT] = {"loss [dB]",          "insertion loss [dB]",
                                              "Z at port 1 [ohm]",  "Z at port 2 [ohm]",
                                              "return loss 1 [dB]", "return loss 2 [dB]"};

const std::string& name_of(const std::vector<std::string>& names, int part) {
    return names.at(static_cast<std::size_t>(part));
}

constexpr std::size_t TEXT_COLUMNS = 80;

// The lead, then the items separated by ", ", then the tail and a line end; an item that would
// pass 80 columns starts a new line, indented by `indent` spaces.
std::string wrapped(const std::string& lead, const std::vector<std::string>& items,
                    const std::string& tail, std::size_t indent) {
    std::string s = lead;
    std::size_t line_start = 0;
    bool fresh = true;  // nothing after the lead or the indent yet
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string piece = items[k] + (k + 1 < items.size() ? "," : tail);
        if (!fresh && s.size() - line_start + 1 + piece.size() > TEXT_COLUMNS) {
            s += "\n";
            line_start = s.size();
            s += std::string(indent, ' ');
            fresh = true;
        }
        if (!fresh) s += " ";
        s += piece;
        fresh = false;
    }
    if (items.empty()) s += tail;
    return s + "\n";
}

// "R1 +5 %", "R2 -5 %", "R3 +5 %": where each varied part is at the corner.
std::vector<std::string> corner_label(const corner_analysis& a,
                                      const std::vector<double>& tolerance,
                                      const std::vector<std::string>& names, std::uint32_t mask) {
    std::vector<std::string> items;
    for (std::size_t k = 0; k < a.varied.size(); ++k) {
        const int part = a.varied[k];
        items.push_back(name_of(names, part) + ((mask >> k) & 1 ? " +" : " -") +
                        text_number(tolerance[static_cast<std::size_t>(part)] * 100) + " %");
    }
    if (items.empty()) items.push_back("nominal");
    return items;
}

// The same for a point inside the box: a part at a limit as there, another by its deviation.
std::vector<std::string> point_label(const corner_analysis& a, const std::vector<double>& tolerance,
                                     const std::vector<std::string>& names,
                                     const std::vector<double>& ohms) {
    std::vector<std::string> items;
    for (int part : a.varied) {
        const std::size_t k = static_cast<std::size_t>(part);
        const double t = tolerance[k], nominal = a.nominal_ohms[k], v = ohms[k];
        const double pct = v == nominal * (1 + t)   ? t * 100
                           : v == nominal * (1 - t) ? -t * 100
                                                    : (v / nominal - 1) * 100;
        items.push_back(name_of(names, part) + (pct < 0 ? " -" : " +") +
                        text_number(std::fabs(pct)) + " %");
    }
    return items;
}

// Where the least or the greatest loss is: a corner, or a point inside the box.
std::vector<std::string> extreme_label(const corner_analysis& a,
                                       const std::vector<double>& tolerance,
                                       const std::vector<std::string>& names, bool greatest) {
    const quantity_span& s = a.span[Q_LOSS];
    if (greatest ? s.max_at_corner : s.min_at_corner)
        return corner_label(a, tolerance, names, greatest ? s.max_corner : s.min_corner);
    std::vector<std::string> items =
        point_label(a, tolerance, names, greatest ? s.max_ohms : s.min_ohms);
    items.back() += " (inside the box)";
    return items;
}

nlohmann::json quantities_json(const pad_quantities& q) {
    nlohmann::json j = nlohmann::json::object();
    for (int qi = 0; qi < Q_COUNT; ++qi)
        j[QUANTITY_KEYS[qi]] = json_value(quantity(q, qi));
    return j;
}

std::string csv_header(const std::string& first, const std::vector<std::string>& names) {
    std::string s = "table,type,column," + first;
    for (const std::string& n : names)
        s += "," + n + "_ohm";
    for (const char* k : QUANTITY_KEYS)
        s += std::string(",") + k;
    return s + "\n";
}

void csv_row(std::string& s, const double* ohms, std::size_t parts, const pad_quantities& q) {
    for (std::size_t k = 0; k < parts; ++k) {
        s += ',';
        append_shortest(s, ohms[k]);
    }
    for (int qi = 0; qi < Q_COUNT; ++qi) {
        s += ',';
        append_shortest(s, quantity(q, qi));
    }
    s += '\n';
}

// Lines of a label and up to three figures, 24 + 3 x 13 columns.
std::string figure_row(const std::string& label, std::initializer_list<std::string> figures) {
    std::string s = "  " + pad_right(label, 22);
    for (const std::string& f : figures)
        s += pad_right(" " + f, 13);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s + "\n";
}

// The worse nominal return loss of the ports that count.
double nominal_worst_db(const corner_analysis& a) {
    const double rl1 = a.nominal.return_loss1_db, rl2 = a.nominal.return_loss2_db;
    return a.matched_port == 1 ? rl1 : a.matched_port == 2 ? rl2 : std::min(rl1, rl2);
}

// The ports whose return loss counts: [1, 2], or the only matched one.
nlohmann::json ports_json(int matched_port) {
    return matched_port ? nlohmann::json::array({matched_port}) : nlohmann::json::array({1, 2});
}

const char* distribution_name(mc_distribution d) {
    return d == mc_distribution::normal ? "normal" : "uniform";
}

}  // namespace

std::string corners_text(const corner_analysis& a, const std::vector<double>& tolerance,
                         const std::vector<std::string>& names) {
    std::vector<std::string> parts;
    for (int part : a.varied)
        parts.push_back(name_of(names, part) + " " +
                        text_number(tolerance[static_cast<std::size_t>(part)] * 100) + " %");
    std::string s = wrapped("Tolerance corners: " + std::to_string(a.corners.size()) + " (", parts,
                            a.varied.empty() ? "no part varied)" : ")", 2);
    s += figure_row("", {"nominal", "least", "greatest"});
    for (int qi = 0; qi < Q_COUNT; ++qi) {
        s += figure_row(QUANTITY_LABELS[qi],
                        {text_number(quantity(a.nominal, qi)), text_number(a.span[qi].min),
                         text_number(a.span[qi].max)});
    }
    s += wrapped("  least loss at     ", extreme_label(a, tolerance, names, false), "", 20);
    s += wrapped("  greatest loss at  ", extreme_label(a, tolerance, names, true), "", 20);
    s += "  " + wrap_words("worst return loss " + text_number(a.worst_return_loss_db) + " dB at " +
                               (a.matched_port ? "the matched port " : "port ") +
                               std::to_string(a.worst_port) + " (nominal " +
                               text_number(nominal_worst_db(a)) + " dB)",
                           TEXT_COLUMNS - 2, 4);
    s += wrapped("    at ", corner_label(a, tolerance, names, a.worst_corner), "", 7);
    return s;
}

nlohmann::json corners_json(const corner_analysis& a, const std::vector<double>& tolerance,
                            const std::vector<std::string>& names) {
    nlohmann::json j = nlohmann::json::object();
    j["corner_count"] = a.corners.size();
    j["varied_parts"] = nlohmann::json::array();
    j["tolerance_pct"] = nlohmann::json::object();
    for (int part : a.varied) {
        j["varied_parts"].push_back(name_of(names, part));
        j["tolerance_pct"][name_of(names, part)] = tolerance[static_cast<std::size_t>(part)] * 100;
    }
    j["nominal"] = quantities_json(a.nominal);
    j["span"] = nlohmann::json::object();
    for (int qi = 0; qi < Q_COUNT; ++qi) {
        const quantity_span& sp = a.span[qi];
        auto point = [&](const std::vector<double>& ohms) {
            if (ohms.empty()) return nlohmann::json();
            nlohmann::json o = nlohmann::json::object();
            for (std::size_t k = 0; k < ohms.size(); ++k)
                o[names.at(k)] = json_value(ohms[k]);
            return o;
        };
        j["span"][QUANTITY_KEYS[qi]] = {
            {"min", json_value(sp.min)},
            {"max", json_value(sp.max)},
            {"min_corner", sp.min_at_corner ? nlohmann::json(sp.min_corner) : nlohmann::json()},
            {"max_corner", sp.max_at_corner ? nlohmann::json(sp.max_corner) : nlohmann::json()},
            {"min_ohm", point(sp.min_ohms)},
            {"max_ohm", point(sp.max_ohms)}};
    }
    j["worst_return_loss"] = {{"db", json_value(a.worst_return_loss_db)},
                              {"port", a.worst_port},
                              {"corner", a.worst_corner},
                              {"nominal_db", json_value(nominal_worst_db(a))},
                              {"ports", ports_json(a.matched_port)}};
    j["corners"] = nlohmann::json::array();
    for (const tolerance_corner& c : a.corners) {
        nlohmann::json row = quantities_json(c.q);
        row["corner"] = c.mask;
        row["ohm"] = nlohmann::json::object();
        for (std::size_t k = 0; k < c.ohms.size(); ++k)
            row["ohm"][names.at(k)] = json_value(c.ohms[k]);
        j["corners"].push_back(row);
    }
    return j;
}

std::string corners_csv(const corner_analysis& a, const std::vector<std::string>& names,
                        const std::string& lead) {
    std::string s = csv_header("corner", names);
    for (const tolerance_corner& c : a.corners) {
        s += "corners," + lead + "," + std::to_string(c.mask);
        csv_row(s, c.ohms.data(), c.ohms.size(), c.q);
    }
    return s;
}

std::string mc_text(const mc_result& r, const mc_options& opt, const corner_analysis* corners) {
    std::string s = "Monte Carlo: " + std::to_string(r.samples) + " samples, seed " +
                    std::to_string(opt.seed) + ", " + distribution_name(opt.dist) +
                    (opt.dist == mc_distribution::normal ? " (limits at 3 sigma, truncated)"
                                                         : " within the limits") +
                    "\n";
    s += figure_row("", {"1 %", "50 %", "99 %"});
    for (int qi : {Q_LOSS, Q_INSERTION_LOSS, Q_RETURN_LOSS1, Q_RETURN_LOSS2}) {
        const mc_percentiles& p = r.percentile[qi];
        s += figure_row(QUANTITY_LABELS[qi],
                        {text_number(p.p1), text_number(p.p50), text_number(p.p99)});
    }
    std::string worst = "worst return loss " + text_number(r.worst_return_loss_db) + " dB";
    if (opt.matched_port) worst += " at the matched port " + std::to_string(opt.matched_port);
    if (corners) worst += " (corners: " + text_number(corners->worst_return_loss_db) + " dB)";
    s += "  " + wrap_words(worst, TEXT_COLUMNS - 2, 4);
    if (r.has_yield) {
        s += "  yield " + text_number(r.yield * 100) + " % (" + std::to_string(r.passed) + " of " +
             std::to_string(r.samples) + " samples)\n";
        s += "    95 % interval (Wilson) " + text_number(r.yield_low * 100) + " to " +
             text_number(r.yield_high * 100) + " %\n";
        const char* lead = "    spec: ";
        if (opt.spec_loss) {
            s += std::string(lead) + "insertion loss " + text_number(opt.target_db) + " +- " +
                 text_number(opt.spec_loss_db) + " dB\n";
            lead = "          ";
        }
        if (opt.spec_rl)
            s += std::string(lead) + "return loss >= " + text_number(opt.spec_rl_db) + " dB " +
                 (opt.matched_port ? "at the matched port " + std::to_string(opt.matched_port)
                                   : std::string("at both ports")) +
                 "\n";
    }
    return s;
}

nlohmann::json mc_json(const mc_result& r, const mc_options& opt) {
    nlohmann::json j = nlohmann::json::object();
    j["samples"] = r.samples;
    j["seed"] = opt.seed;
    j["distribution"] = distribution_name(opt.dist);
    j["percentile_rule"] = "nearest rank";
    j["percentiles"] = nlohmann::json::object();
    for (int qi : {Q_LOSS, Q_INSERTION_LOSS, Q_RETURN_LOSS1, Q_RETURN_LOSS2}) {
        const mc_percentiles& p = r.percentile[qi];
        j["percentiles"][QUANTITY_KEYS[qi]] = {{"p1", json_value(p.p1)},
                                               {"p50", json_value(p.p50)},
                                               {"p99", json_value(p.p99)},
                                               {"min", json_value(r.min[qi])},
                                               {"max", json_value(r.max[qi])}};
    }
    j["worst_return_loss_db"] = json_value(r.worst_return_loss_db);
    j["return_loss_ports"] = ports_json(opt.matched_port);
    if (!r.has_yield) {
        j["yield"] = nullptr;
        return j;
    }
    nlohmann::json y = nlohmann::json::object();
    y["spec_loss_db"] = opt.spec_loss ? nlohmann::json(opt.spec_loss_db) : nlohmann::json();
    y["target_db"] = opt.spec_loss ? nlohmann::json(opt.target_db) : nlohmann::json();
    y["spec_rl_db"] = opt.spec_rl ? nlohmann::json(opt.spec_rl_db) : nlohmann::json();
    y["passed"] = r.passed;
    y["fraction"] = r.yield;
    y["wilson95_low"] = r.yield_low;
    y["wilson95_high"] = r.yield_high;
    j["yield"] = y;
    return j;
}

void mc_samples_csv(mc_sample_stream& samples, const std::vector<std::string>& names,
                    const std::string& lead, std::size_t rows, std::string& piece) {
    if (samples.drawn() == 0) piece += csv_header("sample", names);
    const std::string first = "samples," + lead + ",";
    const std::size_t parts = samples.ohms().size();
    // A row is put together in place and appended whole: the lead, then 24 characters at most
    // for the sample's index and for each number (the longest shortest form of a double is 24).
    std::string row(first.size() + 25 * (1 + parts + Q_COUNT) + 1, '\0');
    std::copy(first.begin(), first.end(), row.begin());
    pad_quantities q;
    for (std::size_t i = 0; i < rows && samples.next(q); ++i) {
        char* const start = &row[0];
        char* const end = start + row.size();
        char* p = std::to_chars(start + first.size(), end, samples.drawn() - 1).ptr;
        auto number = [&](double v) {
            *p++ = ',';
            if (v == 0) v = 0;
            if (std::isnan(v) || std::isinf(v)) {
                const char* word = std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf";
                while (*word)
                    *p++ = *word++;
            } else {
                p = std::to_chars(p, end, v).ptr;
            }
        };
        for (double v : samples.ohms())
            number(v);
        for (int qi = 0; qi < Q_COUNT; ++qi)
            number(quantity(q, qi));
        *p++ = '\n';
        piece.append(start, static_cast<std::size_t>(p - start));
    }
}
