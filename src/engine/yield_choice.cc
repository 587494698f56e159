#include "engine/yield_choice.h"

#include <algorithm>
#include <limits>
#include <set>

namespace {

// The arms of a set as numbers: kind, join and parts of each.
std::vector<double> key_of(const pad_design& exact, const pad_arm* arm) {
    std::vector<double> k;
    for (int i = 0; i < exact.arm_count; ++i) {
        k.push_back(static_cast<double>(arm[i].kind));
        k.push_back(static_cast<double>(arm[i].parts.join));
        k.push_back(arm[i].parts.part[0]);
        k.push_back(arm[i].parts.join == arm_join::single ? 0 : arm[i].parts.part[1]);
    }
    return k;
}

}  // namespace

std::uint64_t candidate_sets(const pad_design& exact, const choice_options& opt, bool two_parts) {
    std::uint64_t n = 1;
    for (int i = 0; i < exact.arm_count; ++i)
        n *= arm_candidates(exact.arm[i], opt, two_parts).size();
    return n;
}

std::uint64_t set_passed(const pad_design& exact, const pad_arm* arm, double z1, double z2,
                         double tolerance, const mc_options& mc) {
    const pad_network net = built_network(exact, arm);
    mc_options o = mc;
    o.matched_port = exact.matched_port;
    return monte_carlo_passed(net.c, std::vector<double>(net.c.parts.size(), tolerance), z1, z2, o);
}

yield_ranking choose_for_yield(const pad_design& exact, double z1, double z2, double level_db,
                               choice_options opt, bool two_parts, double tolerance,
                               const mc_options& mc) {
    yield_ranking r;
    r.sets = candidate_sets(exact, opt, two_parts);
    if (mc.samples > 0 && r.sets > MAX_YIELD_WORK / mc.samples) {
        r.error = std::to_string(r.sets) + " candidate sets of " + std::to_string(mc.samples) +
                  " samples each, more than " + std::to_string(MAX_YIELD_WORK) + " samples in all";
        return r;
    }
    opt.goal = objective::balanced;
    const standard_pads all =
        choose_standard(exact, z1, z2, level_db, opt, two_parts, static_cast<int>(r.sets));
    // The sets of a finite balanced score in its order, then the others (a loss error or a
    // reflection that is not a number) in the order of the combinations.
    std::vector<standard_set> sets = all.ranked;
    if (sets.size() < r.sets) {
        std::set<std::vector<double>> scored;
        for (const standard_set& s : sets)
            scored.insert(key_of(exact, s.arm));
        std::vector<pad_arm> cand[MAX_ARMS];
        for (int i = 0; i < exact.arm_count; ++i)
            cand[i] = arm_candidates(exact.arm[i], opt, two_parts);
        std::size_t at[MAX_ARMS] = {};
        for (;;) {
            standard_set s{};
            for (int i = 0; i < exact.arm_count; ++i)
                s.arm[i] = cand[i][at[i]];
            s.score = std::numeric_limits<double>::infinity();
            if (!scored.count(key_of(exact, s.arm))) sets.push_back(s);
            int i = exact.arm_count - 1;
            while (i >= 0 && ++at[i] == cand[i].size())
                at[i--] = 0;
            if (i < 0) break;
        }
    }
    r.ranked.reserve(sets.size());
    for (const standard_set& s : sets)
        r.ranked.push_back({s, set_passed(exact, s.arm, z1, z2, tolerance, mc)});
    std::stable_sort(r.ranked.begin(), r.ranked.end(),
                     [](const yield_set& a, const yield_set& b) { return a.passed > b.passed; });
    return r;
}
