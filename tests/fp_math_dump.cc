// Prints the arguments and results of the routines of engine/fp_math.h as exact hexadecimal
// floating numbers, for tests/fp_math_test.py to check against references at 100 bits and for
// comparing builds bit for bit: the arguments come from a fixed generator and plain arithmetic,
// the printing from the bit patterns, so the output depends on the routines alone.
//
// Usage: fp_math_dump [COUNT]   COUNT random arguments per routine (200000 when not given)
//
// One line per call: the routine's name, its arguments, then its results. A complex number is
// its real and imaginary parts. Numbers are written as 0x1.<13 hex digits>p<exponent>, subnormals
// as 0x0.<13 hex digits>p-1022, and 0, inf and nan with their sign (nan without one).
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/fp_math.h"

namespace {

using cplx = std::complex<double>;

std::string hex(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    const bool negative = (u >> 63) != 0;
    const int field = static_cast<int>((u >> 52) & 0x7ff);
    const uint64_t mantissa = u & ((uint64_t{1} << 52) - 1);
    if (field == 0x7ff) {
        if (mantissa != 0) return "nan";
        return negative ? "-inf" : "inf";
    }
    std::string s = negative ? "-" : "";
    if (field == 0 && mantissa == 0) return s + "0x0p+0";
    char digits[14];
    for (int i = 0; i < 13; ++i)
        digits[i] = "0123456789abcdef"[(mantissa >> (48 - 4 * i)) & 15];
    digits[13] = '\0';
    const int exponent = field == 0 ? -1022 : field - 1023;
    char text[40];
    std::snprintf(text, sizeof text, "0x%c.%sp%+d", field == 0 ? '0' : '1', digits, exponent);
    return s + text;
}

// splitmix64: the same sequence on every platform.
struct generator {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1), a multiple of 2^-53.
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    int integer(int lo, int hi) {  // in [lo, hi]
        return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
    }
    // 2^e times a random mantissa in [1, 2), e uniform in [lo, hi] (lo >= -1022).
    double binade(int lo, int hi) {
        const uint64_t field = static_cast<uint64_t>(integer(lo, hi) + 1023);
        const uint64_t bits = (field << 52) | (next() >> 12);
        double x;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    }
    // Any positive finite double, subnormals included, uniform over the bit patterns.
    double any_positive() {
        for (;;) {
            const uint64_t bits = next() >> 1;
            if ((bits >> 52) == 0x7ff) continue;
            double x;
            std::memcpy(&x, &bits, sizeof x);
            if (x != 0.0) return x;
        }
    }
    double sign() { return (next() & 1) ? -1.0 : 1.0; }
    // The draws of one number or pair in a fixed order (the order in which the operands of an
    // expression are evaluated is the compiler's choice).
    double signed_binade(int lo, int hi) {
        const double s = sign();
        return s * binade(lo, hi);
    }
    double signed_any() {
        const double s = sign();
        return s * any_positive();
    }
    double signed_unit() {
        const double s = sign();
        return s * unit();
    }
    std::complex<double> complex_binade(int lo, int hi) {
        const double re = signed_binade(lo, hi);
        return {re, signed_binade(lo, hi)};
    }
    std::complex<double> complex_unit() {
        const double re = uniform(-1.0, 1.0);
        return {re, uniform(-1.0, 1.0)};
    }
};

