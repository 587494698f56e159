#include "engine/part_arrays.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "engine/faults.h"
#include "engine/number_format.h"
#include "engine/pad_report.h"
#include "engine/stock.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// How many of the stock item of that value the array may use; -1 any number, 0 none.
int stock_left(const choice_options* offer, const std::vector<int>& left, double ohms) {
    if (!offer || !offer->stock) return -1;
    const std::vector<stock_item>& items = offer->stock->items;
    for (std::size_t k = 0; k < items.size(); ++k)
        if (items[k].ohms == ohms) return k < left.size() ? left[k] : items[k].count;
    return 0;
}

}  // namespace

double array_ohms(const part_array& a) {
    if (a.join == arm_join::series) {
        double r = 0;
        for (double v : a.part_ohm)
            r += v;
        return r;
    }
    double g = 0;
    for (double v : a.part_ohm)
        g += 1 / v;
    return a.part_ohm.size() == 1 ? a.part_ohm[0] : 1 / g;
}

double array_share(const part_array& a, std::size_t k) {
    const double total = array_ohms(a);
    return a.join == arm_join::series ? a.part_ohm[k] / total : total / a.part_ohm[k];
}

pad_network array_network(const pad_design& d, const pad_arm* arm, const part_array* arrays,
                          const board_parasitics& board) {
    arm_parts parts[MAX_ARMS];
    for (int i = 0; i < d.arm_count; ++i)
        parts[i] = arm[i].parts;
    return pad_network_of(d, parts, board, arrays);
}

double least_rating(const array_limits& lim, double need_w) {
    for (double w : lim.ratings_w)
        if (w * lim.power_factor >= need_w) return w;
    return 0;
}

double part_rating(const array_limits& lim, const choice_options* offer, double ohms,
                   double need_w) {
    if (!(need_w >= 0) || !std::isfinite(need_w)) return 0;
    const stock_item* item = offer && offer->stock ? offer->stock->find(ohms) : nullptr;
    if (item && item->rating_w > 0)
        return item->rating_w * lim.power_factor >= need_w ? item->rating_w : 0;
    return least_rating(lim, need_w);
}

void rounding_cell(double v, const choice_options* offer, double& lo, double& hi) {
    lo = hi = v;
    if (!offer) return;
    const std::vector<double> below = offered_values(*offer, v / 4, v);
    const std::vector<double> above = offered_values(*offer, v, 4 * v);
    lo = below.size() > 1 ? std::sqrt(below[below.size() - 2] * v) : 0;
    hi = above.size() > 1 && above[0] == v ? std::sqrt(above[1] * v) : INF;
    // Where the values offered end (within a factor of 4), the cell is as wide by ratio on that
    // side as on the other; a lone value is a cell of its own.
    if (lo == 0) lo = std::isfinite(hi) ? v * v / hi : v;
    if (!std::isfinite(hi)) hi = v * v / lo;
}

