// The design report as readable text: a heading, then for each pad its table of columns, the
// parts of two-part arms, the next sets, its notes and the sections of its analyses; then the
// sweeps and the SPICE subcircuits.
#include "engine/design_text.h"

#include "engine/number_format.h"
#include "engine/pad_sweeps.h"

namespace {

std::string cell(const std::string& text) {
    return std::string(text.size() < 14 ? 14 - text.size() : 1, ' ') + text;
}

// The name of an arm's kind, as the text and the JSON reports give it.

std::string pad_table_text(const pad_report& p, const design_request& req) {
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
                return c.arm[i].kind == arm_kind::resistor ? text_number(deviation_pct(c, p, i))
                                                           : std::string("-");
            });
        }
    }
    row("Z at port 1 [ohm]", [](const column& c) { return text_number(c.perf.z_port1); });
    row("Z at port 2 [ohm]", [](const column& c) { return text_number(c.perf.z_port2); });
    row("return loss 1 [dB]", [](const column& c) { return text_number(c.perf.return_loss1_db); });
    row("return loss 2 [dB]", [](const column& c) { return text_number(c.perf.return_loss2_db); });
    row("VSWR 1", [](const column& c) { return text_number(c.perf.vswr1); });
    row("VSWR 2", [](const column& c) { return text_number(c.perf.vswr2); });
    row("loss [dB]", [](const column& c) { return text_number(c.perf.loss_db); });
    row("insertion loss [dB]",
        [](const column& c) { return text_number(c.perf.insertion_loss_db); });
    if (has_target_loss(req))
        row("loss error [dB]", [](const column& c) { return text_number(c.loss_error_db); });
    // The noise figure when a temperature is asked for: at 290 K it is the loss of a matched
    // pad, and the JSON and CSV reports always hold it.
    if (req.temperature_given)
        row("noise figure [dB]", [](const column& c) { return text_number(c.noise_figure_db); });
    if (req.power_w > 0) {
        for (int i = 0; i < p.d.arm_count; ++i)
            row("power in " + arm_name(i) + " [W]",
                [&](const column& c) { return text_number(arm_power(c, p, i)); });
        row("power into Z2 [W]", [](const column& c) { return text_number(c.power.load_w); });
    }
    return s;
}

// The parts of two-part arms, marked * in the table.
std::string two_part_text(const pad_report& p, const design_request& req) {
    std::string s;
    for (const column& c : p.columns) {
        if (!c.buildable) continue;
        for (int i = 0; i < p.d.arm_count; ++i) {
            const pad_arm& a = c.arm[i];
            if (a.kind != arm_kind::resistor || a.parts.join == arm_join::single) continue;
            const bool series = a.parts.join == arm_join::series;
            s += "  " + c.title + " " + arm_name(i) + ": " + text_number(a.parts.part[0]) +
                 (series ? " + " : " || ") + text_number(a.parts.part[1]) + " ohm (" +
                 (series ? "series" : "parallel") + ") = " + text_number(arm_ohms(a.parts)) +
                 " ohm" +
                 (c.key == "given" ? "" : ", " + text_number(deviation_pct(c, p, i)) + " %");
            if (req.power_w > 0) {
                // The parts of one leg (each leg of a balanced arm takes the same).
                const int first = first_part(c, p, i);
                s += "\n      power " +
                     text_number(c.power.part_w[static_cast<std::size_t>(first)]) + " W + " +
                     text_number(c.power.part_w[static_cast<std::size_t>(first + 1)]) + " W";
            }
            s += "\n";
        }
    }
    return s.empty() ? s : "  * two parts:\n" + s;
}

