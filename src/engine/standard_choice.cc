#include "engine/standard_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "engine/number_format.h"
#include "engine/tolerance.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

double log_ratio(double v, double x) {
    return std::fabs(fp_log(v / x));
}

struct candidate {
    double distance;    // |ln(value / x)|
    double value;       // what the arm presents
    int join_rank;      // single, series, parallel
    double unevenness;  // larger part over smaller (series) or conductance (parallel); 1 single
    arm_parts parts;
};

// The value an arm presents, to 40 bits: two ways of making one value (4.7 + 1.5 and
// 3.9 + 2.3 ohm) differ in the last bits of their sums, and are one value here.
double value_key(double v) {
    int e = 0;
    const double m = std::frexp(v, &e);
    return std::ldexp(std::round(std::ldexp(m, 40)), e - 40);
}

candidate make_candidate(const arm_parts& parts, int join_rank, double x) {
    const double v = value_key(arm_ohms(parts));
    const double a = parts.part[0], b = join_rank == 0 ? parts.part[0] : parts.part[1];
    return {log_ratio(v, x), v, join_rank, std::max(a, b) / std::min(a, b), parts};
}

// By distance from the exact value, then by value; among the realisations of one value a
// single part first, then the most even share of the power between the two parts (series parts
// share it as their values, parallel ones inversely), series before parallel, the smaller
// parts.
bool closer(const candidate& a, const candidate& b) {
    return std::make_tuple(a.distance, a.value, a.join_rank != 0, a.unevenness, a.join_rank,
                           a.parts.part[0], a.parts.part[1]) <
           std::make_tuple(b.distance, b.value, b.join_rank != 0, b.unevenness, b.join_rank,
                           b.parts.part[0], b.parts.part[1]);
}

// Whether a stock allows a pair of parts a and b: two of one value need two in stock.
bool pair_allowed(const part_stock* stock, double a, double b) {
    if (!stock || a != b) return true;
    const stock_item* item = stock->find(a);
    return item && (item->count < 0 || item->count >= 2);
}

double worst_gamma(const pad_performance& p) {
    return std::max(p.gamma1, p.gamma2);
}

// The first `count` distinct values of the candidates in the order of `closer`, each in its
// first realisation, appended to out. The first `sorted` candidates are put in order, as many
// more as the distinct values need: the realisations of one value lie side by side in this
// order.
void nearest_distinct(std::vector<candidate>& all, std::size_t count, std::vector<pad_arm>& out) {
    std::size_t sorted = 0;
    for (std::size_t i = 0; i < all.size() && out.size() < count; ++i) {
        if (i == sorted) {
            sorted = std::min(all.size(), std::max<std::size_t>(4 * count, 2 * sorted));
            std::partial_sort(all.begin() + static_cast<std::ptrdiff_t>(i),
                              all.begin() + static_cast<std::ptrdiff_t>(sorted), all.end(), closer);
        }
        if (i > 0 && all[i].value == all[i - 1].value) continue;
        out.push_back(resistor_arm(all[i].parts));
    }
}

// Every single value and pair of parts, the exhaustive way: the reference of the windowed
// search below.
void nearest_of_all(double x, const std::vector<double>& singles, const std::vector<double>& parts,
                    const part_stock* stock, std::size_t count, std::vector<pad_arm>& out) {
    std::vector<candidate> all;
    for (double v : singles)
        all.push_back(make_candidate(single_arm(v), 0, x));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
            const double a = parts[i], b = parts[j];
            if (!pair_allowed(stock, a, b)) continue;
            all.push_back(make_candidate(two_part_arm(arm_join::series, a, b), 1, x));
            all.push_back(make_candidate(two_part_arm(arm_join::parallel, a, b), 2, x));
        }
    }
    nearest_distinct(all, count, out);
}

// The first index from `first` to `last` whose value f(index) is at least v, for f rising with
// the index.
template <class F>
std::size_t first_at_least(std::size_t first, std::size_t last, double v, F f) {
    while (first < last) {
        const std::size_t mid = first + (last - first) / 2;
        if (f(mid) < v) {
            first = mid + 1;
        } else {
            last = mid;
        }
    }
    return first;
}

// The candidates whose values lie in a window [lo, hi] around x, found without looking at the
// others: the sums of parts[i] and parts[j <= i] rise with j, the parallel values of parts[j]
// and parts[i >= j] with i, and the values of a run of standard values step by a percent or
// more, far beyond their rounding, so every such run is one range of indices found by bisection.
// The ranges are searched in a window wider by 2^-20, and each candidate in them is then held to
// [lo, hi] by the same value_key as the exhaustive search, so rounding at the edges of the
// window takes nothing away. `visit` gets each candidate found; the singles and the sums come in
// index order, then the parallel pairs.
struct window_search {
    double x;
    const std::vector<double>& singles;
    const std::vector<double>& parts;
    const part_stock* stock;

