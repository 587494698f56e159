// Pads of standard resistor values: the nearest value of each arm, and a search over the
// neighbouring values of every arm for the set that best meets an objective.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/eseries.h"
#include "engine/pad_analysis.h"
#include "engine/pad_circuits.h"
#include "engine/stock.h"
#include "engine/topologies.h"

enum class objective { loss, match, balanced };

struct choice_options {
    const e_series* series = nullptr;
    objective goal = objective::balanced;
    int neighbours = 2;              // K: the candidates of an arm are 2K + 1 values
    double min_rl_db = 30;           // the return loss the loss objective keeps
    double max_loss_error_db = 0.1;  // the loss error the match objective allows
    double min_r_ohm = 0.1;          // an arm smaller in magnitude is a link; see default_min_r_ohm
    double max_r_ohm = 1e8;          // an arm larger in magnitude is open
    // The values offered beside those of `series`: those of further series (E24+E96), less the
    // values left out (ascending). With a stock, its values are the only ones offered (less
    // those left out), each in at most its count over all the arms of a set; `series` then
    // only says that standard values are asked for.
    std::vector<const e_series*> more_series;
    std::vector<double> excluded;
    std::shared_ptr<const part_stock> stock;
};

// What the choice is offered, as the report names it: "E24", "E24+E96", "stock".
std::string offer_name(const choice_options& opt);
// Whether the values offered are those of `series` alone.
bool plain_series(const choice_options& opt);
// The values offered from lo to hi (both included), ascending, each once.
std::vector<double> offered_values(const choice_options& opt, double lo, double hi);
// The value offered nearest to x by ratio: of the two around x, the lower one when x is below
// their geometric mean, else the upper; the least or greatest value beyond them. NaN when none
// is offered or x is not finite and above 0. With `series` alone, nearest_standard.
double offered_nearest(const choice_options& opt, double x);
// The tolerance (per cent) a value offered comes with: the stock's, or that of the first series
// named that holds it; 0 when there is none.
double offered_tolerance_pct(const choice_options& opt, double ohms);
// Empty when the arms of the design (each as many times as the pad places it: both legs of a
// balanced pad) use no more parts of each value than the stock holds, always without a stock;
// otherwise what is short, "3 of 100 ohm, 2 in stock".
std::string stock_shortfall(const choice_options& opt, const pad_design& d, const pad_arm* arm);

// The default of the smallest arm built as a resistor: a five-hundredth of the smaller port
// impedance (0.1 ohm between 50 ohm ports), so that a pad scaled to other impedances keeps its
// arms, a 20 mohm shunt arm between 0.5 and 2 ohm ports as a 2 ohm one between 50 and 200 ohm.
constexpr double MIN_R_FRACTION = 0.002;
inline double default_min_r_ohm(double z1, double z2) {
    return MIN_R_FRACTION * (z1 < z2 ? z1 : z2);
}

constexpr int MAX_ARMS = 4;  // the bridged-T; T, Pi, H and O have 3, the L-pad 2

// One set of arms as built, what it does and its score under the objective (smaller is better).
struct standard_set {
    pad_arm arm[MAX_ARMS];  // the first arm_count of the design
    pad_performance perf;
    double loss_error_db;  // perf.loss_db less the level asked for
    double score;
};

// How the exact arms become standard ones, and the sets found.
struct standard_pads {
    bool buildable = false;   // false when an arm has no passive part (arm_kind::none)
    bool degenerate = false;  // an arm is a link or open: the pad is an L-pad
    standard_set nearest;
    // The chosen set first, then the next ones in the order of the objective (up to `keep`).
    std::vector<standard_set> ranked;
};

// The candidates of one arm of exact value x: a link, an open arm, none, or the nearest
// standard value and K values on each side of it (with a stock, as many of them as it holds); with
// `two_parts`, the 2K + 1 distinct values nearest to x by ratio (|ln(value / x)|, ties to the
// smaller value) among single values and two values in series or in parallel, each part between x /
// 100 and 100 x, and the nearest single value when it is not among them. A value made in several
// ways is made by a single part, else by the two parts that share the power most evenly, in series
// before in parallel, else by the smaller parts. The two-part values are sought in a window around
// x that doubles until the 2K + 1 nearest distinct values in it lie strictly inside it.
std::vector<pad_arm> arm_candidates(double x, const choice_options& opt, bool two_parts);
// The same by looking at every single value and pair of parts: the reference the search above
// is held to.
std::vector<pad_arm> arm_candidates_exhaustive(double x, const choice_options& opt, bool two_parts);

// The nearest set, and the best `keep` sets of all combinations of the arm candidates of the
// design's exact arms (the last arm varies fastest). A design matched at one port only is held
// to its insertion loss, and the reflection of its other port is left out of the score (perf
// holds 0 for it). With a stock, a set that needs more parts of a value than it holds is not
// among them.
//
// Each combination is first screened by a real solve of its conductances, whose error is known,
// and bounds on its score; only those that can be among the best `keep` are scored, by the same
// analysis as the nearest set. The result is that of choose_standard_exhaustive, bit for bit.
standard_pads choose_standard(const pad_design& exact, double z1, double z2, double level_db,
                              const choice_options& opt, bool two_parts, int keep);
// The same by scoring every combination of the candidates of arm_candidates_exhaustive: the
// reference choose_standard is held to.
standard_pads choose_standard_exhaustive(const pad_design& exact, double z1, double z2,
                                         double level_db, const choice_options& opt, bool two_parts,
                                         int keep);
// The least score choose_standard's screening allows the set (its arms of the kinds of the
// design's candidates), which the set's exact score is never below; minus infinity where the
// screening does not judge it. The screening takes a rough bound first, without a logarithm,
// and a precise one for the sets that pass it.
double screened_lower_score(const pad_design& exact, double z1, double z2, double level_db,
                            const choice_options& opt, const standard_set& set,
                            const standard_set& nearest, bool precise);

// The circuit of the design with the given arms (d.arm_count of them), as pad_network_of builds
// it, on the board given.
pad_network built_network(const pad_design& d, const pad_arm* arm,
                          const board_parasitics& board = {});

// The loss a set is held to: the loss into Z2 of a pad matched at both ports, the insertion
// loss (between a Z1 source and a Z2 load) of one matched at one port only.
double design_loss_db(const pad_design& d, const pad_performance& p);

// The score of a set under the objective, given the nearest set (the limits of the loss and
// match objectives start from what plain rounding achieves); infinite when the set breaks the
// objective's limit.
double objective_score(const choice_options& opt, const standard_set& set,
                       const standard_set& nearest);

const char* objective_name(objective goal);
