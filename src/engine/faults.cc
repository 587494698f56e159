#include "engine/faults.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/number_format.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

fault_case run_case(const circuit& c, const std::string& name, int driven_port, double emf,
                    double zs, double load) {
    fault_case fc;
    fc.name = name;
    fc.driven_port = driven_port;
    fc.load_ohms = load;
    const circuit_state st = solve_circuit(c, {driven_port - 1, emf, zs, load}, 0, {});
    fc.solved = st.solved;
    fc.total_w = fc.load_w = fc.entering_w = 0;
    if (!st.solved) return fc;
    for (std::size_t k = 0; k < c.parts.size(); ++k) {
        const cplx v = st.part_voltage[k], i = st.part_current[k];
        fc.voltage_v.push_back(fp_cabs(v));
        fc.current_a.push_back(fp_cabs(i));
        fc.power_w.push_back(((v * std::conj(i)).real()));
        fc.total_w += fc.power_w.back();
    }
    const int s = driven_port - 1, l = 1 - s;
    fc.entering_w = ((st.port_voltage[s] * std::conj(st.port_current[s])).real());
    // The current into the load's pos node flows out of the pad through the load.
    fc.load_w = (-(st.port_voltage[l] * std::conj(st.port_current[l])).real());
    if (fc.load_w == 0) fc.load_w = 0;  // no "-0" for an open or shorted load
    return fc;
}

}  // namespace

std::vector<double> default_power_ratings() {
    return {1.0 / 20, 1.0 / 16, 1.0 / 10, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1, 2, 3, 5};
}

double package_rating::peak_v() const {
    return rms ? std::sqrt(2.0) * limit_v : limit_v;
}

const std::vector<package_rating>& package_table() {
    static const std::vector<package_rating> table = {
        {"0402", 1.0 / 16, 50, false, "chip0402"},
        {"0603", 1.0 / 10, 75, false, "chip0603"},
        {"0805", 1.0 / 8, 150, false, ""},
        {"1206", 1.0 / 4, 200, false, "chip1206"},
        {"axial-1/4W", 1.0 / 4, 250, true, "axial"},
        {"2512", 1, 200, false, ""},
        {"axial-1W", 1, 500, true, ""},
    };
    return table;
}

const package_rating* find_package(const std::string& name) {
    return find_package(package_table(), name);
}

const package_rating* find_package(const std::vector<package_rating>& table,
                                   const std::string& name) {
    for (const package_rating& p : table) {
        const std::string n = p.name;
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return &p;
    }
    return nullptr;
}

double derating_factor(double ambient_c, double knee_c, double max_c) {
    if (ambient_c <= knee_c) return 1;
    if (ambient_c >= max_c) return 0;
    return (max_c - ambient_c) / (max_c - knee_c);
}

// The package of a part and the limit that decides: the one asked for, or the least of the table
// within both limits; voltage decides when it takes the choice past the least package of power
// enough (or, for a package asked for, when the part uses more of its voltage limit than of its
// power rating).
void choose_package(part_stress& ps, const fault_options& opt, double factor) {
    const std::vector<package_rating>& table = opt.packages;
    const auto fits_power = [&](const package_rating& p) {
        return ps.min_rating_w <= p.power_w * factor;
    };
    const auto fits_voltage = [&](const package_rating& p) { return ps.peak_v <= p.peak_v(); };
    if (!opt.package.empty()) {
        const package_rating* p = find_package(table, opt.package);
        ps.package = static_cast<int>(p - table.data());
    } else {
        int by_power = -1;
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (by_power < 0 && fits_power(table[i])) by_power = static_cast<int>(i);
            if (ps.package < 0 && fits_power(table[i]) && fits_voltage(table[i]))
                ps.package = static_cast<int>(i);
        }
        ps.decides = by_power < 0 || ps.package == by_power ? "power" : "voltage";
        if (ps.package < 0) {
            ps.package_w = ps.package_peak_v = 0;
            return;
        }
    }
    const package_rating& p = table[static_cast<std::size_t>(ps.package)];
    ps.package_w = p.power_w * factor;
    ps.package_peak_v = p.peak_v();
    ps.within_power = fits_power(p);
    ps.within_voltage = fits_voltage(p);
    if (!opt.package.empty()) {
        const double power_share = ps.package_w > 0 ? ps.min_rating_w / ps.package_w : INF;
        ps.decides = ps.peak_v / ps.package_peak_v > power_share ? "voltage" : "power";
    }
}

part_limit limit_of_part(const part_stress& ps, double stock_w, const package_rating* own,
                         double factor) {
    part_limit l;
    l.rated_w = stock_w * factor;
    if (!(l.rated_w > 0))
        l.rated_w = own ? own->power_w * factor : ps.package >= 0 ? ps.package_w : 0;
    l.limit_v = own ? own->peak_v() : ps.package_peak_v;
    l.none = !own && ps.package < 0;
    return l;
}

