#include "engine/faults_report.h"

#include <cmath>

#include "engine/number_format.h"

namespace {

std::string row(const std::string& label, std::size_t label_width,
                const std::vector<std::string>& cells, std::size_t width) {
    std::string s = "  " + pad_right(label, label_width);
    for (const std::string& c : cells)
        s += pad_right(" " + c, width);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s + "\n";
}

std::string case_name(const fault_analysis& fa, int i) {
    return fa.cases[static_cast<std::size_t>(i)].name;
}

// The name of a case in the text tables: the VSWR cases are "vswr hi" and "vswr lo" there, so
// that six cases fit in 80 columns; a line under the table gives their loads.
std::string case_label(const fault_analysis& fa, int i) {
    const std::string& name = fa.cases[static_cast<std::size_t>(i)].name;
    if (name.rfind("vswr=", 0) != 0) return name;
    return name.compare(name.size() - 4, 4, "high") == 0 ? "vswr hi" : "vswr lo";
}

std::string rating_text(double w) {
    return std::isinf(w) ? "none" : text_number(w) + " W";
}

// The package of each part, its derated power rating and its peak voltage limit, and the limit
// that decides.
std::string limits_text(const fault_analysis& fa, const fault_options& opt,
                        const std::vector<std::string>& names) {
    std::string s = "Limits at ambient " + text_number(opt.ambient_c) + " degC (power ratings at " +
                    text_number(fa.power_factor * 100) + " %; curve " + text_number(opt.knee_c) +
                    " to " + text_number(opt.max_c) +
                    " degC)\n  peak voltage = " + text_number(opt.crest) + " x RMS\n";
    s += row("", 6, {"peak [V]", "package", "rated [W]", "limit [V]", "decides", "within"}, 11);
    bool none = false;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const part_stress& p = fa.parts[k];
        if (p.package < 0) {
            none = true;
            s += row(names[k], 6, {text_number(p.peak_v), "none", "", "", p.decides, "no"}, 11);
            continue;
        }
        const std::string within = p.within_power && p.within_voltage ? "yes"
                                   : p.within_power                   ? "no: voltage"
                                   : p.within_voltage                 ? "no: power"
                                                                      : "no: both";
        s += row(names[k], 6,
                 {text_number(p.peak_v), opt.packages[static_cast<std::size_t>(p.package)].name,
                  text_number(p.package_w), text_number(p.package_peak_v), p.decides, within},
                 11);
    }
    if (none)
        s += "  package none: no package of the table is within both the part's power (min [W])\n"
             "  and its peak voltage\n";
    return s;
}

nlohmann::json limits_json(const fault_analysis& fa, const fault_options& opt) {
    return {{"ambient_c", opt.ambient_c},
            {"derating_curve_c", {opt.knee_c, opt.max_c}},
            {"power_factor", fa.power_factor},
            {"crest", opt.crest},
            {"package", opt.package.empty() ? nlohmann::json() : nlohmann::json(opt.package)}};
}

nlohmann::json part_limits_json(const part_stress& p, const fault_options& opt) {
    const bool any = p.package >= 0;
    return {{"peak_v", p.peak_v},
            {"package", any ? nlohmann::json(opt.packages[static_cast<std::size_t>(p.package)].name)
                            : nlohmann::json()},
            {"package_power_w", any ? nlohmann::json(p.package_w) : nlohmann::json()},
            {"package_peak_v", any ? nlohmann::json(p.package_peak_v) : nlohmann::json()},
            {"within_power", p.within_power},
            {"within_voltage", p.within_voltage},
            {"decides", p.decides}};
}

}  // namespace

