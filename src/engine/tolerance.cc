#include "engine/tolerance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/eseries.h"
#include "engine/fp_math.h"
#include "engine/reflection.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

// Checks the tolerances and lists the parts they vary.
std::vector<int> varied_parts(const circuit& c, const std::vector<double>& tolerance,
                              std::string& error) {
    if (tolerance.size() != c.parts.size()) {
        error = "one tolerance is needed for every part";
        return {};
    }
    std::vector<int> varied;
    for (std::size_t k = 0; k < c.parts.size(); ++k) {
        const double t = tolerance[k], r = c.parts[k].ohms;
        if (!(t >= 0 && t < 1)) {
            error = "a tolerance must be at least 0 and below 100 %";
            return {};
        }
        if (t > 0 && r != 0 && std::isfinite(r)) varied.push_back(static_cast<int>(k));
    }
    return varied;
}

std::vector<double> nominal_ohms(const circuit& c) {
    std::vector<double> ohms;
    for (const circuit_part& p : c.parts)
        ohms.push_back(p.ohms);
    return ohms;
}

// The most corners the loss search starts from every one of, and how many of the best it starts
// from beyond that.
constexpr std::size_t MAX_SEARCH_STARTS = 256, MAX_BEST_STARTS = 16;

// The loss over the box of part values, searched for its greatest (sign 1) or least (sign -1)
// value as tolerance_corners says; `best` is sign times the loss at the best point, `at` its
// part values.
void search_loss_extreme(const circuit& c, const corner_analysis& r,
                         const std::vector<double>& tolerance, double z1, double z2, double sign,
                         double& best, std::vector<double>& at) {
    constexpr double MOVE_DB = 1e-12;
    constexpr int ROUNDS = 64, STEPS = 64;
    const double golden = 0.6180339887498949;  // (sqrt(5) - 1) / 2
    best = -INF;
    std::vector<double> x;
    auto value = [&](std::size_t part, double ohms) {
        x[part] = ohms;
        const double loss = sign * fast_quantities(c, x.data(), z1, z2).loss_db;
        return std::isnan(loss) ? -INF : loss;
    };
    // Beyond 256 corners (a chain of bridged-T pads) the search starts from the corners best for
    // it only: from every one of 2^16 corners it would take minutes.
    std::vector<std::size_t> starts(r.corners.size());
    for (std::size_t i = 0; i < starts.size(); ++i)
        starts[i] = i;
    if (starts.size() > MAX_SEARCH_STARTS) {
        std::vector<double> f(starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const double loss = sign * r.corners[i].q.loss_db;
            f[i] = std::isnan(loss) ? -INF : loss;
        }
        std::stable_sort(starts.begin(), starts.end(),
                         [&](std::size_t a, std::size_t b) { return f[a] > f[b]; });
        starts.resize(MAX_BEST_STARTS);
        std::sort(starts.begin(), starts.end());
    }
    for (std::size_t i : starts) {
        const tolerance_corner& start = r.corners[i];
        x = start.ohms;
        double f = value(0, x[0]);
        for (int round = 0; round < ROUNDS; ++round) {
            bool moved = false;
            for (int k : r.varied) {
                const std::size_t part = static_cast<std::size_t>(k);
                const double t = tolerance[part], nominal = r.nominal_ohms[part];
                const double lo = nominal * (1 - t), hi = nominal * (1 + t), now = x[part];
                double v_best = now, f_best = f;
                auto consider = [&](double v, double fv) {
                    if (fv > f_best) {
                        f_best = fv;
                        v_best = v;
                    }
                };
                consider(lo, value(part, lo));
                consider(hi, value(part, hi));
                double a = lo, b = hi;
                double p = b - golden * (b - a), q = a + golden * (b - a);
                double fp = value(part, p), fq = value(part, q);
                for (int step = 0; step < STEPS; ++step) {
                    if (fp >= fq) {
                        b = q;
                        q = p;
                        fq = fp;
                        p = b - golden * (b - a);
                        fp = value(part, p);
                    } else {
                        a = p;
                        p = q;
                        fp = fq;
                        q = a + golden * (b - a);
                        fq = value(part, q);
                    }
                }
                consider(p, fp);
                consider(q, fq);
                if (f_best > f + MOVE_DB) {
                    x[part] = v_best;
                    f = f_best;
                    moved = true;
                } else {
                    x[part] = now;
                }
            }
            if (!moved) break;
        }
        if (f > best) {
            best = f;
            at = x;
        }
    }
}

// ---- The small nodal solve ---------------------------------------------------------------------
//
// A circuit's links and open parts, and so its nodes and which parts conduct, are the same for
// every set of part values that keeps the zeros and the infinities where they are, as every
// Monte Carlo sample does. The plan holds what follows from them: the unknown of each node, the
// conductances to stamp and the ports' rows. A sample is then one fill of the matrix and one
// elimination of a size fixed at compile time, with the same operations in the same order as
// the general loop over nodes would take, so the same bits.

constexpr int MAX_FAST_PARTS = 64;

struct fast_plan;
// The node voltages of the two drives (1 A into port 1, 1 A into port 2), by unknown.
using node_volts = double[2][MAX_FAST_NODES];
using fast_solver = void (*)(const fast_plan&, const double*, node_volts&);

struct fast_plan {
    struct conductor {
        int i, j;       // unknowns of the part's nodes, -1 for the reference
        std::size_t k;  // the part
    };
    int m = 0;  // unknowns
    int active = 0;
    conductor part[MAX_FAST_PARTS];
    int port_i[2], port_j[2];
    double z1, z2, y1, y2, root_z1z2;  // y1 = 1 / z1, y2 = 1 / z2
    fast_solver solve;
};

