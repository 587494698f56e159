// A step attenuator: a chain of switchable sections between equal impedances Z0, each section
// either its matched pad (of the loss of its step) or a through path. Every one of the 2^n states
// is a chain of its own; the standard values are chosen for all of them at once. Pure
// computation: no output and no state.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/cascade.h"

// Sets of 1 to MAX_SECTIONS sections: 2^10 = 1024 states.
constexpr int MAX_SECTIONS = 10;

// The sections, in the order of the chain (port 1 first). A section switched out is its through
// path: a part of through_ohm in the line (each leg of a balanced pad), 0 for an ideal link. The
// path of a switch adds its own model, through_model: an inductance ls_henry in series with the
// part (LT, after it), and a capacitance cp_farad at each end (CT1 at port 1, CT2 at port 2) to
// com, or across the legs of a balanced pad; they are reactances of the circuit, free of the
// parts' parasitic model, which the part RT takes as every part does.
struct step_plan {
    std::string error;  // one line saying why there is no set; empty when there is one
    pad_topology type = pad_topology::t;
    double z0 = 50;
    double through_ohm = 0;
    parasitics through_model;
    std::vector<double> steps;     // the loss of each section's pad, dB
    std::vector<pad_design> pads;  // the exact pad of each section
};
step_plan plan_steps(pad_topology type, double z0, const std::vector<double>& steps,
                     double through_ohm, const parasitics& through_model = {});

// A state: bit k set switches section k (0-based) in; its nominal loss is the sum of the steps
// switched in.
std::size_t state_count(const step_plan& plan);
double nominal_db(const step_plan& plan, unsigned state);

// The chain of a state as one circuit. Parts are named as in a cascade by section: R2_3 is the
// second arm of section 3, RT_3 its through path (RTp_3, RTn_3 for the legs of a balanced pad),
// LT_3 (LTp_3, LTn_3), CT1_3 and CT2_3 the reactances of its switch's model; the nodes between
// sections j1, j2, ... An ideal through path (0 ohm, no Ls) is no part at all: the nodes of its
// two sides are one (its Cp, if any, both at that node), so that no parasitic model of the parts
// applies to it; the all-through state of ideal links is a wire from port 1 to port 2. `arms`
// holds the arms of every section, or is null for the exact values.
pad_network state_network(const step_plan& plan, unsigned state,
                          const std::vector<stage_arms>* arms);
// The through path of one section alone, between p1 and p2, as its card shows it: RT (RTp, RTn),
// then LT (LTp, LTn) from the node tl (tlp, tln), CT1 and CT2; RT is a 0 ohm part (a link) where
// the path has no resistance and no inductance, and is left out where it has an inductance only.
pad_network through_path_network(const step_plan& plan);
// The pad of one section alone, between p1 and p2.
pad_network section_network(const step_plan& plan, std::size_t k,
                            const std::vector<stage_arms>* arms);

// What one state does between Z0 and Z0.
struct step_state {
    unsigned bits = 0;
    double nominal_db = 0;
    pad_performance perf{};
    double loss_error_db = 0;  // perf.loss_db - nominal_db
};
step_state analyse_state(const step_plan& plan, unsigned state,
                         const std::vector<stage_arms>* arms);
std::vector<step_state> analyse_states(const step_plan& plan, const std::vector<stage_arms>* arms);

// The worst of a set of states: the largest |loss error| (the first state among equals) and the
// least return loss at either port.
struct step_summary {
    std::size_t worst_error_state = 0;  // index into the states
    double worst_abs_error_db = 0;
    double worst_return_loss_db = 0;
    std::size_t worst_return_loss_state = 0;
};
step_summary summarise(const std::vector<step_state>& states);

// The standard values of the set, chosen jointly: each section's nearest set and its best sets
// alone by the objective (choose_standard) are its candidates, `per_section` of them, the
// largest count up to MAX_SECTION_SETS with per_section^n * 2^n <= MAX_STATE_SOLVES. Every
// combination is scored over all its states: first whether every state keeps a return loss
// of at least min_rl_db at both ports, then, among those that do, the least worst |loss error|
// (among those that do not, the greatest worst return loss), then the other of the two; the
// earliest combination among equals (the nearest sets first, the last section fastest).
constexpr int MAX_SECTION_SETS = 8;
constexpr std::size_t MAX_STATE_SOLVES = 32768;
struct step_choice {
    bool buildable = false;  // false when a section has an arm with no passive part
    int per_section = 0;
    std::size_t searched = 0;                         // combinations scored
    std::vector<std::vector<stage_arms>> candidates;  // of each section, the nearest first
    std::vector<stage_arms> nearest, chosen;
    bool kept = false;  // every state of the chosen set keeps min_rl_db
};
int sets_per_section(int sections);
step_choice choose_steps(const step_plan& plan, const choice_options& opt);
