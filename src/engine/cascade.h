// A loss split over a chain of matched pads of one type: the loss of each stage, the impedances
// it works between, the chain as one circuit, and the standard values chosen for the whole chain.
// Pure computation: no output and no state.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/pad_circuits.h"
#include "engine/standard_choice.h"

// Chains of 1 to MAX_STAGES pads.
constexpr int MAX_STAGES = 10;

enum class cascade_split { equal, dissipation };

// The loss of every stage, in the order of the chain, for a total of level_db over `stages`:
//   equal        level_db / N each
//   dissipation  every stage dissipates the same power: with a = 1 - 10^(-L/10), the share of
//                the power entering port 1 that the chain dissipates, stage k (1 to N) takes
//                a / N of it and loses 10 log10((N - (k - 1) a) / (N - k a)) dB; the losses grow
//                along the chain and add up to L.
std::vector<double> split_losses(double level_db, int stages, cascade_split split);

// One stage: its exact pad, the impedances at its input (towards port 1) and output, its loss.
struct cascade_stage {
    pad_design d;
    double z_in, z_out;
    double level_db;
};

using stage_arms = std::array<pad_arm, MAX_ARMS>;

// The chain. Between unequal ports one stage transforms the impedance: the one of the greatest
// loss, the last among equals (the last stage under either split), as the minimum loss of a pad
// between Z1 and Z2 is the least a transforming stage may lose; a transformation shared among
// stages would need more loss in all (their minimum losses add up to more than that of one).
// The stages before it work between Z1 and Z1, those after it between Z2 and Z2.
struct cascade_plan {
    std::string error;  // one line saying why there is no chain; empty when there is one
    pad_topology type = pad_topology::t;
    std::vector<cascade_stage> stages;
    int transforming = -1;   // the index of the transforming stage; -1 when Z1 = Z2
    double min_loss_db = 0;  // of a pad between Z1 and Z2
};
cascade_plan plan_cascade(pad_topology type, double z1, double z2, double level_db, int stages,
                          cascade_split split);

// The chain as one circuit: port 2 of each stage joined to port 1 of the next. Parts are named
// R<arm>_<stage> (R3_2: the third arm of stage 2, with the suffixes of legs and pairs), the
// nodes between stages j<stage> (j1 between stages 1 and 2; j1p, j1n for the balanced pads),
// the inner nodes of stage k <name>_<k>. `arms` holds the arms of every stage, or is null for
// the exact values.
pad_network chain_network(const cascade_plan& plan, const std::vector<stage_arms>* arms);
// The stage (0-based) of each part of the chain network, in the order of its parts.
std::vector<int> chain_part_stages(const cascade_plan& plan, const std::vector<stage_arms>* arms);

// One chain of standard values and what the whole chain does between Z1 and Z2.
struct chain_set {
    std::vector<stage_arms> arms;
    standard_set whole;  // whole.arm unused; perf, loss error and score of the chain
};

// The standard values of the chain, chosen jointly: each stage's `per_stage` best sets by the
// objective on the stage alone (choose_standard) and its nearest set are its candidates; every
// combination is built as one chain and scored by the objective on the chain's loss error and
// the reflections at its two ports, against the chain of every stage's nearest set. per_stage
// is the largest count up to MAX_STAGE_SETS whose N-th power is at most MAX_CHAIN_SETS.
constexpr int MAX_STAGE_SETS = 16;
constexpr std::size_t MAX_CHAIN_SETS = 4096;
struct chain_choice {
    bool buildable = false;  // false when a stage has an arm with no passive part
    int per_stage = 0;
    std::size_t searched = 0;  // chains scored
    chain_set nearest;
    chain_set chosen;
};
chain_choice choose_chain(const cascade_plan& plan, double z1, double z2, double level_db,
                          const choice_options& opt);

// What the joint choices of a chain and of a step attenuator share: the candidates of one stage,
// its nearest set first and then its ranked sets that differ from it (over its first arm_count
// arms), `count` at most; and the next combination of candidates, one index a stage, the last
// stage fastest (false, every index back at 0, after the last).
std::vector<stage_arms> stage_candidates(const standard_pads& sp, int arm_count, int count);
bool next_combination(std::vector<std::size_t>& at,
                      const std::vector<std::vector<stage_arms>>& candidates);

// What a chain does between Z1 and Z2, scored as standard_set is.
standard_set chain_performance(const cascade_plan& plan, const std::vector<stage_arms>* arms,
                               double z1, double z2, double level_db);

// The stages a loss is best split over for pads of at most most_db each: ceil(level_db /
// most_db), at least 2, fewer while the equal split leaves the transforming stage below the
// minimum loss; 0 when no chain of two or more stages can be made.
int suggested_stages(pad_topology type, double z1, double z2, double level_db, double most_db);