// What a solve gives: the ports' voltages in both drives and the powers of the first.
struct fast_solution {
    double w11, w21, w12, w22;
    double p_in1, p_out1, p_in2;
};

template <int M>
[[gnu::always_inline]] inline void solve_nodes(const fast_plan& pl, const double* ohms,
                                               node_volts& v) {
    constexpr int R = M > 0 ? M : 1;
    double a[R][M + 2] = {};
    auto stamp = [&a](int i, int j, double y) {
        if (i >= 0) a[i][i] += y;
        if (j >= 0) a[j][j] += y;
        if (i >= 0 && j >= 0 && i != j) {
            a[i][j] -= y;
            a[j][i] -= y;
        }
    };
    for (int s = 0; s < pl.active; ++s)
        stamp(pl.part[s].i, pl.part[s].j, 1 / ohms[pl.part[s].k]);
    stamp(pl.port_i[0], pl.port_j[0], pl.y1);
    stamp(pl.port_i[1], pl.port_j[1], pl.y2);
    for (int p = 0; p < 2; ++p) {
        const int i = pl.port_i[p], j = pl.port_j[p];
        if (i >= 0) a[i][M + p] += 1;
        if (j >= 0) a[j][M + p] -= 1;
    }
    for (int i = 0; i < M; ++i) {
        bool touched = false;
        for (int j = 0; j < M; ++j)
            touched = touched || a[i][j] != 0;
        if (!touched) a[i][i] = 1;  // a node that nothing reaches is held at 0 V
    }
    for (int col = 0; col < M; ++col) {
        int pivot = col;
        for (int row = col + 1; row < M; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        if (pivot != col) {
            for (int k = col; k < M + 2; ++k)
                std::swap(a[col][k], a[pivot][k]);
        }
        const double d = a[col][col];
        for (int row = col + 1; row < M; ++row) {
            const double f = a[row][col] / d;
            if (f == 0) continue;
            for (int k = col; k < M + 2; ++k)
                a[row][k] -= f * a[col][k];
        }
    }
    for (int p = 0; p < 2; ++p) {
        for (int row = M - 1; row >= 0; --row) {
            double sum = a[row][M + p];
            for (int k = row + 1; k < M; ++k)
                sum -= a[row][k] * v[p][k];
            v[p][row] = sum / a[row][row];
        }
    }
}

template <int... M>
constexpr fast_solver solver_table(int m, std::integer_sequence<int, M...>) {
    constexpr fast_solver table[] = {&solve_nodes<M>...};
    return table[m];
}

// The plan of circuit c with the zeros and infinities of `ohms`; false beyond the small solve.
bool make_fast_plan(const circuit& c, const double* ohms, double z1, double z2, fast_plan& pl) {
    const int n = c.node_count;
    const std::size_t parts = c.parts.size();
    if (n > MAX_FAST_NODES || parts > static_cast<std::size_t>(MAX_FAST_PARTS)) return false;
    // Links join their nodes: each node's representative is the lowest node joined to it.
    int root[MAX_FAST_NODES];
    for (int i = 0; i < n; ++i)
        root[i] = i;
    auto find = [&root](int i) {
        while (root[i] != i)
            i = root[i];
        return i;
    };
    for (std::size_t k = 0; k < parts; ++k) {
        if (ohms[k] != 0) continue;
        const int a = find(c.parts[k].a), b = find(c.parts[k].b);
        if (a < b) root[b] = a;
        if (b < a) root[a] = b;
    }
    // Unknown of each representative; the reference (node 0's) has none.
    int unknown[MAX_FAST_NODES];
    int m = 0;
    for (int i = 0; i < n; ++i)
        unknown[i] = (find(i) == i && i != find(0)) ? m++ : -1;
    auto index = [&](int node) { return unknown[find(node)]; };
    pl.m = m;
    pl.active = 0;
    for (std::size_t k = 0; k < parts; ++k) {
        if (ohms[k] != 0 && !std::isinf(ohms[k]))
            pl.part[pl.active++] = {index(c.parts[k].a), index(c.parts[k].b), k};
    }
    for (int p = 0; p < 2; ++p) {
        pl.port_i[p] = index(c.port[p].pos);
        pl.port_j[p] = index(c.port[p].neg);
    }
    pl.z1 = z1;
    pl.z2 = z2;
    pl.y1 = 1 / z1;
    pl.y2 = 1 / z2;
    pl.root_z1z2 = std::sqrt(z1 * z2);
    pl.solve = solver_table(m, std::make_integer_sequence<int, MAX_FAST_NODES + 1>{});
    return true;
}

// The solve of a plan by its own solver, or by solve_nodes<M> where the caller knows M = pl.m
// (inlined into a loop of many samples).
template <int M = -1>
[[gnu::always_inline]] inline fast_solution solve_fast(const fast_plan& pl, const double* ohms) {
    node_volts v;
    if constexpr (M < 0)
        pl.solve(pl, ohms, v);
    else
        solve_nodes<M>(pl, ohms, v);
    auto volt = [&](int p, int i) { return i >= 0 ? v[p][i] : 0.0; };
    // Power the pad's parts take in each drive: every term is positive, so the port impedances
    // follow without the cancellation of taking Z1 back out of Z1 || Zin.
    double dissipated[2] = {0, 0};
    for (int s = 0; s < pl.active; ++s) {
        const fast_plan::conductor& part = pl.part[s];
        for (int p = 0; p < 2; ++p) {
            const double d = volt(p, part.i) - volt(p, part.j);
            dissipated[p] += d * d / ohms[part.k];
        }
    }
    fast_solution r;
    r.w11 = volt(0, pl.port_i[0]) - volt(0, pl.port_j[0]);
    r.w21 = volt(0, pl.port_i[1]) - volt(0, pl.port_j[1]);
    r.w12 = volt(1, pl.port_i[0]) - volt(1, pl.port_j[0]);
    r.w22 = volt(1, pl.port_i[1]) - volt(1, pl.port_j[1]);
    r.p_out1 = r.w21 * r.w21 / pl.z2;
    r.p_in1 = dissipated[0] + r.p_out1;
    r.p_in2 = dissipated[1] + r.w12 * r.w12 / pl.z1;
    return r;
}

inline double port_impedance_of(double w, double p_in) {
    return w == 0 ? 0 : (p_in == 0 ? INF : w * w / p_in);
}

pad_quantities quantities_of(const fast_plan& pl, const fast_solution& s) {
    pad_quantities q;
    q.z_port1 = port_impedance_of(s.w11, s.p_in1);
    q.z_port2 = port_impedance_of(s.w22, s.p_in2);
    q.return_loss1_db = return_loss_of(q.z_port1, pl.z1);
    q.return_loss2_db = return_loss_of(q.z_port2, pl.z2);
    q.loss_db = power_loss_db(s.p_in1, s.p_out1);
    // S21 = 2 V2 / E sqrt(Z1 / Z2) with E = Z1 for the 1 A Norton source of Z1.
    q.insertion_loss_db = -20 * fp_log10(std::fabs(2 * s.w21 / pl.root_z1z2));
    return q;
}

}  // namespace

