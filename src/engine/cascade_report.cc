#include "engine/cascade_report.h"

#include <cmath>

#include "engine/faults_csv.h"
#include "engine/faults_report.h"
#include "engine/number_format.h"
#include "engine/pad_report.h"
#include "engine/pad_spice.h"
#include "engine/rf_report.h"
#include "engine/tolerance_report.h"
#include "engine/touchstone.h"

std::string chain_ohm_text(double v) {
    return text_number(v) + " ohm";
}

std::string chain_cell(const std::string& text, std::size_t width) {
    return std::string(text.size() < width ? width - text.size() : 1, ' ') + text;
}

std::string chain_arm_text(const pad_arm& a) {
    switch (a.kind) {
        case arm_kind::link:
            return "link";
        case arm_kind::open:
            return "open";
        case arm_kind::none:
            return "n/a";
        case arm_kind::resistor:
            break;
    }
    if (a.parts.join == arm_join::single) return text_number(a.parts.part[0]);
    return text_number(a.parts.part[0]) + (a.parts.join == arm_join::series ? "+" : "||") +
           text_number(a.parts.part[1]);
}

nlohmann::ordered_json chain_arm_json(const pad_arm& a) {
    using json = nlohmann::ordered_json;
    json j = json::object();
    j["kind"] = kind_name(a.kind);
    j["ohm"] = json_value<json>(pad_arm_ohms(a));
    if (a.kind == arm_kind::resistor) {
        const char* joins[] = {"single", "series", "parallel"};
        j["join"] = joins[static_cast<int>(a.parts.join)];
        json parts = json::array();
        parts.push_back(json_value<json>(a.parts.part[0]));
        if (a.parts.join != arm_join::single) parts.push_back(json_value<json>(a.parts.part[1]));
        j["parts_ohm"] = parts;
    }
    return j;
}

std::string chain_csv_number(double v) {
    return shortest_number(v == 0 ? 0.0 : v);
}

