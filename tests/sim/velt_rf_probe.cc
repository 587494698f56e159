// Test driver of the pad topologies, the sweep and its files, until the command line offers
// them: prints one JSON object with the design, its SPICE cards and the sweep.
//
// velt_rf_probe TYPE Z1 Z2 DB|- [--orient 1|2] [--freq START:STOP:POINTS] [--log]
//               [--parasitics SPEC] [--touchstone FILE] [--csv FILE] [--text-rows N]
//               [--plot FILE [--plotter PATH]]
// Numbers are plain decimals (Hz, farads, henries). A refused design prints {"refusal": ...}
// and ends with status 2.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "cli/pad_circuits.h"
#include "cli/pad_spice.h"
#include "cli/plot_launch.h"
#include "cli/rf_report.h"
#include "cli/rf_sweep.h"
#include "cli/topologies.h"
#include "cli/topology_report.h"
#include "cli/touchstone.h"

namespace {

bool plain_number(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == 0;
}

int usage(const std::string& why) {
    std::fprintf(stderr, "velt_rf_probe: %s\n", why.c_str());
    return 2;
}

bool write_file(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return usage("usage: TYPE Z1 Z2 DB|- [options]");
    pad_topology type;
    if (!topology_of_key(argv[1], type)) return usage("unknown type");
    double z1 = 0, z2 = 0, level = 0;
    const bool level_given = std::string(argv[4]) != "-";
    if (!plain_number(argv[2], z1) || !plain_number(argv[3], z2) ||
        (level_given && !plain_number(argv[4], level)))
        return usage("Z1, Z2 and DB must be numbers");
    int orient = 1, text_rows = 21;
    std::string freq, parasitic_spec = "none", touchstone_path, csv_path, plot_path;
    std::string plotter = plotter_beside_program();
    bool log = false;
    for (int i = 5; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--orient") {
            orient = std::atoi(value().c_str());
        } else if (a == "--freq") {
            freq = value();
        } else if (a == "--log") {
            log = true;
        } else if (a == "--parasitics") {
            parasitic_spec = value();
        } else if (a == "--touchstone") {
            touchstone_path = value();
        } else if (a == "--csv") {
            csv_path = value();
        } else if (a == "--text-rows") {
            text_rows = std::atoi(value().c_str());
        } else if (a == "--plot") {
            plot_path = value();
        } else if (a == "--plotter") {
            plotter = value();
        } else {
            return usage("unknown option " + a);
        }
    }

    nlohmann::json out;
    const std::string refusal = topology_refusal(type, z1, z2, level, level_given);
    if (!refusal.empty()) {
        out["refusal"] = refusal;
        std::cout << out.dump() << "\n";
        return 2;
    }
    const pad_design d = design_topology(type, z1, z2, level, orient);
    const pad_network net = pad_network_of(d, nullptr);
    nlohmann::json design = topology_json(d);
    design["level_db"] = design_level_db(type, z1, z2, level);
    design["summary"] = topology_summary(d);
    out["design"] = design;
    const std::string about = std::string(topology_name(d.type)) + ", exact values";
    out["spice"] = spice_card(net, std::string("velt_") + topology_key(d.type), about, {});

    if (!freq.empty()) {
        freq_grid grid;
        parasitics model;
        std::string error;
        if (!parse_freq_grid(freq, log, plain_number, grid, error)) return usage(error);
        if (!parse_parasitics(parasitic_spec, plain_number, model, error)) return usage(error);
        out["spice_parasitic"] =
            spice_card(net, std::string("velt_") + topology_key(d.type) + "_rf", about, model);
        const rf_sweep sweep = sweep_sparams(net.c, z1, z2, grid, model);
        out["sweep"] = rf_json_section(sweep);
        out["text"] = rf_text_section(sweep, text_rows);
        if (!touchstone_path.empty()) {
            std::string ts;
            if (!touchstone_text(sweep, about + "\n" + parasitics_text(model), ts) ||
                !write_file(touchstone_path, ts))
                return usage("cannot write " + touchstone_path);
        }
        if (!csv_path.empty() && !write_file(csv_path, rf_csv_section(sweep)))
            return usage("cannot write " + csv_path);
        if (!plot_path.empty()) {
            const std::string title = plot_title(about, net, model);
            const std::string why = run_plotter(plotter, plot_path, plot_input(sweep, title));
            if (!why.empty()) return usage(why);
        }
    }
    std::cout << out.dump() << "\n";
    return 0;
}