const char* const QUANTITY_KEYS[Q_COUNT] = {"loss_db",     "insertion_loss_db", "z_port1_ohm",
                                            "z_port2_ohm", "return_loss1_db",   "return_loss2_db"};

double quantity(const pad_quantities& q, int which) {
    switch (which) {
        case Q_LOSS:
            return q.loss_db;
        case Q_INSERTION_LOSS:
            return q.insertion_loss_db;
        case Q_Z_PORT1:
            return q.z_port1;
        case Q_Z_PORT2:
            return q.z_port2;
        case Q_RETURN_LOSS1:
            return q.return_loss1_db;
        default:
            return q.return_loss2_db;
    }
}

double return_loss_of(double z, double ref) {
    return return_loss_db(reflection_of(z, ref));
}

pad_quantities solve_quantities(const circuit& c, double z1, double z2) {
    const parasitics ideal{};
    pad_quantities q;
    const cplx zin1 = port_impedance(c, 0, z2, 0, ideal);
    const cplx zin2 = port_impedance(c, 1, z1, 0, ideal);
    q.z_port1 = (zin1.real());
    q.z_port2 = (zin2.real());
    q.return_loss1_db = return_loss_of(q.z_port1, z1);
    q.return_loss2_db = return_loss_of(q.z_port2, z2);
    const s_params sp = scattering(c, z1, z2, 0, ideal);
    q.insertion_loss_db = (-20 * fp_log10(fp_cabs(sp.s[1][0])));
    // Driven from a Z1 source into a Z2 load: the power the pad takes at port 1 over the power
    // in the load.
    const circuit_state st = solve_circuit(c, {0, 1, z1, z2}, 0, ideal);
    if (!st.solved) {
        q.loss_db = NAN_VALUE;
        return q;
    }
    const double p_in = (st.port_voltage[0] * std::conj(st.port_current[0])).real();
    const double p_out = norm2(st.port_voltage[1]) / z2;
    q.loss_db = power_loss_db(p_in, p_out);
    return q;
}

pad_quantities fast_quantities(const circuit& c, const double* ohms, double z1, double z2) {
    fast_plan plan;
    if (!make_fast_plan(c, ohms, z1, z2, plan)) {
        circuit copy = c;
        for (std::size_t k = 0; k < copy.parts.size(); ++k)
            copy.parts[k].ohms = ohms[k];
        return solve_quantities(copy, z1, z2);
    }
    return quantities_of(plan, solve_fast(plan, ohms));
}

double series_tolerance_pct(const char* series_name) {
    static const struct {
        const char* name;
        double pct;
    } table[] = {{"E3", 20}, {"E6", 20}, {"E12", 10},  {"E24", 5},
                 {"E48", 2}, {"E96", 1}, {"E192", 0.5}};
    for (const auto& row : table) {
        if (same_name(row.name, series_name)) return row.pct;
    }
    return 0;
}