namespace {

using json = nlohmann::ordered_json;

constexpr int TEXT_ROWS = 21;  // of a sweep in the text

const char SPLIT_EQUAL[] = "every stage loses DB / N";
const char SPLIT_DISSIPATION[] =
    "every stage dissipates the same power: with a = 1 - 10^(-DB/10), stage k of N loses "
    "10 log10((N - (k-1) a) / (N - k a)) dB";
const char TRANSFORM_RULE[] =
    "one stage transforms Z1 to Z2, the one of the greatest loss (the last among equals): it "
    "must lose at least the minimum loss between Z1 and Z2, and a transformation shared by "
    "several stages would need more loss in all; the stages before it work between Z1 and Z1";

// The columns of the stage and chain tables.
struct chain_column {
    const char* key;
    const char* title;
    const std::vector<stage_arms>* arms;  // null: exact
    const standard_set* whole;
};

std::vector<chain_column> columns_of(const cascade_output& out) {
    std::vector<chain_column> c = {{"exact", "exact", nullptr, &out.exact}};
    if (out.has_choice) {
        c.push_back({"nearest", "nearest", &out.choice.nearest.arms, &out.choice.nearest.whole});
        c.push_back({"chosen", "chosen", &out.choice.chosen.arms, &out.choice.chosen.whole});
    }
    return c;
}

double arm_value(const cascade_output& out, const chain_column& c, std::size_t k, int i) {
    if (!c.arms) return out.plan.stages[k].d.arm[i];
    return pad_arm_ohms((*c.arms)[k][static_cast<std::size_t>(i)]);
}

// The dissipation of each stage in the matched case of the power analysis.
std::vector<double> stage_dissipation(const cascade_output& out) {
    std::vector<double> w(out.plan.stages.size(), 0.0);
    const fault_case& m = out.power.cases[0];
    for (std::size_t i = 0; i < m.power_w.size(); ++i)
        w[static_cast<std::size_t>(out.part_stage[i])] += m.power_w[i];
    return w;
}

std::string heading(const design_request& req, const cascade_output& out) {
    const cascade_plan& p = out.plan;
    std::string s = "Cascade of " + std::to_string(p.stages.size()) + " " + topology_name(p.type) +
                    "s, " + chain_ohm_text(req.z1) + " to " + chain_ohm_text(req.z2) + ", " +
                    text_number(req.level_db) + " dB, " +
                    (req.split_dissipation ? "dissipation" : "equal") + " split\n";
    s += wrap_words(
        std::string("Split: ") + (req.split_dissipation ? SPLIT_DISSIPATION : SPLIT_EQUAL) + ".",
        80, 2);
    if (p.transforming >= 0) {
        s += wrap_words("Stage " + std::to_string(p.transforming + 1) + " transforms " +
                            chain_ohm_text(req.z1) + " to " + chain_ohm_text(req.z2) +
                            " (minimum loss " + text_number(p.min_loss_db) +
                            " dB): " + TRANSFORM_RULE + ".",
                        80, 2);
    }
    if (out.has_choice) {
        s += wrap_words(
            std::string("Standard values: ") + req.choice.series->name +
                ", chosen jointly for the whole chain by the " + objective_name(req.choice.goal) +
                " objective on its loss error and the " + "return loss at both ports: the " +
                std::to_string(out.choice.per_stage) +
                " sets of each stage alone (its nearest and best sets), combined into " +
                std::to_string(out.choice.searched) + " chains.",
            80, 2);
    }
    return s;
}

std::string stages_text(const cascade_output& out) {
    const std::vector<chain_column> cols = columns_of(out);
    // Every stage is of the one type: its arms, once.
    const pad_design& first = out.plan.stages[0].d;
    std::string arms = std::string(topology_name(first.type)) + ": ";
    for (int i = 0; i < first.arm_count; ++i)
        arms += (i ? ", " : "") + arm_label(first, i) + " " + arm_role(first, i);
    std::string s = "\n" + wrap_words(arms + "; R1_k is R1 of stage k.", 80, 2);
    for (std::size_t k = 0; k < out.plan.stages.size(); ++k) {
        const cascade_stage& st = out.plan.stages[k];
        s += "\nStage " + std::to_string(k + 1) + ": " + topology_name(st.d.type) + ", " +
             chain_ohm_text(st.z_in) + " to " + chain_ohm_text(st.z_out) + ", " +
             text_number(st.level_db) + " dB\n" + std::string(24, ' ');
        for (const chain_column& c : cols)
            s += chain_cell(c.title);
        s += "\n";
        for (int i = 0; i < st.d.arm_count; ++i) {
            std::string line = "  " + arm_label(st.d, i) + "_" + std::to_string(k + 1) + " [ohm]";
            line.resize(24, ' ');
            for (const chain_column& c : cols)
                line +=
                    chain_cell(c.arms ? chain_arm_text((*c.arms)[k][static_cast<std::size_t>(i)])
                                      : text_number(st.d.arm[i]));
            s += line + "\n";
        }
    }
    s += "\nChain" + std::string(19, ' ');
    for (const chain_column& c : cols)
        s += chain_cell(c.title);
    s += "\n";
    auto row = [&](const char* label, auto value) {
        std::string line = std::string("  ") + label;
        line.resize(24, ' ');
        for (const chain_column& c : cols)
            line += chain_cell(text_number(value(*c.whole)));
        s += line + "\n";
    };
    row("loss [dB]", [](const standard_set& w) { return w.perf.loss_db; });
    row("loss error [dB]", [](const standard_set& w) { return w.loss_error_db; });
    row("insertion loss [dB]", [](const standard_set& w) { return w.perf.insertion_loss_db; });
    row("Z port 1 [ohm]", [](const standard_set& w) { return w.perf.z_port1; });
    row("Z port 2 [ohm]", [](const standard_set& w) { return w.perf.z_port2; });
    row("return loss 1 [dB]", [](const standard_set& w) { return w.perf.return_loss1_db; });
    row("return loss 2 [dB]", [](const standard_set& w) { return w.perf.return_loss2_db; });
    return s;
}

std::string power_text(const design_request& req, const cascade_output& out) {
    const fault_analysis& fa = out.power;
    const fault_options& o = req.analysis.faults;
    std::string s = wrap_words(
        "\nPower of the " + out.analysed + " chain: " + text_number(req.power_w) + " W " +
            (o.reference == drive_reference::available ? "available from the Z1 source"
                                                       : "entering port 1") +
            "; each part used at " + text_number(o.derate) + " of its rating, over " +
            std::to_string(fa.cases.size()) + " case" + (fa.cases.size() == 1 ? "" : "s"),
        80, 2);
    s += "  stage  part            ohm   matched W     worst W  worst case  rating W\n";
    for (std::size_t i = 0; i < fa.parts.size(); ++i) {
        const part_stress& p = fa.parts[i];
        std::string line = "  " + pad_right(std::to_string(out.part_stage[i] + 1), 7) +
                           pad_right(out.network.part_name[i], 10);
        line += chain_cell(text_number(out.network.c.parts[i].ohms)).substr(4);
        line += chain_cell(text_number(fa.cases[0].power_w[i])).substr(2);
        line += chain_cell(text_number(p.worst_power_w)).substr(2);
        line += "  " + pad_right(fa.cases[static_cast<std::size_t>(p.worst_case)].name, 10);
        line += chain_cell(std::isinf(p.standard_rating_w) ? std::string("above list")
                                                           : text_number(p.standard_rating_w))
                    .substr(4);
        s += line + "\n";
    }
    const std::vector<double> w = stage_dissipation(out);
    s += "  dissipated per stage (matched) [W]:";
    for (std::size_t k = 0; k < w.size(); ++k)
        s += " " + text_number(w[k]);
    s += "\n  delivered into Z2 (matched) [W]: " + text_number(fa.cases[0].load_w) + "\n";
    return s;
}

json perf_json(const standard_set& w) {
    json j = json::object();
    j["loss_db"] = json_value<json>(w.perf.loss_db);
    j["loss_error_db"] = json_value<json>(w.loss_error_db);
    j["insertion_loss_db"] = json_value<json>(w.perf.insertion_loss_db);
    j["z_port1_ohm"] = json_value<json>(w.perf.z_port1);
    j["z_port2_ohm"] = json_value<json>(w.perf.z_port2);
    j["return_loss1_db"] = json_value<json>(w.perf.return_loss1_db);
    j["return_loss2_db"] = json_value<json>(w.perf.return_loss2_db);
    return j;
}

std::string spice_of(const design_request& req, const cascade_output& out) {
    return spice_card(out.network, "velt_cascade",
                      "Velt cascade: " + std::to_string(out.plan.stages.size()) + " " +
                          topology_name(out.plan.type) + "s, " + out.analysed + " values, " +
                          chain_ohm_text(req.z1) + " to " + chain_ohm_text(req.z2) + ", " +
                          text_number(req.level_db) + " dB",
                      req.model);
}

std::string json_report(const design_request& req, const cascade_output& out) {
    json j = json::object();
    j["schema"] = "velt.cascade/1";
    j["z1_ohm"] = json_value<json>(req.z1);
    j["z2_ohm"] = json_value<json>(req.z2);
    j["loss_db"] = json_value<json>(req.level_db);
    j["type"] = topology_key(out.plan.type);
    j["name"] = topology_name(out.plan.type);
    j["stage_count"] = out.plan.stages.size();
    j["split"] = req.split_dissipation ? "dissipation" : "equal";
    j["split_rule"] = req.split_dissipation ? SPLIT_DISSIPATION : SPLIT_EQUAL;
    j["min_loss_db"] = json_value<json>(out.plan.min_loss_db);
    j["transforming_stage"] =
        out.plan.transforming >= 0 ? json(out.plan.transforming + 1) : json(nullptr);
    j["transform_rule"] = out.plan.transforming >= 0 ? json(TRANSFORM_RULE) : json(nullptr);
    if (out.has_choice) {
        j["series"] = req.choice.series->name;
        j["objective"] = objective_name(req.choice.goal);
        j["search"] = {{"sets_per_stage", out.choice.per_stage},
                       {"chains_scored", out.choice.searched}};
    } else {
        j["series"] = nullptr;
    }
    const std::vector<chain_column> cols = columns_of(out);
    json stages = json::array();
    std::vector<double> w;
    if (out.has_power) w = stage_dissipation(out);
    for (std::size_t k = 0; k < out.plan.stages.size(); ++k) {
        const cascade_stage& st = out.plan.stages[k];
        json s = json::object();
        s["stage"] = k + 1;
        s["z_in_ohm"] = json_value<json>(st.z_in);
        s["z_out_ohm"] = json_value<json>(st.z_out);
        s["loss_db"] = json_value<json>(st.level_db);
        json arms = json::array();
        for (int i = 0; i < st.d.arm_count; ++i) {
            json a = json::object();
            a["name"] = arm_label(st.d, i);
            a["role"] = arm_role(st.d, i);
            a["legs"] = arm_legs(st.d, i);
            a["exact_ohm"] = json_value<json>(st.d.arm[i]);
            for (const chain_column& c : cols)
                if (c.arms) a[c.key] = chain_arm_json((*c.arms)[k][static_cast<std::size_t>(i)]);
            arms.push_back(a);
        }
        s["arms"] = arms;
        if (out.has_power) s["dissipated_w"] = json_value<json>(w[k]);
        stages.push_back(s);
    }
    j["stages"] = stages;
    json chain = json::object();
    for (const chain_column& c : cols)
        chain[c.key] = perf_json(*c.whole);
    j["chain"] = chain;
    j["analysed"] = out.analysed;
    json parts = json::array();
    for (std::size_t i = 0; i < out.network.c.parts.size(); ++i)
        parts.push_back({{"name", out.network.part_name[i]},
                         {"stage", out.part_stage[i] + 1},
                         {"ohm", json_value<json>(out.network.c.parts[i].ohms)}});
    j["parts"] = parts;
    if (out.has_power) {
        j["power"] = faults_json(out.power, req.analysis.faults, out.network.part_name);
        j["power"]["delivered_w"] = json_value<json>(out.power.cases[0].load_w);
    }
    if (out.has_analysis) {
        json a = json::object();
        add_column_analysis_json(a, out.analysis, req);
        for (auto it = a.begin(); it != a.end(); ++it)
            j[it.key()] = it.value();
        if (!out.corners_left_out.empty()) j["corners_left_out"] = out.corners_left_out;
    }
    if (out.has_sweep) j["sparams"] = json(rf_json_section(out.sweep));
    if (req.spice) j["spice"] = spice_of(req, out);
    return j.dump() + "\n";
}

std::string csv_report(const design_request& req, const cascade_output& out) {
    const std::vector<chain_column> cols = columns_of(out);
    std::string s = "table,stage,z_in_ohm,z_out_ohm,loss_db,arm";
    for (const chain_column& c : cols)
        s += std::string(",") + c.key + "_ohm";
    s += "\n";
    for (std::size_t k = 0; k < out.plan.stages.size(); ++k) {
        const cascade_stage& st = out.plan.stages[k];
        for (int i = 0; i < st.d.arm_count; ++i) {
            s += "stages," + std::to_string(k + 1) + "," + chain_csv_number(st.z_in) + "," +
                 chain_csv_number(st.z_out) + "," + chain_csv_number(st.level_db) + "," +
                 arm_label(st.d, i);
            for (const chain_column& c : cols)
                s += "," + chain_csv_number(arm_value(out, c, k, i));
            s += "\n";
        }
    }
    s += "table,column,loss_db,loss_error_db,insertion_loss_db,z_port1_ohm,z_port2_ohm,"
         "return_loss1_db,return_loss2_db\n";
    for (const chain_column& c : cols) {
        const standard_set& w = *c.whole;
        s += std::string("chain,") + c.key;
        for (double v : {w.perf.loss_db, w.loss_error_db, w.perf.insertion_loss_db, w.perf.z_port1,
                         w.perf.z_port2, w.perf.return_loss1_db, w.perf.return_loss2_db})
            s += "," + chain_csv_number(v);
        s += "\n";
    }
    if (out.has_power) {
        s += "table,part,stage,ohm,matched_power_w,worst_power_w,worst_case,rating_w\n";
        for (std::size_t i = 0; i < out.power.parts.size(); ++i) {
            const part_stress& p = out.power.parts[i];
            s += "power," + out.network.part_name[i] + "," + std::to_string(out.part_stage[i] + 1) +
                 "," + chain_csv_number(out.network.c.parts[i].ohms) + "," +
                 chain_csv_number(out.power.cases[0].power_w[i]) + "," +
                 chain_csv_number(p.worst_power_w) + "," +
                 out.power.cases[static_cast<std::size_t>(p.worst_case)].name + "," +
                 chain_csv_number(p.standard_rating_w) + "\n";
        }
        if (req.analysis.ratings)
            s += faults_csv({{std::string(topology_key(out.plan.type)) + "," + out.analysed,
                              &out.power, &out.network.part_name}},
                            req.analysis.faults, "");
    }
    if (out.has_analysis && out.analysis.has_corners)
        s += corners_csv(out.analysis.corners, out.network.part_name,
                         std::string(topology_key(out.plan.type)) + "," + out.analysed);
    if (out.has_sweep) {
        const std::string t = rf_csv_section(out.sweep);
        // Every line after the table's name: "table" in the header, "sparams" in the rows.
        std::size_t at = 0;
        bool first = true;
        while (at < t.size()) {
            const std::size_t end = t.find('\n', at);
            s += std::string(first ? "table," : "sparams,") + t.substr(at, end - at) + "\n";
            first = false;
            at = end + 1;
        }
    }
    return s;
}

}  // namespace

