// Test driver of the tolerance and fault analyses: builds a pad from the parts given and prints
// every report section as one JSON object, for the simulation tests.
//
// velt_engine_probe t|pi Z1 Z2 ARM,ARM,ARM [--tol PCT | --tols PCT,PCT,...]
//     [--mc N --seed S --dist uniform|normal --keep --target DB --spec-loss DB --spec-rl DB]
//     [--power W --source available|entering --faults open,short,reverse,vswr=S --derate F
//      --ratings W,W,...]
// An arm is one value in ohms, A+B (two parts in series) or A|B (two parts in parallel).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/faults_report.h"
#include "cli/pad_circuits.h"
#include "cli/tolerance_report.h"

namespace {

double number(const std::string& s) {
    char* end;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0') throw std::invalid_argument("not a number: " + s);
    return v;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

arm_parts parse_arm(const std::string& s) {
    for (char sep : {'+', '|'}) {
        const std::size_t at = s.find(sep);
        if (at == std::string::npos) continue;
        return two_part_arm(sep == '+' ? arm_join::series : arm_join::parallel,
                            number(s.substr(0, at)), number(s.substr(at + 1)));
    }
    return single_arm(number(s));
}

int run(int argc, char** argv) {
    if (argc < 5) throw std::invalid_argument("usage: velt_engine_probe t|pi Z1 Z2 ARMS ...");
    const std::string type = argv[1];
    const double z1 = number(argv[2]), z2 = number(argv[3]);
    const std::vector<std::string> arms = split(argv[4], ',');
    if (arms.size() != 3) throw std::invalid_argument("three arms are needed");
    arm_parts arm[3] = {parse_arm(arms[0]), parse_arm(arms[1]), parse_arm(arms[2])};
    const circuit c = type == "t" ? t_pad_circuit(arm) : pi_pad_circuit(arm);
    const std::vector<std::string> names = pad_part_names(arm);

    std::vector<double> tolerance(c.parts.size(), 0);
    mc_options mc;
    fault_options fo;
    bool corners = false, faults = false;
    for (int i = 5; i < argc; ++i) {
        const std::string opt = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(opt + " needs a value");
            return argv[++i];
        };
        if (opt == "--tol") {
            corners = true;
            tolerance.assign(c.parts.size(), number(value()) / 100);
        } else if (opt == "--tols") {
            corners = true;
            const std::vector<std::string> t = split(value(), ',');
            if (t.size() != c.parts.size()) throw std::invalid_argument("one tolerance per part");
            for (std::size_t k = 0; k < t.size(); ++k)
                tolerance[k] = number(t[k]) / 100;
        } else if (opt == "--mc") {
            mc.samples = std::stoull(value());
        } else if (opt == "--seed") {
            mc.seed = std::stoull(value());
        } else if (opt == "--dist") {
            mc.dist = value() == "normal" ? mc_distribution::normal : mc_distribution::uniform;
        } else if (opt == "--keep") {
            mc.keep_samples = true;
        } else if (opt == "--target") {
            mc.target_db = number(value());
        } else if (opt == "--spec-loss") {
            mc.spec_loss = true;
            mc.spec_loss_db = number(value());
        } else if (opt == "--spec-rl") {
            mc.spec_rl = true;
            mc.spec_rl_db = number(value());
        } else if (opt == "--power") {
            faults = true;
            fo.power_w = number(value());
        } else if (opt == "--source") {
            fo.reference =
                value() == "entering" ? drive_reference::entering : drive_reference::available;
        } else if (opt == "--faults") {
            for (const std::string& f : split(value(), ',')) {
                if (f == "open") {
                    fo.open = true;
                } else if (f == "short") {
                    fo.shorted = true;
                } else if (f == "reverse") {
                    fo.reverse = true;
                } else if (f.rfind("vswr=", 0) == 0) {
                    fo.vswr = number(f.substr(5));
                } else {
                    throw std::invalid_argument("unknown fault " + f);
                }
            }
        } else if (opt == "--derate") {
            fo.derate = number(value());
        } else if (opt == "--ratings") {
            fo.ratings_w.clear();
            for (const std::string& w : split(value(), ','))
                fo.ratings_w.push_back(number(w));
        } else {
            throw std::invalid_argument("unknown option " + opt);
        }
    }

    nlohmann::json out;
    out["parts"] = names;
    for (const circuit_part& p : c.parts)
        out["ohm"].push_back(p.ohms);
    corner_analysis ca;
    if (corners) {
        ca = tolerance_corners(c, tolerance, z1, z2);
        out["corners"] = corners_json(ca, tolerance, names);
        out["text"]["corners"] = corners_text(ca, tolerance, names);
        out["csv"]["corners"] = corners_csv(ca, names);
    }
    if (mc.samples > 0) {
        const mc_result r = monte_carlo(c, tolerance, z1, z2, mc);
        out["mc"] = mc_json(r, mc);
        out["text"]["mc"] = mc_text(r, mc, corners ? &ca : nullptr);
        if (mc.keep_samples) out["csv"]["samples"] = mc_samples_csv(r, names);
    }
    if (faults) {
        const fault_analysis fa = analyse_faults(c, z1, z2, fo);
        out["faults"] = faults_json(fa, fo, names);
        out["text"]["faults"] = faults_text(fa, fo, names);
    }
    std::cout << out.dump() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "velt_engine_probe: " << e.what() << "\n";
        return 2;
    }
}
