#include "engine/faults_csv.h"

#include <cmath>

#include "engine/number_format.h"

namespace {

std::string cell(double v) {
    return shortest_number(v == 0 ? 0.0 : v);  // never -0
}

const char* flag(bool b) {
    return b ? "true" : "false";
}

std::string case_name(const fault_analysis& fa, int i) {
    return fa.cases[static_cast<std::size_t>(i)].name;
}

}  // namespace

std::string faults_csv(const std::vector<fault_csv_entry>& entries, const fault_options& opt,
                       const std::string& between) {
    if (entries.empty()) return "";
    std::string cases =
        between + "table,type,column,case,driven_port,load_ohm,solved,total_w,load_w,entering_w\n";
    std::string parts = between + "table,type,column,case,part,power_w,voltage_v,current_a\n";
    std::string ratings =
        between +
        "table,type,column,part,worst_case,worst_power_w,voltage_at_worst_v,current_at_worst_a,"
        "worst_voltage_case,worst_voltage_v,worst_current_case,worst_current_a,min_rating_w,"
        "standard_rating_w,voltage_rating_v";
    if (opt.limits)
        ratings +=
            ",ambient_c,power_factor,crest,peak_v,package,package_power_w,package_peak_v,"
            "within_power,within_voltage,decides";
    ratings += "\n";
    for (const fault_csv_entry& e : entries) {
        const fault_analysis& fa = *e.analysis;
        const std::vector<std::string>& names = *e.names;
        for (const fault_case& fc : fa.cases) {
            cases += "fault_cases," + e.lead + "," + fc.name + "," +
                     std::to_string(fc.driven_port) + "," + cell(fc.load_ohms) + "," +
                     flag(fc.solved) + "," + cell(fc.total_w) + "," + cell(fc.load_w) + "," +
                     cell(fc.entering_w) + "\n";
            if (!fc.solved) continue;
            for (std::size_t k = 0; k < names.size(); ++k)
                parts += "fault_parts," + e.lead + "," + fc.name + "," + names[k] + "," +
                         cell(fc.power_w[k]) + "," + cell(fc.voltage_v[k]) + "," +
                         cell(fc.current_a[k]) + "\n";
        }
        for (std::size_t k = 0; k < names.size(); ++k) {
            const part_stress& p = fa.parts[k];
            ratings += "part_ratings," + e.lead + "," + names[k] + "," +
                       case_name(fa, p.worst_case) + "," + cell(p.worst_power_w) + "," +
                       cell(p.voltage_at_worst_v) + "," + cell(p.current_at_worst_a) + "," +
                       case_name(fa, p.worst_voltage_case) + "," + cell(p.worst_voltage_v) + "," +
                       case_name(fa, p.worst_current_case) + "," + cell(p.worst_current_a) + "," +
                       cell(p.min_rating_w) + "," +
                       (std::isinf(p.standard_rating_w) ? "" : cell(p.standard_rating_w)) + "," +
                       cell(p.voltage_rating_v);
            if (opt.limits) {
                const bool any = p.package >= 0;
                ratings += "," + cell(opt.ambient_c) + "," + cell(fa.power_factor) + "," +
                           cell(opt.crest) + "," + cell(p.peak_v) + "," +
                           (any ? opt.packages[static_cast<std::size_t>(p.package)].name : "") +
                           "," + (any ? cell(p.package_w) : "") + "," +
                           (any ? cell(p.package_peak_v) : "") + "," + flag(p.within_power) + "," +
                           flag(p.within_voltage) + "," + p.decides;
            }
            ratings += "\n";
        }
    }
    return cases + parts + ratings;
}

std::string design_faults_csv(const design_request& req, const std::vector<pad_report>& pads) {
    std::vector<fault_csv_entry> entries;
    for (const pad_report& p : pads)
        for (const column& c : p.columns)
            for (const column_analysis& a : c.analysis)
                if (a.has_faults) entries.push_back({p.key + "," + c.key, &a.faults, &a.names});
    return faults_csv(entries, req.analysis.faults);
}
