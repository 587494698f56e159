// The routines of fp_math.h. Each reduces its argument exactly or in double-double, evaluates a
// short polynomial, and adds the pieces in double-double, so that the one rounding that matters
// is the last one, of a double-double whose relative error is far below 2^-53.
//
// The double-double steps are Knuth's two-sum, Dekker's fast two-sum and Dekker's product with
// Veltkamp's split; none uses a fused multiply-add, and all are exact under round to nearest in
// double precision when nothing overflows or underflows. The callers keep their operands in
// ranges where that holds.
#include "engine/fp_math.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// The build passes -ffp-contract=off; this keeps the double-double steps exact when the file is
// built on its own with a compiler that contracts by default (clang's -ffp-contract=fast alone
// overrides it).
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

static_assert(std::numeric_limits<double>::is_iec559, "fp_math needs IEEE 754 doubles");
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "fp_math needs double operations evaluated in double precision (FLT_EVAL_METHOD 0)"
#endif

namespace {

#include "engine/fp_math_tables.inc"

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

// An unevaluated sum hi + lo with |lo| <= ulp(hi) / 2 (or nearly so) once normalized.
struct dd {
    double hi, lo;
};

uint64_t bits_of(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

double double_of(uint64_t u) {
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// 2^k for -1022 <= k <= 1023.
double pow2(int k) {
    return double_of(static_cast<uint64_t>(k + 1023) << 52);
}

// The binary exponent of finite x > 0: x in [2^e, 2^(e+1)).
int exponent_of(double x) {
    if (x < 0x1p-1022) return static_cast<int>(bits_of(x * 0x1p64) >> 52) - 1023 - 64;
    return static_cast<int>(bits_of(x) >> 52) - 1023;
}

// x 2^n, rounded once unless the result is subnormal and n < -1022.
double times_pow2(double x, int n) {
    if (n > 1023) return x * pow2(1023) * pow2(n - 1023);
    if (n < -1022) return x * pow2(n + 600) * pow2(-600);
    return x * pow2(n);
}

// a + b = s + e exactly (Knuth).
dd two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a + b = s + e exactly when |a| >= |b| or a = 0 (Dekker).
dd fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a = hi + lo with hi of 26 significant bits and lo of 26 (Veltkamp); |a| < 2^995.
dd split(double a) {
    const double t = 134217729.0 * a;  // 2^27 + 1
    const double hi = t - (t - a);
    return {hi, a - hi};
}

// a b = p + e exactly (Dekker); |a|, |b| < 2^995 and e not below the normal range.
dd two_prod(double a, double b) {
    const double p = a * b;
    const dd as = split(a);
    const dd bs = split(b);
    return {p, ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo};
}

// As two_prod when b has at most 26 significant bits: then b needs no split.
dd two_prod_short(double a, double b) {
    const double p = a * b;
    const dd as = split(a);
    return {p, (as.hi * b - p) + as.lo * b};
}

// (v.hi + v.lo) 2^k rounded once, for v.hi = fl(v.hi + v.lo) > 0 and -2045 <= k <= 0. Below
// 2^-1022 the result is rounded to a multiple of 2^-1074 in the scaled domain, where that
// multiple is 2^(-1074 - k): adding b = 2^(-1022 - k), whose ulp it is, rounds there.
double scale_down(dd v, int k) {
    const double b = pow2(-1022 - k);
    if (v.hi >= b) return k >= -1022 ? v.hi * pow2(k) : v.hi * pow2(k + 600) * pow2(-600);
    const dd s = fast_two_sum(b, v.hi);
    const double r = s.hi + (s.lo + v.lo);
    // r - b is exact and so is its scaling: the result is a multiple of 2^-1074 below 2^-1022.
    return (r - b) * pow2(k + 600) * pow2(-600);
}

// (v.hi + v.lo) 2^k rounded once, for v.hi = fl(v.hi + v.lo) in (0, 2) and k <= 1024: inf when
// it overflows.
double scale(dd v, int k) {
    if (k > 1023) return v.hi * pow2(1023) * pow2(k - 1023);
    if (k >= 0) return v.hi * pow2(k);
    return scale_down(v, k);
}

// log(x) as a double-double, for finite x > 0; relative error below 2^-68.
//
// x = 2^k z with z in [0x1.6p-1, 0x1.6p+0), taken from the bit pattern; z lies in one of 256
// subintervals, whose table entry holds invc near the reciprocal of its centre (20 bits, or 1
// for the two subintervals beside 1) and logc = -log(invc) to 106 bits. Then
//   log(x) = k ln2 + logc + log1p(r),  r = z invc - 1, |r| <= 2^-8,
// where z invc is exact as a double-double (invc is short) and so is r. log1p(r) is
// r - r^2/2 (r^2 exact by Dekker) + r^3 (1/3 - r/4 + ... + r^6/9) in double: the terms left out
// are below 2^-75 |r|, and the polynomial, at most r^2/3 <= 2^-17.5 of |r|, carries rounding
// errors of a few 2^-53 of itself, below 2^-68.5 |r|. k ln2 is exact in its head (LN2_HI has 42
// bits). Away from x = 1 the result is at least 2^-9 and |r| at most 2^-9; near 1 (logc = 0)
// the result is log1p(r) itself. The pieces are added in double-double.
dd log_dd(double x) {
    uint64_t ix = bits_of(x);
    int k = 0;
    if (ix < 0x0010000000000000) {  // subnormal: scale into the normal range
        ix = bits_of(x * 0x1p54);
        k = -54;
    }
    const uint64_t off = 0x3fe6000000000000;  // 0x1.6p-1
    const uint64_t tmp = ix - off;
    const int i = static_cast<int>((tmp >> 44) & 0xff);
    // The exponent field of tmp, as a signed number (ix < off wraps around).
    k += static_cast<int>((tmp >> 52) & 0xfff) - ((tmp >> 63) ? 0x1000 : 0);
    const double z = double_of(ix - (tmp & (uint64_t{0xfff} << 52)));
    const log_entry& t = LOG_TABLE[i];

    // r = z invc - 1: z invc is within 2^-8 of 1, so p.hi - 1 is exact (Sterbenz).
    const dd p = two_prod_short(z, t.invc);
    const dd r = fast_two_sum(p.hi - 1.0, p.lo);

    const dd sq = two_prod(r.hi, r.hi);
    const double h2 = -0.5 * sq.hi;
    const double l2 = -0.5 * sq.lo - r.hi * r.lo;
    const double rh = r.hi;
    const double poly =
        rh * sq.hi *
        (0x1.5555555555555p-2 +
         rh * (-0x1p-2 + rh * (0x1.999999999999ap-3 +
                               rh * (-0x1.5555555555555p-3 +
                                     rh * (0x1.2492492492492p-3 +
                                           rh * (-0x1p-3 + rh * 0x1.c71c71c71c71cp-4))))));

    const double kd = static_cast<double>(k);
    const dd s1 = two_sum(kd * LN2_HI, t.logc_hi);
    const dd s2 = two_sum(s1.hi, rh);
    const dd s3 = two_sum(s2.hi, h2);
    const double lo = s1.lo + s2.lo + s3.lo + (kd * LN2_LO + t.logc_lo + r.lo + l2 + poly);
    return fast_two_sum(s3.hi, lo);
}

// e^(xh + xl) = (result) 2^scale, result within (0.99, 2) and of relative error below 2^-70,
// for |xh| <= 1500 and |xl| <= ulp(xh).
//
// x = k ln2/128 + r with k the nearest integer to x 128/ln2, so |r| <= ln2/256 < 2^-8.5; the
// three parts of ln2/128 make k ln2/128 exact to 2^-120 and r exact as a double-double to
// 2^-100. Then e^x = 2^(k div 128) 2^(j/128) (1 + p), j = k mod 128 from the table, and
// p = e^r - 1 = r + r^2/2 (Dekker) + r^3 (1/6 + ... + r^4/5040) in double: the terms left out are
// below 2^-80 and the rounding errors of the polynomial below 2^-79.
dd exp_reduced(double xh, double xl, int& scale_exp) {
    constexpr double shift = 0x1.8p52;  // adding it rounds to an integer
    double kd = xh * EXP_INV_C + shift;
    kd -= shift;
    const int k = static_cast<int>(kd);
    const dd t1 = two_sum(xh, -(kd * EXP_C1));  // kd * EXP_C1 is exact
    const dd t2 = two_sum(t1.hi, -(kd * EXP_C2));
    const dd r = two_sum(t2.hi, t2.lo + t1.lo + (xl - kd * EXP_C3));

    const dd sq = two_prod(r.hi, r.hi);
    const double rh = r.hi;
    const double poly = rh * sq.hi *
                        (0x1.5555555555555p-3 +
                         rh * (0x1.5555555555555p-5 +
                               rh * (0x1.1111111111111p-7 +
                                     rh * (0x1.6c16c16c16c17p-10 + rh * 0x1.a01a01a01a01ap-13))));
    const dd p0 = fast_two_sum(rh, 0.5 * sq.hi);
    const double pl = p0.lo + (r.lo + (0.5 * sq.lo + rh * r.lo) + poly);

    const unsigned j = static_cast<unsigned>(k) & 127u;
    scale_exp = (k - static_cast<int>(j)) / 128;
    const double th = EXP_TABLE[j][0];
    const double tl = EXP_TABLE[j][1];
    const dd u = two_prod(th, p0.hi);
    const dd s = fast_two_sum(th, u.hi);
    const double lo = s.lo + (u.lo + (th * pl + tl * (1.0 + p0.hi)));
    return fast_two_sum(s.hi, lo);
}

// e^(xh + xl) rounded once, for xh within [-746, 710].
double exp_dd(double xh, double xl) {
    int k;
    const dd v = exp_reduced(xh, xl, k);
    return scale(v, k);
}

// t = num/den as a double-double, for 0 < num <= den with den in [2^-480, 2^430]; the
// remainder num - q den is exact (Dekker's product), so t is good to about 2^-104.
dd div_dd(double num, double den) {
    const double q = num / den;
    const dd p = two_prod(q, den);
    return {q, ((num - p.hi) - p.lo) / den};
}

// atan(t) as a double-double, for t in [2^-60, 1]: relative error below 2^-67.
//
// With c = i/64 the nearest step to t, atan(t) = atan(c) + atan(u), u = (t - c)/(1 + t c),
// |u| <= 2^-7: t - c is exact (Sterbenz), t c is exact by Dekker (c has 7 bits), and u is
// divided out as a double-double. atan(u) = u - u^3 (1/3 - u^2/5 + ... + u^8/11): the terms left
// out are below 2^-84 |u| and the rounding errors of the polynomial below 2^-67.5 |u|.
dd atan_dd(dd t) {
    const int i = static_cast<int>(t.hi * 64.0 + 0.5);
    const double c = i * 0x1p-6;
    const dd num = two_sum(t.hi - c, t.lo);
    const dd tc = two_prod_short(t.hi, c);
    const dd den = fast_two_sum(1.0, tc.hi);
    const double den_lo = den.lo + (tc.lo + t.lo * c);
    const double uh = num.hi / den.hi;
    const dd pu = two_prod(uh, den.hi);
    const double ul = (((num.hi - pu.hi) - pu.lo) + (num.lo - uh * den_lo)) / den.hi;

    const double u2 = uh * uh;
    const double poly = uh * u2 *
                        (-0x1.5555555555555p-2 +
                         u2 * (0x1.999999999999ap-3 +
                               u2 * (-0x1.2492492492492p-3 +
                                     u2 * (0x1.c71c71c71c71cp-4 - u2 * 0x1.745d1745d1746p-4))));
    const dd s = two_sum(ATAN_TABLE[i][0], uh);
    const double lo = s.lo + (ATAN_TABLE[i][1] + (ul + poly));
    return fast_two_sum(s.hi, lo);
}

// a - b for double-doubles with |a| > 2 |b|, and a + b, rounded once to a double.
double dd_sub(double ah, double al, dd b) {
    const dd s = two_sum(ah, -b.hi);
    return s.hi + (s.lo + (al - b.lo));
}

double dd_add(double ah, double al, dd b) {
    const dd s = two_sum(ah, b.hi);
    return s.hi + (s.lo + (al + b.lo));
}

bool is_odd_integer(double y) {
    // Doubles from 2^53 up are even.
    return std::fabs(y) < 0x1p53 && y == std::trunc(y) && std::trunc(y * 0.5) != y * 0.5;
}

}  // namespace

double fp_log(double x) {
    if (!(x > 0.0) || x == INF) {
        if (x == 0.0) return -INF;
        if (x < 0.0) return NAN_VALUE;
        return x + x;  // NaN or +inf
    }
    return log_dd(x).hi;
}

double fp_log10(double x) {
    if (!(x > 0.0) || x == INF) {
        if (x == 0.0) return -INF;
        if (x < 0.0) return NAN_VALUE;
        return x + x;
    }
    const dd l = log_dd(x);
    const dd p = two_prod(l.hi, INV_LN10_HI);
    return p.hi + (p.lo + (l.hi * INV_LN10_LO + l.lo * INV_LN10_HI));
}

double fp_exp(double x) {
    // e^710 overflows, e^-746 is below half the least subnormal.
    if (!(x <= 710.0)) return x > 0.0 ? INF : x + x;  // overflow, or NaN
    if (x < -746.0) return 0.0;
    return exp_dd(x, 0.0);
}

double fp_exp10(double x) {
    // 10^309 overflows, 10^-330 is below half the least subnormal.
    if (!(x <= 309.0)) return x > 0.0 ? INF : x + x;
    if (x < -330.0) return 0.0;
    // x ln10 as a double-double: its head by Dekker, good to 2^-96 with |x| <= 330.
    const dd p = two_prod(x, LN10_HI);
    const dd z = fast_two_sum(p.hi, p.lo + x * LN10_LO);
    return exp_dd(z.hi, z.lo);
}

double fp_pow(double x, double y) {
    if (y == 0.0 || x == 1.0) return 1.0;  // even for a NaN
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double ax = std::fabs(x);
    if (std::isinf(y)) {
        if (ax == 1.0) return 1.0;  // (-1)^+-inf
        return (ax < 1.0) == (y > 0.0) ? 0.0 : INF;
    }
    const bool odd = is_odd_integer(y);
    if (x == 0.0) return y < 0.0 ? (odd ? std::copysign(INF, x) : INF) : (odd ? x : 0.0);
    if (std::isinf(x)) {
        const double m = y < 0.0 ? 0.0 : INF;
        return x < 0.0 && odd ? -m : m;
    }
    double sign = 1.0;
    if (x < 0.0) {
        if (y != std::trunc(y)) return NAN_VALUE;
        if (odd) sign = -1.0;
    }
    // The smallest |log x| for x != 1 is above 2^-54, so from |y| = 2^64 on, |y log x| > 1024.
    if (std::fabs(y) >= 0x1p64) {
        if (ax == 1.0) return 1.0;  // (-1)^y, y even
        return (ax > 1.0) == (y > 0.0) ? INF : 0.0;
    }
    // y log|x| as a double-double; exp's argument is then good to 2^-60 absolutely at worst.
    const dd l = log_dd(ax);
    const dd p = two_prod(y, l.hi);
    const dd z = fast_two_sum(p.hi, p.lo + y * l.lo);
    if (z.hi > 710.0) return sign * INF;
    if (z.hi < -746.0) return sign * 0.0;
    return sign * exp_dd(z.hi, z.lo);
}

double fp_atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (y == 0.0) return std::signbit(x) ? std::copysign(PI_HI, y) : y;
    if (x == 0.0) return std::copysign(PI_2_HI, y);
    if (std::isinf(x)) {
        if (std::isinf(y)) return std::copysign(x > 0.0 ? PI_4 : PI_3_4, y);
        return x > 0.0 ? std::copysign(0.0, y) : std::copysign(PI_HI, y);
    }
    if (std::isinf(y)) return std::copysign(PI_2_HI, y);

    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const bool swapped = ay > ax;
    double num = swapped ? ax : ay;
    double den = swapped ? ay : ax;
    // theta = atan(num/den) in [0, pi/4].
    dd theta;
    const double q = num / den;
    if (q < 0x1p-60) {
        // atan(q) = q (1 - q^2/3 + ...) with q^2/3 < 2^-121: q, correctly rounded, is the answer.
        if (!swapped && x > 0.0) return std::copysign(q, y);
        theta = {q, 0.0};
    } else {
        // Scale into the range of div_dd (num >= 2^-60 den).
        if (den > 0x1p400) {
            num *= 0x1p-600;
            den *= 0x1p-600;
        } else if (den < 0x1p-400) {
            num *= 0x1p600;
            den *= 0x1p600;
        }
        theta = atan_dd(div_dd(num, den));
    }
    double r;
    if (!swapped) {
        r = x > 0.0 ? theta.hi + theta.lo : dd_sub(PI_HI, PI_LO, theta);
    } else {
        r = x > 0.0 ? dd_sub(PI_2_HI, PI_2_LO, theta) : dd_add(PI_2_HI, PI_2_LO, theta);
    }
    return std::copysign(r, y);
}

double fp_hypot(double x, double y) {
    double a = std::fabs(x);
    double b = std::fabs(y);
    if (std::isinf(a) || std::isinf(b)) return INF;
    if (std::isnan(a) || std::isnan(b)) return a + b;
    if (a < b) {
        const double t = a;
        a = b;
        b = t;
    }
    // b = 0, or b/a < 2^-60: the result is a (1 + (b/a)^2/2) and rounds to a.
    if (b == 0.0 || b < a * 0x1p-60) return a;
    // Scale a into [2^-474, 2^424]: then a^2 and its Dekker parts are normal; b^2 may underflow
    // only where it is below 2^-1000 a^2.
    int k = 0;
    if (a > 0x1p300) {
        a *= 0x1p-600;
        b *= 0x1p-600;
        k = 600;
    } else if (a < 0x1p-300) {
        a *= 0x1p600;
        b *= 0x1p600;
        k = -600;
    }
    const dd a2 = two_prod(a, a);
    const dd b2 = two_prod(b, b);
    const dd s = fast_two_sum(a2.hi, b2.hi);
    const double sl = s.lo + (a2.lo + b2.lo);
    // The square root of s.hi + sl by one Newton step from the rounded root of s.hi.
    const double r = std::sqrt(s.hi);
    const dd rr = two_prod(r, r);
    const double c = (((s.hi - rr.hi) - rr.lo) + sl) / (2.0 * r);
    const dd v = fast_two_sum(r, c);
    if (k > 0) return v.hi * pow2(k);  // exact, or inf on overflow
    if (k == 0) return v.hi;
    return scale_down(v, k);
}

std::complex<double> fp_cmul(std::complex<double> z, std::complex<double> w) {
    double a = z.real();
    double b = z.imag();
    double c = w.real();
    double d = w.imag();
    const double ac = a * c;
    const double bd = b * d;
    const double ad = a * d;
    const double bc = b * c;
    double re = ac - bd;
    double im = ad + bc;
    if (std::isnan(re) && std::isnan(im)) {
        // Annex G: an infinite factor makes an infinite product, whatever NaN is beside it.
        bool recalc = false;
        if (std::isinf(a) || std::isinf(b)) {
            a = std::copysign(std::isinf(a) ? 1.0 : 0.0, a);
            b = std::copysign(std::isinf(b) ? 1.0 : 0.0, b);
            if (std::isnan(c)) c = std::copysign(0.0, c);
            if (std::isnan(d)) d = std::copysign(0.0, d);
            recalc = true;
        }
        if (std::isinf(c) || std::isinf(d)) {
            c = std::copysign(std::isinf(c) ? 1.0 : 0.0, c);
            d = std::copysign(std::isinf(d) ? 1.0 : 0.0, d);
            if (std::isnan(a)) a = std::copysign(0.0, a);
            if (std::isnan(b)) b = std::copysign(0.0, b);
            recalc = true;
        }
        if (!recalc && (std::isinf(ac) || std::isinf(bd) || std::isinf(ad) || std::isinf(bc))) {
            // Products that overflowed: the NaNs of inf - inf stand for infinities.
            if (std::isnan(a)) a = std::copysign(0.0, a);
            if (std::isnan(b)) b = std::copysign(0.0, b);
            if (std::isnan(c)) c = std::copysign(0.0, c);
            if (std::isnan(d)) d = std::copysign(0.0, d);
            recalc = true;
        }
        if (recalc) {
            re = INF * (a * c - b * d);
            im = INF * (a * d + b * c);
        }
    }
    return {re, im};
}

namespace {

// One part of Smith's quotient (a + i b)/(c + i d) for |d| <= |c|, r = d/c, t = 1/(c + d r):
// (a + b r) t, with the fallbacks of Baudin and Smith where b r or r underflows to 0.
double smith_part(double a, double b, double c, double d, double r, double t) {
    if (r != 0.0) {
        const double br = b * r;
        if (br != 0.0) return (a + br) * t;
        return a * t + (b * t) * r;
    }
    return (a + d * (b / c)) * t;
}

}  // namespace

std::complex<double> fp_cdiv(std::complex<double> z, std::complex<double> w) {
    double a = z.real();
    double b = z.imag();
    double c = w.real();
    double d = w.imag();
    const double ab = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    const double cd = std::fabs(c) > std::fabs(d) ? std::fabs(c) : std::fabs(d);
    // The quotient is that of the scaled parts times 2^n. a and b are kept below 2^1022, so that
    // |a| + |b| stays in range, and above 2^-969 (as Baudin and Smith do), so that b r keeps its
    // bits; c and d are scaled exactly so that the larger lies in [1, 2), so that the reciprocal
    // t of the denominator c + d r lies in (1/4, 1].
    int n = 0;
    if (ab >= 0x1p1022) {
        a *= 0.5;
        b *= 0.5;
        n = 1;
    } else if (ab < 0x1p-969) {
        a *= 0x1p105;
        b *= 0x1p105;
        n = -105;
    }
    if (cd > 0.0 && cd < INF) {
        const int m = exponent_of(cd);
        const int h = -m / 2;
        c = c * pow2(h) * pow2(-m - h);
        d = d * pow2(h) * pow2(-m - h);
        n -= m;
    }
    double re;
    double im;
    if (std::fabs(d) <= std::fabs(c)) {
        const double r = d / c;
        const double t = 1.0 / (c + d * r);
        re = smith_part(a, b, c, d, r, t);
        im = smith_part(b, -a, c, d, r, t);
    } else {
        const double r = c / d;
        const double t = 1.0 / (d + c * r);
        re = smith_part(b, a, d, c, r, t);
        im = -smith_part(a, -b, d, c, r, t);
    }
    re = times_pow2(re, n);
    im = times_pow2(im, n);
    if (std::isnan(re) && std::isnan(im)) {
        // Annex G: a nonzero over zero is infinite, infinite over finite infinite, finite over
        // infinite zero.
        a = z.real();
        b = z.imag();
        c = w.real();
        d = w.imag();
        if (c == 0.0 && d == 0.0 && (!std::isnan(a) || !std::isnan(b))) {
            re = std::copysign(INF, c) * a;
            im = std::copysign(INF, c) * b;
        } else if ((std::isinf(a) || std::isinf(b)) && std::isfinite(c) && std::isfinite(d)) {
            a = std::copysign(std::isinf(a) ? 1.0 : 0.0, a);
            b = std::copysign(std::isinf(b) ? 1.0 : 0.0, b);
            re = INF * (a * c + b * d);
            im = INF * (b * c - a * d);
        } else if ((std::isinf(c) || std::isinf(d)) && std::isfinite(a) && std::isfinite(b)) {
            c = std::copysign(std::isinf(c) ? 1.0 : 0.0, c);
            d = std::copysign(std::isinf(d) ? 1.0 : 0.0, d);
            re = 0.0 * (a * c + b * d);
            im = 0.0 * (b * c - a * d);
        }
    }
    return {re, im};
}

double fp_cabs(std::complex<double> z) {
    return fp_hypot(z.real(), z.imag());
}