namespace {

// An array of k parts of value a and n - k of value b (b > a; k = n: all equal), joined, with
// what orders it.
struct array_shape {
    arm_join join;
    int n, k;
    double a, b;
    double share, distance;
    part_array array() const {
        part_array out{join, std::vector<double>(std::size_t(k), a), ""};
        out.part_ohm.insert(out.part_ohm.end(), std::size_t(n - k), b);
        return out;
    }
};

double shape_ohms(arm_join join, int n, int k, double a, double b) {
    const double m = n - k;
    return join == arm_join::series ? k * a + m * b : 1 / (k / a + m / b);
}

std::vector<array_shape> shapes_of(double v, int n, const choice_options* offer,
                                   const std::vector<int>& left, double share_cap) {
    std::vector<array_shape> out;
    if (!(v > 0) || !std::isfinite(v) || n < 2) return out;
    const double nd = n;
    if (!offer) {
        // Equal exact parts: in parallel, then in series.
        out.push_back({arm_join::parallel, n, n, v * nd, v * nd, 1 / nd, 0});
        out.push_back({arm_join::series, n, n, v / nd, v / nd, 1 / nd, 0});
        return out;
    }
    double lo = 0, hi = INF;
    rounding_cell(v, offer, lo, hi);
    // A little beyond the cell: the value offered nearest decides at its very bounds.
    const double lo_near = lo * (1 - 1e-9), hi_near = hi * (1 + 1e-9);
    for (const arm_join join : {arm_join::parallel, arm_join::series}) {
        const bool parallel = join == arm_join::parallel;
        // Only offered values at least v in parallel, at most v in series, round to v (a value
        // offered below v lies below the cell); the parts lie between v / (100 n) and 100 n v.
        // A part's share is at least lo / R in parallel and R / hi in series.
        double least = parallel ? v : v / (ARRAY_SPAN * nd);
        double most = parallel ? ARRAY_SPAN * nd * v : v;
        if (parallel && share_cap < 1) least = std::max(least, lo / share_cap);
        if (!parallel && share_cap < 1 && std::isfinite(hi)) most = std::min(most, hi * share_cap);
        const std::vector<double> values = offered_values(*offer, least, most);
        auto add = [&](int k, double a, double b) {
            const double total = shape_ohms(join, n, k, a, b);
            if (!(total >= lo_near && total <= hi_near)) return;
            if (!(offered_nearest(*offer, total) == v)) return;
            const int have_a = stock_left(offer, left, a);
            if (have_a >= 0 && have_a < k) return;
            if (k < n) {
                const int have_b = stock_left(offer, left, b);
                if (have_b >= 0 && have_b < n - k) return;
            }
            double share = 0;
            for (const double r : {a, b})
                share = std::max(share, parallel ? total / r : r / total);
            const double scale = 1e12;  // to twelve digits, so that equal shares tie
            out.push_back({join, n, k, a, b, std::round(share * scale) / scale,
                           std::fabs(std::log(total / v))});
        };
        for (std::size_t ia = 0; ia < values.size(); ++ia) {
            const double a = values[ia];
            add(n, a, a);
            for (int k = 1; k < n; ++k) {
                // The array's value rises with b: the b that put it within the cell.
                const auto first = std::partition_point(
                    values.begin() + static_cast<std::ptrdiff_t>(ia) + 1, values.end(),
                    [&](double b) { return shape_ohms(join, n, k, a, b) < lo_near; });
                for (auto at = first; at != values.end(); ++at) {
                    if (shape_ohms(join, n, k, a, *at) > hi_near) break;
                    add(k, a, *at);
                }
            }
        }
    }
    std::sort(out.begin(), out.end(), [](const array_shape& x, const array_shape& y) {
        const auto key = [](const array_shape& s) {
            // The parts ascending: k of a, then n - k of b (more of the smaller value first).
            return std::make_tuple(s.share, s.distance, s.join == arm_join::series, s.a, -s.k, s.b);
        };
        return key(x) < key(y);
    });
    return out;
}

}  // namespace

std::vector<part_array> array_candidates(double v, int n, const choice_options* offer,
                                         const std::vector<int>& left, double share_cap) {
    std::vector<part_array> out;
    for (const array_shape& s : shapes_of(v, n, offer, left, share_cap))
        out.push_back(s.array());
    return out;
}

part_fit fit_part(const array_limits& lim, const choice_options* offer, double ohms, double need_w,
                  double peak_v) {
    part_fit f;
    if (!lim.packages) {
        f.power = f.both = part_rating(lim, offer, ohms, need_w) > 0;
        return f;
    }
    if (!(need_w >= 0) || !std::isfinite(need_w) || !(peak_v >= 0) || !std::isfinite(peak_v))
        return f;
    // As the verdict holds a part: a stock's own rating and package before those of the table.
    const fault_options& opt = *lim.packages;
    const stock_item* item = offer && offer->stock ? offer->stock->find(ohms) : nullptr;
    const package_rating* own = item ? find_package(opt.packages, item->package) : nullptr;
    const double stock_w = item ? item->rating_w : 0;
    part_stress ps{};
    ps.min_rating_w = need_w;
    ps.peak_v = 0;  // by power alone: the least package of power enough
    choose_package(ps, opt, lim.power_factor);
    f.power = limit_of_part(ps, stock_w, own, lim.power_factor).within_power(ps);
    ps = part_stress{};
    ps.min_rating_w = need_w;
    ps.peak_v = peak_v;
    choose_package(ps, opt, lim.power_factor);
    const part_limit l = limit_of_part(ps, stock_w, own, lim.power_factor);
    f.both = l.within_power(ps) && l.within_voltage(ps);
    return f;
}

