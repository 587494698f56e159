// The time of a call of each routine of engine/fp_math.h beside the C and C++ libraries' own,
// over 1024 arguments of the ranges a sweep or a Monte Carlo run uses: impedances, decibels,
// reflection coefficients. Each benchmark's time is per batch of 1024 calls; the counter ns/call
// divides it out. The calls are independent, so the figures are of throughput, not latency.

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "engine/fp_math.h"

namespace {

using cplx = std::complex<double>;
constexpr int N = 1024;

// A fixed sequence of numbers in [lo, hi).
std::vector<double> spread(double lo, double hi, uint64_t seed) {
    std::vector<double> v(N);
    uint64_t s = seed;
    for (double& x : v) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        x = lo + (hi - lo) * static_cast<double>(s >> 11) * 0x1p-53;
    }
    return v;
}

void per_call(benchmark::State& state) {
    state.counters["ns/call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * N,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_unary(benchmark::State& state, double (*f)(double), double lo, double hi) {
    const std::vector<double> x = spread(lo, hi, 1);
    for (auto _ : state) {
        double sum = 0.0;
        for (double v : x)
            sum += f(v);
        benchmark::DoNotOptimize(sum);
    }
    per_call(state);
}

void BM_binary(benchmark::State& state, double (*f)(double, double), double lo, double hi) {
    const std::vector<double> x = spread(lo, hi, 1);
    const std::vector<double> y = spread(lo, hi, 2);
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < N; ++i)
            sum += f(x[i], y[i]);
        benchmark::DoNotOptimize(sum);
    }
    per_call(state);
}

void BM_complex(benchmark::State& state, cplx (*f)(cplx, cplx)) {
    const std::vector<double> p = spread(-1.0, 1.0, 1);
    const std::vector<double> q = spread(-1.0, 1.0, 2);
    std::vector<cplx> a(N);
    std::vector<cplx> b(N);
    for (int i = 0; i < N; ++i) {
        a[i] = cplx(p[i], q[i]);
        b[i] = cplx(q[(i + 1) % N], p[(i + 7) % N]);
    }
    for (auto _ : state) {
        cplx sum = 0.0;
        for (int i = 0; i < N; ++i)
            sum += f(a[i], b[i]);
        benchmark::DoNotOptimize(sum);
    }
    per_call(state);
}

double libc_log(double x) {
    return std::log(x);
}
double libc_log10(double x) {
    return std::log10(x);
}
double libc_exp(double x) {
    return std::exp(x);
}
double libc_exp10(double x) {
    return std::pow(10.0, x);
}
double libc_pow(double x, double y) {
    return std::pow(x, y);
}
double libc_atan2(double y, double x) {
    return std::atan2(y, x);
}
double libc_hypot(double x, double y) {
    return std::hypot(x, y);
}
double fp_pow_1_3(double x) {
    return fp_pow(x, 1.3);
}
double libc_pow_1_3(double x) {
    return std::pow(x, 1.3);
}
cplx libcxx_mul(cplx a, cplx b) {
    return a * b;
}
cplx libcxx_div(cplx a, cplx b) {
    return a / b;
}
cplx fp_abs_pair(cplx a, cplx) {
    return fp_cabs(a);
}
cplx libcxx_abs_pair(cplx a, cplx) {
    return std::abs(a);
}

// Impedances 1e-6..1e12 would put most arguments in the top decades; these are spread evenly.
BENCHMARK_CAPTURE(BM_unary, fp_log, fp_log, 0.5, 2000.0);
BENCHMARK_CAPTURE(BM_unary, libc_log, libc_log, 0.5, 2000.0);
BENCHMARK_CAPTURE(BM_unary, fp_log10, fp_log10, 0.5, 2000.0);
BENCHMARK_CAPTURE(BM_unary, libc_log10, libc_log10, 0.5, 2000.0);
BENCHMARK_CAPTURE(BM_unary, fp_exp, fp_exp, -50.0, 50.0);
BENCHMARK_CAPTURE(BM_unary, libc_exp, libc_exp, -50.0, 50.0);
// Decibels -400..400 over 20: amplitude ratios.
BENCHMARK_CAPTURE(BM_unary, fp_exp10, fp_exp10, -20.0, 20.0);
BENCHMARK_CAPTURE(BM_unary, libc_pow10, libc_exp10, -20.0, 20.0);
BENCHMARK_CAPTURE(BM_unary, fp_pow, fp_pow_1_3, 0.5, 2000.0);
BENCHMARK_CAPTURE(BM_unary, libc_pow, libc_pow_1_3, 0.5, 2000.0);
BENCHMARK_CAPTURE(BM_binary, fp_pow_xy, fp_pow, 0.5, 20.0);
BENCHMARK_CAPTURE(BM_binary, libc_pow_xy, libc_pow, 0.5, 20.0);
BENCHMARK_CAPTURE(BM_binary, fp_atan2, fp_atan2, -10.0, 10.0);
BENCHMARK_CAPTURE(BM_binary, libc_atan2, libc_atan2, -10.0, 10.0);
BENCHMARK_CAPTURE(BM_binary, fp_hypot, fp_hypot, -10.0, 10.0);
BENCHMARK_CAPTURE(BM_binary, libc_hypot, libc_hypot, -10.0, 10.0);
BENCHMARK_CAPTURE(BM_complex, fp_cmul, fp_cmul);
BENCHMARK_CAPTURE(BM_complex, libcxx_mul, libcxx_mul);
BENCHMARK_CAPTURE(BM_complex, fp_cdiv, fp_cdiv);
BENCHMARK_CAPTURE(BM_complex, libcxx_div, libcxx_div);
BENCHMARK_CAPTURE(BM_complex, fp_abs_pair, fp_abs_pair);
BENCHMARK_CAPTURE(BM_complex, libcxx_abs_pair, libcxx_abs_pair);

}  // namespace

BENCHMARK_MAIN();
