// The yardstick of the Monte Carlo run: the cheapest program that computes the same samples and
// their exact nearest-rank percentiles, holding them all in memory. It draws the part values of
// the exact 10 dB Pi-pad from 50 to 75 ohm (5 %, uniform) from the same generator as Velt, in
// the same order, solves each sample in closed form, keeps the four quantities of every sample
// and selects the 1st, 50th and 99th percentiles with std::nth_element; it prints them as Velt
// prints them (six digits), so that bench/run.sh can check that both find the same figures.
//
//   velt_mc_floor SAMPLES [SEED]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

double percentile(std::vector<double>& v, double p) {
    const double n = static_cast<double>(v.size());
    std::size_t rank = static_cast<std::size_t>(std::ceil(p / 100 * n));
    rank = std::min(std::max<std::size_t>(rank, 1), v.size());
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(rank - 1), v.end());
    return v[rank - 1];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velt_mc_floor SAMPLES [SEED]\n");
        return 2;
    }
    const std::size_t n = std::strtoull(argv[1], nullptr, 10);
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    // The exact Pi-pad of 10 dB from 50 to 75 ohm: R1 across port 1, R2 across port 2, R3 in
    // series (the values Velt designs; its CSV report shows them to the last digit).
    const double nominal[3] = {77.10731456951713, 207.4348773340987, 87.1421252896669};
    const double t = 0.05, z1 = 50, z2 = 75, root = std::sqrt(z1 / z2);
    std::mt19937_64 engine(seed);
    std::vector<double> q[4];
    for (std::vector<double>& v : q)
        v.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        double r[3];
        for (int k = 0; k < 3; ++k)
            r[k] = nominal[k] * (1 + t * (2 * (static_cast<double>(engine() >> 11) * 0x1p-53) - 1));
        const double rp2 = r[1] * z2 / (r[1] + z2), rp1 = r[0] * z1 / (r[0] + z1);
        const double zin1 = r[0] * (r[2] + rp2) / (r[0] + r[2] + rp2);
        const double zin2 = r[1] * (r[2] + rp1) / (r[1] + r[2] + rp1);
        const double through = rp2 / (r[2] + rp2);  // V2 / V1
        q[0].push_back(10 * std::log10(z2 / zin1 / (through * through)));
        q[1].push_back(-20 * std::log10(2 * zin1 / (z1 + zin1) * through * root));
        q[2].push_back(-20 * std::log10(std::fabs((zin1 - z1) / (zin1 + z1))));
        q[3].push_back(-20 * std::log10(std::fabs((zin2 - z2) / (zin2 + z2))));
    }
    const char* label[4] = {"loss [dB]", "insertion loss [dB]", "return loss 1 [dB]",
                            "return loss 2 [dB]"};
    for (int k = 0; k < 4; ++k) {
        const double p1 = percentile(q[k], 1), p50 = percentile(q[k], 50),
                     p99 = percentile(q[k], 99);
        std::printf("  %-22s %-12.6g %-12.6g %.6g\n", label[k], p1, p50, p99);
    }
    return 0;
}
