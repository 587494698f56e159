#include "engine/reflection.h"

#include <cmath>
#include <limits>

#include "engine/fp_math.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// 10^(-300 / 20).
constexpr double RESOLVED_GAMMA = 1e-15;

double resolved(double gamma) {
    return gamma < RESOLVED_GAMMA ? 0 : gamma;
}

}  // namespace

double reflection_of(double z, double ref) {
    if (std::isinf(z)) return 1;
    return resolved(std::fabs((z - ref) / (z + ref)));
}

double resolved_magnitude(cplx gamma) {
    return resolved(fp_cabs(gamma));
}

double return_loss_db(double gamma) {
    if (gamma == 0) return INF;
    if (gamma == 1) return 0;
    return -20 * fp_log10(gamma);
}

double vswr_of(double gamma) {
    if (std::isnan(gamma)) return gamma;
    return gamma < 1 ? (1 + gamma) / (1 - gamma) : INF;
}

double power_loss_db(double p_in, double p_out) {
    if (std::isnan(p_in) || std::isnan(p_out)) return std::numeric_limits<double>::quiet_NaN();
    if (p_out == 0) return INF;
    return 10 * fp_log10(p_in / p_out);
}