part_array choose_array(double v, const choice_options* offer, const std::vector<int>& left,
                        const array_limits& lim, const std::function<arm_stress(double)>& worst,
                        int power_parts) {
    // The share a part may take at most, at the least power the arm takes within the rounding
    // cell; the fewest parts that can share the power that evenly come first.
    //
    // Seen from an arm, the rest of the pad in each case is a source of fixed EMF behind a
    // resistance, so the arm's power changes by less than its value does (the logarithmic slope
    // of R / (R + Rs)^2 lies within -1 and 1; so too for the two legs of a balanced arm): an
    // array whose greatest share cannot be rated at that bound is left out unsolved (it is not
    // within power either).
    double share_cap = 1, lo = v, hi = v;
    int first = 2;
    if (lim.worst_at_value_w > 0) {
        rounding_cell(v, offer, lo, hi);
        const double rho = std::min(lo / v, v / hi);
        share_cap = lim.top_rating_w * lim.power_factor * lim.derate * (1 + 1e-9) /
                    (lim.worst_at_value_w * rho);
        while (first <= lim.max_parts && 1.0 / first > share_cap)
            ++first;
    }
    const double crest = lim.packages ? lim.packages->crest : 0;
    for (int n = first; n <= lim.max_parts; ++n) {
        for (const array_shape& s : shapes_of(v, n, offer, left, share_cap)) {
            if (s.share > share_cap) continue;
            part_array a = s.array();
            const arm_stress st = worst(array_ohms(a));
            // Parts in parallel each take the arm's voltage, in series their share of it. A part
            // within both limits is within power.
            bool power = true, both = true;
            for (std::size_t k = 0; power && k < a.part_ohm.size(); ++k) {
                const double share = array_share(a, k);
                const double volts =
                    a.join == arm_join::series ? share * st.voltage_v : st.voltage_v;
                const part_fit f = fit_part(lim, offer, a.part_ohm[k],
                                            share * st.power_w / lim.derate, crest * volts);
                power = power && f.power;
                both = both && f.both;
            }
            if (power && power_parts == 0) power_parts = n;
            if (both) {
                a.sized_by = !lim.packages ? "rating" : power_parts < n ? "voltage" : "power";
                return a;
            }
        }
    }
    return {};
}

std::string array_stock_shortfall(const choice_options& opt, const pad_design& d,
                                  const pad_arm* arm, const part_array* arrays) {
    if (!opt.stock) return "";
    int places[MAX_ARMS] = {};
    const topology_row lay = topology_row_of(d.type);
    for (int k = 0; k < lay.place_count; ++k)
        ++places[lay.place[k].arm];
    // The values used, ascending, each with its number of parts.
    std::map<double, int> used;
    for (int i = 0; i < d.arm_count; ++i) {
        if (arm[i].kind != arm_kind::resistor) continue;
        std::vector<double> parts = arrays[i].part_ohm;
        if (parts.empty()) {
            parts.push_back(arm[i].parts.part[0]);
            if (arm[i].parts.join != arm_join::single) parts.push_back(arm[i].parts.part[1]);
        }
        for (double v : parts)
            used[v] += places[i];
    }
    std::string s;
    for (const auto& [value, count] : used) {
        const stock_item* item = opt.stock->find(value);
        const bool excluded = std::binary_search(opt.excluded.begin(), opt.excluded.end(), value);
        const int have = !item || excluded ? 0 : item->count < 0 ? count : item->count;
        if (count <= have) continue;
        s += (s.empty() ? "" : "; ") + std::to_string(count) + " of " + text_number(value) +
             " ohm, " + (have ? std::to_string(have) : std::string("none")) + " in stock";
    }
    return s;
}

bool arrays_asked(const design_request& req) {
    return req.command == design_request::DESIGN && req.power_w > 0 &&
           (req.analysis.ratings || req.max_parts > 0);
}

namespace {

int array_max_parts(const design_request& req) {
    return req.max_parts > 0 ? req.max_parts : DEFAULT_ARRAY_PARTS;
}

// The parts of arm i in a network where that arm is one part in each leg.
std::vector<std::size_t> arm_part_indices(const pad_network& net, const pad_design& d, int i) {
    const std::string base = arm_label(d, i);
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < net.part_name.size(); ++k) {
        const std::string& n = net.part_name[k];
        if (n == base || n == base + "p" || n == base + "n") out.push_back(k);
    }
    return out;
}