std::string next_sets_text(const pad_report& p, const design_request& req) {
    if (!req.choice.series) return "";
    std::string s;
    for (const column& c : p.next_sets) {
        s += "  " + std::to_string(c.rank) + ". ";
        for (int i = 0; i < p.d.arm_count; ++i)
            s += (i ? ", " : "") + arm_name(i) + " " + arm_cell(c, i);
        s += " ohm\n     loss error " + text_number(c.loss_error_db) + " dB, return loss " +
             text_number(c.perf.return_loss1_db) + " dB / " + text_number(c.perf.return_loss2_db) +
             " dB";
        if (c.has_set_yield)
            s += ", yield " +
                 text_number(static_cast<double>(c.set_passed) /
                             static_cast<double>(req.analysis.mc.samples) * 100) +
                 " %";
        s += "\n";
    }
    if (s.empty()) return s;
    return "  Next sets by --optimize " + std::string(optimize_name(req)) +
           " (the chosen set is 1.):\n" + s;
}

std::string notes_text(const pad_report& p) {
    std::string s;
    for (const column& c : p.columns)
        if (p.verdict_lines && !c.verdict.empty())
            s += wrap_words("Verdict, " + c.title + ": " + c.verdict + ".", 80, 2);
    for (const std::string& n : p.notes)
        s += n + "\n";
    return s;
}

std::string heading_text(const design_request& req, double min_loss) {
    if (req.command == design_request::ANALYSE) {
        std::string s = "Pad of given values from Z1 = " + text_number(req.z1) +
                        " ohm (port 1) to Z2 = " + text_number(req.z2) + " ohm (port 2)" +
                        (req.level_given ? ", loss to meet " + text_number(req.level_db) + " dB"
                                         : std::string()) +
                        "\n";
        if (req.z1 != req.z2)
            s += "Minimum loss of a matched pad between the ports: " + text_number(min_loss) +
                 " dB\n";
        return s;
    }
    std::string s = "Pad from Z1 = " + text_number(req.z1) +
                    " ohm (port 1) to Z2 = " + text_number(req.z2) + " ohm (port 2), loss " +
                    text_number(req.level_db) + " dB\n";
    if (req.z1 != req.z2) s += "Minimum loss between the ports: " + text_number(min_loss) + " dB\n";
    const std::string warning = warning_text(req, min_loss);
    if (!warning.empty()) s += wrap_words("Warning: " + warning + ".", 80, 2);
    if (req.temperature_given)
        s += "Noise figure at " + text_number(req.temperature_k) + " K (--temperature)\n";
    if (req.choice.series) {
        s += "Standard values: " + offer_name(req.choice) +
             (req.choice.stock ? " (" + req.choice.stock->name + ", " +
                                     std::to_string(req.choice.stock->items.size()) + " values)"
                               : std::string()) +
             ", nearest by ratio\n";
        s += "Chosen: --optimize " + std::string(optimize_name(req)) +
             " over the nearest value and " + std::to_string(req.choice.neighbours) +
             " each side of every arm\n";
    }
    return s;
}

// With --type all, the types that do not exist for these ports and loss.
std::string left_out_text(const design_request& req) {
    std::string s;
    for (const std::string& why : req.left_out)
        s += wrap_words("Left out: " + why, 80, 2);
    return s;
}

// The analyses of the pad's columns, after its table.
std::string analyses_text(const pad_report& p, const design_request& req) {
    std::string s;
    for (const column& c : p.columns)
        for (const column_analysis& a : c.analysis)
            s += column_analysis_text(a, req);
    return s;
}

}  // namespace

std::string design_text(const design_request& req, const std::vector<pad_report>& pads,
                        double min_loss, const std::vector<pad_sweep>& sweeps) {
    std::string s = heading_text(req, min_loss) + left_out_text(req);
    for (const pad_report& p : pads) {
        s += pad_table_text(p, req) + two_part_text(p, req) + arrays_text(p, req) +
             next_sets_text(p, req) + notes_text(p);
        s += analyses_text(p, req);
    }
    s += sweeps_text(sweeps);
    if (req.spice) {
        for (const pad_report& p : pads)
            s += "\n" + subcircuits(p, req);
    }
    return s;
}
