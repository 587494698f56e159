#include "engine/step_limits.h"

#include <map>

#include "engine/number_format.h"
#include "engine/step_attenuator.h"

namespace {

using json = nlohmann::ordered_json;

std::string cell(const std::string& text, std::size_t width) {
    return pad_right(text, width);
}

std::string csv_number(double v) {
    return shortest_number(v == 0 ? 0.0 : v);
}

}  // namespace

step_limits analyse_step_limits(const design_request& req, const step_output& out) {
    step_limits l;
    const fault_options& opt = req.analysis.faults;
    l.power_factor = derating_factor(opt.ambient_c, opt.knee_c, opt.max_c);
    std::map<std::string, std::size_t> at;
    for (const step_part_power& p : out.power) {
        at.emplace(p.name, l.parts.size());
        step_part_limit pl;
        pl.name = p.name;
        pl.ohms = p.ohms;
        l.parts.push_back(pl);
    }
    const std::vector<stage_arms>* arms = out.has_choice ? &out.choice.chosen : nullptr;
    const std::size_t n = state_count(out.plan);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned state = static_cast<unsigned>(i);
        const pad_network net = state_network(out.plan, state, arms);
        const fault_analysis fa = analyse_faults(net.c, req.z1, req.z1, opt);
        if (!fa.error.empty()) {
            l.error = fa.error;
            return l;
        }
        for (std::size_t k = 0; k < fa.parts.size(); ++k) {
            const auto it = at.find(net.part_name[k]);
            if (it == at.end()) continue;  // a link arm: no part, no power
            step_part_limit& pl = l.parts[it->second];
            const part_stress& ps = fa.parts[k];
            if (ps.worst_power_w > pl.worst_power_w) {
                pl.worst_power_w = ps.worst_power_w;
                pl.power_state = state;
                pl.power_case = fa.cases[static_cast<std::size_t>(ps.worst_case)].name;
            }
            if (ps.worst_voltage_v > pl.worst_voltage_v) {
                pl.worst_voltage_v = ps.worst_voltage_v;
                pl.voltage_state = state;
                pl.voltage_case = fa.cases[static_cast<std::size_t>(ps.worst_voltage_case)].name;
            }
        }
    }
    for (step_part_limit& pl : l.parts) {
        pl.stress.min_rating_w = pl.worst_power_w / opt.derate;
        pl.stress.peak_v = opt.crest * pl.worst_voltage_v;
        choose_package(pl.stress, opt, l.power_factor);
    }
    return l;
}

std::string step_limits_text(const design_request& req, const step_limits& l) {
    const fault_options& o = req.analysis.faults;
    std::string s = wrap_words(
        "\nLimits at ambient " + text_number(o.ambient_c) + " degC (power ratings at " +
            text_number(l.power_factor * 100) + " %; curve " + text_number(o.knee_c) + " to " +
            text_number(o.max_c) +
            " degC), worst over every state; peak voltage = " + text_number(o.crest) + " x RMS",
        80, 2);
    s += "  part    peak [V]   state  package    rated [W]  limit [V]  decides within\n";
    bool none = false;
    for (const step_part_limit& pl : l.parts) {
        const part_stress& p = pl.stress;
        std::string line = "  " + cell(pl.name, 8) + cell(text_number(p.peak_v), 11) +
                           cell(std::to_string(pl.voltage_state), 7);
        if (p.package < 0) {
            none = true;
            line += cell("none", 11) + cell("", 11) + cell("", 11) + cell(p.decides, 8) + "no";
        } else {
            const std::string within = p.within_power && p.within_voltage ? "yes"
                                       : p.within_power                   ? "no: voltage"
                                       : p.within_voltage                 ? "no: power"
                                                                          : "no: both";
            line += cell(o.packages[static_cast<std::size_t>(p.package)].name, 11) +
                    cell(text_number(p.package_w), 11) + cell(text_number(p.package_peak_v), 11) +
                    cell(p.decides, 8) + within;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        s += line + "\n";
    }
    s += "  state: of the worst voltage; rated [W]: the package's rating at the ambient\n";
    if (none)
        s += "  package none: no package of the table is within both the part's power (its\n"
             "  worst power over the derating) and its peak voltage\n";
    return s;
}

json step_limits_json(const design_request& req, const step_limits& l) {
    const fault_options& o = req.analysis.faults;
    json parts = json::array();
    for (const step_part_limit& pl : l.parts) {
        const part_stress& p = pl.stress;
        const bool any = p.package >= 0;
        parts.push_back(
            {{"name", pl.name},
             {"ohm", json_value<json>(pl.ohms)},
             {"worst_power_w", json_value<json>(pl.worst_power_w)},
             {"power_state", pl.power_state},
             {"power_case", pl.power_case},
             {"worst_voltage_v", json_value<json>(pl.worst_voltage_v)},
             {"voltage_state", pl.voltage_state},
             {"voltage_case", pl.voltage_case},
             {"min_rating_w", json_value<json>(p.min_rating_w)},
             {"peak_v", json_value<json>(p.peak_v)},
             {"package", any ? json(o.packages[static_cast<std::size_t>(p.package)].name) : json()},
             {"package_power_w", any ? json_value<json>(p.package_w) : json()},
             {"package_peak_v", any ? json_value<json>(p.package_peak_v) : json()},
             {"within_power", p.within_power},
             {"within_voltage", p.within_voltage},
             {"decides", p.decides}});
    }
    return {{"ambient_c", json_value<json>(o.ambient_c)},
            {"derating_curve_c", {json_value<json>(o.knee_c), json_value<json>(o.max_c)}},
            {"power_factor", json_value<json>(l.power_factor)},
            {"crest", json_value<json>(o.crest)},
            {"package", o.package.empty() ? json() : json(o.package)},
            {"parts", parts}};
}

std::string step_limits_csv(const design_request& req, const step_limits& l) {
    const fault_options& o = req.analysis.faults;
    std::string s =
        "table,part,ohm,worst_power_w,power_state,power_case,worst_voltage_v,voltage_state,"
        "voltage_case,min_rating_w,peak_v,package,package_power_w,package_peak_v,within_power,"
        "within_voltage,decides,ambient_c,power_factor,crest\n";
    for (const step_part_limit& pl : l.parts) {
        const part_stress& p = pl.stress;
        const bool any = p.package >= 0;
        s += "limits," + pl.name + "," + csv_number(pl.ohms) + "," + csv_number(pl.worst_power_w) +
             "," + std::to_string(pl.power_state) + "," + pl.power_case + "," +
             csv_number(pl.worst_voltage_v) + "," + std::to_string(pl.voltage_state) + "," +
             pl.voltage_case + "," + csv_number(p.min_rating_w) + "," + csv_number(p.peak_v) + "," +
             (any ? o.packages[static_cast<std::size_t>(p.package)].name : "") + "," +
             (any ? csv_number(p.package_w) : "") + "," +
             (any ? csv_number(p.package_peak_v) : "") + "," + (p.within_power ? "true" : "false") +
             "," + (p.within_voltage ? "true" : "false") + "," + p.decides + "," +
             csv_number(o.ambient_c) + "," + csv_number(l.power_factor) + "," +
             csv_number(o.crest) + "\n";
    }
    return s;
}
