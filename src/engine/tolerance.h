// What the tolerance of the parts does to a pad: every tolerance corner, and a Monte Carlo run
// over part values drawn within their limits, with percentiles and the yield against limits on
// the loss and the return loss.
//
// The analysis is resistive (DC): each part of the circuit is a resistor whose value may lie
// anywhere within nominal * (1 - t) .. nominal * (1 + t), t its tolerance as a fraction. Parts of 0
// ohms (links) and open arms have no value to vary and take no part in the corners or draws.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/circuit.h"

// What one set of part values does between a Z1 source (port 1) and a Z2 load (port 2).
struct pad_quantities {
    double loss_db;            // power entering port 1 over the power delivered into Z2
    double insertion_loss_db;  // -20 log10 |S21| between a Z1 source and a Z2 load
    double z_port1;            // seen at port 1, port 2 terminated in Z2 (ohms; Inf when open)
    double z_port2;            // seen at port 2, port 1 terminated in Z1
    double return_loss1_db;    // at port 1 against Z1 (Inf when matched)
    double return_loss2_db;    // at port 2 against Z2
};

// The quantities in the order of the tables: index with the values below.
enum pad_quantity {
    Q_LOSS,
    Q_INSERTION_LOSS,
    Q_Z_PORT1,
    Q_Z_PORT2,
    Q_RETURN_LOSS1,
    Q_RETURN_LOSS2,
    Q_COUNT
};
double quantity(const pad_quantities& q, int which);
extern const char* const QUANTITY_KEYS[Q_COUNT];  // "loss_db", "insertion_loss_db", ...

// By the general circuit solver (three solves of the circuit with its terminations).
pad_quantities solve_quantities(const circuit& c, double z1, double z2);

// The same by one small nodal solve with both ports terminated: links merge their nodes, open
// parts drop out. No allocation; the Monte Carlo run and its samples' table give exactly its
// results. `ohms` replaces the values of c.parts (same order). At most MAX_FAST_NODES nodes and
// 64 parts; beyond that it falls back to the solver.
constexpr int MAX_FAST_NODES = 12;
pad_quantities fast_quantities(const circuit& c, const double* ohms, double z1, double z2);

// -20 log10 |(z - ref) / (z + ref)| (see reflection.h): Inf when z equals ref within the
// resolution, 0 for an open or shorted port.
double return_loss_of(double z, double ref);

// The tolerance that goes with a standard series, in percent: E3 and E6 20, E12 10, E24 5, E48 2,
// E96 1, E192 0.5; 0 for a name that is none of them (any letter case).
double series_tolerance_pct(const char* series_name);

// ---- Corners ----------------------------------------------------------------------------------

struct tolerance_corner {
    std::uint32_t mask;        // bit k set: varied part k at its upper limit, else at its lower
    std::vector<double> ohms;  // every part of the circuit, in the order of c.parts
    pad_quantities q;
};

// The least and greatest value of a quantity over the box of part values (every part anywhere
// within its limits), and where each is: at a corner (an index into corners), or inside the box
// (at_corner false). The greatest return loss is the best the box reaches: infinite when the
// port's impedance span holds its reference impedance, as every port impedance of a resistive
// network rises with every part, so that its span is that of the corners and every impedance
// between is reached; else the return loss at the end of the span nearer the reference.
// The loss of a ladder (T, Pi, L and the balanced H and O, with arms of one or two parts) is
// monotone in every part, so its extremes are at corners. That of the bridged-T is not: with
// search_loss the box is searched for them (see tolerance_corners), and an extreme found inside
// it comes with the part values there.
struct quantity_span {
    double min, max;
    std::uint32_t min_corner, max_corner;
    bool min_at_corner = true, max_at_corner = true;
    std::vector<double> min_ohms, max_ohms;  // every part, for an extreme searched inside the box
};

