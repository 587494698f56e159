// Benchmarks of the tolerance analysis: the Monte Carlo run of a 3-part Pi-pad (samples per
// second as the items rate), the general solver and the fast solve of one set of part values.
#include <benchmark/benchmark.h>

#include "engine/pad_circuits.h"
#include "engine/tolerance.h"

namespace {

circuit pi_50_75() {
    const arm_parts arm[3] = {single_arm(75), single_arm(200), single_arm(91)};
    return pi_pad_circuit(arm);
}

void BM_monte_carlo(benchmark::State& state, mc_distribution dist) {
    const circuit c = pi_50_75();
    mc_options opt;
    opt.samples = static_cast<std::uint64_t>(state.range(0));
    opt.seed = 1;
    opt.dist = dist;
    opt.spec_loss = opt.spec_rl = true;
    opt.target_db = 10;
    opt.spec_loss_db = 0.5;
    opt.spec_rl_db = 30;
    for (auto _ : state) {
        mc_result r = monte_carlo(c, {0.05, 0.05, 0.05}, 50, 75, opt);
        benchmark::DoNotOptimize(r.passed);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(BM_monte_carlo, uniform, mc_distribution::uniform)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_monte_carlo, normal, mc_distribution::normal)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_solve_quantities(benchmark::State& state) {
    const circuit c = pi_50_75();
    for (auto _ : state)
        benchmark::DoNotOptimize(solve_quantities(c, 50, 75));
}
BENCHMARK(BM_solve_quantities);

void BM_fast_quantities(benchmark::State& state) {
    const circuit c = pi_50_75();
    const double ohms[] = {75, 200, 91};
    for (auto _ : state)
        benchmark::DoNotOptimize(fast_quantities(c, ohms, 50, 75));
}
BENCHMARK(BM_fast_quantities);

}  // namespace

BENCHMARK_MAIN();