// 2^k for k >= -1074, from its bit pattern.
double two_to(int k) {
    const uint64_t bits =
        k >= -1022 ? static_cast<uint64_t>(k + 1023) << 52 : uint64_t{1} << (k + 1074);
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

void line(const char* name, std::initializer_list<double> values) {
    std::string s = name;
    for (double v : values)
        s += ' ' + hex(v);
    s += '\n';
    std::fputs(s.c_str(), stdout);
}

void one(const char* name, double (*f)(double), double x) {
    line(name, {x, f(x)});
}

void two(const char* name, double (*f)(double, double), double x, double y) {
    line(name, {x, y, f(x, y)});
}

void complex2(const char* name, cplx (*f)(cplx, cplx), cplx a, cplx b) {
    const cplx r = f(a, b);
    line(name, {a.real(), a.imag(), b.real(), b.imag(), r.real(), r.imag()});
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

// Arguments of every routine that mark its edges: signed zeros, infinities, NaN, the ends of
// the range, subnormals, and results that are doubles.
std::vector<double> edge_values() {
    std::vector<double> v = {0.0,
                             -0.0,
                             INF,
                             -INF,
                             NAN_VALUE,
                             1.0,
                             -1.0,
                             2.0,
                             -2.0,
                             0.5,
                             -0.5,
                             3.0,
                             10.0,
                             0.1,
                             1e-300,
                             1e300,
                             0x1p-1074,
                             -0x1p-1074,
                             0x1p-1022,
                             0x1.fffffffffffffp1023,
                             -0x1.fffffffffffffp1023,
                             0x1.fffffffffffffp-1,
                             0x1.0000000000001p0};
    return v;
}

void dump_edges() {
    const std::vector<double> e = edge_values();
    for (double x : e) {
        one("log", fp_log, x);
        one("log10", fp_log10, x);
        one("exp", fp_exp, x);
        one("exp10", fp_exp10, x);
        for (double y : e) {
            two("pow", fp_pow, x, y);
            two("atan2", fp_atan2, x, y);
            two("hypot", fp_hypot, x, y);
        }
    }
    // Exact results.
    double p = 1.0;
    for (int n = 0; n <= 22; ++n) {
        one("log10", fp_log10, p);
        one("exp10", fp_exp10, n);
        two("pow", fp_pow, 10.0, n);
        p *= 10.0;
    }
    for (int n = -1074; n <= 1023; ++n) {
        two("pow", fp_pow, 2.0, n);
        two("pow", fp_pow, -2.0, n);
        one("log", fp_log, two_to(n));
        one("exp10", fp_exp10, n * 0.5);
    }
    for (int n = -330; n <= 310; ++n)
        one("exp10", fp_exp10, n);
    for (int n = -50; n <= 50; ++n) {
        two("pow", fp_pow, 3.0, n);
        two("pow", fp_pow, -3.0, n);
        two("pow", fp_pow, 0.25, n + 0.5);
    }
    two("hypot", fp_hypot, 3.0, 4.0);
    two("hypot", fp_hypot, 3e300, 4e300);
    two("hypot", fp_hypot, 3 * 0x1p-1074, 4 * 0x1p-1074);
    two("hypot", fp_hypot, 0x1.fffffffffffffp1023, 0x1.fffffffffffffp1023);
    two("hypot", fp_hypot, 0x1.6a09e667f3bccp1023, 0x1.6a09e667f3bccp1023);
    // Thresholds of overflow and underflow, and the ends of the exponent's table steps.
    const double near[] = {709.782712893384,    709.7827128933841,  709.78,
                           -745.1332191019411,  -745.1332191019412, -708.3964185322641,
                           -744.44007192138126, 308.25471555991675, 308.2547155599168,
                           -323.60724533877976, -323.3062153431158, -307.6526555685888};
    for (double x : near) {
        for (int d = -3; d <= 3; ++d) {
            const double y = x + d * 0x1p-43;
            one("exp", fp_exp, y);
            one("exp10", fp_exp10, y);
        }
    }
    // Complex edges: zeros, infinities and NaNs against finite numbers, and the ends of the range.
    const double parts[] = {0.0,      -0.0, 1.0, -2.5, INF, -INF, NAN_VALUE, 0x1.fffffffffffffp1023,
                            0x1p-1074};
    for (double a : parts) {
        for (double b : parts) {
            line("cabs", {a, b, fp_cabs(cplx(a, b))});
            for (double c : {0.0, 1.0, -3.0, INF, NAN_VALUE, 0x1p-1060}) {
                for (double d : {0.0, -0.0, 2.0, INF, 0x1p1000}) {
                    complex2("cmul", fp_cmul, cplx(a, b), cplx(c, d));
                    complex2("cdiv", fp_cdiv, cplx(a, b), cplx(c, d));
                }
            }
        }
    }
}

void dump_random(long count) {
    generator g{0x5eed0f0f1a7e5eedULL};
    for (long n = 0; n < count; ++n) {
        const int kind = static_cast<int>(n % 4);
        double x;
        // Logarithms: any double, impedances (2^-20..2^40, about 1e-6..1e12), near 1, and
        // near 1 closely.
        if (kind == 0) {
            x = g.any_positive();
        } else if (kind == 1) {
            x = g.binade(-20, 39);
        } else if (kind == 2) {
            x = 1.0 + g.signed_unit() * 0x1p-6;
        } else {
            x = 1.0 + g.signed_binade(-60, -7);
        }
        one("log", fp_log, x);
        one("log10", fp_log10, x);
    }
    for (long n = 0; n < count; ++n) {
        const int kind = static_cast<int>(n % 4);
        double x;
        // The whole range, typical arguments, tiny ones, and the underflow range.
        if (kind == 0) {
            x = g.uniform(-746.0, 710.0);
        } else if (kind == 1) {
            x = g.uniform(-40.0, 40.0);
        } else if (kind == 2) {
            x = g.signed_binade(-80, -1);
        } else {
            x = g.uniform(-746.0, -707.0);
        }
        one("exp", fp_exp, x);
    }
    for (long n = 0; n < count; ++n) {
        const int kind = static_cast<int>(n % 4);
        double x;
        // Decibels -400..400 as power and as amplitude ratios, the whole range, and tiny ones.
        if (kind == 0) {
            x = g.uniform(-400.0, 400.0) / 10.0;
        } else if (kind == 1) {
            x = g.uniform(-400.0, 400.0) / 20.0;
        } else if (kind == 2) {
            x = g.uniform(-330.0, 309.0);
        } else {
            x = g.signed_binade(-70, -1);
        }
        one("exp10", fp_exp10, x);
    }
    for (long n = 0; n < count; ++n) {
        const int kind = static_cast<int>(n % 5);
        double x;
        double y;
        if (kind == 0) {  // impedances to moderate powers
            x = g.binade(-20, 39);
            y = g.uniform(-10.0, 10.0);
        } else if (kind == 1) {  // any base, the exponent spread over the result's range
            x = g.any_positive();
            y = g.uniform(-745.0, 709.0) / fp_log(x);
        } else if (kind == 2) {  // near 1 to large powers
            x = 1.0 + g.signed_binade(-50, -3);
            y = g.uniform(-700.0, 700.0) / fp_log(x);
        } else if (kind == 3) {  // negative bases to integers
            x = -g.binade(-7, 7);
            y = g.integer(-60, 60);
        } else {  // integers of any size with a base that keeps the result in range
            x = g.binade(-3, 3);
            y = g.integer(-200, 200);
        }
        two("pow", fp_pow, x, y);
    }
    for (long n = 0; n < count; ++n) {
        const int kind = static_cast<int>(n % 4);
        double x;
        double y;
        if (kind == 0) {  // impedance-like parts, any quadrant
            x = g.signed_binade(-20, 39);
            y = g.signed_binade(-20, 39);
        } else if (kind == 1) {  // the whole range
            x = g.signed_any();
            y = g.signed_any();
        } else if (kind == 2) {  // near the diagonals
            x = g.signed_binade(-30, 30);
            const double s = g.sign();
            y = s * std::abs(x) * (1.0 + g.signed_binade(-55, -4));
        } else {  // near the axes
            x = g.signed_binade(-10, 10);
            const double s = g.sign();
            y = s * std::abs(x) * g.binade(-70, -5);
            if (g.next() & 1) std::swap(x, y);
        }
        two("atan2", fp_atan2, y, x);
    }
    for (long n = 0; n < count; ++n) {
        const int kind = static_cast<int>(n % 4);
        double x;
        double y;
        if (kind == 0) {
            x = g.signed_binade(-20, 39);
            y = g.signed_binade(-20, 39);
        } else if (kind == 1) {
            x = g.signed_any();
            y = g.signed_any();
        } else if (kind == 2) {  // close magnitudes at the ends of the range
            const int e = (g.next() & 1) ? g.integer(1000, 1023) : g.integer(-1074, -1000);
            x = two_to(e) * g.uniform(1.0, 2.0);
            y = x * g.uniform(0.0, 1.0);
        } else {  // S-parameters and reflection coefficients
            x = g.uniform(-1.0, 1.0);
            y = g.uniform(-1.0, 1.0);
        }
        two("hypot", fp_hypot, x, y);
        if (n % 10 == 0) line("cabs", {x, y, fp_cabs(cplx(x, y))});
    }
    for (long n = 0; n < count; ++n) {
        const int kind = static_cast<int>(n % 3);
        cplx a;
        cplx b;
        if (kind == 0) {  // impedances and admittances
            a = g.complex_binade(-20, 39);
            b = g.complex_binade(-20, 39);
        } else if (kind == 1) {  // S-parameters
            a = g.complex_unit();
            b = g.complex_unit();
        } else {  // wide, products within range
            a = g.complex_binade(-500, 500);
            b = g.complex_binade(-500, 500);
        }
        complex2("cmul", fp_cmul, a, b);
        if (kind == 2) {  // quotients near the ends of the range
            const int e = g.integer(-1019, 1020);
            const int f = g.integer(-1019, 1020);
            const double ar = g.signed_binade(e - 3, e + 3);
            const double ai = g.signed_binade(e - 60 < -1022 ? -1022 : e - 60, e);
            const double br = g.signed_binade(f - 60 < -1022 ? -1022 : f - 60, f);
            const double bi = g.signed_binade(f - 3, f + 3);
            a = cplx(ar, ai);
            b = cplx(br, bi);
        }
        complex2("cdiv", fp_cdiv, a, b);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200000;
    if (count < 0 || argc > 2) {
        std::fputs("usage: fp_math_dump [COUNT]\n", stderr);
        return 2;
    }
    dump_edges();
    dump_random(count);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
