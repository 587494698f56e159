// Micro benchmarks of the pieces a design line goes through: the tokenizer, the pad synthesis,
// the fresh report, and the whole design command. Every report goes to /dev/null through the
// output layer, so its buffering and writes are part of the time.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "common/g6_chars.h"
#include "common/output.h"
#include "common/types.h"
#include "design/history.h"
#include "design/synthesis.h"
#include "main/commands.h"
#include "main/grammar.h"
#include "report/report_format.h"

namespace {

// Tokens of the line up to the end of the line, or -1 when one of them is an error.
int tokenize(const char* line) {
    line_scan scan = {line};
    int tokens = 0;
    for (;;) {
        token_kind kind = read_token(scan).kind;
        if (kind == token_kind::eol) return tokens;
        if (kind == token_kind::error) return -1;
        ++tokens;
    }
}

void BM_tokenize(benchmark::State& state, const char* line) {
    const int expected = tokenize(line);
    if (expected <= 0) {
        state.SkipWithError("the line does not tokenize cleanly");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(tokenize(line));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::strlen(line)));
    state.counters["tokens"] = expected;
}
BENCHMARK_CAPTURE(BM_tokenize, design_opts, "design [50][75][10] -pf");
BENCHMARK_CAPTURE(BM_tokenize, design_plain, "design [600][50][20.5]");
BENCHMARK_CAPTURE(BM_tokenize, history_f, "history -f");
BENCHMARK_CAPTURE(BM_tokenize, nth, "!12");
BENCHMARK_CAPTURE(BM_tokenize, fig_tp, "fig -tp");

// Inputs cycled through so that no two calls in a row see the same values.
const design_params inputs[] = {
    {50, 75, 10},  {600, 50, 20.5}, {75, 75, 3}, {300, 1000, 40},
    {50, 50, 0.5}, {1e3, 8, 60},    {93, 50, 6}, {124.5, 300.25, 15},
};
constexpr std::size_t N_INPUTS = sizeof inputs / sizeof inputs[0];

void BM_synthesis(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        const design_params& p = inputs[i];
        i = (i + 1) % N_INPUTS;
        r_triple t = t_design(p.z1, p.z2, p.level_db);
        r_triple pi = pi_design(p.z1, p.z2, p.level_db);
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(pi);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_synthesis);

// One fresh report of both pads; the store is emptied after each so it never fills.
void BM_fresh_report(benchmark::State& state) {
    r_triple t[N_INPUTS], pi[N_INPUTS];
    for (std::size_t k = 0; k < N_INPUTS; ++k) {
        t[k] = t_design(inputs[k].z1, inputs[k].z2, inputs[k].level_db);
        pi[k] = pi_design(inputs[k].z1, inputs[k].z2, inputs[k].level_db);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const design_params& p = inputs[i];
        outdesign(pad_kind::both, p.z1, p.z2, p.level_db, t[i], pi[i]);
        reset_store();
        i = (i + 1) % N_INPUTS;
    }
    out_flush();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_fresh_report);

// A whole design line as the command loop runs it, from the first token to the stored report.
void BM_design_line(benchmark::State& state) {
    for (auto _ : state) {
        command_line line = {};
        line.scan.ch = "design [124.5][300.25][15]";
        cmd_token first = next_token(line);
        if (first.kind != token_kind::design) {
            state.SkipWithError("the line does not start with design");
            break;
        }
        cmd_design(line, first);
        reset_store();
    }
    out_flush();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_design_line);

// Six-digit %g of one number: Velt's integer formatter against std::to_chars, on a ring of
// values log-uniform over the decades of `lo` to `hi` (the same values for both).
std::vector<double> number_ring(double lo, double hi) {
    std::mt19937_64 gen(3);
    std::uniform_real_distribution<double> decades(lo, hi);
    std::vector<double> v(4096);
    for (double& x : v)
        x = std::pow(10.0, decades(gen));
    return v;
}

template <bool G6>
void BM_number(benchmark::State& state, double lo, double hi) {
    const std::vector<double> values = number_ring(lo, hi);
    std::size_t i = 0;
    char buf[32];
    for (auto _ : state) {
        const double v = values[i];
        i = (i + 1) % values.size();
        char* end = G6 ? g6::to_chars(buf, v)
                       : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6).ptr;
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
void BM_number_g6(benchmark::State& state, double lo, double hi) {
    BM_number<true>(state, lo, hi);
}
void BM_number_to_chars(benchmark::State& state, double lo, double hi) {
    BM_number<false>(state, lo, hi);
}
BENCHMARK_CAPTURE(BM_number_g6, designs, -3.0, 7.0);
BENCHMARK_CAPTURE(BM_number_to_chars, designs, -3.0, 7.0);
BENCHMARK_CAPTURE(BM_number_g6, any, -300.0, 300.0);
BENCHMARK_CAPTURE(BM_number_to_chars, any, -300.0, 300.0);

}  // namespace

int main(int argc, char** argv) {
    int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd < 0) {
        std::perror("/dev/null");
        return 1;
    }
    out_use_fds(null_fd, null_fd);
    if (!create_store()) {
        std::fputs("no memory for the design store\n", stderr);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
