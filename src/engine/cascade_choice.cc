// The joint choice of standard values over a whole chain: the best sets of each stage alone are
// its candidates, and the chains they make are scored as one circuit.
#include <algorithm>
#include <limits>
#include <tuple>

#include "engine/cascade.h"

namespace {

double worst_gamma(const pad_performance& p) {
    return std::max(p.gamma1, p.gamma2);
}

// The largest m up to MAX_STAGE_SETS with m^stages <= MAX_CHAIN_SETS.
int sets_per_stage(int stages) {
    int m = 1;
    for (;;) {
        std::size_t p = 1;
        for (int k = 0; k < stages; ++k)
            p *= static_cast<std::size_t>(m + 1);
        if (m + 1 > MAX_STAGE_SETS || p > MAX_CHAIN_SETS) return m;
        ++m;
    }
}

bool same_arms(const stage_arms& a, const stage_arms& b, int count) {
    for (int i = 0; i < count; ++i) {
        const pad_arm &x = a[static_cast<std::size_t>(i)], &y = b[static_cast<std::size_t>(i)];
        if (x.kind != y.kind || x.parts.join != y.parts.join ||
            x.parts.part[0] != y.parts.part[0] || x.parts.part[1] != y.parts.part[1])
            return false;
    }
    return true;
}

stage_arms arms_of(const standard_set& s) {
    stage_arms a{};
    for (int i = 0; i < MAX_ARMS; ++i)
        a[static_cast<std::size_t>(i)] = s.arm[i];
    return a;
}

}  // namespace

std::vector<stage_arms> stage_candidates(const standard_pads& sp, int arm_count, int count) {
    std::vector<stage_arms> c = {arms_of(sp.nearest)};
    for (const standard_set& s : sp.ranked) {
        const stage_arms a = arms_of(s);
        if (!same_arms(a, c[0], arm_count) && c.size() < static_cast<std::size_t>(count))
            c.push_back(a);
    }
    return c;
}

bool next_combination(std::vector<std::size_t>& at,
                      const std::vector<std::vector<stage_arms>>& candidates) {
    std::size_t k = at.size();
    while (k > 0 && ++at[k - 1] == candidates[k - 1].size())
        at[--k] = 0;
    return k > 0;
}

chain_choice choose_chain(const cascade_plan& plan, double z1, double z2, double level_db,
                          const choice_options& opt) {
    chain_choice out;
    const std::size_t n = plan.stages.size();
    out.per_stage = sets_per_stage(static_cast<int>(n));
    std::vector<std::vector<stage_arms>> cand(n);
    for (std::size_t k = 0; k < n; ++k) {
        const cascade_stage& st = plan.stages[k];
        const standard_pads sp =
            choose_standard(st.d, st.z_in, st.z_out, st.level_db, opt, false, out.per_stage);
        if (!sp.buildable) return out;
        // The nearest set first, so that the chain of nearest sets is the first one scored.
        cand[k] = stage_candidates(sp, st.d.arm_count, out.per_stage);
        out.nearest.arms.push_back(cand[k][0]);
    }
    out.buildable = true;
    out.nearest.whole = chain_performance(plan, &out.nearest.arms, z1, z2, level_db);
    out.nearest.whole.score = objective_score(opt, out.nearest.whole, out.nearest.whole);

    // Every combination, the last stage fastest; equal scores go to the smaller worst
    // reflection, then the smaller loss error, then the earlier combination.
    auto better = [](const standard_set& a, const standard_set& b) {
        return std::make_tuple(a.score, worst_gamma(a.perf), std::fabs(a.loss_error_db)) <
               std::make_tuple(b.score, worst_gamma(b.perf), std::fabs(b.loss_error_db));
    };
    out.chosen = out.nearest;
    bool found = false;
    std::vector<std::size_t> at(n, 0);
    chain_set trial;
    trial.arms = out.nearest.arms;
    for (;;) {
        for (std::size_t k = 0; k < n; ++k)
            trial.arms[k] = cand[k][at[k]];
        trial.whole = chain_performance(plan, &trial.arms, z1, z2, level_db);
        trial.whole.score = objective_score(opt, trial.whole, out.nearest.whole);
        ++out.searched;
        if (trial.whole.score < std::numeric_limits<double>::infinity() &&
            (!found || better(trial.whole, out.chosen.whole))) {
            out.chosen = trial;
            found = true;
        }
        if (!next_combination(at, cand)) break;
    }
    return out;
}
