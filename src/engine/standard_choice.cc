#include "engine/standard_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

double log_ratio(double v, double x) {
    return std::fabs(fp_log(v / x));
}

struct candidate {
    double distance;    // |ln(value / x)|
    double value;       // what the arm presents
    int join_rank;      // single, series, parallel
    double unevenness;  // larger part over smaller (series) or conductance (parallel); 1 single
    arm_parts parts;
};

// The value an arm presents, to 40 bits: two ways of making one value (4.7 + 1.5 and
// 3.9 + 2.3 ohm) differ in the last bits of their sums, and are one value here.
double value_key(double v) {
    int e = 0;
    const double m = std::frexp(v, &e);
    return std::ldexp(std::round(std::ldexp(m, 40)), e - 40);
}

candidate make_candidate(const arm_parts& parts, int join_rank, double x) {
    const double v = value_key(arm_ohms(parts));
    const double a = parts.part[0], b = join_rank == 0 ? parts.part[0] : parts.part[1];
    return {log_ratio(v, x), v, join_rank, std::max(a, b) / std::min(a, b), parts};
}

// By distance from the exact value, then by value; among the realisations of one value a
// single part first, then the most even share of the power between the two parts (series parts
// share it as their values, parallel ones inversely), series before parallel, the smaller
// parts.
bool closer(const candidate& a, const candidate& b) {
    return std::make_tuple(a.distance, a.value, a.join_rank != 0, a.unevenness, a.join_rank,
                           a.parts.part[0], a.parts.part[1]) <
           std::make_tuple(b.distance, b.value, b.join_rank != 0, b.unevenness, b.join_rank,
                           b.parts.part[0], b.parts.part[1]);
}

double worst_gamma(const pad_performance& p) {
    return std::max(p.gamma1, p.gamma2);
}

}  // namespace

const char* objective_name(objective goal) {
    switch (goal) {
        case objective::loss:
            return "loss";
        case objective::match:
            return "match";
        case objective::balanced:
            break;
    }
    return "balanced";
}

std::vector<pad_arm> arm_candidates(double x, const choice_options& opt, bool two_parts) {
    if (std::isnan(x)) return {pad_arm{}};
    if (std::fabs(x) < opt.min_r_ohm) return {link_arm()};
    if (std::fabs(x) > opt.max_r_ohm) return {open_arm()};
    if (x < 0) return {pad_arm{}};
    const std::size_t count = static_cast<std::size_t>(2 * opt.neighbours + 1);
    std::vector<candidate> all;
    // Enough single values on both sides of x for any K: K + 1 decades each way would do; the
    // values are taken from the whole span the pairs use.
    const double decades = std::ceil(double(opt.neighbours) / opt.series->per_decade) + 2;
    const std::vector<double> singles =
        standard_values(*opt.series, x / fp_exp10(decades), x * fp_exp10(decades));
    // The nearest value and K on each side of it. Near the ends of the range of a double the
    // span around x overflows or underflows and holds no such values: no standard value then.
    const double nearest = nearest_standard(*opt.series, x);
    const auto at = std::find(singles.begin(), singles.end(), nearest) - singles.begin();
    if (at < opt.neighbours || at + opt.neighbours >= static_cast<std::ptrdiff_t>(singles.size()))
        return {pad_arm{}};
    if (!two_parts) {
        std::vector<pad_arm> out;
        for (auto i = at - opt.neighbours; i <= at + opt.neighbours; ++i)
            out.push_back(resistor_arm(single_arm(singles[static_cast<std::size_t>(i)])));
        return out;
    }
    for (double v : singles)
        all.push_back(make_candidate(single_arm(v), 0, x));
    {
        const std::vector<double> v = standard_values(*opt.series, x / 100, x * 100);
        for (std::size_t i = 0; i < v.size(); ++i) {
            for (std::size_t j = 0; j <= i; ++j) {
                const double a = v[i], b = v[j];
                all.push_back(make_candidate(two_part_arm(arm_join::series, a, b), 1, x));
                all.push_back(make_candidate(two_part_arm(arm_join::parallel, a, b), 2, x));
            }
        }
    }
    // The 2K + 1 distinct values nearest to x, each in its first realisation. Several
    // realisations of one value lie side by side in this order; the first `sorted` candidates
    // are put in order, as many more as the distinct values need.
    std::vector<pad_arm> out;
    bool has_nearest = false;
    std::size_t sorted = 0;
    for (std::size_t i = 0; i < all.size() && out.size() < count; ++i) {
        if (i == sorted) {
            sorted = std::min(all.size(), std::max<std::size_t>(4 * count, 2 * sorted));
            std::partial_sort(all.begin() + static_cast<std::ptrdiff_t>(i),
                              all.begin() + static_cast<std::ptrdiff_t>(sorted), all.end(), closer);
        }
        if (i > 0 && all[i].value == all[i - 1].value) continue;
        out.push_back(resistor_arm(all[i].parts));
        has_nearest = has_nearest || (all[i].join_rank == 0 && all[i].parts.part[0] == nearest);
    }
    // The nearest value stays a candidate, so that the nearest set is always among the sets
    // searched and an objective whose limits start from it always has an answer.
    if (!has_nearest) out.push_back(resistor_arm(single_arm(nearest)));
    return out;
}