    template <class V>
    void each(double lo, double hi, V visit) const {
        const double wide_lo = lo * (1 - 0x1p-20), wide_hi = hi * (1 + 0x1p-20);
        auto keep = [&](const arm_parts& p, int join_rank) {
            const double v = value_key(arm_ohms(p));
            if (v >= lo && v <= hi && (join_rank == 0 || pair_allowed(stock, p.part[0], p.part[1])))
                visit(p, join_rank);
        };
        const std::size_t ns = singles.size(), np = parts.size();
        auto single_at = [&](std::size_t i) { return value_key(singles[i]); };
        for (std::size_t i = first_at_least(0, ns, wide_lo, single_at);
             i < ns && single_at(i) <= wide_hi; ++i)
            keep(single_arm(singles[i]), 0);
        // A sum of two parts lies between its larger part and twice it.
        const std::size_t series_from =
            first_at_least(0, np, wide_lo / 2, [&](std::size_t i) { return parts[i]; });
        for (std::size_t i = series_from; i < np && parts[i] <= wide_hi; ++i) {
            const double a = parts[i];
            auto sum = [&](std::size_t j) { return value_key(a + parts[j]); };
            for (std::size_t j = first_at_least(0, i + 1, wide_lo, sum);
                 j <= i && sum(j) <= wide_hi; ++j)
                keep(two_part_arm(arm_join::series, a, parts[j]), 1);
        }
        // A parallel value lies between half its smaller part and that part.
        const std::size_t parallel_from =
            first_at_least(0, np, wide_lo, [&](std::size_t j) { return parts[j]; });
        for (std::size_t j = parallel_from; j < np && parts[j] / 2 <= wide_hi; ++j) {
            const double b = parts[j];
            auto par = [&](std::size_t i) {
                return value_key(arm_ohms(two_part_arm(arm_join::parallel, parts[i], b)));
            };
            for (std::size_t i = first_at_least(j, np, wide_lo, par); i < np && par(i) <= wide_hi;
                 ++i)
                keep(two_part_arm(arm_join::parallel, parts[i], b), 2);
        }
    }
};

// The same values as nearest_of_all, from the candidates of a window around x only. A window of
// half-width d (in ln of the ratio) is counted first and then stored in a vector reserved to
// that count; when its nearest `count` distinct values all lie strictly inside it, every
// candidate outside is farther from x than each of them, so the exhaustive order puts it after
// them and they are the answer. Otherwise the window doubles, up to one that holds every
// candidate. The store holds the candidates of one window: a few hundred where the exhaustive
// search holds 590,592 (E192, K = 10).
void nearest_in_window(double x, const std::vector<double>& singles,
                       const std::vector<double>& parts, const part_stock* stock, int per_decade,
                       std::size_t count, std::vector<pad_arm>& out) {
    const window_search search{x, singles, parts, stock};
    double all_lo = INF, all_hi = 0;
    if (!singles.empty()) {
        all_lo = value_key(singles.front());
        all_hi = value_key(singles.back());
    }
    if (!parts.empty()) {
        const double p0 = parts.front(), pn = parts.back();
        all_lo = std::min(all_lo, value_key(arm_ohms(two_part_arm(arm_join::parallel, p0, p0))));
        all_hi = std::max(all_hi, value_key(pn + pn));
    }
    std::vector<candidate> found;
    for (double d = 0.125 * fp_log(10) / per_decade;; d *= 2) {
        const double lo = x * fp_exp(-d), hi = x * fp_exp(d);
        const bool whole = lo <= all_lo && hi >= all_hi;
        std::size_t n = 0;
        search.each(lo, hi, [&n](const arm_parts&, int) { ++n; });
        if (n < count && !whole) continue;
        found.clear();
        found.reserve(n);
        search.each(lo, hi, [&](const arm_parts& p, int join_rank) {
            found.push_back(make_candidate(p, join_rank, x));
        });
        std::sort(found.begin(), found.end(), closer);
        // The distance of the count-th distinct value.
        std::size_t distinct = 0;
        double reach = INF;
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (i > 0 && found[i].value == found[i - 1].value) continue;
            if (++distinct == count) {
                reach = found[i].distance;
                break;
            }
        }
        // Outside the window a value's distance is at least that of the window's edge, less the
        // rounding of the logarithm: a margin of 2^-30 of it is far beyond that.
        const double edge = std::min(log_ratio(lo, x), log_ratio(hi, x)) * (1 - 0x1p-30);
        if (whole || reach < edge) {
            nearest_distinct(found, count, out);
            return;
        }
    }
}

// The candidates of one arm: the exhaustive search or the windowed one for the two-part values;
// the rest is common to both.
std::vector<pad_arm> candidates_of(double x, const choice_options& opt, bool two_parts,
                                   bool exhaustive) {
    if (std::isnan(x)) return {pad_arm{}};
    if (std::fabs(x) < opt.min_r_ohm) return {link_arm()};
    if (std::fabs(x) > opt.max_r_ohm) return {open_arm()};
    if (x < 0) return {pad_arm{}};
    const std::size_t count = static_cast<std::size_t>(2 * opt.neighbours + 1);
    // Enough single values on both sides of x for any K: K + 1 decades each way would do; the
    // values are taken from the whole span the pairs use.
    // A stock's values are all taken: it is finite, and its values may lie far apart.
    const part_stock* stock = opt.stock.get();
    int per_decade = opt.series->per_decade;
    for (const e_series* s : opt.more_series)
        per_decade = std::max(per_decade, s->per_decade);
    const double decades = std::ceil(double(opt.neighbours) / per_decade) + 2;
    const std::vector<double> singles =
        stock ? offered_values(opt, 0, INF)
              : offered_values(opt, x / fp_exp10(decades), x * fp_exp10(decades));
    // The nearest value and K on each side of it. Near the ends of the range of a double the
    // span around x overflows or underflows and holds no such values: no standard value then.
    // A stock gives as many on each side as it holds.
    const double nearest = offered_nearest(opt, x);
    const auto at = std::find(singles.begin(), singles.end(), nearest) - singles.begin();
    const auto size = static_cast<std::ptrdiff_t>(singles.size());
    if (at == size) return {pad_arm{}};
    if (!stock && (at < opt.neighbours || at + opt.neighbours >= size)) return {pad_arm{}};
    std::vector<pad_arm> out;
    out.reserve(count + 1);
    if (!two_parts) {
        for (auto i = std::max<std::ptrdiff_t>(0, at - opt.neighbours);
             i <= std::min(size - 1, at + opt.neighbours); ++i)
            out.push_back(resistor_arm(single_arm(singles[static_cast<std::size_t>(i)])));
        return out;
    }
    const std::vector<double> parts = offered_values(opt, x / 100, x * 100);
    if (exhaustive) {
        nearest_of_all(x, singles, parts, stock, count, out);
    } else {
        nearest_in_window(x, singles, parts, stock, per_decade, count, out);
    }
    // The nearest value stays a candidate, so that the nearest set is always among the sets
    // searched and an objective whose limits start from it always has an answer.
    bool has_nearest = false;
    for (const pad_arm& a : out)
        has_nearest =
            has_nearest || (a.parts.join == arm_join::single && a.parts.part[0] == nearest);
    if (!has_nearest) out.push_back(resistor_arm(single_arm(nearest)));
    return out;
}