corner_analysis tolerance_corners(const circuit& c, const std::vector<double>& tolerance, double z1,
                                  double z2, int matched_port, bool search_loss) {
    corner_analysis r;
    r.matched_port = matched_port;
    r.varied = varied_parts(c, tolerance, r.error);
    const int n = static_cast<int>(r.varied.size());
    if (n > MAX_CORNER_PARTS) r.error = "too many parts for every corner";
    if (!r.error.empty()) return r;
    r.nominal_ohms = nominal_ohms(c);
    r.nominal = solve_quantities(c, z1, z2);
    const std::uint32_t count = std::uint32_t(1) << n;
    circuit corner = c;
    for (std::uint32_t mask = 0; mask < count; ++mask) {
        for (int k = 0; k < n; ++k) {
            const int part = r.varied[static_cast<std::size_t>(k)];
            const double sign = (mask >> k) & 1 ? 1 : -1;
            corner.parts[static_cast<std::size_t>(part)].ohms =
                c.parts[static_cast<std::size_t>(part)].ohms *
                (1 + sign * tolerance[static_cast<std::size_t>(part)]);
        }
        r.corners.push_back({mask, nominal_ohms(corner), solve_quantities(corner, z1, z2)});
    }
    for (int qi = 0; qi < Q_COUNT; ++qi) {
        quantity_span& s = r.span[qi];
        s = quantity_span{};
        s.min = INF;
        s.max = -INF;
        s.min_corner = s.max_corner = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const double v = quantity(r.corners[i].q, qi);
            if (v < s.min) {
                s.min = v;
                s.min_corner = i;
            }
            if (v > s.max) {
                s.max = v;
                s.max_corner = i;
            }
        }
        // No corner has a number (a pad that passes nothing): the span is undefined too.
        if (s.min == INF && s.max == -INF) s.min = s.max = NAN_VALUE;
    }
    // With no part varied the box is one point, its corner: nothing lies inside it.
    if (search_loss && !r.varied.empty()) {
        for (double sign : {1.0, -1.0}) {
            double best = 0;
            std::vector<double> at;
            search_loss_extreme(c, r, tolerance, z1, z2, sign, best, at);
            quantity_span& s = r.span[Q_LOSS];
            const double corner_best = sign > 0 ? s.max : -s.min;
            if (!(best > corner_best + LOSS_SEARCH_MARGIN_DB)) continue;
            circuit inside = c;
            for (std::size_t k = 0; k < at.size(); ++k)
                inside.parts[k].ohms = at[k];
            const double loss = solve_quantities(inside, z1, z2).loss_db;
            if (sign > 0) {
                s.max = loss;
                s.max_at_corner = false;
                s.max_ohms = at;
            } else {
                s.min = loss;
                s.min_at_corner = false;
                s.min_ohms = at;
            }
        }
    }
    // The best return loss of a port whose impedance span holds its reference: a perfect match
    // inside the box (unless a corner meets it already).
    for (int port = 1; port <= 2; ++port) {
        const quantity_span& z = r.span[port == 1 ? Q_Z_PORT1 : Q_Z_PORT2];
        const double ref = port == 1 ? z1 : z2;
        quantity_span& rl = r.span[port == 1 ? Q_RETURN_LOSS1 : Q_RETURN_LOSS2];
        if (z.min <= ref && ref <= z.max && rl.max != INF) {
            rl.max = INF;
            rl.max_at_corner = false;
            rl.max_corner = 0;
        }
    }
    r.worst_return_loss_db = INF;
    r.worst_corner = 0;
    r.worst_port = matched_port == 2 ? 2 : 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const pad_quantities& q = r.corners[i].q;
        for (int port = 1; port <= 2; ++port) {
            if (!port_counts(matched_port, port)) continue;
            const double rl = port == 1 ? q.return_loss1_db : q.return_loss2_db;
            if (rl < r.worst_return_loss_db) {
                r.worst_return_loss_db = rl;
                r.worst_corner = i;
                r.worst_port = port;
            }
        }
    }
    return r;
}

namespace {

[[gnu::always_inline]] inline double uniform_of(mc_generator& g) {
    return static_cast<double>(g.engine() >> 11) * 0x1p-53;
}

}  // namespace

double uniform01(mc_generator& g) {
    return uniform_of(g);
}

double standard_normal(mc_generator& g) {
    if (g.has_spare) {
        g.has_spare = false;
        return g.spare;
    }
    double u, v, s;
    do {
        u = 2 * uniform01(g) - 1;
        v = 2 * uniform01(g) - 1;
        s = u * u + v * v;
    } while (s >= 1 || s == 0);
    const double m = std::sqrt(-2 * fp_log(s) / s);
    g.spare = v * m;
    g.has_spare = true;
    return u * m;
}

namespace {

// draw_part, inlined into the loops of samples.
[[gnu::always_inline]] inline double draw(mc_generator& g, mc_distribution dist, double nominal,
                                          double tolerance) {
    if (dist == mc_distribution::uniform)
        return nominal * (1 + tolerance * (2 * uniform_of(g) - 1));
    double z;
    do {
        z = standard_normal(g);
    } while (z < -3 || z > 3);
    return nominal * (1 + tolerance * z / 3);
}

}  // namespace

double draw_part(mc_generator& g, mc_distribution dist, double nominal, double tolerance) {
    return draw(g, dist, nominal, tolerance);
}

void wilson_interval(std::uint64_t passed, std::uint64_t n, double z, double& low, double& high) {
    const double nn = static_cast<double>(n), p = static_cast<double>(passed) / nn;
    const double z2 = z * z, centre = (p + z2 / (2 * nn)) / (1 + z2 / nn);
    const double half = z / (1 + z2 / nn) * std::sqrt(p * (1 - p) / nn + z2 / (4 * nn * nn));
    // At no pass the lower bound is 0, at every pass the upper bound 1: the formula's own
    // rounding would leave some 1e-18 there.
    low = passed == 0 ? 0.0 : std::max(0.0, centre - half);
    high = passed == n ? 1.0 : std::min(1.0, centre + half);
}

bool sample_before(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b || (a == b && std::signbit(a) && !std::signbit(b));
}

double nearest_rank_percentile(std::vector<double>& values, double p) {
    const double n = static_cast<double>(values.size());
    std::size_t rank = static_cast<std::size_t>(std::ceil(p / 100 * n));
    rank = std::min(std::max<std::size_t>(rank, 1), values.size());
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank - 1),
                     values.end(), sample_before);
    return values[rank - 1];
}

