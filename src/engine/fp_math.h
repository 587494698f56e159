// Stand-in until the engine's own routines land: the same interface over the C library.
#pragma once

#include <cmath>
#include <complex>

inline double fp_log(double x) {
    return std::log(x);
}
inline double fp_log10(double x) {
    return std::log10(x);
}
inline double fp_exp(double x) {
    return std::exp(x);
}
inline double fp_pow(double x, double y) {
    return std::pow(x, y);
}
inline double fp_exp10(double x) {
    return std::pow(10.0, x);
}
inline double fp_atan2(double y, double x) {
    return std::atan2(y, x);
}
inline double fp_hypot(double x, double y) {
    return std::hypot(x, y);
}
inline std::complex<double> fp_cdiv(std::complex<double> a, std::complex<double> b) {
    return a / b;
}
inline double fp_cabs(std::complex<double> z) {
    return std::hypot(z.real(), z.imag());
}