// ---------------------------------------------------------------------------------------------
// The screening of the joint choice: a real solve of each set, cheap and with a known error,
// gives bounds on its score; only a set whose lower bound does not exceed the score of the
// `keep`-th best set scored so far can be among the best, and only such sets are scored by
// analyse_circuit, the arithmetic of the exhaustive search.

constexpr int MAX_SCREEN_NODES = 6;

// The circuit of the pad as a network of conductances between its nodes once the links have
// joined theirs: each arm is one conductance (a pair of parts is electrically its value), the
// ports are terminated in Z1 and Z2. The nodes the ports take (terminals) are numbered first.
struct screen_layout {
    bool usable = false;
    bool balanced = false;
    int nodes = 0;
    int terminals = 0;
    int places = 0;
    int arm_of[5] = {};
    int node_a[5] = {}, node_b[5] = {};
    int p1p = 0, p1n = 0, p2p = 0, p2n = 0;
    double base[MAX_SCREEN_NODES][MAX_SCREEN_NODES] = {};  // the terminations
    // A single-ended pad of port 1, port 2, the common terminal and at most one inner node (T,
    // Pi, bridged-T, L) is solved in closed form from six conductances: port 1 to the common
    // terminal, port 2 to it, port 1 to port 2, and the inner node to each of the three.
    bool star = false;
    int slot[5] = {};
    double star_base[6] = {};
};

screen_layout layout_of(const pad_design& d, const pad_arm* kinds, double z1, double z2) {
    screen_layout s;
    topology_row lay = topology_row_of(d.type);
    if (d.type == pad_topology::l && d.l_shunt_port == 1) lay.place[1].a = NODE_P1;
    if (lay.nodes > MAX_SCREEN_NODES) return s;
    int root[MAX_SCREEN_NODES];
    for (int i = 0; i < lay.nodes; ++i)
        root[i] = i;
    auto find = [&root](int i) {
        while (root[i] != i)
            i = root[i];
        return i;
    };
    for (int k = 0; k < lay.place_count; ++k) {
        if (kinds[lay.place[k].arm].kind != arm_kind::link) continue;
        const int a = find(lay.place[k].a), b = find(lay.place[k].b);
        if (a != b) root[std::max(a, b)] = std::min(a, b);
    }
    const int port_node[4] = {lay.balanced ? NODE_P1P : NODE_P1, lay.balanced ? NODE_P1N : NODE_COM,
                              lay.balanced ? NODE_P2P : NODE_P2,
                              lay.balanced ? NODE_P2N : NODE_COM};
    int index[MAX_SCREEN_NODES];
    for (int i = 0; i < lay.nodes; ++i)
        index[i] = -1;
    for (int p : port_node)
        if (index[find(p)] < 0) index[find(p)] = s.nodes++;
    s.terminals = s.nodes;
    for (int i = 0; i < lay.nodes; ++i)
        if (find(i) == i && index[i] < 0) index[i] = s.nodes++;
    auto node = [&](int i) { return index[find(i)]; };
    s.balanced = lay.balanced;
    s.p1p = node(port_node[0]), s.p1n = node(port_node[1]);
    s.p2p = node(port_node[2]), s.p2n = node(port_node[3]);
    // A port shorted by links takes no screening: every set is then scored.
    if (s.p1p == s.p1n || s.p2p == s.p2n) return s;
    for (int k = 0; k < lay.place_count; ++k) {
        const arm_kind kind = kinds[lay.place[k].arm].kind;
        if (kind == arm_kind::link || kind == arm_kind::open) continue;
        const int a = node(lay.place[k].a), b = node(lay.place[k].b);
        if (a == b) continue;
        s.arm_of[s.places] = lay.place[k].arm;
        s.node_a[s.places] = a;
        s.node_b[s.places] = b;
        ++s.places;
    }
    auto add = [&s](int a, int b, double g) {
        s.base[a][b] += g;
        s.base[b][a] += g;
    };
    add(s.p1p, s.p1n, 1 / z1);
    add(s.p2p, s.p2n, 1 / z2);
    s.usable = true;
    s.star = !s.balanced && s.terminals == 3 && s.nodes <= 4;
    if (s.star) {
        const int inner = 3;
        for (int k = 0; k < s.places; ++k) {
            const int a = s.node_a[k], b = s.node_b[k];
            auto is = [&](int x, int y) { return (a == x && b == y) || (a == y && b == x); };
            s.slot[k] = is(s.p1p, s.p1n)   ? 0
                        : is(s.p2p, s.p2n) ? 1
                        : is(s.p1p, s.p2p) ? 2
                        : is(inner, s.p1p) ? 3
                        : is(inner, s.p2p) ? 4
                                           : 5;
        }
        s.star_base[0] = 1 / z1;
        s.star_base[1] = 1 / z2;
    }
    return s;
}