cascade_output run_cascade(const design_request& req) {
    cascade_output out;
    const pad_topology type = req.types[0];
    out.plan =
        plan_cascade(type, req.z1, req.z2, req.level_db, req.stages,
                     req.split_dissipation ? cascade_split::dissipation : cascade_split::equal);
    if (!out.plan.error.empty()) {
        out.status = 2;
        out.error = out.plan.error;
        return out;
    }
    out.exact = chain_performance(out.plan, nullptr, req.z1, req.z2, req.level_db);
    const std::vector<stage_arms>* arms = nullptr;
    out.analysed = "exact";
    if (req.choice.series) {
        out.has_choice = true;
        out.choice = choose_chain(out.plan, req.z1, req.z2, req.level_db, req.choice);
        if (!out.choice.buildable) {
            out.status = 2;
            out.error = "an arm of a stage has no standard value in " +
                        std::string(req.choice.series->name) + " (see --min-r and --max-r)";
            return out;
        }
        arms = &out.choice.chosen.arms;
        out.analysed = "chosen";
    }
    out.network = chain_network(out.plan, arms);
    out.part_stage = chain_part_stages(out.plan, arms);
    const circuit& c = out.network.c;
    if (req.power_w > 0) {
        out.has_power = true;
        out.power = analyse_faults(c, req.z1, req.z2, req.analysis.faults);
        if (!out.power.error.empty()) {
            out.status = 2;
            out.error = out.power.error;
            return out;
        }
    }
    // The corners of a chain: 2^12 of them, each a whole solve of the chain, take about a
    // second; 2^16 would take minutes.
    constexpr int MAX_CHAIN_CORNER_PARTS = 12;
    if (req.analysis.corners || req.analysis.mc.samples > 0) {
        design_request r = req;
        r.analysis.ratings = false;  // the fault cases are those of the power section
        // The corners of a long chain are too many; its Monte Carlo run still stands.
        std::size_t varied = 0;
        for (const circuit_part& p : c.parts)
            varied += std::isfinite(p.ohms) && p.ohms != 0;
        if (r.analysis.corners && varied > static_cast<std::size_t>(MAX_CHAIN_CORNER_PARTS)) {
            const std::string why = "the chain has " + std::to_string(varied) +
                                    " parts with a tolerance, the corners take at most " +
                                    std::to_string(MAX_CHAIN_CORNER_PARTS);
            if (req.analysis.mc.samples == 0) {
                out.status = 2;
                out.error = "--tolerance: " + why + "; use --mc, or fewer stages";
                return out;
            }
            r.analysis.corners = false;
            out.corners_left_out = why;
        }
        out.has_analysis = true;
        out.analysis = analyse_column(r, c, out.network.part_name,
                                      "Tolerance of the " + out.analysed + " chain", 0,
                                      type == pad_topology::bridged_t);
        const std::string& e = out.analysis.has_corners && !out.analysis.corners.error.empty()
                                   ? out.analysis.corners.error
                                   : out.analysis.mc.error;
        if (!e.empty()) {
            out.status = 2;
            out.error = e;
            return out;
        }
    }
    if (req.sparams) {
        out.has_sweep = true;
        out.sweep = sweep_sparams(c, req.z1, req.z2, req.grid, req.model, req.temperature_k);
        out.sweep.model_source = req.model_source;
        out.sweep.balanced = out.network.balanced;
        out.sweep.noise_text = req.temperature_given;
    }
    return out;
}