std::string faults_text(const fault_analysis& fa, const fault_options& opt,
                        const std::vector<std::string>& names) {
    std::string s = "Power: " + text_number(opt.power_w) + " W ";
    s += opt.reference == drive_reference::available ? "available from the source at port 1"
                                                     : "entering port 1 when matched";
    s +=
        " (EMF " + text_number(fa.emf_v) + " V, available " + text_number(fa.available_w) + " W)\n";
    // Power in each part in each case.
    std::vector<std::string> header;
    for (std::size_t i = 0; i < fa.cases.size(); ++i)
        header.push_back(case_label(fa, static_cast<int>(i)));
    s += row("[W]", 6, header, 12);
    for (std::size_t k = 0; k < names.size(); ++k) {
        std::vector<std::string> cells;
        for (const fault_case& fc : fa.cases)
            cells.push_back(fc.solved ? text_number(fc.power_w[k]) : "no solution");
        s += row(names[k], 6, cells, 12);
    }
    std::vector<std::string> totals, loads;
    for (const fault_case& fc : fa.cases) {
        totals.push_back(text_number(fc.total_w));
        loads.push_back(text_number(fc.load_w));
    }
    s += row("pad", 6, totals, 12);
    s += row("load", 6, loads, 12);
    if (opt.vswr != 0) {
        s += "  vswr hi, vswr lo: port 2 loaded in Z2 * " + text_number(opt.vswr) + " and Z2 / " +
             text_number(opt.vswr) + "\n";
    }
    s += "  greatest dissipation " + text_number(fa.cases[fa.worst_total_case].total_w) + " W (" +
         case_name(fa, fa.worst_total_case) + ")\n";

    s += "Worst case per part\n";
    s += row("", 6, {"power [W]", "case", "voltage [V]", "current [A]"}, 14);
    for (std::size_t k = 0; k < names.size(); ++k) {
        const part_stress& p = fa.parts[k];
        s += row(names[k], 6,
                 {text_number(p.worst_power_w), case_label(fa, p.worst_case),
                  text_number(p.voltage_at_worst_v), text_number(p.current_at_worst_a)},
                 14);
    }
    s += "Ratings (derated to " + text_number(opt.derate * 100) +
         " %; voltages RMS, no peak factor)\n";
    s += row("", 6, {"min [W]", "rating", "voltage [V]", "(case)", "current [A]", "(case)"}, 11);
    for (std::size_t k = 0; k < names.size(); ++k) {
        const part_stress& p = fa.parts[k];
        s += row(names[k], 6,
                 {text_number(p.min_rating_w), rating_text(p.standard_rating_w),
                  text_number(p.voltage_rating_v), case_label(fa, p.worst_voltage_case),
                  text_number(p.worst_current_a), case_label(fa, p.worst_current_case)},
                 11);
    }
    bool none = false;
    for (const part_stress& p : fa.parts)
        none = none || std::isinf(p.standard_rating_w);
    if (none)
        s += "  rating none: no rating of --ratings is at least the part's min [W] (its worst\n"
             "  power over the derating); the part needs a larger one or the power must drop\n";
    if (opt.limits) s += limits_text(fa, opt, names);
    return s;
}

nlohmann::json faults_json(const fault_analysis& fa, const fault_options& opt,
                           const std::vector<std::string>& names) {
    nlohmann::json j = nlohmann::json::object();
    j["power_w"] = opt.power_w;
    j["reference"] = opt.reference == drive_reference::available ? "available" : "entering";
    j["emf_v"] = fa.emf_v;
    j["available_w"] = fa.available_w;
    j["derate"] = opt.derate;
    j["ratings_w"] = opt.ratings_w;
    j["voltage_rating"] = "rms, no peak factor";
    j["cases"] = nlohmann::json::array();
    for (const fault_case& fc : fa.cases) {
        nlohmann::json c = {{"name", fc.name},
                            {"driven_port", fc.driven_port},
                            {"load_ohm", json_value(fc.load_ohms)},
                            {"solved", fc.solved},
                            {"total_w", fc.total_w},
                            {"load_w", fc.load_w},
                            {"entering_w", fc.entering_w}};
        c["parts"] = nlohmann::json::object();
        if (fc.solved) {
            for (std::size_t k = 0; k < names.size(); ++k) {
                c["parts"][names[k]] = {{"power_w", fc.power_w[k]},
                                        {"voltage_v", fc.voltage_v[k]},
                                        {"current_a", fc.current_a[k]}};
            }
        }
        j["cases"].push_back(c);
    }
    j["worst_total_case"] = case_name(fa, fa.worst_total_case);
    j["parts"] = nlohmann::json::object();
    for (std::size_t k = 0; k < names.size(); ++k) {
        const part_stress& p = fa.parts[k];
        j["parts"][names[k]] = {{"worst_case", case_name(fa, p.worst_case)},
                                {"worst_power_w", p.worst_power_w},
                                {"voltage_at_worst_v", p.voltage_at_worst_v},
                                {"current_at_worst_a", p.current_at_worst_a},
                                {"worst_voltage_case", case_name(fa, p.worst_voltage_case)},
                                {"worst_voltage_v", p.worst_voltage_v},
                                {"worst_current_case", case_name(fa, p.worst_current_case)},
                                {"worst_current_a", p.worst_current_a},
                                {"min_rating_w", p.min_rating_w},
                                {"standard_rating_w", std::isinf(p.standard_rating_w)
                                                          ? nlohmann::json()
                                                          : nlohmann::json(p.standard_rating_w)},
                                {"voltage_rating_v", p.voltage_rating_v}};
        if (opt.limits) j["parts"][names[k]]["limits"] = part_limits_json(p, opt);
    }
    if (opt.limits) j["limits"] = limits_json(fa, opt);
    return j;
}