double objective_score(const choice_options& opt, const standard_set& set,
                       const standard_set& nearest) {
    const double error = std::fabs(set.loss_error_db);
    const double gamma = worst_gamma(set.perf);
    if (std::isnan(error) || std::isnan(gamma)) return INF;
    const double gamma_limit = fp_exp10(-opt.min_rl_db / 20);
    switch (opt.goal) {
        case objective::loss:
            // Each port keeps --min-rl, or what plain rounding gives there when that is less.
            if (set.perf.gamma1 > std::max(gamma_limit, nearest.perf.gamma1) ||
                set.perf.gamma2 > std::max(gamma_limit, nearest.perf.gamma2)) {
                return INF;
            }
            return error;
        case objective::match:
            if (error > std::max(opt.max_loss_error_db, std::fabs(nearest.loss_error_db)))
                return INF;
            return gamma;
        case objective::balanced:
            break;
    }
    return error / opt.max_loss_error_db + gamma / gamma_limit;
}

pad_network built_network(const pad_design& d, const pad_arm* arm, const board_parasitics& board) {
    arm_parts parts[MAX_ARMS];
    for (int i = 0; i < d.arm_count; ++i)
        parts[i] = arm[i].parts;
    return pad_network_of(d, parts, board);
}

double design_loss_db(const pad_design& d, const pad_performance& p) {
    return d.matched_port == 0 ? p.loss_db : p.insertion_loss_db;
}

standard_pads choose_standard(const pad_design& exact, double z1, double z2, double level_db,
                              const choice_options& opt, bool two_parts, int keep) {
    standard_pads out;
    const int n = exact.arm_count;
    auto evaluate = [&](standard_set& s) {
        s.perf = analyse_circuit(built_network(exact, s.arm).c, z1, z2);
        s.loss_error_db = design_loss_db(exact, s.perf) - level_db;
        // A pad matched at one port only is scored by the reflection at that port: the other
        // port's is what the design leaves there, not a fault of the standard values.
        if (exact.matched_port == 1) s.perf.gamma2 = 0;
        if (exact.matched_port == 2) s.perf.gamma1 = 0;
    };

    std::vector<pad_arm> cand[MAX_ARMS];
    out.buildable = true;
    for (int i = 0; i < n; ++i) {
        cand[i] = arm_candidates(exact.arm[i], opt, two_parts);
        const arm_kind k = cand[i][0].kind;
        out.buildable = out.buildable && k != arm_kind::none;
        out.degenerate = out.degenerate || k == arm_kind::link || k == arm_kind::open;
        const double x = exact.arm[i];
        out.nearest.arm[i] = k == arm_kind::resistor
                                 ? resistor_arm(single_arm(nearest_standard(*opt.series, x)))
                                 : cand[i][0];
    }
    if (!out.buildable) return out;
    evaluate(out.nearest);
    out.nearest.score = objective_score(opt, out.nearest, out.nearest);

    // Every combination, as nested loops over the arms would give them (the last arm fastest).
    std::vector<standard_set> sets;
    std::size_t at[MAX_ARMS] = {};
    for (;;) {
        standard_set s{};
        for (int i = 0; i < n; ++i)
            s.arm[i] = cand[i][at[i]];
        evaluate(s);
        s.score = objective_score(opt, s, out.nearest);
        if (s.score < INF) sets.push_back(s);
        int i = n - 1;
        while (i >= 0 && ++at[i] == cand[i].size())
            at[i--] = 0;
        if (i < 0) break;
    }
    // Equal scores go to the smaller worst reflection, then the smaller loss error; the sort is
    // stable, so a remaining tie keeps the order of the candidates (nearest to the exact value
    // first).
    auto better = [](const standard_set& a, const standard_set& b) {
        return std::make_tuple(a.score, worst_gamma(a.perf), std::fabs(a.loss_error_db)) <
               std::make_tuple(b.score, worst_gamma(b.perf), std::fabs(b.loss_error_db));
    };
    std::stable_sort(sets.begin(), sets.end(), better);
    if (sets.size() > static_cast<std::size_t>(keep)) sets.resize(static_cast<std::size_t>(keep));
    out.ranked = sets;
    return out;
}
