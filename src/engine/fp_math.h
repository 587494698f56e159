// Elementary functions and complex arithmetic that give the same bits on every platform.
//
// The C library's log, exp, pow, atan2 and hypot, and the C++ library's complex division and
// absolute value, differ between C libraries in the last bits of their results. These routines
// use only + - * / and sqrt of doubles (correctly rounded under IEEE 754) and exact operations
// (comparisons, fabs, copysign, bit patterns), evaluated in double precision with round to
// nearest and without contraction to fused multiply-add (the build passes -ffp-contract=off):
// their results depend on the arguments alone. Where a result needs more than 53 bits on the
// way, it is carried as an unevaluated sum of two doubles (a double-double).
//
// Error bounds are in ulps of the exact result (the spacing of doubles at its magnitude; 2^-1074
// for results below 2^-1022), for every double argument. They follow from the error budget
// written at each routine in fp_math.cc (the double-double result before the last rounding is
// within 2^-66 of the exact one, relatively, or 2^-58 for pow); tests/fp_math_test.py checks them
// against 100-bit references on 200000 random and many edge arguments per routine, where no result
// was farther than 0.5 ulp and a hair (the nearly halfway cases). So the result is the correctly
// rounded one but where the exact result lies within about 2^-14 ulp of halfway between two
// doubles: an exact result that is a double (exp10(3), log10(1000), pow(2, -1074), hypot(3, 4))
// comes out exactly, one that lies exactly halfway (10^23, 3^34) may round either way.
//
// Special arguments give what C99's Annex F asks of the C functions: log(+-0) = -inf, the log of
// a negative number NaN, overflow inf, underflow 0 or a subnormal, NaN in gives NaN out (with no
// particular sign or payload), and the signed zeros and infinities of atan2 and pow.
#pragma once

#include <complex>

// The natural logarithm; within 0.5 + 2^-13 ulp.
double fp_log(double x);

// The logarithm to base 10; within 0.5 + 2^-13 ulp. Exact for the powers of ten 10^0..10^22.
double fp_log10(double x);

// e^x; within 0.5 + 2^-13 ulp, also in the subnormal range (one rounding).
double fp_exp(double x);

// 10^x, for power ratios such as 10^(dB/10); within 0.5 + 2^-13 ulp, so exact where 10^x is a
// double (the integers 0..22).
double fp_exp10(double x);

// x^y as C's pow, through e^(y log x) in double-double: for x > 0 within 0.5 + 2^-5 ulp (the
// budget allows for |y log x| up to 745 with the logarithm's relative error); for x < 0 and
// integral y the same magnitude with the sign of (-1)^y; NaN for x < 0 and y not integral.
double fp_pow(double x, double y);

// The angle of the point (x, y) in [-pi, pi], as C's atan2; within 0.5 + 2^-13 ulp.
double fp_atan2(double y, double x);

// sqrt(x^2 + y^2) without overflow or underflow on the way; within 0.5 + 2^-13 ulp. inf when
// either is infinite, even with a NaN.
double fp_hypot(double x, double y);

// The product a b by the four-product formula (re = ar br - ai bi, im = ar bi + ai br), each
// product and sum rounded once; normwise relative error below (1 + sqrt 2) 2^-53 when no part
// overflows or underflows. Infinities are recovered from NaN results as C99's Annex G asks.
std::complex<double> fp_cmul(std::complex<double> a, std::complex<double> b);

// The quotient a / b by Smith's method (with Baudin and Smith's fallbacks where a product
// underflows), the parts of a and b first scaled by powers of two so that nothing overflows or
// underflows on the way; normwise relative error below 7.5 2^-53 when the quotient is normal.
// a / 0 and the infinite cases as C99's Annex G asks.
std::complex<double> fp_cdiv(std::complex<double> a, std::complex<double> b);

// |z| = fp_hypot(real, imag).
double fp_cabs(std::complex<double> z);
