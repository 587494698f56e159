#include "engine/tolerance.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    for (const tolerance_corner& start : r.corners) {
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
    const int n = c.node_count;
    if (n > MAX_FAST_NODES) {
        circuit copy = c;
        for (std::size_t k = 0; k < copy.parts.size(); ++k)
            copy.parts[k].ohms = ohms[k];
        return solve_quantities(copy, z1, z2);
    }
    // Links join their nodes: each node's representative is the lowest node joined to it.
    int root[MAX_FAST_NODES];
    for (int i = 0; i < n; ++i)
        root[i] = i;
    auto find = [&root](int i) {
        while (root[i] != i)
            i = root[i];
        return i;
    };
    const std::size_t parts = c.parts.size();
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

    // Nodal matrix with Z1 across port 1 and Z2 across port 2, and two right-hand sides: 1 A
    // into port 1, 1 A into port 2.
    double a[MAX_FAST_NODES][MAX_FAST_NODES + 2] = {};
    auto stamp = [&](int na, int nb, double y) {
        const int i = index(na), j = index(nb);
        if (i >= 0) a[i][i] += y;
        if (j >= 0) a[j][j] += y;
        if (i >= 0 && j >= 0 && i != j) {
            a[i][j] -= y;
            a[j][i] -= y;
        }
    };
    for (std::size_t k = 0; k < parts; ++k) {
        if (ohms[k] != 0 && !std::isinf(ohms[k])) stamp(c.parts[k].a, c.parts[k].b, 1 / ohms[k]);
    }
    stamp(c.port[0].pos, c.port[0].neg, 1 / z1);
    stamp(c.port[1].pos, c.port[1].neg, 1 / z2);
    for (int p = 0; p < 2; ++p) {
        const int i = index(c.port[p].pos), j = index(c.port[p].neg);
        if (i >= 0) a[i][m + p] += 1;
        if (j >= 0) a[j][m + p] -= 1;
    }
    for (int i = 0; i < m; ++i) {
        bool touched = false;
        for (int j = 0; j < m; ++j)
            touched = touched || a[i][j] != 0;
        if (!touched) a[i][i] = 1;  // a node that nothing reaches is held at 0 V
    }
    for (int col = 0; col < m; ++col) {
        int pivot = col;
        for (int row = col + 1; row < m; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        if (pivot != col) {
            for (int k = col; k < m + 2; ++k)
                std::swap(a[col][k], a[pivot][k]);
        }
        const double d = a[col][col];
        for (int row = col + 1; row < m; ++row) {
            const double f = a[row][col] / d;
            if (f == 0) continue;
            for (int k = col; k < m + 2; ++k)
                a[row][k] -= f * a[col][k];
        }
    }
    double v[2][MAX_FAST_NODES];
    for (int p = 0; p < 2; ++p) {
        for (int row = m - 1; row >= 0; --row) {
            double sum = a[row][m + p];
            for (int k = row + 1; k < m; ++k)
                sum -= a[row][k] * v[p][k];
            v[p][row] = sum / a[row][row];
        }
    }
    auto volt = [&](int p, int node) {
        const int i = index(node);
        return i >= 0 ? v[p][i] : 0.0;
    };
    auto port_volt = [&](int p, int port) {
        return volt(p, c.port[port].pos) - volt(p, c.port[port].neg);
    };
    // Power the pad's parts take in each drive: every term is positive, so the port impedances
    // follow without the cancellation of taking Z1 back out of Z1 || Zin.
    double dissipated[2] = {0, 0};
    for (std::size_t k = 0; k < parts; ++k) {
        if (ohms[k] == 0 || std::isinf(ohms[k])) continue;
        for (int p = 0; p < 2; ++p) {
            const double d = volt(p, c.parts[k].a) - volt(p, c.parts[k].b);
            dissipated[p] += d * d / ohms[k];
        }
    }
    const double w11 = port_volt(0, 0), w21 = port_volt(0, 1);
    const double w12 = port_volt(1, 0), w22 = port_volt(1, 1);
    const double p_out1 = w21 * w21 / z2, p_in1 = dissipated[0] + p_out1;
    const double p_in2 = dissipated[1] + w12 * w12 / z1;
    pad_quantities q;
    q.z_port1 = w11 == 0 ? 0 : (p_in1 == 0 ? INF : w11 * w11 / p_in1);
    q.z_port2 = w22 == 0 ? 0 : (p_in2 == 0 ? INF : w22 * w22 / p_in2);
    q.return_loss1_db = return_loss_of(q.z_port1, z1);
    q.return_loss2_db = return_loss_of(q.z_port2, z2);
    q.loss_db = power_loss_db(p_in1, p_out1);
    // S21 = 2 V2 / E sqrt(Z1 / Z2) with E = Z1 for the 1 A Norton source of Z1.
    q.insertion_loss_db = -20 * fp_log10(std::fabs(2 * w21 / std::sqrt(z1 * z2)));
    return q;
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
    }
    if (search_loss) {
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

double uniform01(mc_generator& g) {
    return static_cast<double>(g.engine() >> 11) * 0x1p-53;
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

double draw_part(mc_generator& g, mc_distribution dist, double nominal, double tolerance) {
    if (dist == mc_distribution::uniform) return nominal * (1 + tolerance * (2 * uniform01(g) - 1));
    double z;
    do {
        z = standard_normal(g);
    } while (z < -3 || z > 3);
    return nominal * (1 + tolerance * z / 3);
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

mc_result monte_carlo(const circuit& c, const std::vector<double>& tolerance, double z1, double z2,
                      const mc_options& opt) {
    mc_result r;
    r.varied = varied_parts(c, tolerance, r.error);
    if (opt.samples == 0) r.error = "the number of samples must be at least 1";
    const std::size_t parts = c.parts.size();
    if (opt.keep_samples &&
        opt.samples > std::numeric_limits<std::size_t>::max() / 16 / (parts + 8))
        r.error = "too many samples to keep";
    if (!r.error.empty()) return r;
    r.samples = opt.samples;
    r.parts = parts;
    r.has_yield = opt.spec_loss || opt.spec_rl;
    constexpr int tracked[] = {Q_LOSS, Q_INSERTION_LOSS, Q_RETURN_LOSS1, Q_RETURN_LOSS2};
    std::vector<double> values[Q_COUNT];
    for (int qi : tracked)
        values[qi].reserve(static_cast<std::size_t>(opt.samples));
    if (opt.keep_samples) {
        r.ohms.reserve(static_cast<std::size_t>(opt.samples) * parts);
        r.results.reserve(static_cast<std::size_t>(opt.samples));
    }
    std::vector<double> ohms = nominal_ohms(c);
    mc_generator gen(opt.seed);
    for (std::uint64_t i = 0; i < opt.samples; ++i) {
        for (int k : r.varied) {
            const std::size_t part = static_cast<std::size_t>(k);
            ohms[part] = draw_part(gen, opt.dist, c.parts[part].ohms, tolerance[part]);
        }
        const pad_quantities q = fast_quantities(c, ohms.data(), z1, z2);
        for (int qi : tracked)
            values[qi].push_back(quantity(q, qi));
        bool pass = true;
        if (opt.spec_loss)
            pass = std::fabs(q.insertion_loss_db - opt.target_db) <= opt.spec_loss_db;
        if (opt.spec_rl)
            pass = pass &&
                   (!port_counts(opt.matched_port, 1) || q.return_loss1_db >= opt.spec_rl_db) &&
                   (!port_counts(opt.matched_port, 2) || q.return_loss2_db >= opt.spec_rl_db);
        r.passed += pass ? 1 : 0;
        if (opt.keep_samples) {
            r.ohms.insert(r.ohms.end(), ohms.begin(), ohms.end());
            r.results.push_back(q);
        }
    }
    for (int qi : tracked) {
        std::vector<double>& v = values[qi];
        const auto mm = std::minmax_element(v.begin(), v.end(), sample_before);
        r.min[qi] = *mm.first;
        r.max[qi] = *mm.second;
        r.percentile[qi] = {nearest_rank_percentile(v, 1), nearest_rank_percentile(v, 50),
                            nearest_rank_percentile(v, 99)};
    }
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
