#include "engine/step_attenuator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "engine/number_format.h"
#include "engine/pad_analysis.h"

namespace {

// The through path of a section: one part in the line, or one in each leg of a balanced pad,
// each followed by its inductance, with a capacitance at each end; no part where the path has
// an inductance and no resistance.
pad_network through_network(bool balanced, double ohms, const parasitics& model) {
    pad_network n;
    n.balanced = balanced;
    if (balanced) {
        n.node_name = {"p1n", "p1p", "p2p", "p2n"};
        n.c.port[0] = {1, 0};
        n.c.port[1] = {2, 3};
    } else {
        n.node_name = {"com", "p1", "p2"};
        n.c.port[0] = {1, 0};
        n.c.port[1] = {2, 0};
    }
    n.c.node_count = static_cast<int>(n.node_name.size());
    const char* legs[2] = {balanced ? "p" : "", "n"};
    for (int leg = 0; leg < (balanced ? 2 : 1); ++leg) {
        const int a = leg ? n.c.port[0].neg : n.c.port[0].pos;
        const int b = leg ? n.c.port[1].neg : n.c.port[1].pos;
        int at = a;
        if (ohms != 0 || model.ls_henry == 0) {
            at = b;
            if (model.ls_henry > 0) {
                n.node_name.push_back(std::string("tl") + legs[leg]);
                at = n.c.node_count++;
            }
            n.c.parts.push_back({a, at, ohms});
            n.part_name.push_back(std::string("RT") + legs[leg]);
        }
        if (model.ls_henry > 0) {
            n.c.reactances.push_back({at, b, reactance_kind::inductor, model.ls_henry});
            n.reactance_name.push_back(std::string("LT") + legs[leg]);
        }
    }
    if (model.cp_farad > 0) {
        for (int end = 0; end < 2; ++end) {
            const port_nodes& p = n.c.port[end];
            n.c.reactances.push_back({p.pos, p.neg, reactance_kind::capacitor, model.cp_farad});
            n.reactance_name.push_back(end ? "CT2" : "CT1");
        }
    }
    return n;
}

// The pieces joined port 2 to port 1, each piece's parts and inner nodes suffixed _<section>.
pad_network join(const std::vector<pad_network>& pieces, const std::vector<std::size_t>& section,
                 bool balanced) {
    pad_network n;
    n.balanced = balanced;
    const std::size_t count = pieces.size();
    auto new_node = [&](const std::string& name) {
        n.node_name.push_back(name);
        return n.c.node_count++;
    };
    int pos = -1, neg = -1;
    for (std::size_t k = 0; k < count; ++k) {
        const pad_network& s = pieces[k];
        std::vector<int> map(static_cast<std::size_t>(s.c.node_count), -1);
        auto at = [&](int node) -> int& { return map[static_cast<std::size_t>(node)]; };
        if (k == 0) {
            at(s.c.port[0].neg) = new_node(balanced ? "p1n" : "com");
            at(s.c.port[0].pos) = new_node(balanced ? "p1p" : "p1");
        } else {
            at(s.c.port[0].pos) = pos;
            at(s.c.port[0].neg) = neg;
        }
        // An ideal through path is a wire: its port 2 is its port 1, with no part between (its
        // capacitances, if any, stand at that one node).
        const bool wire = std::all_of(s.c.parts.begin(), s.c.parts.end(),
                                      [](const circuit_part& p) { return p.ohms == 0; }) &&
                          std::none_of(s.c.reactances.begin(), s.c.reactances.end(),
                                       [](const circuit_reactance& r) {
                                           return r.kind == reactance_kind::inductor;
                                       });
        if (wire) {
            at(s.c.port[1].pos) = at(s.c.port[0].pos);
            at(s.c.port[1].neg) = at(s.c.port[0].neg);
        }
        const std::string out = k + 1 == count ? "p2" : "j" + std::to_string(k + 1);
        if (at(s.c.port[1].pos) < 0) at(s.c.port[1].pos) = new_node(out + (balanced ? "p" : ""));
        if (at(s.c.port[1].neg) < 0) at(s.c.port[1].neg) = new_node(out + "n");
        const std::string suffix = "_" + std::to_string(section[k] + 1);
        for (int i = 0; i < s.c.node_count; ++i)
            if (at(i) < 0) at(i) = new_node(s.node_name[static_cast<std::size_t>(i)] + suffix);
        for (std::size_t i = 0; i < s.c.parts.size() && !wire; ++i) {
            const circuit_part& p = s.c.parts[i];
            n.c.parts.push_back({at(p.a), at(p.b), p.ohms});
            n.part_name.push_back(s.part_name[i] + suffix);
        }
        for (std::size_t i = 0; i < s.c.reactances.size(); ++i) {
            const circuit_reactance& r = s.c.reactances[i];
            n.c.reactances.push_back({at(r.a), at(r.b), r.kind, r.value});
            n.reactance_name.push_back(s.reactance_name[i] + suffix);
        }
        if (k == 0) n.c.port[0] = {at(s.c.port[0].pos), at(s.c.port[0].neg)};
        pos = at(s.c.port[1].pos);
        neg = at(s.c.port[1].neg);
    }
    n.c.port[1] = {pos, neg};
    return n;
}

double worst_gamma(const pad_performance& p) {
    return std::max(p.gamma1, p.gamma2);
}

}  // namespace