// Kron's reduction of a network of conductances c: node k is taken out and the conductances
// between the others grow by c[i][k] c[k][j] / (the conductance of k to them all). That sum is
// formed afresh from the conductances, rather than kept as a diagonal that loses what each step
// gives away, so every step adds, multiplies and divides numbers >= 0 and none cancels: each
// result is within a few roundings per step of its exact value, relatively, however widely the
// conductances are spread. `present` marks the nodes still in the network; the conductance of k
// to them is returned (0: k floats).
double eliminate(double (&c)[MAX_SCREEN_NODES][MAX_SCREEN_NODES], int n, bool* present, int k) {
    double dk = 0;
    for (int j = 0; j < n; ++j)
        if (j != k && present[j]) dk += c[k][j];
    present[k] = false;
    if (!(dk > 0)) return dk;
    for (int i = 0; i < n; ++i) {
        if (!present[i] || c[i][k] == 0) continue;
        const double f = c[i][k] / dk;
        for (int j = i + 1; j < n; ++j) {
            if (!present[j] || c[k][j] == 0) continue;
            c[i][j] += f * c[k][j];
            c[j][i] = c[i][j];
        }
    }
    return dk;
}

// The node potentials of a network of terminals (n of them, reduced from the pad) with 1 A
// driven from s into r, r at 0 V; false when a node floats. The others are eliminated, then put
// back one by one: a potential is a sum of potentials >= 0 weighted by conductances, so this
// too cancels nothing.
bool potentials(double (&c)[MAX_SCREEN_NODES][MAX_SCREEN_NODES], int n, int s, int r, double* x) {
    bool present[MAX_SCREEN_NODES];
    int order[MAX_SCREEN_NODES];
    double pivot[MAX_SCREEN_NODES];
    for (int i = 0; i < n; ++i)
        present[i] = true;
    int m = 0;
    for (int k = 0; k < n; ++k) {
        if (k == s || k == r) continue;
        order[m] = k;
        pivot[m] = eliminate(c, n, present, k);
        if (!(pivot[m++] > 0)) return false;
    }
    if (!(c[s][r] > 0)) return false;
    x[r] = 0;
    x[s] = 1 / c[s][r];
    present[s] = present[r] = true;
    for (int q = m - 1; q >= 0; --q) {
        const int k = order[q];
        double sum = 0;
        for (int j = 0; j < n; ++j)
            if (present[j]) sum += c[k][j] * x[j];
        x[k] = sum / pivot[q];
        present[k] = true;
    }
    return true;
}

// What the screening knows of a set: its figures and how far the exact ones can lie from them.
struct screened {
    bool known = false;
    double power_ratio = 0;  // the loss (or insertion loss) as a power ratio
    double gamma1 = 0, gamma2 = 0;
    double gamma1_margin = 0, gamma2_margin = 0, loss_margin = 0;
};

// The relative error allowed to each port voltage, in the screening and in analyse_circuit
// alike, for each unit of cancellation in forming it (a difference of two node potentials): the
// screening's potentials are within about 2^-46 (a few roundings per step of at most 6 nodes),
// and analyse_circuit's solutions, refined with a residual summed without rounding, within a
// few roundings; 2^-36 leaves a factor of 2^10 over the solver of the two that errs more.
constexpr double VOLTAGE_ERROR = 0x1p-36;
constexpr double DB = 4.3429448190325182765;  // 10 / ln 10

// The figures and margins of a set from its three port voltages and the cancellation in v2
// and w2 (see screen_set).
screened screened_figures(const pad_design& d, double z1, double z2, double v1, double v2,
                          double w2, double f2, double f3) {
    screened out;
    const double e1 = VOLTAGE_ERROR, e2 = VOLTAGE_ERROR * f2, e3 = VOLTAGE_ERROR * f3;
    const double port1_rest = z1 - v1;  // Z1 times the current into the pad
    if (!(v1 > 0) || !(w2 > 0) || !(port1_rest > 0) || !(v2 != 0) || !std::isfinite(e2) ||
        !std::isfinite(e3))
        return out;
    // The relative error of the power ratio: of the loss, from v1, Z1 - v1 and v2^2; of the
    // insertion loss, from v2^2. A logarithm's change is below 1.001 times the relative change
    // of its argument while that stays below 2^-10; twice, for the two solvers.
    double rho;
    if (d.matched_port == 0) {
        out.power_ratio = v1 * port1_rest * z2 / (z1 * v2 * v2);
        rho = e1 * z1 / port1_rest + 2 * e2;
    } else {
        out.power_ratio = z1 * z2 / (4 * v2 * v2);
        rho = 2 * e2;
    }
    if (!(rho < 0x1p-10) || !(out.power_ratio > 0) || !std::isfinite(out.power_ratio)) return out;
    out.loss_margin = 2 * 1.001 * DB * rho;
    constexpr double RESOLUTION = 2e-15;
    out.gamma1 = std::fabs(2 * v1 - z1) / z1;
    out.gamma1_margin = 2 * (2 * e1 * v1 / z1 + e1) + RESOLUTION;
    out.gamma2 = std::fabs(2 * w2 - z2) / z2;
    out.gamma2_margin = 2 * (2 * e3 * w2 / z2 + e3) + RESOLUTION;
    if (d.matched_port == 1) out.gamma2 = out.gamma2_margin = 0;
    if (d.matched_port == 2) out.gamma1 = out.gamma1_margin = 0;
    out.known = true;
    return out;
}