std::string cascade_report(const design_request& req, const cascade_output& out) {
    if (req.json) return json_report(req, out);
    if (req.csv) return csv_report(req, out);
    std::string s = heading(req, out) + stages_text(out);
    if (out.has_power) {
        s += power_text(req, out);
        if (req.analysis.ratings)
            s += faults_text(out.power, req.analysis.faults, out.network.part_name);
    }
    if (out.has_analysis) {
        s += column_analysis_text(out.analysis, req);
        if (!out.corners_left_out.empty())
            s += wrap_words("No corners: " + out.corners_left_out + ".", 80, 2);
    }
    if (out.has_sweep)
        s += "\nS-parameters of the " + out.analysed + " chain\n" +
             rf_text_section(out.sweep, TEXT_ROWS);
    if (req.spice) s += "\n" + spice_of(req, out);
    return s;
}

bool cascade_touchstone(const design_request& req, const cascade_output& out, std::string& text,
                        std::string& error) {
    const std::string title = "Velt: cascade of " + std::to_string(out.plan.stages.size()) + " " +
                              topology_name(out.plan.type) + "s, " + out.analysed + " values, " +
                              chain_ohm_text(req.z1) + " to " + chain_ohm_text(req.z2) + ", " +
                              text_number(req.level_db) + " dB";
    return chain_touchstone(req, out.network.c, out.sweep, title, text, error);
}

bool chain_touchstone(const design_request& req, const circuit& c, const rf_sweep& sweep,
                      const std::string& title, std::string& text, std::string& error) {
    bool ok;
    if (req.touchstone_version == 1) {
        const double r = req.touchstone_ref;
        const rf_sweep at_ref = sweep_sparams(c, r, r, req.grid, req.model);
        ok = touchstone_v1_text(at_ref, title + "\nBoth ports referred to " + chain_ohm_text(r),
                                text);
    } else {
        ok = touchstone_text(sweep, title, text);
    }
    if (!ok) error = "no Touchstone file: not every S-parameter is finite";
    return ok;
}
