// The earlier yardstick of the batch run, kept as a second one: a plainer program doing Velt's
// work on the batch script (see floor_common.h). It converts the numbers with strtod, computes
// both pads with Velt's own synthesis (a power for each pad), and is linked like any program,
// against the shared C library.

#include <cstdlib>

#include "design/synthesis.h"
#include "floor_common.h"

namespace {

// The input block ends in a NUL, so strtod never runs past the data.
const char* number(const char* p, const char*, double& v) {
    char* after = nullptr;
    v = std::strtod(p, &after);
    return after;
}

floor_run::pads design(double z1, double z2, double level) {
    const r_triple t = t_design(z1, z2, level);
    const r_triple pi = pi_design(z1, z2, level);
    return {{t.r[0], t.r[1], t.r[2]}, {pi.r[0], pi.r[1], pi.r[2]}};
}

}  // namespace

int main() {
    return floor_run::run<number, design>();
}
