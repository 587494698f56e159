// Arms built of several parts for power: where no rating offered carries an arm's power in one
// part, the arm is built from up to N parts of the values offered (or, in the exact column, of
// equal exact parts), all in parallel or all in series, equal or not, so that each part takes its
// share of the arm's power within a rating. With the limits of packages the rating is that of a
// package of the table, derated by the ambient, and each part is held to its package's peak
// voltage as well: parts in parallel each take the arm's voltage, parts in series a share of it.
//
// The choice, for an arm of value V (the value the column chose for it as one part):
//   - the array's total value V' must round to V: the value offered nearest V' by ratio is V, so
//     the array stands for the part it replaces as nearly as the values offered resolve (where
//     the values end, the cell of V is as wide by ratio as on its other side); in the
//     exact column the parts are n equal exact parts, n V in parallel or V / n in series;
//   - the parts are of at most two values, k of one and n - k of the other, each between
//     V / (100 n) and 100 n V; with a stock, no more of a value than the stock holds beside the
//     other arms of the pad;
//   - every part takes share s_k of the arm's worst power (V' / R_k in parallel, R_k / V' in
//     series) and needs s_k W(V') / derate, W(V') the arm's greatest power over the cases analysed
//     with the arm at V'; it must have a rating: one of --ratings at least that (the stock's own
//     rating for a stock value that has one); with the package limits, a package of the table
//     (the one asked for, or any) whose rating times the ambient's share carries that and whose
//     peak limit carries the crest factor times the part's worst RMS voltage (the arm's in
//     parallel, R_k / V' of it in series), as the verdict holds every part;
//   - of the arrays that qualify: the fewest parts first, then the most even share (the least
//     greatest share), then the nearest to V by ratio, then parallel before series (a parallel
//     part that fails open leaves the arm standing), then the parts ascending, compared in order.
// The limit that sized the array: "rating" without the package limits; with them "voltage" where
// the power alone would have taken fewer parts (or one), else "power".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/circuit.h"
#include "engine/pad_circuits.h"
#include "engine/standard_choice.h"

constexpr int MAX_ARRAY_PARTS = 16;     // the most --max-parts allows
constexpr int DEFAULT_ARRAY_PARTS = 8;  // without --max-parts
constexpr double ARRAY_SPAN = 100;      // the parts lie between V / (100 n) and 100 n V
constexpr int MAX_ARRAY_ROUNDS = 4;     // the rounds over the arms until none changes

// The parts of one arm (of each leg of a balanced arm); empty: the arm is not an array.
struct part_array {
    arm_join join = arm_join::single;
    std::vector<double> part_ohm;
    std::string sized_by;  // "rating", "power" or "voltage"
    bool empty() const { return part_ohm.empty(); }
};

// The value the array presents, and the share of the arm's power part k takes.
double array_ohms(const part_array& a);
double array_share(const part_array& a, std::size_t k);

// The circuit of the design with the given arms, arms[i] replaced by arrays[i] where that is not
// empty (in every leg of a balanced arm); the parts of an array are named <arm>_1 ... <arm>_n and
// the nodes within a series array <arm>_m1 ....
pad_network array_network(const pad_design& d, const pad_arm* arm, const part_array* arrays,
                          const board_parasitics& board = {});

struct fault_options;

// What the choice of an array is held to.
struct array_limits {
    int max_parts = DEFAULT_ARRAY_PARTS;
    double derate = 0.5;
    std::vector<double> ratings_w;  // ascending
    double power_factor = 1;        // the share of every rating left at the ambient
    // The limits of packages (the table, --package and the crest factor); null: the ratings
    // alone.
    const fault_options* packages = nullptr;
    // For the screening below: the greatest rating any part may have (before the power factor),
    // and the arm's worst power at its own value, when the drive is a source of fixed EMF;
    // 0: no screening.
    double top_rating_w = 0;
    double worst_at_value_w = 0;
};

// The least rating of the list that carries `need_w` (after the power factor); 0 when none does.
double least_rating(const array_limits& lim, double need_w);

// The arrays of n parts for an arm of value v that round to v, in the order of the choice but for
// the power (the most even share first); offer null: the equal arrays of exact parts. With a
// stock, `left` holds how many of each stock item the array may use (-1: any number). Parts
// whose share is above share_cap wherever the array's value lies within the rounding cell of v
// are left out.
std::vector<part_array> array_candidates(double v, int n, const choice_options* offer,
                                         const std::vector<int>& left, double share_cap = 1);

// The values that round to v: from the geometric mean of v and the value offered below it to that
// of v and the one above; where no value is offered within a factor of 4 on one side, as wide by
// ratio as on the other (v alone when neither has one, and without an offer).
void rounding_cell(double v, const choice_options* offer, double& lo, double& hi);

// The rating a part of value `ohms` needing need_w has: the stock's own rating when the stock
// gives one (0 when it is short of need_w), else the least of the list.
double part_rating(const array_limits& lim, const choice_options* offer, double ohms,
                   double need_w);

// Whether a part of value `ohms` needing need_w and peaking at peak_v is carried, by power and
// by voltage: without the package limits by part_rating (any voltage), with them by a package as
// the verdict holds a part (by power alone: a package whose rating carries it, whatever its
// voltage).
struct part_fit {
    bool power = false, both = false;
};
part_fit fit_part(const array_limits& lim, const choice_options* offer, double ohms, double need_w,
                  double peak_v);

// An arm's greatest power and greatest RMS voltage over the cases analysed.
struct arm_stress {
    double power_w = 0, voltage_v = 0;
};

// The chosen array for an arm of value v: the first of the candidates of 2, 3, ... max_parts parts
// whose every part is carried, `worst(v')` giving the arm's worst power and voltage at value v';
// `power_parts` the fewest parts that the power alone takes (1: the arm as one part). Empty when
// none qualifies.
part_array choose_array(double v, const choice_options* offer, const std::vector<int>& left,
                        const array_limits& lim, const std::function<arm_stress(double)>& worst,
                        int power_parts = 0);

// stock_shortfall of the arms as built, arrays included.
std::string array_stock_shortfall(const choice_options& opt, const pad_design& d,
                                  const pad_arm* arm, const part_array* arrays);

struct pad_report;
struct column;
struct design_request;

// Whether the request builds arrays: with --power, when the fault section runs (--faults,
// --derate, --ratings, the package limits) or --max-parts is given.
bool arrays_asked(const design_request& req);

// Builds the arrays of a column of the pad (design's columns: exact and the standard columns;
// arms of one part only) where no rating carries an arm in one part, and notes the arms that no
// array of up to the most parts carries. True when the column gained an array.
bool build_arrays(pad_report& p, column& c, const design_request& req);

// The text of a column's arrays, one arm after another; empty when it has none.
std::string arrays_text(const pad_report& p, const design_request& req);
