#include "engine/faults.h"

#include <algorithm>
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
    if (!fa.error.empty()) return fa;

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
            if (w >= ps.min_rating_w) {
                ps.standard_rating_w = w;
                break;
            }
        }
        ps.voltage_rating_v = ps.worst_voltage_v;
        fa.parts.push_back(ps);
    }
    return fa;
}