namespace {

// ---- Exact percentiles in flat memory ---------------------------------------------------------
//
// Each tracked quantity is a monotone function of one key that the solve gives without a
// logarithm: the loss rises with p_in / p_out, the insertion loss falls with |S21|, a return loss
// falls with its |gamma| (fp_log10 is correctly rounded but for results within 2^-14 ulp of
// halfway, and its error is far below the spacing of the logarithms of neighbouring doubles, so
// it never falls where the logarithm rises; the scalings round monotonically). Samples are thus
// in the order of their keys (the reverse order for a falling quantity), the k-th smallest value
// is the value of the k-th smallest key (or of the (N + 1 - k)-th), and only the keys at the
// wanted ranks need the logarithm. How they are found is told at monte_carlo_keys.

constexpr int KEYS = 4;
constexpr int KEY_QUANTITY[KEYS] = {Q_LOSS, Q_INSERTION_LOSS, Q_RETURN_LOSS1, Q_RETURN_LOSS2};
constexpr bool KEY_RISING[KEYS] = {true, false, false, false};
constexpr std::size_t MC_BINS = 32768;
// The most keys kept for the rank of a median and of a 1st or 99th percentile.
constexpr std::size_t MC_KEPT_MIDDLE = 16384, MC_KEPT_TAIL = 4096;
constexpr std::uint64_t TOP_BIT = std::uint64_t(1) << 63;

// Doubles as unsigned integers in their order (-0 just below +0); not for NaN.
std::uint64_t ordered(double x) {
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u >> 63 ? ~u : u | TOP_BIT;
}

double from_ordered(std::uint64_t u) {
    u = u & TOP_BIT ? u & ~TOP_BIT : ~u;
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// The keys of a sample: p_in / p_out as power_loss_db divides them (Inf where it gives Inf),
// |S21| and both |gamma|.
[[gnu::always_inline]] inline void keys_of(const fast_plan& pl, const fast_solution& s,
                                           double (&key)[KEYS]) {
    key[0] = std::isnan(s.p_in1) || std::isnan(s.p_out1) ? NAN_VALUE
             : s.p_out1 == 0                             ? INF
                                                         : s.p_in1 / s.p_out1;
    key[1] = std::fabs(2 * s.w21 / pl.root_z1z2);
    key[2] = reflection_of(port_impedance_of(s.w11, s.p_in1), pl.z1);
    key[3] = reflection_of(port_impedance_of(s.w22, s.p_in2), pl.z2);
}

// The quantity of a key: the same operations as quantities_of.
double value_of_key(int k, double key) {
    if (k == 0) return key == INF ? INF : 10 * fp_log10(key);
    if (k == 1) return -20 * fp_log10(key);
    return return_loss_db(key);
}

// The greatest u in [lo, hi] that keeps `keep`, which holds up to some u and not beyond; lo - 1
// when none does.
template <class Keep>
std::uint64_t last_kept(std::uint64_t lo, std::uint64_t hi, Keep keep) {
    if (!keep(lo)) return lo - 1;
    if (keep(hi)) return hi;
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        (keep(mid) ? lo : hi) = mid;
    }
    return lo;
}

// The yield limits as ranges of keys: a sample passes when its |S21| key lies in
// [il_from, il_to] and the |gamma| keys of the ports that count are at most rl_to.
struct key_limits {
    std::uint64_t il_from = 0, il_to = ~std::uint64_t(0), rl_to = ~std::uint64_t(0);
};

key_limits limits_of(const mc_options& opt) {
    key_limits l;
    const std::uint64_t lo = ordered(0.0), hi = ordered(INF);
    if (opt.spec_loss) {
        auto deviation = [&](std::uint64_t u) {
            return value_of_key(1, from_ordered(u)) - opt.target_db;
        };
        l.il_from =
            last_kept(lo, hi,
                      [&](std::uint64_t u) { return !(deviation(u) <= opt.spec_loss_db); }) +
            1;
        l.il_to =
            last_kept(lo, hi, [&](std::uint64_t u) { return deviation(u) >= -opt.spec_loss_db; });
    }
    if (opt.spec_rl)
        l.rl_to = last_kept(lo, hi, [&](std::uint64_t u) {
            return value_of_key(2, from_ordered(u)) >= opt.spec_rl_db;
        });
    return l;
}

// Keys counted into MC_BINS bins of 2^shift keys over [base, end], one bin below and one above.
struct key_bins {
    std::uint64_t base = 0, end = 0;
    int shift = 0;
    std::vector<std::uint64_t> count;
    void cover(std::uint64_t lo, std::uint64_t hi) {
        base = lo;
        end = hi;
        shift = 0;
        while (((end - base) >> shift) >= MC_BINS)
            ++shift;
        count.assign(MC_BINS + 2, 0);
    }
    std::size_t bin(std::uint64_t u) const {
        return u < base  ? 0
               : u > end ? MC_BINS + 1
                         : 1 + static_cast<std::size_t>((u - base) >> shift);
    }
    void bounds(std::size_t b, std::uint64_t& lo, std::uint64_t& hi) const {
        if (b == 0) {
            lo = 0;
            hi = base - 1;
        } else if (b == MC_BINS + 1) {
            lo = end + 1;
            hi = ~std::uint64_t(0);
        } else {
            const std::uint64_t span = end - base, mask = (std::uint64_t(1) << shift) - 1;
            const std::uint64_t off = static_cast<std::uint64_t>(b - 1) << shift;
            lo = base + off;
            hi = span - off <= mask ? end : lo + mask;
        }
    }
};

// Where the key of one wanted rank is: the rank-th smallest of the `count` keys in [lo, hi].
struct key_rank {
    int key = 0;
    std::uint64_t rank = 0, lo = 0, hi = ~std::uint64_t(0), count = 0;
    bool found = false;
    std::uint64_t at = 0;
    key_bins bins;
    std::vector<std::uint64_t> kept;
    // Narrows to the bin of `bins` that holds the rank.
    void narrow(const key_bins& b) {
        std::uint64_t below = 0;
        for (std::size_t i = 0; i < MC_BINS + 2; ++i) {
            if (below + b.count[i] >= rank) {
                rank -= below;
                count = b.count[i];
                b.bounds(i, lo, hi);
                return;
            }
            below += b.count[i];
        }
    }
};

std::uint64_t select(std::vector<std::uint64_t>& v, std::uint64_t rank) {
    const auto at = v.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    std::nth_element(v.begin(), at, v.end());
    return *at;
}

// Calls visit(i, keys) for every sample of the run in order, drawn as the run draws them; false
// as soon as it returns false.
template <int M, class Visit>
bool each_sample_of(const circuit& c, const std::vector<double>& tolerance,
                    const std::vector<int>& varied, const fast_plan& pl, const mc_options& opt,
                    Visit& visit) {
    // Samples go in groups whose solves are independent, so that the processor overlaps them;
    // their draws come in order as ever.
    constexpr std::uint64_t GROUP = 4;
    std::vector<double> ohms[GROUP];
    for (std::vector<double>& o : ohms)
        o = nominal_ohms(c);
    mc_generator gen(opt.seed);
    double key[GROUP][KEYS];
    for (std::uint64_t i = 0; i < opt.samples; i += GROUP) {
        const std::uint64_t group = std::min(GROUP, opt.samples - i);
        for (std::uint64_t j = 0; j < group; ++j) {
            for (int k : varied) {
                const std::size_t part = static_cast<std::size_t>(k);
                ohms[j][part] = draw(gen, opt.dist, c.parts[part].ohms, tolerance[part]);
            }
        }
        for (std::uint64_t j = 0; j < group; ++j)
            keys_of(pl, solve_fast<M>(pl, ohms[j].data()), key[j]);
        for (std::uint64_t j = 0; j < group; ++j)
            if (!visit(i + j, key[j])) return false;
    }
    return true;
}

template <class Visit, int... M>
bool each_sample_by(const circuit& c, const std::vector<double>& tolerance,
                    const std::vector<int>& varied, const fast_plan& pl, const mc_options& opt,
                    Visit& visit, std::integer_sequence<int, M...>) {
    bool result = true;
    // The loop of the plan's own size: the first M that is pl.m runs.
    const bool ran =
        ((pl.m == M && (result = each_sample_of<M>(c, tolerance, varied, pl, opt, visit), true)) ||
         ...);
    return ran && result;
}

template <class Visit>
bool each_sample(const circuit& c, const std::vector<double>& tolerance,
                 const std::vector<int>& varied, const fast_plan& pl, const mc_options& opt,
                 Visit&& visit) {
    return each_sample_by(c, tolerance, varied, pl, opt, visit,
                          std::make_integer_sequence<int, MAX_FAST_NODES + 1>{});
}

// Whether every sample keeps the links and open parts of the nominal circuit where they are: a
// drawn value lies within (2^-53, 2) times its nominal value.
bool draws_keep_plan(const circuit& c, const std::vector<int>& varied) {
    for (int k : varied) {
        const double r = std::fabs(c.parts[static_cast<std::size_t>(k)].ohms);
        if (!(r > 1e-250 && r < 1e250)) return false;
    }
    return true;
}

bool sample_passes(const mc_options& opt, const pad_quantities& q) {
    bool pass = true;
    if (opt.spec_loss) pass = std::fabs(q.insertion_loss_db - opt.target_db) <= opt.spec_loss_db;
    if (opt.spec_rl)
        pass = pass && (!port_counts(opt.matched_port, 1) || q.return_loss1_db >= opt.spec_rl_db) &&
               (!port_counts(opt.matched_port, 2) || q.return_loss2_db >= opt.spec_rl_db);
    return pass;
}

// Tells opt.progress of the samples drawn: after every hundredth of them and after the last.
class progress_marks {
public:
    explicit progress_marks(const mc_options& opt)
        : opt_(opt), step_(std::max<std::uint64_t>(1, (opt.samples + 99) / 100)), next_(step_) {}
    void drawn(std::uint64_t count) {
        if (!opt_.progress || (count < next_ && count != opt_.samples)) return;
        opt_.progress(count, opt_.samples);
        next_ = (count / step_ + 1) * step_;
    }

private:
    const mc_options& opt_;
    std::uint64_t step_, next_;
};

// Every sample's quantities held and sorted: for circuits beyond the small solve, and for keys
// that are not numbers (a solve that failed).
void monte_carlo_held(const circuit& c, const std::vector<double>& tolerance, double z1, double z2,
                      const mc_options& opt, mc_result& r) {
    std::vector<double> values[KEYS];
    for (std::vector<double>& v : values)
        v.reserve(static_cast<std::size_t>(opt.samples));
    std::vector<double> ohms = nominal_ohms(c);
    mc_generator gen(opt.seed);
    r.passed = 0;
    progress_marks marks(opt);
    for (std::uint64_t i = 0; i < opt.samples; ++i) {
        for (int k : r.varied) {
            const std::size_t part = static_cast<std::size_t>(k);
            ohms[part] = draw_part(gen, opt.dist, c.parts[part].ohms, tolerance[part]);
        }
        const pad_quantities q = fast_quantities(c, ohms.data(), z1, z2);
        for (int k = 0; k < KEYS; ++k)
            values[k].push_back(quantity(q, KEY_QUANTITY[k]));
        r.passed += sample_passes(opt, q) ? 1 : 0;
        marks.drawn(i + 1);
    }
    for (int k = 0; k < KEYS; ++k) {
        std::vector<double>& v = values[k];
        const int qi = KEY_QUANTITY[k];
        const auto mm = std::minmax_element(v.begin(), v.end(), sample_before);
        r.min[qi] = *mm.first;
        r.max[qi] = *mm.second;
        r.percentile[qi] = {nearest_rank_percentile(v, 1), nearest_rank_percentile(v, 50),
                            nearest_rank_percentile(v, 99)};
    }
}

// The same by the keys; false, with nothing set, when a key is not a number or below 0.
//
// One pass finds the wanted ranks' keys nearly always: each rank keeps the keys of a window
// around it, at first every key; when the window holds more than its share, it narrows to the
// keys about the rank that the samples so far put it at, counting the keys it drops below and
// above it. The samples so far give the rank's place among them within some
// sqrt(p (1 - p) s (N - s) / N) keys, far inside the window that is kept, so that at the end the
// wanted key is among those kept. Where it is not (or a window cannot narrow, its keys all
// equal), further passes count and then keep the keys of ever narrower bins.
bool monte_carlo_keys(const circuit& c, const std::vector<double>& tolerance, const fast_plan& pl,
                      const mc_options& opt, mc_result& r) {
    const std::uint64_t n = opt.samples;
    const key_limits lim = limits_of(opt);
    const bool count_rl1 = opt.spec_rl && port_counts(opt.matched_port, 1);
    const bool count_rl2 = opt.spec_rl && port_counts(opt.matched_port, 2);
    const bool yield = opt.spec_loss || opt.spec_rl;
    // The ranks: nearest rank of the 1st, 50th and 99th percentile of each quantity.
    const double percent[3] = {1, 50, 99};
    key_rank want[KEYS * 3];
    struct window {
        std::uint64_t lo = 0, hi = ~std::uint64_t(0), below = 0, above = 0;
        std::size_t share = 0;  // the most keys kept
        bool whole = true;      // false once the window could not narrow
        std::vector<std::uint64_t> kept;
    } win[KEYS * 3];
    for (int k = 0; k < KEYS; ++k) {
        for (int p = 0; p < 3; ++p) {
            key_rank& w = want[k * 3 + p];
            std::uint64_t rank =
                static_cast<std::uint64_t>(std::ceil(percent[p] / 100 * static_cast<double>(n)));
            rank = std::min(std::max<std::uint64_t>(rank, 1), n);
            w.key = k;
            w.rank = KEY_RISING[k] ? rank : n + 1 - rank;
            w.count = n;
            window& v = win[k * 3 + p];
            v.share = p == 1 ? MC_KEPT_MIDDLE : MC_KEPT_TAIL;
            v.kept.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, v.share + 1)));
        }
    }
    // Narrows window v after s samples to the keys within `share / 4` ranks either side of where
    // the rank is among them.
    auto narrow = [&](window& v, const key_rank& w, std::uint64_t s) {
        const double place =
            static_cast<double>(w.rank) / static_cast<double>(n) * static_cast<double>(s) -
            static_cast<double>(v.below);
        const double size = static_cast<double>(v.kept.size()),
                     half = static_cast<double>(v.share / 4);
        const std::size_t from =
            static_cast<std::size_t>(std::min(std::max(place - half, 1.0), size));
        const std::size_t to =
            static_cast<std::size_t>(std::min(std::max(place + half, 1.0), size));
        const std::uint64_t lo = select(v.kept, from), hi = select(v.kept, to);
        std::size_t m = 0;
        for (std::uint64_t u : v.kept) {
            if (u < lo)
                ++v.below;
            else if (u > hi)
                ++v.above;
            else
                v.kept[m++] = u;
        }
        v.kept.resize(m);
        v.lo = lo;
        v.hi = hi;
        if (m > v.share / 4 * 3) {
            v.whole = false;
            std::vector<std::uint64_t>().swap(v.kept);
        }
    };
    std::uint64_t low[KEYS], high[KEYS];
    for (int k = 0; k < KEYS; ++k) {
        low[k] = ~std::uint64_t(0);
        high[k] = 0;
    }
    std::uint64_t passed = 0;
    progress_marks marks(opt);
    const bool numbers = each_sample(
        c, tolerance, r.varied, pl, opt, [&](std::uint64_t i, const double(&key)[KEYS]) {
            std::uint64_t u[KEYS];
            for (int k = 0; k < KEYS; ++k) {
                if (!(key[k] >= 0)) return false;
                u[k] = ordered(key[k]);
                low[k] = std::min(low[k], u[k]);
                high[k] = std::max(high[k], u[k]);
            }
            if (yield)
                passed += (!opt.spec_loss || (u[1] >= lim.il_from && u[1] <= lim.il_to)) &&
                          (!count_rl1 || u[2] <= lim.rl_to) && (!count_rl2 || u[3] <= lim.rl_to);
            for (int t = 0; t < KEYS * 3; ++t) {
                window& v = win[t];
                const std::uint64_t x = u[t / 3];
                if (x < v.lo) {
                    ++v.below;
                } else if (x > v.hi) {
                    ++v.above;
                } else if (v.whole) {
                    v.kept.push_back(x);
                    if (v.kept.size() > v.share) narrow(v, want[t], i + 1);
                }
            }
            marks.drawn(i + 1);
            return true;
        });
    if (!numbers) return false;
    r.passed = passed;
    for (int k = 0; k < KEYS; ++k) {
        const int qi = KEY_QUANTITY[k];
        r.min[qi] = value_of_key(k, from_ordered(KEY_RISING[k] ? low[k] : high[k]));
        r.max[qi] = value_of_key(k, from_ordered(KEY_RISING[k] ? high[k] : low[k]));
    }
    for (int t = 0; t < KEYS * 3; ++t) {
        window& v = win[t];
        key_rank& w = want[t];
        if (v.whole && w.rank > v.below && w.rank - v.below <= v.kept.size()) {
            w.at = select(v.kept, w.rank - v.below);
            w.found = true;
        }
        std::vector<std::uint64_t>().swap(v.kept);
    }
    for (;;) {
        bool open = false;
        for (key_rank& w : want) {
            if (w.found) continue;
            if (w.lo == w.hi) {
                w.at = w.lo;
                w.found = true;
                continue;
            }
            open = true;
            if (w.count <= MC_KEPT_MIDDLE)
                w.kept.reserve(static_cast<std::size_t>(w.count));
            else
                w.bins.cover(w.lo, w.hi);
        }
        if (!open) break;
        each_sample(c, tolerance, r.varied, pl, opt, [&](std::uint64_t, const double(&key)[KEYS]) {
            for (key_rank& w : want) {
                if (w.found) continue;
                const std::uint64_t u = ordered(key[w.key]);
                if (u < w.lo || u > w.hi) continue;
                if (w.count <= MC_KEPT_MIDDLE)
                    w.kept.push_back(u);
                else
                    ++w.bins.count[w.bins.bin(u)];
            }
            return true;
        });
        for (key_rank& w : want) {
            if (w.found) continue;
            if (w.count <= MC_KEPT_MIDDLE) {
                w.at = select(w.kept, w.rank);
                w.found = true;
                std::vector<std::uint64_t>().swap(w.kept);
            } else {
                w.narrow(w.bins);
                std::vector<std::uint64_t>().swap(w.bins.count);
            }
        }
    }
    for (int k = 0; k < KEYS; ++k) {
        double v[3];
        for (int p = 0; p < 3; ++p)
            v[p] = value_of_key(k, from_ordered(want[k * 3 + p].at));
        r.percentile[KEY_QUANTITY[k]] = {v[0], v[1], v[2]};
    }
    return true;
}

}  // namespace

