// The joint choice of standard values by yield: every candidate set of choose_standard run
// through the same Monte Carlo samples at the parts' tolerance, ranked by the samples within the
// yield limits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/standard_choice.h"
#include "engine/tolerance.h"

// The most candidate sets times samples one choice runs (about four seconds of solves); a choice
// beyond it is refused, as the user can lower --mc or --neighbours.
constexpr std::uint64_t MAX_YIELD_WORK = 50000000;

// A candidate set and the samples of its Monte Carlo run within the yield limits.
struct yield_set {
    standard_set set;
    std::uint64_t passed = 0;
};

struct yield_ranking {
    std::string error;       // why no set was run (too much work); empty when they were
    std::uint64_t sets = 0;  // the candidate sets, as choose_standard combines them
    // Every candidate set, the highest yield first; sets of equal yield in the order of the
    // balanced score, those of no finite score last in the order of the combinations.
    std::vector<yield_set> ranked;
};

// The candidate sets of the joint choice: the product of the arms' arm_candidates.
std::uint64_t candidate_sets(const pad_design& exact, const choice_options& opt, bool two_parts);

// The samples of the set's Monte Carlo run within the limits of mc, every part at `tolerance`
// (a fraction): the run the Monte Carlo section of the set's column makes, the pad's matched
// port taken from the design.
//
// Every set draws from the same seeded stream: sample i gives the k-th varied part of every set
// the same relative deviation, so that sets of the same parts are compared on the same draws.
// Sets that differ in their count of varied parts (a two-part arm, a link) take the stream's
// deviations in the order of their own parts, as their own run does.
std::uint64_t set_passed(const pad_design& exact, const pad_arm* arm, double z1, double z2,
                         double tolerance, const mc_options& mc);

// Every candidate set of choose_standard ranked by yield, ties in the order of the balanced
// score; `error` and nothing run when sets times mc.samples exceeds MAX_YIELD_WORK.
yield_ranking choose_for_yield(const pad_design& exact, double z1, double z2, double level_db,
                               choice_options opt, bool two_parts, double tolerance,
                               const mc_options& mc);