struct corner_analysis {
    std::string error;                 // why there is no analysis; empty when there is one
    std::vector<int> varied;           // indices into c.parts of the parts with a tolerance
    std::vector<double> nominal_ohms;  // every part of the circuit, in the order of c.parts
    pad_quantities nominal;
    std::vector<tolerance_corner> corners;  // 2^varied.size(), corner i has mask i
    quantity_span span[Q_COUNT];
    // The worse return loss of the ports that count over all corners, its corner and port (1 or
    // 2): both ports, or only the matched port of a pad matched at one port only.
    int matched_port = 0;  // 0: both ports count, else the only one
    double worst_return_loss_db;
    std::uint32_t worst_corner;
    int worst_port;
};

// Whether the return loss of `port` (1 or 2) counts for a pad matched at `matched_port` (0 for
// both ports).
inline bool port_counts(int matched_port, int port) {
    return matched_port == 0 || matched_port == port;
}

// Corners of at most MAX_CORNER_PARTS varied parts (2^16 corners).
constexpr int MAX_CORNER_PARTS = 16;

// tolerance[k] is the tolerance of c.parts[k] as a fraction (0.05 for 5 %), in [0, 1).
// A part is varied when its tolerance is greater than 0 and its value finite and not 0.
// For a bad tolerance or too many varied parts, `error` says why and the rest is left empty.
// matched_port (0 for both) names the ports whose return loss counts in the worst one.
//
// With search_loss the least and the greatest loss are searched over the whole box: from every
// corner (beyond 256 corners, from the 16 with the best loss for the search), each varied part in
// turn is moved to the value of its range that is best with the others held (its two limits, and a
// golden-section search of 64 steps between them, the loss having at most one turning point along
// one part), until a round over the parts moves none by more than 1e-12 dB; the best point of all
// the starts is the extreme when it passes the best corner by more than LOSS_SEARCH_MARGIN_DB (a
// closer one is rounding, and the corner stands).
constexpr double LOSS_SEARCH_MARGIN_DB = 1e-9;
corner_analysis tolerance_corners(const circuit& c, const std::vector<double>& tolerance, double z1,
                                  double z2, int matched_port = 0, bool search_loss = false);

// ---- Monte Carlo ------------------------------------------------------------------------------

// The draws. The generator is std::mt19937_64 seeded with the seed (its output sequence is fixed
// by the C++ standard). A uniform number in [0, 1) is the top 53 bits of one output times 2^-53.
// A standard normal number comes from the polar method: u, v = 2 U - 1 from two uniform numbers,
// s = u^2 + v^2, drawn again while s >= 1 or s == 0; the pair is u m, v m with
// m = sqrt(-2 ln(s) / s), handed out first u m, then v m. ln is fp_log, so every step
// is an IEEE operation with one correctly rounded result and the draws are the same bits on
// every machine with IEEE double arithmetic.
struct mc_generator {
    std::mt19937_64 engine;
    bool has_spare = false;
    double spare = 0;
    explicit mc_generator(std::uint64_t seed) : engine(seed) {}
};
double uniform01(mc_generator& g);
double standard_normal(mc_generator& g);

enum class mc_distribution { uniform, normal };

// How a part value is drawn: uniform over its limits, or normal with the limits at 3 sigma and
// truncated to them (a draw beyond a limit is drawn again, as a part outside its tolerance would
// not have been shipped). Part k of each sample is drawn in the order of c.parts, varied parts
// only.
double draw_part(mc_generator& g, mc_distribution dist, double nominal, double tolerance);

struct mc_options {
    std::uint64_t samples = 0;
    std::uint64_t seed = 0;
    mc_distribution dist = mc_distribution::uniform;
    // Insertion loss within target_db +- spec_loss_db; return loss >= spec_rl_db at both ports,
    // or only at the matched port of a pad matched at one port only (matched_port 1 or 2). The
    // worst return loss is of the same ports.
    int matched_port = 0;
    bool spec_loss = false;
    double target_db = 0;
    double spec_loss_db = 0;
    bool spec_rl = false;
    double spec_rl_db = 0;
    // When set, told how far the run is: progress(drawn, samples) after every hundredth of the
    // samples drawn and after the last, the samples counted over the run's first pass over its
    // seeded stream (further passes, where the percentiles need them, are not counted). At most
    // 100 calls a run; a run that falls back to holding its samples starts again from 0.
    std::function<void(std::uint64_t, std::uint64_t)> progress;
};