// Text wrapped within 80 columns, every line after `lead` spaces, those after the first `more`
// further.
std::string block(const std::string& text, std::size_t lead, std::size_t more) {
    const std::string wrapped = wrap_words(text, 80 - lead, more);
    std::string out;
    for (std::size_t at = 0; at < wrapped.size();) {
        const std::size_t end = wrapped.find('\n', at);
        out += std::string(lead, ' ') + wrapped.substr(at, end + 1 - at);
        at = end + 1;
    }
    return out;
}

}  // namespace

namespace {

// What the stock has left for the legs of arm i beside the other arms of the column as built:
// for each stock item, how many parts an array of the arm may use (-1 any number).
std::vector<int> stock_left_for(const pad_report& p, const column& c, const choice_options* offer,
                                int i) {
    std::vector<int> left;
    if (!offer || !offer->stock) return left;
    const topology_row lay = topology_row_of(p.d.type);
    int places[MAX_ARMS] = {};
    for (int k = 0; k < lay.place_count; ++k)
        ++places[lay.place[k].arm];
    for (const stock_item& item : offer->stock->items) {
        int have = item.count;
        for (int k = 0; have >= 0 && k < p.d.arm_count; ++k) {
            if (k == i || c.arm[k].kind != arm_kind::resistor) continue;
            std::vector<double> used = c.array[k].part_ohm;
            if (used.empty()) {
                used.push_back(c.arm[k].parts.part[0]);
                if (c.arm[k].parts.join != arm_join::single) used.push_back(c.arm[k].parts.part[1]);
            }
            for (double u : used)
                if (u == item.ohms) have -= places[k];
        }
        left.push_back(item.count < 0 ? -1 : have < 0 ? 0 : have / places[i]);
    }
    return left;
}

}  // namespace

bool build_arrays(pad_report& p, column& c, const design_request& req) {
    if (!arrays_asked(req) || !c.buildable) return false;
    if (c.key != "exact" && c.key != "nearest" && c.key != "chosen" && c.key != "two_part")
        return false;
    const choice_options* offer = c.key == "exact" ? nullptr : &req.choice;
    const fault_options& given = req.analysis.faults;
    array_limits lim;
    lim.max_parts = array_max_parts(req);
    lim.derate = given.derate;
    lim.ratings_w = given.ratings_w;
    lim.power_factor =
        given.limits ? derating_factor(given.ambient_c, given.knee_c, given.max_c) : 1;
    lim.packages = given.limits ? &given : nullptr;
    // The cases the arm's worst power is taken over: those of --faults, else the matched one.
    fault_options cases = given;
    cases.power_w = req.power_w;
    cases.reference = req.analysis.source;
    cases.limits = false;
    if (!req.analysis.ratings) {
        cases.open = cases.shorted = cases.reverse = false;
        cases.vswr = 0;
    }
    // Each arm is chosen with the others as built; an array changes the power of the other arms,
    // so the arms are taken again in order until none changes (at most MAX_ARRAY_ROUNDS rounds).
    bool changed = false;
    std::vector<std::string> notes;
    for (int round = 0; round < MAX_ARRAY_ROUNDS; ++round) {
        notes.clear();
        bool moved = false;
        for (int i = 0; i < p.d.arm_count; ++i) {
            const pad_arm& arm = c.arm[i];
            if (arm.kind != arm_kind::resistor || arm.parts.join != arm_join::single) continue;
            const double v = arm.parts.part[0];
            if (!(v > 0) || !std::isfinite(v)) continue;
            // The arm's greatest power and voltage over the cases with its value at w, the
            // others as built.
            auto worst = [&](double w) {
                pad_arm arms[MAX_ARMS];
                part_array arrays[MAX_ARMS];
                for (int k = 0; k < p.d.arm_count; ++k) {
                    arms[k] = c.arm[k];
                    arrays[k] = c.array[k];
                }
                arms[i] = resistor_arm(single_arm(w));
                arrays[i] = {};
                const pad_network net = array_network(p.d, arms, arrays);
                const fault_analysis fa = analyse_faults(net.c, req.z1, req.z2, cases);
                arm_stress most;
                if (!fa.error.empty()) return arm_stress{INF, INF};
                for (const fault_case& fc : fa.cases) {
                    if (!fc.solved) continue;
                    for (std::size_t k : arm_part_indices(net, p.d, i)) {
                        most.power_w = std::max(most.power_w, fc.power_w[k]);
                        most.voltage_v = std::max(most.voltage_v, fc.voltage_v[k]);
                    }
                }
                return most;
            };
            const arm_stress at_value = worst(v);
            const double need = at_value.power_w / lim.derate;
            const double peak = lim.packages ? given.crest * at_value.voltage_v : 0;
            const part_fit one = fit_part(lim, offer, v, need, peak);
            part_array chosen;
            if (!one.both) {
                lim.worst_at_value_w = lim.top_rating_w = 0;
                if (cases.reference == drive_reference::available) {
                    lim.worst_at_value_w = at_value.power_w;
                    if (lim.packages) {
                        for (const package_rating& pk : given.packages)
                            lim.top_rating_w = std::max(lim.top_rating_w, pk.power_w);
                    } else {
                        lim.top_rating_w = lim.ratings_w.empty() ? 0 : lim.ratings_w.back();
                    }
                    if (offer && offer->stock)
                        for (const stock_item& item : offer->stock->items)
                            lim.top_rating_w = std::max(lim.top_rating_w, item.rating_w);
                }
                const std::vector<int> left = stock_left_for(p, c, offer, i);
                chosen = choose_array(v, offer, left, lim, std::function<arm_stress(double)>(worst),
                                      one.power ? 1 : 0);
                if (chosen.empty()) {
                    // With the package limits, what the arm needs and where it peaks.
                    const std::string by =
                        !lim.packages ? ", more than a rating offered carries,"
                                      : " and peaks at " + text_number(peak) + " V, which " +
                                            (given.package.empty()
                                                 ? std::string("no package of the table carries")
                                                 : "package " + given.package + " does not carry") +
                                            " in one part,";
                    std::string line =
                        wrap_words("Note: " + c.title + " " + arm_name(i) + " (" + text_number(v) +
                                       " ohm) needs " + text_number(need) + " W at " +
                                       text_number(lim.derate * 100) + " % derating" + by +
                                       " and no array of up to " + std::to_string(lim.max_parts) +
                                       " parts (--max-parts) carries it.",
                                   80, 2);
                    line.pop_back();
                    notes.push_back(line);
                }
            }
            if (chosen.join != c.array[i].join || chosen.part_ohm != c.array[i].part_ohm ||
                chosen.sized_by != c.array[i].sized_by) {
                c.array[i] = std::move(chosen);
                moved = changed = true;
            }
        }
        if (!moved) break;
    }
    p.notes.insert(p.notes.end(), notes.begin(), notes.end());
    return changed;
}

