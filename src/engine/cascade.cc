#include "engine/cascade.h"

#include <cmath>

#include "engine/number_format.h"
#include "engine/pad_analysis.h"

std::vector<double> split_losses(double level_db, int stages, cascade_split split) {
    std::vector<double> out;
    const double n = stages;
    // r: the share of the power entering port 1 that leaves port 2.
    const double r = fp_exp10(-level_db / 10);
    for (int k = 1; k <= stages; ++k) {
        if (split == cascade_split::equal) {
            out.push_back(level_db / n);
            continue;
        }
        // The power left after k stages, over that entering: 1 - k a / N with a = 1 - r.
        const double before = n - (k - 1) + (k - 1) * r, after = n - k + k * r;
        out.push_back(10 * fp_log10(before / after));
    }
    return out;
}

namespace {

// The least total loss that leaves the transforming stage at the minimum loss m (in dB) of its
// ports: N m under the equal split; under the dissipation split the last stage loses
// 10 log10((N - (N - 1) a) / (N (1 - a))), which is m at 10 log10(N (10^(m / 10) - 1) + 1).
double least_total_db(double min_loss_db, int stages, cascade_split split) {
    if (split == cascade_split::equal) return stages * min_loss_db;
    return 10 * fp_log10(stages * (fp_exp10(min_loss_db / 10) - 1) + 1);
}

pad_network build_chain(const cascade_plan& plan, const std::vector<stage_arms>* arms,
                        std::vector<int>* part_stage) {
    pad_network n;
    n.balanced = topology_row_of(plan.type).balanced;
    const int count = static_cast<int>(plan.stages.size());
    auto new_node = [&](const std::string& name) {
        n.node_name.push_back(name);
        return n.c.node_count++;
    };
    int pos = -1, neg = -1;  // the chain's nodes of the next stage's port 1
    for (int k = 0; k < count; ++k) {
        const cascade_stage& st = plan.stages[static_cast<std::size_t>(k)];
        arm_parts parts[MAX_ARMS];
        if (arms) {
            for (int i = 0; i < st.d.arm_count; ++i)
                parts[i] = (*arms)[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)].parts;
        }
        const pad_network s = pad_network_of(st.d, arms ? parts : nullptr);
        std::vector<int> map(static_cast<std::size_t>(s.c.node_count), -1);
        auto at = [&](int node) -> int& { return map[static_cast<std::size_t>(node)]; };
        if (k == 0) {
            // The reference node first: com, or p1n of a balanced pad.
            at(s.c.port[0].neg) = new_node(n.balanced ? "p1n" : "com");
            at(s.c.port[0].pos) = new_node(n.balanced ? "p1p" : "p1");
        } else {
            at(s.c.port[0].pos) = pos;
            at(s.c.port[0].neg) = neg;
        }
        const std::string out = k + 1 == count ? "p2" : "j" + std::to_string(k + 1);
        if (at(s.c.port[1].pos) < 0) at(s.c.port[1].pos) = new_node(out + (n.balanced ? "p" : ""));
        if (at(s.c.port[1].neg) < 0) at(s.c.port[1].neg) = new_node(out + "n");
        const std::string stage = "_" + std::to_string(k + 1);
        for (int i = 0; i < s.c.node_count; ++i)
            if (at(i) < 0) at(i) = new_node(s.node_name[static_cast<std::size_t>(i)] + stage);
        for (std::size_t i = 0; i < s.c.parts.size(); ++i) {
            const circuit_part& p = s.c.parts[i];
            n.c.parts.push_back({at(p.a), at(p.b), p.ohms});
            n.part_name.push_back(s.part_name[i] + stage);
            if (part_stage) part_stage->push_back(k);
        }
        if (k == 0) n.c.port[0] = {at(s.c.port[0].pos), at(s.c.port[0].neg)};
        pos = at(s.c.port[1].pos);
        neg = at(s.c.port[1].neg);
    }
    n.c.port[1] = {pos, neg};
    return n;
}

}  // namespace

cascade_plan plan_cascade(pad_topology type, double z1, double z2, double level_db, int stages,
                          cascade_split split) {
    cascade_plan plan;
    plan.type = type;
    if (stages < 1 || stages > MAX_STAGES) {
        plan.error =
            "the number of stages must be a whole number from 1 to " + std::to_string(MAX_STAGES);
        return plan;
    }
    if (type == pad_topology::l) {
        plan.error =
            "a cascade is of pads matched at both ports: the L-pad is matched at one only "
            "(--type t, pi, bt, h or o)";
        return plan;
    }
    const std::vector<double> losses = split_losses(level_db, stages, split);
    plan.min_loss_db = minimum_loss_db(z1, z2);
    if (z1 != z2) plan.transforming = stages - 1;
    for (int k = 0; k < stages; ++k) {
        cascade_stage st;
        st.level_db = losses[static_cast<std::size_t>(k)];
        st.z_in = k <= plan.transforming ? z1 : z2;
        st.z_out = k < plan.transforming ? z1 : z2;
        if (k == plan.transforming && st.level_db < plan.min_loss_db) {
            plan.error = "stage " + std::to_string(k + 1) + " transforms " + text_number(z1) +
                         " ohm to " + text_number(z2) + " ohm and would lose " +
                         text_number(st.level_db) + " dB, below the minimum loss of " +
                         text_number(plan.min_loss_db) + " dB; the " +
                         (split == cascade_split::equal ? "equal" : "dissipation") +
                         " split over " + std::to_string(stages) + " stages needs DB of at least " +
                         text_number(least_total_db(plan.min_loss_db, stages, split));
            return plan;
        }
        const std::string why = topology_refusal(type, st.z_in, st.z_out, st.level_db, true);
        if (!why.empty()) {
            plan.error = "stage " + std::to_string(k + 1) + ": " + why;
            return plan;
        }
        st.d = design_topology(type, st.z_in, st.z_out, st.level_db, 1);
        plan.stages.push_back(st);
    }
    return plan;
}

pad_network chain_network(const cascade_plan& plan, const std::vector<stage_arms>* arms) {
    return build_chain(plan, arms, nullptr);
}

std::vector<int> chain_part_stages(const cascade_plan& plan, const std::vector<stage_arms>* arms) {
    std::vector<int> stages;
    build_chain(plan, arms, &stages);
    return stages;
}

standard_set chain_performance(const cascade_plan& plan, const std::vector<stage_arms>* arms,
                               double z1, double z2, double level_db) {
    standard_set s{};
    s.perf = analyse_circuit(chain_network(plan, arms).c, z1, z2);
    if (!arms) s.perf = as_matched(s.perf);
    s.loss_error_db = s.perf.loss_db - level_db;
    return s;
}

int suggested_stages(pad_topology type, double z1, double z2, double level_db, double most_db) {
    const double wanted = std::ceil(level_db / most_db);
    int n = wanted > MAX_STAGES ? MAX_STAGES : wanted < 2 ? 2 : static_cast<int>(wanted);
    for (; n >= 2; --n)
        if (plan_cascade(type, z1, z2, level_db, n, cascade_split::equal).error.empty()) return n;
    return 0;
}