fault_analysis analyse_faults(const circuit& c, double z1, double z2, const fault_options& opt) {
    fault_analysis fa;
    if (!(opt.power_w > 0) || !std::isfinite(opt.power_w))
        fa.error = "the power must be finite and greater than 0";
    if (!(opt.derate > 0 && opt.derate <= 1))
        fa.error = "the derating must be greater than 0 and at most 1";
    if (opt.vswr != 0 && !(opt.vswr >= 1 && std::isfinite(opt.vswr)))
        fa.error = "a VSWR must be finite and at least 1";
    for (std::size_t i = 0; i < opt.ratings_w.size(); ++i) {
        if (!(opt.ratings_w[i] > 0) || !std::isfinite(opt.ratings_w[i]) ||
            (i > 0 && !(opt.ratings_w[i] > opt.ratings_w[i - 1])))
            fa.error = "ratings must be finite, greater than 0 and ascending";
    }
    if (opt.limits) {
        if (!(opt.crest >= 1) || !std::isfinite(opt.crest))
            fa.error = "the crest factor must be finite and at least 1";
        if (!(opt.knee_c < opt.max_c) || !std::isfinite(opt.knee_c) || !std::isfinite(opt.max_c))
            fa.error = "the derating curve's knee must be below its maximum";
        else if (!(opt.ambient_c < opt.max_c) || !(opt.ambient_c >= -273.15))
            fa.error = "the ambient must be below the derating curve's maximum";
        if (!opt.package.empty() && !find_package(opt.packages, opt.package))
            fa.error = "unknown package";
    }
    if (!fa.error.empty()) return fa;
    fa.power_factor = opt.limits ? derating_factor(opt.ambient_c, opt.knee_c, opt.max_c) : 1;

    // The EMF of the source: from the available power, or scaled so that the matched case takes
    // the power asked for (the circuit is linear, so power goes with the EMF squared).
    double emf = std::sqrt(4 * opt.power_w * z1);
    if (opt.reference == drive_reference::entering) {
        const fault_case probe = run_case(c, "matched", 1, 1, z1, z2);
        if (!probe.solved || !(probe.entering_w > 0)) {
            fa.error = "no power enters port 1 of this pad";
            return fa;
        }
        emf = std::sqrt(opt.power_w / probe.entering_w);
    }
    fa.emf_v = emf;
    fa.available_w = emf * emf / (4 * z1);

    fa.cases.push_back(run_case(c, "matched", 1, emf, z1, z2));
    if (!fa.cases.back().solved) {
        fa.error = "the matched case cannot be solved";
        fa.cases.clear();
        return fa;
    }
    if (opt.open) fa.cases.push_back(run_case(c, "open", 1, emf, z1, INF));
    if (opt.shorted) fa.cases.push_back(run_case(c, "short", 1, emf, z1, 0));
    if (opt.reverse)
        fa.cases.push_back(run_case(c, "reverse", 2, std::sqrt(4 * fa.available_w * z2), z2, z1));
    if (opt.vswr != 0) {
        const std::string s = "vswr=" + shortest_number(opt.vswr);
        fa.cases.push_back(run_case(c, s + " high", 1, emf, z1, z2 * opt.vswr));
        fa.cases.push_back(run_case(c, s + " low", 1, emf, z1, z2 / opt.vswr));
    }

    const std::size_t parts = c.parts.size();
    fa.worst_total_case = 0;
    for (std::size_t i = 0; i < fa.cases.size(); ++i) {
        if (fa.cases[i].solved && fa.cases[i].total_w > fa.cases[fa.worst_total_case].total_w)
            fa.worst_total_case = static_cast<int>(i);
    }
    for (std::size_t k = 0; k < parts; ++k) {
        part_stress ps{};
        ps.worst_power_w = ps.worst_voltage_v = ps.worst_current_a = -1;
        for (std::size_t i = 0; i < fa.cases.size(); ++i) {
            const fault_case& fc = fa.cases[i];
            if (!fc.solved) continue;
            const int idx = static_cast<int>(i);
            if (fc.power_w[k] > ps.worst_power_w) {
                ps.worst_power_w = fc.power_w[k];
                ps.worst_case = idx;
                ps.voltage_at_worst_v = fc.voltage_v[k];
                ps.current_at_worst_a = fc.current_a[k];
            }
            if (fc.voltage_v[k] > ps.worst_voltage_v) {
                ps.worst_voltage_v = fc.voltage_v[k];
                ps.worst_voltage_case = idx;
            }
            if (fc.current_a[k] > ps.worst_current_a) {
                ps.worst_current_a = fc.current_a[k];
                ps.worst_current_case = idx;
            }
        }
        ps.min_rating_w = ps.worst_power_w / opt.derate;
        ps.standard_rating_w = INF;
        for (double w : opt.ratings_w) {
            if (w * fa.power_factor >= ps.min_rating_w) {
                ps.standard_rating_w = w;
                break;
            }
        }
        ps.voltage_rating_v = ps.worst_voltage_v;
        if (opt.limits) {
            ps.peak_v = opt.crest * ps.worst_voltage_v;
            choose_package(ps, opt, fa.power_factor);
        }
        fa.parts.push_back(ps);
    }
    return fa;
}