// The figures of a set from two solves of the network with both ports terminated: 1 A into port
// 1 gives v1 (Z_port1 in parallel with Z1) and v2 at port 2, 1 A into port 2 gives w2. Then
//   gamma1 = |2 v1 - Z1| / Z1,   gamma2 = |2 w2 - Z2| / Z2,
//   loss = 10 log10(v1 (Z1 - v1) Z2 / (Z1 v2^2)),   insertion loss = -10 log10(4 v2^2 / (Z1 Z2)),
// as analyse_circuit defines them. The margins grow with the relative error of each voltage
// (VOLTAGE_ERROR times its cancellation) through the derivatives of these forms, taken twice
// (the screening's error and analyse_circuit's), plus the rounding of the logarithms and of the
// resolution of reflections below 1e-15 to 0.
screened screen_set(const screen_layout& lay, const double* arm_g, const pad_design& d, double z1,
                    double z2) {
    if (lay.star) {
        // The inner node taken out (Kron's reduction, as `eliminate` does), then the two solves
        // in closed form: with g1 and g2 the conductances of the ports to the common terminal
        // and g12 between them, every term is >= 0.
        double g[6];
        for (int i = 0; i < 6; ++i)
            g[i] = lay.star_base[i];
        for (int k = 0; k < lay.places; ++k)
            g[lay.slot[k]] += arm_g[lay.arm_of[k]];
        double g1 = g[0], g2 = g[1], g12 = g[2];
        if (lay.nodes == 4) {
            const double inner = g[3] + g[4] + g[5];
            if (!(inner > 0)) return {};
            g1 += g[3] * (g[5] / inner);
            g2 += g[4] * (g[5] / inner);
            g12 += g[3] * (g[4] / inner);
        }
        const double det = g1 * g2 + (g1 + g2) * g12;
        if (!(det > 0)) return {};
        return screened_figures(d, z1, z2, (g2 + g12) / det, g12 / det, (g1 + g12) / det, 1, 1);
    }
    double c[MAX_SCREEN_NODES][MAX_SCREEN_NODES];
    const int n = lay.nodes, t = lay.terminals;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            c[i][j] = lay.base[i][j];
    for (int k = 0; k < lay.places; ++k) {
        const double g = arm_g[lay.arm_of[k]];
        c[lay.node_a[k]][lay.node_b[k]] += g;
        c[lay.node_b[k]][lay.node_a[k]] += g;
    }
    // The inner nodes go first, once for both solves.
    bool present[MAX_SCREEN_NODES];
    for (int i = 0; i < n; ++i)
        present[i] = true;
    for (int k = t; k < n; ++k)
        if (!(eliminate(c, n, present, k) > 0)) return {};
    double work[MAX_SCREEN_NODES][MAX_SCREEN_NODES];
    double x[MAX_SCREEN_NODES], y[MAX_SCREEN_NODES];
    auto copy = [&]() {
        for (int i = 0; i < t; ++i)
            for (int j = 0; j < t; ++j)
                work[i][j] = c[i][j];
    };
    copy();
    if (!potentials(work, t, lay.p1p, lay.p1n, x)) return {};
    copy();
    if (!potentials(work, t, lay.p2p, lay.p2n, y)) return {};
    const double v1 = x[lay.p1p];
    const double v2 = x[lay.p2p] - x[lay.p2n];
    const double w2 = y[lay.p2p];
    // Cancellation: a balanced pad's port 2 voltage is a difference of potentials referred to
    // p1n, in the screening's port 1 solve and in every solve of analyse_circuit.
    double f2 = 1, f3 = 1;
    if (lay.balanced) {
        f2 = (x[lay.p2p] + x[lay.p2n]) / std::fabs(v2);
        f3 = (std::fabs(w2 - y[lay.p1n]) + y[lay.p1n]) / w2;
    }
    return screened_figures(d, z1, z2, v1, v2, w2, f2, f3);
}

// The objective's limits and scales, computed once for a search.
struct score_form {
    objective goal;
    double gamma_limit;  // 10^(-min-rl / 20)
    double max_error;    // --max-loss-error
    double level_ratio;  // the loss asked for as a power ratio
    double level_db;
    double loss_gamma1_cap;  // the reflections the loss objective keeps at each port
    double loss_gamma2_cap;
    double match_error_cap;  // the loss error the match objective keeps
    bool holds;              // false for limits the bounds are not written for
};

score_form form_of(const choice_options& opt, double level_db, const standard_set& nearest) {
    score_form f{};
    f.goal = opt.goal;
    f.gamma_limit = fp_exp10(-opt.min_rl_db / 20);
    f.max_error = opt.max_loss_error_db;
    f.level_ratio = fp_exp10(level_db / 10);
    f.level_db = level_db;
    f.loss_gamma1_cap = std::max(f.gamma_limit, nearest.perf.gamma1);
    f.loss_gamma2_cap = std::max(f.gamma_limit, nearest.perf.gamma2);
    f.match_error_cap = std::max(opt.max_loss_error_db, std::fabs(nearest.loss_error_db));
    // Limits of 0, infinite or subnormal: the exhaustive search answers.
    const double least = std::numeric_limits<double>::min();
    f.holds = f.gamma_limit >= least && std::isfinite(f.max_error) && f.max_error >= least &&
              f.level_ratio >= least && std::isfinite(f.level_ratio);
    return f;
}