step_plan plan_steps(pad_topology type, double z0, const std::vector<double>& steps,
                     double through_ohm, const parasitics& through_model) {
    step_plan plan;
    plan.type = type;
    plan.z0 = z0;
    plan.through_ohm = through_ohm;
    plan.through_model = through_model;
    plan.steps = steps;
    if (steps.empty() || steps.size() > static_cast<std::size_t>(MAX_SECTIONS)) {
        plan.error = "a step attenuator has 1 to " + std::to_string(MAX_SECTIONS) + " sections, " +
                     std::to_string(steps.size()) + " given";
        return plan;
    }
    if (type == pad_topology::l) {
        plan.error =
            "the sections of a step attenuator are matched at both ports: the L-pad is matched "
            "at one only (--type t, pi, bt, h or o)";
        return plan;
    }
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const std::string why = topology_refusal(type, z0, z0, steps[k], true);
        if (!why.empty()) {
            plan.error = "section " + std::to_string(k + 1) + ": " + why;
            return plan;
        }
        plan.pads.push_back(design_topology(type, z0, z0, steps[k], 1));
    }
    return plan;
}

std::size_t state_count(const step_plan& plan) {
    return std::size_t{1} << plan.steps.size();
}

double nominal_db(const step_plan& plan, unsigned state) {
    double sum = 0;
    for (std::size_t k = 0; k < plan.steps.size(); ++k)
        if (state >> k & 1u) sum += plan.steps[k];
    return sum;
}

pad_network through_path_network(const step_plan& plan) {
    return through_network(topology_row_of(plan.type).balanced, plan.through_ohm,
                           plan.through_model);
}

pad_network section_network(const step_plan& plan, std::size_t k,
                            const std::vector<stage_arms>* arms) {
    const pad_design& d = plan.pads[k];
    arm_parts parts[MAX_ARMS];
    if (arms) {
        for (int i = 0; i < d.arm_count; ++i)
            parts[i] = (*arms)[k][static_cast<std::size_t>(i)].parts;
    }
    return pad_network_of(d, arms ? parts : nullptr);
}

pad_network state_network(const step_plan& plan, unsigned state,
                          const std::vector<stage_arms>* arms) {
    const bool balanced = topology_row_of(plan.type).balanced;
    std::vector<pad_network> pieces;
    std::vector<std::size_t> section;
    for (std::size_t k = 0; k < plan.steps.size(); ++k) {
        pieces.push_back(state >> k & 1u ? section_network(plan, k, arms)
                                         : through_path_network(plan));
        section.push_back(k);
    }
    return join(pieces, section, balanced);
}

