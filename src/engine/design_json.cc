// The design report as one JSON object (schema velt.design/2).
#include "engine/design_json.h"

#include "engine/number_format.h"
#include "engine/topology_report.h"

namespace {

using json = nlohmann::ordered_json;

json arm_json(const column& c, const pad_report& p, int i, const design_request& req) {
    json a = json::object();
    a["name"] = lower_ascii(arm_name(i));
    a["exact_ohm"] = json_value<json>(p.d.arm[i]);
    const pad_arm& arm = c.arm[i];
    a["kind"] = kind_name(arm.kind);
    if (arm.kind == arm_kind::none) return a;
    const part_array& arr = c.array[i];
    a["ohm"] = json_value<json>(arr.empty() ? pad_arm_ohms(arm) : array_ohms(arr));
    a["deviation_pct"] =
        arm.kind == arm_kind::resistor ? json_value<json>(deviation_pct(c, p, i)) : json(nullptr);
    if (arm.kind == arm_kind::resistor) {
        const char* joins[] = {"single", "series", "parallel"};
        a["join"] = joins[static_cast<int>(arr.empty() ? arm.parts.join : arr.join)];
        json parts = json::array();
        if (arr.empty()) {
            for (int k = 0; k < part_count(arm); ++k)
                parts.push_back(json_value<json>(arm.parts.part[k]));
        } else {
            for (double v : arr.part_ohm)
                parts.push_back(json_value<json>(v));
        }
        a["parts_ohm"] = parts;
        a["array"] = !arr.empty();
        if (!arr.empty()) a["sized_by"] = arr.sized_by;
    }
    if (req.power_w > 0 && c.buildable) {
        a["power_w"] = json_value<json>(arm_power(c, p, i));
        json parts = json::array();
        for (int k = 0; k < arm_part_count(c, p, i); ++k)
            parts.push_back(json_value<json>(
                c.power.part_w[static_cast<std::size_t>(first_part(c, p, i) + k)]));
        a["parts_power_w"] = parts;
    }
    return a;
}

json column_json(const column& c, const pad_report& p, const design_request& req) {
    json j = json::object();
    j["column"] = c.key;
    j["title"] = c.title;
    j["rank"] = c.scored ? json(c.rank) : json(nullptr);
    j["buildable"] = c.buildable;
    json arms = json::array();
    for (int i = 0; i < p.d.arm_count; ++i)
        arms.push_back(arm_json(c, p, i, req));
    j["arms"] = arms;
    const char* keys[] = {"z_port1_ohm",   "z_port2_ohm",    "return_loss1_db", "return_loss2_db",
                          "vswr1",         "vswr2",          "loss_db",         "insertion_loss_db",
                          "loss_error_db", "noise_figure_db"};
    const double values[] = {
        c.perf.z_port1,  c.perf.z_port2,   c.perf.return_loss1_db, c.perf.return_loss2_db,
        c.perf.vswr1,    c.perf.vswr2,     c.perf.loss_db,         c.perf.insertion_loss_db,
        c.loss_error_db, c.noise_figure_db};
    for (std::size_t k = 0; k < std::size(keys); ++k)
        j[keys[k]] = c.buildable ? json_value<json>(values[k]) : json(nullptr);
    if (!has_target_loss(req)) j["loss_error_db"] = nullptr;
    j["matched"] = c.buildable ? json(c.perf.gamma1 == 0 && c.perf.gamma2 == 0) : json(nullptr);
    j["score"] = c.scored ? json_value<json>(c.score) : json(nullptr);
    j["load_power_w"] =
        c.buildable && req.power_w > 0 ? json_value<json>(c.power.load_w) : json(nullptr);
    j["spice_name"] = c.buildable ? json(c.spice) : json(nullptr);
    if (c.has_set_yield) {
        const std::uint64_t n = req.analysis.mc.samples;
        j["set_yield"] = {{"passed", c.set_passed},
                          {"samples", n},
                          {"fraction", json_value<json>(static_cast<double>(c.set_passed) /
                                                        static_cast<double>(n))}};
    }
    auto flag = [](int v) { return v < 0 ? json(nullptr) : json(v == 1); };
    j["verdict"] = {{"text", c.verdict.empty() ? json(nullptr) : json(c.verdict)},
                    {"in_stock", flag(c.in_stock)},
                    {"within_ratings", flag(c.within_ratings)},
                    {"within_voltage", flag(c.within_voltage)},
                    {"spec_met", flag(c.spec_met)}};
    for (const column_analysis& a : c.analysis)
        add_column_analysis_json(j, a, req);
    return j;
}

// The design's topology: its name, arms and roles, legs, matched ports and the loss it is made
// for.
json topology_section(const pad_report& p, const design_request& req) {
    json t = topology_json(p.d);
    t["level_db"] = has_target_loss(req) ? json_value<json>(p.level_db) : json(nullptr);
    for (auto& a : t["arms"])
        a["ohm"] = json_value<json>(a["ohm"].get<double>());
    return t;
}

json pad_json(const pad_report& p, const design_request& req) {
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
    j["stock_short"] = p.stock_short;
    j["spice"] = req.spice ? json(subcircuits(p, req)) : json(nullptr);
    j["topology"] = topology_section(p, req);
    return j;
}

// How --power is meant, and the settings of the analyses (null when none runs).
void analysis_settings_json(json& j, const design_request& req) {
    const design_request::analyses& a = req.analysis;
    j["power_source"] = req.power_w <= 0                         ? json(nullptr)
                        : a.source == drive_reference::available ? json("available")
                                                                 : json("entering");
    if (!a.corners && !a.ratings) {
        j["analysis"] = nullptr;
        return;
    }
    json columns = json::array();
    const char* names[] = {"exact", "nearest", "chosen", "two_part", "given"};
    for (unsigned k = 0; k < std::size(names); ++k)
        if (a.columns & (1u << k)) columns.push_back(names[k]);
    json settings = json::object();
    settings["columns"] = columns;
    const double pct = analysis_tolerance_pct(req);
    settings["tolerance_pct"] = a.corners ? json(pct) : json(nullptr);
    j["analysis"] = settings;
}

}  // namespace