// The least score a set can have under the objective: the score's form (objective_score) at the
// least loss error and reflections within the margins, which is no more than the score of the
// exact figures, since the form rises with each of them and rounding keeps that order; infinite
// where even those break a limit. Unless `precise`, the loss error's bound takes no logarithm:
// |ln r| is at least 2 |r - 1| / (r + 1) (short of it by |ln r|^3 / 12), and 10 log10(ratio) -
// level is DB ln(ratio / level ratio) within a few roundings (1e-14 covers them).
double lower_score(const score_form& f, const screened& s, bool precise) {
    if (!s.known) return -INF;
    const double g1 = std::max(0.0, s.gamma1 - s.gamma1_margin);
    const double g2 = std::max(0.0, s.gamma2 - s.gamma2_margin);
    if (f.goal == objective::loss && (g1 > f.loss_gamma1_cap || g2 > f.loss_gamma2_cap)) return INF;
    double db;
    if (precise) {
        db = std::fabs(10 * fp_log10(s.power_ratio) - f.level_db);
    } else {
        const double r = s.power_ratio / f.level_ratio;
        db = DB * (2 * std::fabs(r - 1) / (r + 1));
    }
    const double error = std::max(
        0.0, db - s.loss_margin - (1e-14 + 0x1p-40 * std::fabs(f.level_db) + 0x1p-38 * db));
    switch (f.goal) {
        case objective::loss:
            return error;
        case objective::match:
            if (error > f.match_error_cap) return INF;
            return std::max(g1, g2);
        case objective::balanced:
            break;
    }
    return error / f.max_error + std::max(g1, g2) / f.gamma_limit;
}

// Whether the exact figures of a set lie within the margins the screening allowed it: a check
// on the premise of the bounds, made on every set that is scored.
bool within_margins(const screened& s, const standard_set& exact, double level_db) {
    if (!s.known) return true;
    const double error = 10 * fp_log10(s.power_ratio) - level_db;
    const double error_margin =
        s.loss_margin + 1e-14 + 0x1p-40 * (std::fabs(level_db) + std::fabs(error));
    return std::fabs(exact.perf.gamma1 - s.gamma1) <= s.gamma1_margin &&
           std::fabs(exact.perf.gamma2 - s.gamma2) <= s.gamma2_margin &&
           std::fabs(exact.loss_error_db - error) <= error_margin;
}

// Equal scores go to the smaller worst reflection, then the smaller loss error; a remaining tie
// keeps the order of the candidates (nearest to the exact value first).
bool better(const standard_set& a, const standard_set& b) {
    return std::make_tuple(a.score, worst_gamma(a.perf), std::fabs(a.loss_error_db)) <
           std::make_tuple(b.score, worst_gamma(b.perf), std::fabs(b.loss_error_db));
}

// The arm candidates, the nearest set and what the searches share.
struct choice_setup {
    const pad_design& exact;
    double z1, z2, level_db;
    const choice_options& opt;
    std::vector<pad_arm> cand[MAX_ARMS];
    bool counted = false;  // a stock with a count on some value

    void evaluate(standard_set& s) const {
        s.perf = analyse_circuit(built_network(exact, s.arm).c, z1, z2);
        s.loss_error_db = design_loss_db(exact, s.perf) - level_db;
        // A pad matched at one port only is scored by the reflection at that port: the other
        // port's is what the design leaves there, not a fault of the standard values.
        if (exact.matched_port == 1) s.perf.gamma2 = 0;
        if (exact.matched_port == 2) s.perf.gamma1 = 0;
    }

    // The candidates and the nearest set, scored; false when an arm has no passive part.
    bool prepare(standard_pads& out, bool two_parts, bool exhaustive) {
        out.buildable = true;
        for (int i = 0; i < exact.arm_count; ++i) {
            cand[i] = candidates_of(exact.arm[i], opt, two_parts, exhaustive);
            const arm_kind k = cand[i][0].kind;
            out.buildable = out.buildable && k != arm_kind::none;
            out.degenerate = out.degenerate || k == arm_kind::link || k == arm_kind::open;
            const double x = exact.arm[i];
            out.nearest.arm[i] = k == arm_kind::resistor
                                     ? resistor_arm(single_arm(offered_nearest(opt, x)))
                                     : cand[i][0];
        }
        if (!out.buildable) return false;
        if (opt.stock)
            for (const stock_item& item : opt.stock->items)
                counted = counted || item.count >= 0;
        evaluate(out.nearest);
        out.nearest.score = objective_score(opt, out.nearest, out.nearest);
        return true;
    }

    // Calls visit(at) for every combination of candidates, as nested loops over the arms would
    // give them (the last arm fastest); stops when visit returns false.
    template <class V>
    void each_combination(V visit) const {
        const int n = exact.arm_count;
        std::size_t at[MAX_ARMS] = {};
        for (;;) {
            if (!visit(at)) return;
            int i = n - 1;
            while (i >= 0 && ++at[i] == cand[i].size())
                at[i--] = 0;
            if (i < 0) return;
        }
    }

    // Whether the set of those candidates takes no more parts of a value than the stock holds.
    bool fits(const std::size_t* at) const {
        if (!counted) return true;
        pad_arm arm[MAX_ARMS];
        for (int i = 0; i < exact.arm_count; ++i)
            arm[i] = cand[i][at[i]];
        return stock_shortfall(opt, exact, arm).empty();
    }

