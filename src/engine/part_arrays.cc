#include "engine/part_arrays.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "engine/faults.h"
#include "engine/number_format.h"
#include "engine/pad_report.h"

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

// The greatest share of the array's parts, to twelve digits, so that equal arrays tie.
double greatest_share(const part_array& a) {
    double s = 0;
    for (std::size_t k = 0; k < a.part_ohm.size(); ++k)
        s = std::max(s, array_share(a, k));
    const double scale = 1e12;
    return std::round(s * scale) / scale;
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
}

std::vector<part_array> array_candidates(double v, int n, const choice_options* offer,
                                         const std::vector<int>& left, double share_cap) {
    std::vector<part_array> out;
    if (!(v > 0) || !std::isfinite(v) || n < 2) return out;
    const double nd = n;
    if (!offer) {
        // Equal exact parts: in parallel, then in series.
        out.push_back({arm_join::parallel, std::vector<double>(std::size_t(n), v * nd)});
        out.push_back({arm_join::series, std::vector<double>(std::size_t(n), v / nd)});
        return out;
    }
    struct ranked {
        double share, distance;
        part_array a;
    };
    // Keyed by the join and the parts ascending: an array found twice counts once.
    std::map<std::pair<int, std::vector<double>>, ranked> found;
    double lo = 0, hi = INF;
    rounding_cell(v, offer, lo, hi);
    for (const arm_join join : {arm_join::parallel, arm_join::series}) {
        const bool parallel = join == arm_join::parallel;
        // A parallel part exceeds the array's value and a series part is below it, which lies
        // within the rounding cell of v (at most a factor of 2 away).
        // A part's share is at least lo / R in parallel and R / hi in series.
        double least = parallel ? v / 2 : v / (ARRAY_SPAN * nd);
        double most = parallel ? ARRAY_SPAN * nd * v : 2 * v;
        if (parallel && share_cap < 1) least = std::max(least, lo / share_cap);
        if (!parallel && share_cap < 1 && std::isfinite(hi)) most = std::min(most, hi * share_cap);
        const std::vector<double> values = offered_values(*offer, least, most);
        auto consider = [&](double a, int k, double b) {
            part_array arr{join, {}};
            for (int i = 0; i < k; ++i)
                arr.part_ohm.push_back(a);
            for (int i = k; i < n; ++i)
                arr.part_ohm.push_back(b);
            std::sort(arr.part_ohm.begin(), arr.part_ohm.end());
            const double total = array_ohms(arr);
            if (!(offered_nearest(*offer, total) == v)) return;
            const int have_a = stock_left(offer, left, a);
            if (have_a >= 0 && have_a < (a == b ? n : k)) return;
            if (a != b) {
                const int have_b = stock_left(offer, left, b);
                if (have_b >= 0 && have_b < n - k) return;
            }
            const auto key = std::make_pair(static_cast<int>(join), arr.part_ohm);
            if (found.count(key)) return;
            found[key] = {greatest_share(arr), std::fabs(std::log(total / v)), arr};
        };
        for (const double a : values) {
            consider(a, n, a);
            for (int k = 1; k < n; ++k) {
                const double m = n - k;
                // The value the other n - k parts need for the array to be v.
                const double need = parallel ? m / (1 / v - k / a) : (v - k * a) / m;
                if (!(need > 0) || !std::isfinite(need)) continue;
                const auto at = std::lower_bound(values.begin(), values.end(), need);
                if (at != values.end() && *at != a) consider(a, k, *at);
                if (at != values.begin() && *(at - 1) != a) consider(a, k, *(at - 1));
            }
        }
    }
    std::vector<ranked> list;
    for (auto& f : found)
        list.push_back(f.second);
    std::sort(list.begin(), list.end(), [](const ranked& x, const ranked& y) {
        return std::make_tuple(x.share, x.distance, static_cast<int>(x.a.join) == 1, x.a.part_ohm) <
               std::make_tuple(y.share, y.distance, static_cast<int>(y.a.join) == 1, y.a.part_ohm);
    });
    for (ranked& r : list)
        out.push_back(std::move(r.a));
    return out;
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
    // The cases the arm's worst power is taken over: those of --faults, else the matched one.
    fault_options cases = given;
    cases.power_w = req.power_w;
    cases.reference = req.analysis.source;
    cases.limits = false;
    if (!req.analysis.ratings) {
        cases.open = cases.shorted = cases.reverse = false;
        cases.vswr = 0;
    }
    bool changed = false;
    for (int i = 0; i < p.d.arm_count; ++i) {
        const pad_arm& arm = c.arm[i];
        if (arm.kind != arm_kind::resistor || arm.parts.join != arm_join::single) continue;
        const double v = arm.parts.part[0];
        if (!(v > 0) || !std::isfinite(v)) continue;
        // The arm's greatest power over the cases with its value at w, the others as built.
        auto worst_w = [&](double w) {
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
            if (!fa.error.empty()) return INF;
            double most = 0;
            for (const fault_case& fc : fa.cases) {
                if (!fc.solved) continue;
                for (std::size_t k : arm_part_indices(net, p.d, i))
                    most = std::max(most, fc.power_w[k]);
            }
            return most;
        };
        const double at_value = worst_w(v);
        const double need = at_value / lim.derate;
        if (part_rating(lim, offer, v, need) > 0) continue;
        if (cases.reference == drive_reference::available) {
            lim.worst_at_value_w = at_value;
            lim.top_rating_w = lim.ratings_w.empty() ? 0 : lim.ratings_w.back();
            if (offer && offer->stock)
                for (const stock_item& item : offer->stock->items)
                    lim.top_rating_w = std::max(lim.top_rating_w, item.rating_w);
        }
        // What the stock has left for this arm's legs beside the other arms.
        std::vector<int> left;
        if (offer && offer->stock) {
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
                        if (c.arm[k].parts.join != arm_join::single)
                            used.push_back(c.arm[k].parts.part[1]);
                    }
                    for (double u : used)
                        if (u == item.ohms) have -= places[k];
                }
                left.push_back(have < 0 && item.count >= 0 ? 0 : have < 0 ? -1 : have / places[i]);
            }
        }
        part_array chosen = choose_array(v, offer, left, lim, worst_w);
        if (chosen.empty()) {
            std::string line = wrap_words(
                "Note: " + c.title + " " + arm_name(i) + " (" + text_number(v) + " ohm) needs " +
                    text_number(need) + " W at " + text_number(lim.derate * 100) +
                    " % derating, more than a rating offered carries, and no array of up to " +
                    std::to_string(lim.max_parts) + " parts (--max-parts) carries it.",
                80, 2);
            line.pop_back();
            p.notes.push_back(line);
            continue;
        }
        c.array[i] = std::move(chosen);
        changed = true;
    }
    return changed;
}

std::string arrays_text(const pad_report& p, const design_request& req) {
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
            s += block(c.title + " " + arm_name(i) + ": " + parts + " in " +
                           (a.join == arm_join::series ? "series" : "parallel") + " = " +
                           text_number(array_ohms(a)) + " ohm, " +
                           text_number(deviation_pct(c, p, i)) + " %",
                       2, 4);
            if (power) s += block("power" + watts, 6, 2);
        }
    }
    if (s.empty()) return s;
    return "  # arrays of parts, where no rating offered carries the arm in one part (up to " +
           std::to_string(array_max_parts(req)) + " parts):\n" + s;
}