struct mc_percentiles {
    double p1, p50, p99;
};

struct mc_result {
    std::string error;  // why there is no run; empty when there is one
    std::uint64_t samples = 0;
    std::vector<int> varied;
    // Of loss, insertion loss, return loss 1 and 2 (indices Q_LOSS, Q_INSERTION_LOSS,
    // Q_RETURN_LOSS1, Q_RETURN_LOSS2; the impedances are left 0). Nearest rank: the p-th
    // percentile is the ceil(p / 100 * N)-th smallest value (1-based).
    mc_percentiles percentile[Q_COUNT] = {};
    double min[Q_COUNT] = {}, max[Q_COUNT] = {};
    double worst_return_loss_db = 0;  // the worse port that counts of the worst sample
    // With yield limits (--spec-loss, --spec-rl): the samples within them, the share, and the
    // Wilson score interval at 95 %
    // (z = 1.959963984540054) of the binomial proportion.
    bool has_yield = false;
    std::uint64_t passed = 0;
    double yield = 0, yield_low = 0, yield_high = 0;
    // What the samples are drawn from, so that mc_sample_stream can draw them again.
    circuit source;
    std::vector<double> source_tolerance;
    double z1 = 0, z2 = 0;
    mc_options settings;
};

// For a bad tolerance or 0 samples, `error` says why and the rest is left empty.
//
// The run holds no sample: the percentiles are exact (those of sorting every sample) and found
// by passes over the same seeded stream, so that its memory is the same for any number of
// samples.
mc_result monte_carlo(const circuit& c, const std::vector<double>& tolerance, double z1, double z2,
                      const mc_options& opt);

// The samples within the yield limits of opt (with opt.spec_loss or opt.spec_rl) of the run
// monte_carlo would make with the same arguments: the same draws and solves, in one pass and
// without the percentiles, so its count is that run's `passed`. 0 for a bad tolerance.
std::uint64_t monte_carlo_passed(const circuit& c, const std::vector<double>& tolerance, double z1,
                                 double z2, const mc_options& opt);

// The samples of a run one after another, drawn again from its seed as the run drew them: for
// the samples' table, written as it is made. The run must outlive the stream.
class mc_sample_stream {
public:
    explicit mc_sample_stream(const mc_result& run);
    // The next sample's quantities, its part values in ohms(); false after the last sample.
    bool next(pad_quantities& q);
    // Every part's value in the sample last drawn, in the order of the circuit's parts.
    const std::vector<double>& ohms() const { return ohms_; }
    // The samples drawn so far, and whether they are all of the run's.
    std::uint64_t drawn() const { return next_; }
    bool done() const { return next_ >= run_.samples; }

private:
    const mc_result& run_;
    mc_generator gen_;
    std::vector<double> ohms_;
    std::uint64_t next_ = 0;
};

// The Wilson score interval of `passed` out of n at the normal quantile z.
void wilson_interval(std::uint64_t passed, std::uint64_t n, double z, double& low, double& high);

// The order of the samples' percentiles and extremes: numbers ascending, -0 before +0, and NaN
// (a quantity a sample leaves undefined, such as the loss of a pad left open) after every
// number. Plain < is no order once a NaN is among the values: what a selection or a search for
// the extremes returns then depends on the library's algorithm, and so would the report.
bool sample_before(double a, double b);

// The nearest-rank percentile p (0 < p <= 100) of values in the order of sample_before,
// reordering them.
double nearest_rank_percentile(std::vector<double>& values, double p);