json design_json(const design_request& req, const std::vector<pad_report>& pads, double min_loss,
                 const std::vector<pad_sweep>& sweeps) {
    json j = json::object();
    const bool given = req.command == design_request::ANALYSE;
    j["schema"] = given ? "velt.analyse/1" : "velt.design/2";
    j["z1_ohm"] = req.z1;
    j["z2_ohm"] = req.z2;
    j["loss_db"] = has_target_loss(req) ? json(req.level_db) : json(nullptr);
    j["min_loss_db"] = min_loss;
    j["temperature_k"] = req.temperature_k;
    const std::string warning = warning_text(req, min_loss);
    j["warning"] = warning.empty() ? json(nullptr) : json(warning);
    if (req.choice.series) {
        const choice_options& o = req.choice;
        json excluded = json::array();
        for (double v : o.excluded)
            excluded.push_back(v);
        j["standard"] = {{"series", offer_name(o)},
                         {"stock", o.stock ? json(o.stock->name) : json(nullptr)},
                         {"stock_values", o.stock ? json(o.stock->items.size()) : json(nullptr)},
                         {"excluded_ohm", excluded},
                         {"nearest", "ratio"},
                         {"optimize", optimize_name(req)},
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
    j["max_parts"] = arrays_asked(req)
                         ? json(req.max_parts > 0 ? req.max_parts : DEFAULT_ARRAY_PARTS)
                         : json(nullptr);
    analysis_settings_json(j, req);
    json list = json::array();
    for (const pad_report& p : pads)
        list.push_back(pad_json(p, req));
    j["pads"] = list;
    j["left_out"] = req.left_out;
    j["sweeps"] = req.sparams ? json(sweeps_json(sweeps)) : json(nullptr);
    return j;
}
