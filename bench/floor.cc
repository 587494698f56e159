// The yardstick of the batch run: the cheapest program that does Velt's work on the batch script
// (see floor_common.h). It converts the numbers with Velt's exact decimal reader
// (src/common/dec_chars.h: byte by byte, one IEEE multiplication or division for the common
// numbers, std::from_chars for the rest; the cheapest exact one known), computes the power ratio
// N = 10^(-level/10) once per design and both pads from it, formats with Velt's exact six-digit
// formatter (src/common/g6_chars.h, integer arithmetic only: the cheapest exact one known), and is
// linked statically.

#include <cmath>

#include "common/dec_chars.h"
#include "floor_common.h"

namespace {

const char* number(const char* p, const char* end, double& v) {
    return dec::from_chars(p, end, v).ptr;
}

// Both pads from one power ratio, step for step as Velt's synthesis, in extended precision
// (run.sh checks that the digits agree). The script's values never overflow a double.
floor_run::pads design(double z1_in, double z2_in, double level) {
    using ext = long double;
    const ext z1 = z1_in, z2 = z2_in;
    const ext n = std::pow(ext(10.0), -ext(level) / ext(10.0));

    const ext a = std::sqrt((z2 * n) / z1);
    const ext b = std::sqrt((n * z1) / z2);
    const ext t3 = ((z1 + z1) * a) / (a * (1 - b) + (1 - a));
    const ext t1 = ((1 - a) * t3) / a - z1;
    const ext t2 = ((1 - b) * t3) / b - z2;

    const ext c = std::sqrt((z1 * n) / z2);
    const ext d = std::sqrt((n * z2) / z1);
    const ext p3 = (z1 / ext(2.0)) * ((1 - c) / c + (1 - d));
    const ext s1 = (c * p3) / (1 - c);
    const ext s2 = (d * p3) / (1 - d);
    const ext p1 = (z1 * s1) / (z1 - s1);
    const ext p2 = (z2 * s2) / (z2 - s2);

    return {{static_cast<double>(t1), static_cast<double>(t2), static_cast<double>(t3)},
            {static_cast<double>(p1), static_cast<double>(p2), static_cast<double>(p3)}};
}

}  // namespace

int main() {
    return floor_run::run<number, design>();
}
