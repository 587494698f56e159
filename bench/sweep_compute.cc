// The S-parameter sweep's computation inside one process, the measure to put beside the same
// computation in scikit-rf (bench/sweep_skrf.py), which is timed inside Python with its import
// left out. It asks the engine for the sweeps of `velt design 50 50 10 --sparams --freq
// 1MHz:6GHz:POINTS --parasitics chip0603` (the T and the Pi pad, the exact column), then, in
// each round, computes every column of every point of both sweeps into memory with
// sweep_points, the routine the reports call, and formats nothing. The design and the pads'
// circuits are made once, before the rounds; one round before the timed ones warms the caches.
//
//   velt_sweep_compute ROUNDS [POINTS]   the wall time of each round in ns, a line each
//   velt_sweep_compute --csv [POINTS]    the sweeps' CSV tables instead, as velt writes them, so
//                                        that bench/run.sh can check that this is velt's work
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/design_report.h"
#include "engine/pad_sweeps.h"
#include "engine/request.h"
#include "engine/rf_sweep.h"

namespace {

design_request sweep_request(int points) {
    design_request req;
    req.z1 = req.z2 = 50;
    req.level_db = 10;
    req.sparams = true;
    req.freq_given = true;
    req.grid.start_hz = 1e6;
    req.grid.stop_hz = 6e9;
    req.grid.points = points;
    req.csv = true;
    for (const parasitic_preset* p = parasitic_presets(); p->name; ++p)
        if (std::strcmp(p->name, "chip0603") == 0) req.model = p->model;
    req.model_text = "chip0603";
    return req;
}

}  // namespace

int main(int argc, char** argv) {
    const bool csv = argc >= 2 && std::strcmp(argv[1], "--csv") == 0;
    if (argc < 2 || argc > 3 || (!csv && std::atoi(argv[1]) < 1)) {
        std::fprintf(stderr, "usage: velt_sweep_compute ROUNDS|--csv [POINTS]\n");
        return 2;
    }
    const int points = argc == 3 ? std::atoi(argv[2]) : MAX_FREQ_POINTS;
    const design_output out = run_design(sweep_request(points));
    if (out.status != 0 || out.sweeps.size() != 2) {
        std::fprintf(stderr, "velt_sweep_compute: no two sweeps: %s\n", out.error.c_str());
        return 1;
    }
    if (csv) {
        for (const pad_sweep& sw : out.sweeps) {
            const std::string table = "\n" + sweep_csv(sw, 0, sweep_size(sw.sweep));
            std::fwrite(table.data(), 1, table.size(), stdout);
        }
        return 0;
    }
    const int rounds = std::atoi(argv[1]);
    std::vector<rf_point> values[2];
    for (int r = -1; r < rounds; ++r) {
        const auto begin = std::chrono::steady_clock::now();
        for (std::size_t k = 0; k < 2; ++k)
            sweep_points(out.sweeps[k].sweep, 0, sweep_size(out.sweeps[k].sweep), values[k]);
        const auto end = std::chrono::steady_clock::now();
        // A value of every sweep is read, so that nothing computed can be left out.
        if (values[0].back().group_delay_s == values[1].back().group_delay_s + 1) return 1;
        if (r >= 0)
            std::printf(
                "%lld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(end - begin).count()));
    }
    return 0;
}