    standard_set set_at(const std::size_t* at) const {
        standard_set s{};
        for (int i = 0; i < exact.arm_count; ++i)
            s.arm[i] = cand[i][at[i]];
        return s;
    }

    // Every combination scored, the best `keep` in order.
    std::vector<standard_set> exhaustive_search(const standard_set& nearest, int keep) const {
        std::vector<standard_set> sets;
        each_combination([&](const std::size_t* at) {
            if (!fits(at)) return true;
            standard_set s = set_at(at);
            evaluate(s);
            s.score = objective_score(opt, s, nearest);
            if (s.score < INF) sets.push_back(s);
            return true;
        });
        // The sort is stable: a tie under `better` keeps the order of the combinations.
        std::stable_sort(sets.begin(), sets.end(), better);
        if (sets.size() > static_cast<std::size_t>(keep))
            sets.resize(static_cast<std::size_t>(keep));
        return sets;
    }

    // The same sets: every combination is screened in the same order, and scored only when its
    // lower bound does not exceed the score of the keep-th best set scored so far. A set passed
    // over then scores more than each of `keep` sets before it, so the exhaustive order puts it
    // after them: it is not among the best. The best `keep` scored sets are kept in the order of
    // `better`, a new one after those it ties with, which is the order of the stable sort.
    // Should a scored set's exact figures stray beyond the margins, the premise of the bounds
    // has failed for this pad, and the exhaustive search answers.
    std::vector<standard_set> screened_search(const standard_set& nearest, int keep) const {
        const std::size_t limit = static_cast<std::size_t>(keep);
        std::vector<standard_set> best;
        if (limit == 0) return best;
        best.reserve(std::min<std::size_t>(limit, 16) + 1);
        pad_arm kinds[MAX_ARMS];
        for (int i = 0; i < exact.arm_count; ++i)
            kinds[i] = cand[i][0];
        const screen_layout lay = layout_of(exact, kinds, z1, z2);
        const score_form form = form_of(opt, level_db, nearest);
        if (!lay.usable || !form.holds) return exhaustive_search(nearest, keep);
        // The conductance of each arm's candidates.
        std::vector<double> g[MAX_ARMS];
        for (int i = 0; i < exact.arm_count; ++i) {
            g[i].reserve(cand[i].size());
            for (const pad_arm& a : cand[i])
                g[i].push_back(a.kind == arm_kind::resistor ? 1 / arm_ohms(a.parts) : 0);
        }
        bool premise_failed = false;
        each_combination([&](const std::size_t* at) {
            if (!fits(at)) return true;
            double arm_g[MAX_ARMS];
            for (int i = 0; i < exact.arm_count; ++i)
                arm_g[i] = g[i][at[i]];
            const screened sc = screen_set(lay, arm_g, exact, z1, z2);
            // The bound without a logarithm first, then with it.
            const double bar = best.size() == limit ? best.back().score : INF;
            const double rough = lower_score(form, sc, false);
            if (rough > bar || rough == INF) return true;
            const double lower = lower_score(form, sc, true);
            if (lower > bar || lower == INF) return true;
            standard_set s = set_at(at);
            evaluate(s);
            s.score = objective_score(opt, s, nearest);
            if (!within_margins(sc, s, level_db)) {
                premise_failed = true;
                return false;
            }
            if (!(s.score < INF)) return true;
            best.insert(std::upper_bound(best.begin(), best.end(), s, better), s);
            if (best.size() > limit) best.pop_back();
            return true;
        });
        if (premise_failed) return exhaustive_search(nearest, keep);
        return best;
    }
};

}  // namespace

std::string offer_name(const choice_options& opt) {
    if (opt.stock) return "stock";
    std::string s = opt.series->name;
    for (const e_series* e : opt.more_series)
        s += std::string("+") + e->name;
    return s;
}

bool plain_series(const choice_options& opt) {
    return !opt.stock && opt.more_series.empty() && opt.excluded.empty();
}

std::vector<double> offered_values(const choice_options& opt, double lo, double hi) {
    std::vector<double> out;
    if (opt.stock) {
        for (const stock_item& item : opt.stock->items)
            if (item.ohms >= lo && item.ohms <= hi) out.push_back(item.ohms);
    } else {
        out = standard_values(*opt.series, lo, hi);
        if (plain_series(opt)) return out;
        for (const e_series* s : opt.more_series) {
            const std::vector<double> more = standard_values(*s, lo, hi);
            out.insert(out.end(), more.begin(), more.end());
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    if (!opt.excluded.empty()) {
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](double v) {
                                     return std::binary_search(opt.excluded.begin(),
                                                               opt.excluded.end(), v);
                                 }),
                  out.end());
    }
    return out;
}

double offered_nearest(const choice_options& opt, double x) {
    if (plain_series(opt)) return nearest_standard(*opt.series, x);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!(x > 0) || !std::isfinite(x)) return nan;
    // A series repeats in every decade: the values around x lie within a decade of it, unless
    // many are left out, when the span widens.
    std::vector<double> around;
    if (opt.stock) {
        around = offered_values(opt, 0, INF);
    } else {
        for (double span = 10; around.empty() && span < 1e30; span *= 10)
            around = offered_values(opt, x / span, x * span);
    }
    if (around.empty()) return nan;
    if (x <= around.front()) return around.front();
    if (x >= around.back()) return around.back();
    const auto up = std::upper_bound(around.begin(), around.end(), x);
    const double lower = *(up - 1), upper = *up;
    if (lower == x) return x;
    return static_cast<double>(x) * x < lower * upper ? lower : upper;
}