step_state analyse_state(const step_plan& plan, unsigned state,
                         const std::vector<stage_arms>* arms) {
    step_state s;
    s.bits = state;
    s.nominal_db = nominal_db(plan, state);
    s.perf = analyse_circuit(state_network(plan, state, arms).c, plan.z0, plan.z0);
    // The exact pads with ideal links are matched in every state: their reflections are those of
    // the rounding of their values.
    if (!arms && plan.through_ohm == 0) s.perf = as_matched(s.perf);
    s.loss_error_db = s.perf.loss_db - s.nominal_db;
    return s;
}

std::vector<step_state> analyse_states(const step_plan& plan, const std::vector<stage_arms>* arms) {
    std::vector<step_state> out;
    const std::size_t n = state_count(plan);
    for (std::size_t s = 0; s < n; ++s)
        out.push_back(analyse_state(plan, static_cast<unsigned>(s), arms));
    return out;
}

step_summary summarise(const std::vector<step_state>& states) {
    step_summary m;
    m.worst_return_loss_db = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < states.size(); ++i) {
        const step_state& s = states[i];
        const double e = std::fabs(s.loss_error_db);
        if (e > m.worst_abs_error_db) {
            m.worst_abs_error_db = e;
            m.worst_error_state = i;
        }
        const double rl = std::min(s.perf.return_loss1_db, s.perf.return_loss2_db);
        if (rl < m.worst_return_loss_db) {
            m.worst_return_loss_db = rl;
            m.worst_return_loss_state = i;
        }
    }
    return m;
}

int sets_per_section(int sections) {
    const std::size_t states = std::size_t{1} << sections;
    int m = 1;
    for (;;) {
        std::size_t p = states;
        for (int k = 0; k < sections && p <= MAX_STATE_SOLVES; ++k)
            p *= static_cast<std::size_t>(m + 1);
        if (m + 1 > MAX_SECTION_SETS || p > MAX_STATE_SOLVES) return m;
        ++m;
    }
}

namespace {

// The score of a combination: smaller is better.
std::tuple<bool, double, double> score_of(const step_plan& plan,
                                          const std::vector<stage_arms>& arms, double min_gamma,
                                          bool& kept) {
    double worst_error = 0, worst_g = 0;
    const std::size_t n = state_count(plan);
    for (std::size_t s = 0; s < n; ++s) {
        const step_state st = analyse_state(plan, static_cast<unsigned>(s), &arms);
        worst_error = std::max(worst_error, std::fabs(st.loss_error_db));
        worst_g = std::max(worst_g, worst_gamma(st.perf));
    }
    kept = worst_g <= min_gamma;
    if (kept) return {false, worst_error, worst_g};
    return {true, worst_g, worst_error};
}

}  // namespace

step_choice choose_steps(const step_plan& plan, const choice_options& opt) {
    step_choice out;
    const std::size_t n = plan.steps.size();
    out.per_section = sets_per_section(static_cast<int>(n));
    out.candidates.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const pad_design& d = plan.pads[k];
        const standard_pads sp =
            choose_standard(d, plan.z0, plan.z0, plan.steps[k], opt, false, out.per_section);
        if (!sp.buildable) return out;
        out.candidates[k] = stage_candidates(sp, d.arm_count, out.per_section);
        out.nearest.push_back(out.candidates[k][0]);
    }
    out.buildable = true;
    // The return loss every state must keep, as the largest reflection allowed.
    const double min_gamma = fp_exp10(-opt.min_rl_db / 20);
    std::vector<std::size_t> at(n, 0);
    std::vector<stage_arms> trial = out.nearest;
    std::tuple<bool, double, double> best{};
    for (;;) {
        for (std::size_t k = 0; k < n; ++k)
            trial[k] = out.candidates[k][at[k]];
        bool kept = false;
        const auto score = score_of(plan, trial, min_gamma, kept);
        if (out.searched == 0 || score < best) {
            best = score;
            out.chosen = trial;
            out.kept = kept;
        }
        ++out.searched;
        if (!next_combination(at, out.candidates)) break;
    }
    return out;
}