std::string arrays_text(const pad_report& p, const design_request& req) {
    const bool limits = req.analysis.faults.limits;
    std::string s;
    for (const column& c : p.columns) {
        for (int i = 0; i < p.d.arm_count; ++i) {
            const part_array& a = c.array[i];
            if (a.empty()) continue;
            // Equal parts in groups: "3 x 390 ohm and 1 x 3300 ohm", "power 3 x 0.6 W, 1 x ...".
            const std::size_t first = static_cast<std::size_t>(first_part(c, p, i));
            const bool power = !c.power.part_w.empty();
            std::string parts, watts;
            for (std::size_t k = 0; k < a.part_ohm.size();) {
                std::size_t e = k;
                while (e < a.part_ohm.size() && a.part_ohm[e] == a.part_ohm[k])
                    ++e;
                const std::string times = std::to_string(e - k) + " x ";
                parts += (k ? " and " : "") + times + text_number(a.part_ohm[k]) + " ohm";
                if (power)
                    watts +=
                        (k ? ", " : " ") + times + text_number(c.power.part_w[first + k]) + " W";
                k = e;
            }
            // With the package limits, the limit that sized it.
            const std::string sized = limits ? ", sized by " + a.sized_by : "";
            s += block(c.title + " " + arm_name(i) + ": " + parts + " in " +
                           (a.join == arm_join::series ? "series" : "parallel") + " = " +
                           text_number(array_ohms(a)) + " ohm, " +
                           text_number(deviation_pct(c, p, i)) + " %" + sized,
                       2, 4);
            if (power) s += block("power" + watts, 6, 2);
        }
    }
    if (s.empty()) return s;
    return std::string("  # arrays of parts, ") +
           (limits ? "no package carrying the arm in one"
                   : "no rating offered carrying the arm in one") +
           " (up to " + std::to_string(array_max_parts(req)) + " parts):\n" + s;
}