double offered_tolerance_pct(const choice_options& opt, double ohms) {
    if (opt.stock) {
        const stock_item* item = opt.stock->find(ohms);
        return item ? item->tolerance_pct : 0;
    }
    if (!opt.series) return 0;
    std::vector<const e_series*> all{opt.series};
    all.insert(all.end(), opt.more_series.begin(), opt.more_series.end());
    for (const e_series* s : all)
        if (nearest_standard(*s, ohms) == ohms) return series_tolerance_pct(s->name);
    return 0;
}

std::string stock_shortfall(const choice_options& opt, const pad_design& d, const pad_arm* arm) {
    if (!opt.stock) return "";
    int places[MAX_ARMS] = {};
    const topology_row lay = topology_row_of(d.type);
    for (int k = 0; k < lay.place_count; ++k)
        ++places[lay.place[k].arm];
    // The values used, each with its number of parts.
    double value[2 * MAX_ARMS];
    int used[2 * MAX_ARMS];
    int n = 0;
    for (int i = 0; i < d.arm_count; ++i) {
        if (arm[i].kind != arm_kind::resistor) continue;
        const int parts = arm[i].parts.join == arm_join::single ? 1 : 2;
        for (int k = 0; k < parts; ++k) {
            const double v = arm[i].parts.part[k];
            int j = 0;
            while (j < n && value[j] != v)
                ++j;
            if (j == n) {
                value[n] = v;
                used[n++] = 0;
            }
            used[j] += places[i];
        }
    }
    std::string s;
    for (int j = 0; j < n; ++j) {
        const stock_item* item = opt.stock->find(value[j]);
        const bool excluded =
            std::binary_search(opt.excluded.begin(), opt.excluded.end(), value[j]);
        const int have = !item || excluded ? 0 : item->count < 0 ? used[j] : item->count;
        if (used[j] <= have) continue;
        s += (s.empty() ? "" : "; ") + std::to_string(used[j]) + " of " + text_number(value[j]) +
             " ohm, " + (have ? std::to_string(have) : std::string("none")) + " in stock";
    }
    return s;
}

const char* objective_name(objective goal) {
    switch (goal) {
        case objective::loss:
            return "loss";
        case objective::match:
            return "match";
        case objective::balanced:
            break;
    }
    return "balanced";
}

std::vector<pad_arm> arm_candidates(double x, const choice_options& opt, bool two_parts) {
    return candidates_of(x, opt, two_parts, false);
}

std::vector<pad_arm> arm_candidates_exhaustive(double x, const choice_options& opt,
                                               bool two_parts) {
    return candidates_of(x, opt, two_parts, true);
}

double objective_score(const choice_options& opt, const standard_set& set,
                       const standard_set& nearest) {
    const double error = std::fabs(set.loss_error_db);
    const double gamma = worst_gamma(set.perf);
    if (std::isnan(error) || std::isnan(gamma)) return INF;
    const double gamma_limit = fp_exp10(-opt.min_rl_db / 20);
    switch (opt.goal) {
        case objective::loss:
            // Each port keeps --min-rl, or what plain rounding gives there when that is less.
            if (set.perf.gamma1 > std::max(gamma_limit, nearest.perf.gamma1) ||
                set.perf.gamma2 > std::max(gamma_limit, nearest.perf.gamma2)) {
                return INF;
            }
            return error;
        case objective::match:
            if (error > std::max(opt.max_loss_error_db, std::fabs(nearest.loss_error_db)))
                return INF;
            return gamma;
        case objective::balanced:
            break;
    }
    return error / opt.max_loss_error_db + gamma / gamma_limit;
}

pad_network built_network(const pad_design& d, const pad_arm* arm, const board_parasitics& board) {
    arm_parts parts[MAX_ARMS];
    for (int i = 0; i < d.arm_count; ++i)
        parts[i] = arm[i].parts;
    return pad_network_of(d, parts, board);
}

double design_loss_db(const pad_design& d, const pad_performance& p) {
    return d.matched_port == 0 ? p.loss_db : p.insertion_loss_db;
}

standard_pads choose_standard(const pad_design& exact, double z1, double z2, double level_db,
                              const choice_options& opt, bool two_parts, int keep) {
    standard_pads out;
    choice_setup setup{exact, z1, z2, level_db, opt, {}};
    if (!setup.prepare(out, two_parts, false)) return out;
    out.ranked = setup.screened_search(out.nearest, keep);
    return out;
}

double screened_lower_score(const pad_design& exact, double z1, double z2, double level_db,
                            const choice_options& opt, const standard_set& set,
                            const standard_set& nearest, bool precise) {
    const screen_layout lay = layout_of(exact, set.arm, z1, z2);
    const score_form form = form_of(opt, level_db, nearest);
    if (!lay.usable || !form.holds) return -INF;
    double arm_g[MAX_ARMS];
    for (int i = 0; i < exact.arm_count; ++i)
        arm_g[i] = set.arm[i].kind == arm_kind::resistor ? 1 / arm_ohms(set.arm[i].parts) : 0;
    const screened sc = screen_set(lay, arm_g, exact, z1, z2);
    return precise ? lower_score(form, sc, true) : lower_score(form, sc, false);
}

standard_pads choose_standard_exhaustive(const pad_design& exact, double z1, double z2,
                                         double level_db, const choice_options& opt, bool two_parts,
                                         int keep) {
    standard_pads out;
    choice_setup setup{exact, z1, z2, level_db, opt, {}};
    if (!setup.prepare(out, two_parts, true)) return out;
    out.ranked = setup.exhaustive_search(out.nearest, keep);
    return out;
}