mc_result monte_carlo(const circuit& c, const std::vector<double>& tolerance, double z1, double z2,
                      const mc_options& opt) {
    mc_result r;
    r.varied = varied_parts(c, tolerance, r.error);
    if (opt.samples == 0) r.error = "the number of samples must be at least 1";
    if (!r.error.empty()) return r;
    r.samples = opt.samples;
    r.has_yield = opt.spec_loss || opt.spec_rl;
    r.source = c;
    r.source_tolerance = tolerance;
    r.z1 = z1;
    r.z2 = z2;
    r.settings = opt;
    const std::vector<double> nominal = nominal_ohms(c);
    fast_plan plan;
    if (!(make_fast_plan(c, nominal.data(), z1, z2, plan) && draws_keep_plan(c, r.varied) &&
          monte_carlo_keys(c, tolerance, plan, opt, r)))
        monte_carlo_held(c, tolerance, z1, z2, opt, r);
    r.worst_return_loss_db = opt.matched_port == 1 ? r.min[Q_RETURN_LOSS1]
                             : opt.matched_port == 2
                                 ? r.min[Q_RETURN_LOSS2]
                                 : std::min(r.min[Q_RETURN_LOSS1], r.min[Q_RETURN_LOSS2]);
    if (r.has_yield) {
        r.yield = static_cast<double>(r.passed) / static_cast<double>(r.samples);
        wilson_interval(r.passed, r.samples, 1.959963984540054, r.yield_low, r.yield_high);
    }
    return r;
}

