#include "engine/design_csv.h"

#include <algorithm>
#include <iterator>

#include "engine/number_format.h"

namespace {

const char* const JOIN_NAMES[] = {"single", "series", "parallel"};

// The figures of a column after its arms, in the order of the text table's rows.
const char* const FIGURE_KEYS[] = {
    "z_port1_ohm", "z_port2_ohm", "return_loss1_db",   "return_loss2_db", "vswr1",
    "vswr2",       "loss_db",     "insertion_loss_db", "loss_error_db",   "noise_figure_db"};

std::string number_cell(double v) {
    return shortest_number(v == 0 ? 0.0 : v);  // never -0
}

std::string header(int arms, bool power, bool yields) {
    std::string s = "table,type,column,title,rank,buildable";
    for (int i = 0; i < arms; ++i) {
        const std::string r = arm_name(i);
        s += "," + r + "_kind," + r + "_ohm," + r + "_join," + r + "_part1_ohm," + r +
             "_part2_ohm," + r + "_deviation_pct";
    }
    for (const char* k : FIGURE_KEYS)
        s += std::string(",") + k;
    if (power) {
        for (int i = 0; i < arms; ++i) {
            const std::string r = arm_name(i);
            s += "," + r + "_power_w," + r + "_part1_power_w," + r + "_part2_power_w";
        }
        s += ",load_power_w";
    }
    if (yields) s += ",set_yield";
    return s + "\n";
}

// The cells of arm i: kind, value, join, the parts and the deviation; empty where there is
// none (an arm of no kind, the parts of a link or an open arm, an arm the pad does not have).
std::string arm_cells(const column& c, const pad_report& p, int i) {
    if (i >= p.d.arm_count) return ",,,,,";
    const pad_arm& a = c.arm[i];
    std::string s = kind_name(a.kind);
    if (a.kind == arm_kind::none) return s + ",,,,,";
    const part_array& arr = c.array[i];
    s += "," + number_cell(arr.empty() ? pad_arm_ohms(a) : array_ohms(arr));
    if (a.kind != arm_kind::resistor) return s + ",,,,";
    // An array's parts are in the table of arrays.
    if (!arr.empty())
        return s + "," + JOIN_NAMES[static_cast<int>(arr.join)] + ",,," +
               number_cell(deviation_pct(c, p, i));
    s += std::string(",") + JOIN_NAMES[static_cast<int>(a.parts.join)];
    s += "," + number_cell(a.parts.part[0]) + ",";
    if (a.parts.join != arm_join::single) s += number_cell(a.parts.part[1]);
    return s + "," + number_cell(deviation_pct(c, p, i));
}

// The power of arm i (every part, both legs of a balanced arm) and of the parts of one leg.
std::string power_cells(const column& c, const pad_report& p, int i) {
    if (i >= p.d.arm_count || !c.buildable) return ",,";
    const std::size_t first = static_cast<std::size_t>(first_part(c, p, i));
    std::string s = number_cell(arm_power(c, p, i));
    if (!c.array[i].empty()) return s + ",,";
    s += "," + number_cell(c.power.part_w[first]) + ",";
    if (c.arm[i].kind == arm_kind::resistor && c.arm[i].parts.join != arm_join::single)
        s += number_cell(c.power.part_w[first + 1]);
    return s;
}

std::string row(const column& c, const pad_report& p, int arms, const design_request& req) {
    std::string s = "design," + p.key + "," + c.key + "," + c.title + ",";
    if (c.scored) s += std::to_string(c.rank);
    s += c.buildable ? ",true" : ",false";
    for (int i = 0; i < arms; ++i)
        s += "," + arm_cells(c, p, i);
    const double figures[] = {
        c.perf.z_port1,  c.perf.z_port2,   c.perf.return_loss1_db, c.perf.return_loss2_db,
        c.perf.vswr1,    c.perf.vswr2,     c.perf.loss_db,         c.perf.insertion_loss_db,
        c.loss_error_db, c.noise_figure_db};
    // The loss error is empty when there is no loss to meet.
    const std::size_t loss_error_at = std::size(figures) - 2;
    for (std::size_t k = 0; k < std::size(figures); ++k)
        s += "," + (c.buildable && (k != loss_error_at || has_target_loss(req))
                        ? number_cell(figures[k])
                        : std::string());
    if (req.power_w > 0) {
        for (int i = 0; i < arms; ++i)
            s += "," + power_cells(c, p, i);
        s += "," + (c.buildable ? number_cell(c.power.load_w) : std::string());
    }
    // The share of the samples within the yield limits, of the sets the yield choice ran.
    if (req.optimize_yield) {
        s += ",";
        if (c.has_set_yield)
            s += number_cell(static_cast<double>(c.set_passed) /
                             static_cast<double>(req.analysis.mc.samples));
    }
    return s + "\n";
}

// The parts of every array, one a row, after an empty line: its value, its share of the arm's
// power and its power in one leg.
std::string arrays_csv(const std::vector<pad_report>& pads) {
    std::string s;
    for (const pad_report& p : pads) {
        for (const column& c : p.columns) {
            for (int i = 0; i < p.d.arm_count; ++i) {
                const part_array& a = c.array[i];
                const std::size_t first = static_cast<std::size_t>(first_part(c, p, i));
                for (std::size_t k = 0; k < a.part_ohm.size(); ++k) {
                    s += "array," + p.key + "," + c.key + "," + arm_name(i) + "," +
                         JOIN_NAMES[static_cast<int>(a.join)] + "," + std::to_string(k + 1) + "," +
                         number_cell(a.part_ohm[k]) + "," + number_cell(array_share(a, k)) + "," +
                         (c.power.part_w.empty() ? std::string()
                                                 : number_cell(c.power.part_w[first + k])) +
                         "," + a.sized_by + "\n";
                }
            }
        }
    }
    if (s.empty()) return s;
    return "\ntable,type,column,arm,join,part,ohm,share,power_w,sized_by\n" + s;
}

}  // namespace

std::string design_csv(const design_request& req, const std::vector<pad_report>& pads) {
    int arms = 0;
    for (const pad_report& p : pads)
        arms = std::max(arms, p.d.arm_count);
    std::string s = header(arms, req.power_w > 0, req.optimize_yield);
    for (const pad_report& p : pads) {
        for (const column& c : p.columns)
            s += row(c, p, arms, req);
        for (const column& c : p.next_sets)
            s += row(c, p, arms, req);
    }
    return s + arrays_csv(pads);
}