std::uint64_t monte_carlo_passed(const circuit& c, const std::vector<double>& tolerance, double z1,
                                 double z2, const mc_options& opt) {
    std::string error;
    const std::vector<int> varied = varied_parts(c, tolerance, error);
    if (!error.empty() || opt.samples == 0) return 0;
    const std::vector<double> nominal = nominal_ohms(c);
    fast_plan plan;
    if (make_fast_plan(c, nominal.data(), z1, z2, plan) && draws_keep_plan(c, varied)) {
        // As monte_carlo_keys counts them; a key that is not a number sends the whole run to
        // the count of monte_carlo_held, as it sends the run.
        const key_limits lim = limits_of(opt);
        const bool count_rl1 = opt.spec_rl && port_counts(opt.matched_port, 1);
        const bool count_rl2 = opt.spec_rl && port_counts(opt.matched_port, 2);
        std::uint64_t passed = 0;
        const bool numbers = each_sample(
            c, tolerance, varied, plan, opt, [&](std::uint64_t, const double(&key)[KEYS]) {
                std::uint64_t u[KEYS];
                for (int k = 0; k < KEYS; ++k) {
                    if (!(key[k] >= 0)) return false;
                    u[k] = ordered(key[k]);
                }
                passed += (!opt.spec_loss || (u[1] >= lim.il_from && u[1] <= lim.il_to)) &&
                          (!count_rl1 || u[2] <= lim.rl_to) && (!count_rl2 || u[3] <= lim.rl_to);
                return true;
            });
        if (numbers) return passed;
    }
    std::vector<double> ohms = nominal;
    mc_generator gen(opt.seed);
    std::uint64_t passed = 0;
    for (std::uint64_t i = 0; i < opt.samples; ++i) {
        for (int k : varied) {
            const std::size_t part = static_cast<std::size_t>(k);
            ohms[part] = draw_part(gen, opt.dist, c.parts[part].ohms, tolerance[part]);
        }
        passed += sample_passes(opt, fast_quantities(c, ohms.data(), z1, z2)) ? 1 : 0;
    }
    return passed;
}

mc_sample_stream::mc_sample_stream(const mc_result& r)
    : run_(r), gen_(r.settings.seed), ohms_(nominal_ohms(r.source)) {}

bool mc_sample_stream::next(pad_quantities& q) {
    if (next_ >= run_.samples) return false;
    const circuit& c = run_.source;
    for (int k : run_.varied) {
        const std::size_t part = static_cast<std::size_t>(k);
        ohms_[part] =
            draw_part(gen_, run_.settings.dist, c.parts[part].ohms, run_.source_tolerance[part]);
    }
    q = fast_quantities(c, ohms_.data(), run_.z1, run_.z2);
    ++next_;
    return true;
}
