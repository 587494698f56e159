// The yardstick of the S-parameter sweep: the cheapest program that writes the rows of Velt's
// sweep tables in --format csv, the same 30 columns of every point in the same shortest form.
// It knows the two ladders it sweeps (the T and the Pi) and computes each point in closed form
// with std::complex<double> and the C library: the ABCD matrix of the ladder, the S-parameters,
// the port impedances and the derivative of the denominator for the group delay, then
// std::to_chars into one buffer and fwrite. Its values agree with Velt's to rounding (run.sh
// compares them), not bit for bit: Velt's solve is general and correctly rounded where this one
// is not.
//
//   velt_sweep_floor Z1 Z2 START STOP POINTS CP LS T1 T2 T3 P1 P2 P3
//
// (T1..T3 the T-pad's arms R1 R2 R3, P1..P3 the Pi-pad's, in ohms; a linear grid.)

#include <charconv>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using cplx = std::complex<double>;

constexpr double TWO_PI = 6.283185307179586476925286766559;
constexpr double DEGREES = 57.295779513082320876798154814105;
constexpr double NOISE_REFERENCE_K = 290;

struct abcd {
    cplx a, b, c, d;
};

abcd times(const abcd& x, const abcd& y) {
    return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c,
            x.c * y.b + x.d * y.d};
}

// The product's derivative: x' y + x y'.
abcd times_d(const abcd& x, const abcd& dx, const abcd& y, const abcd& dy) {
    const abcd p = times(dx, y), q = times(x, dy);
    return {p.a + q.a, p.b + q.b, p.c + q.c, p.d + q.d};
}

// A part: R + jwL in parallel with jwC; its impedance and the derivative by w.
void part(double r, double w, double cp, double ls, cplx& z, cplx& dz) {
    const cplx zs(r, w * ls);
    const cplx y = 1.0 / zs + cplx(0, w * cp);
    const cplx dy = cplx(0, cp) - cplx(0, ls) / (zs * zs);
    z = 1.0 / y;
    dz = -dy / (y * y);
}

void series(const cplx& z, const cplx& dz, abcd& m, abcd& dm) {
    m = {1, z, 0, 1};
    dm = {0, dz, 0, 0};
}

void shunt(const cplx& z, const cplx& dz, abcd& m, abcd& dm) {
    m = {1, 0, 1.0 / z, 1};
    dm = {0, 0, -dz / (z * z), 0};
}

char* number(char* p, double v) {
    if (v == 0) v = 0;
    if (std::isnan(v)) {
        *p++ = 'n', *p++ = 'a', *p++ = 'n';
        return p;
    }
    if (std::isinf(v)) {
        if (v < 0) *p++ = '-';
        *p++ = 'i', *p++ = 'n', *p++ = 'f';
        return p;
    }
    return std::to_chars(p, p + 32, v).ptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 14) {
        std::fprintf(stderr,
                     "usage: velt_sweep_floor Z1 Z2 START STOP POINTS CP LS T1 T2 T3 P1 P2 P3\n");
        return 2;
    }
    double v[14];
    for (int i = 1; i < 14; ++i)
        v[i] = std::strtod(argv[i], nullptr);
    const double z1 = v[1], z2 = v[2], start = v[3], stop = v[4], cp = v[6], ls = v[7];
    const int points = static_cast<int>(v[5]);
    const double root = std::sqrt(z1 * z2);
    std::vector<char> out(1 << 20);
    std::size_t used = 0;
    auto flush = [&] {
        std::fwrite(out.data(), 1, used, stdout);
        used = 0;
    };
    const char* header =
        "table,type,column,freq_hz,s11_re,s11_im,s12_re,s12_im,s21_re,s21_im,s22_re,s22_im,"
        "s11_db,s12_db,s21_db,s22_db,return_loss1_db,return_loss2_db,vswr1,vswr2,z_port1_re_ohm,"
        "z_port1_im_ohm,z_port2_re_ohm,z_port2_im_ohm,s11_deg,s12_deg,s21_deg,s22_deg,"
        "group_delay_s,noise_figure_db\n";
    for (int pad = 0; pad < 2; ++pad) {
        const double* r = v + 8 + 3 * pad;
        const std::string lead = pad == 0 ? "sweep,t,exact," : "sweep,pi,exact,";
        std::fputs(pad == 0 ? "\n" : "\n", stdout);
        std::fputs(header, stdout);
        for (int i = 0; i < points; ++i) {
            const double f = i == 0 ? start
                             : i == points - 1
                                 ? stop
                                 : start + (stop - start) * (double(i) / (points - 1));
            const double w = TWO_PI * f;
            cplx z[3], dz[3];
            for (int k = 0; k < 3; ++k)
                part(r[k], w, cp, ls, z[k], dz[k]);
            abcd m1, d1, m2, d2, m3, d3;
            if (pad == 0) {  // R1 series, R3 shunt, R2 series
                series(z[0], dz[0], m1, d1);
                shunt(z[2], dz[2], m2, d2);
                series(z[1], dz[1], m3, d3);
            } else {  // R1 shunt, R3 series, R2 shunt
                shunt(z[0], dz[0], m1, d1);
                series(z[2], dz[2], m2, d2);
                shunt(z[1], dz[1], m3, d3);
            }
            const abcd m12 = times(m1, m2), d12 = times_d(m1, d1, m2, d2);
            const abcd m = times(m12, m3), dm = times_d(m12, d12, m3, d3);
            const cplx den = m.a * z2 + m.b + m.c * z1 * z2 + m.d * z1;
            const cplx dden = dm.a * z2 + dm.b + dm.c * z1 * z2 + dm.d * z1;
            cplx s[2][2];
            s[0][0] = (m.a * z2 + m.b - m.c * z1 * z2 - m.d * z1) / den;
            s[1][0] = 2 * root / den;
            s[0][1] = 2 * root * (m.a * m.d - m.b * m.c) / den;
            s[1][1] = (-m.a * z2 + m.b - m.c * z1 * z2 + m.d * z1) / den;
            const cplx zp[2] = {(m.a * z2 + m.b) / (m.c * z2 + m.d),
                                (m.d * z1 + m.b) / (m.c * z1 + m.a)};
            double mag[2][2], row[30];
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) {
                    mag[a][b] = std::abs(s[a][b]);
                    if (a == b && mag[a][b] < 1e-15) mag[a][b] = 0;
                }
            int n = 0;
            row[n++] = f;
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) {
                    row[n++] = s[a][b].real();
                    row[n++] = s[a][b].imag();
                }
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b)
                    row[n++] = 20 * std::log10(mag[a][b]);
            for (int a = 0; a < 2; ++a)
                row[n++] = mag[a][a] == 0 ? INFINITY : -20 * std::log10(mag[a][a]);
            for (int a = 0; a < 2; ++a)
                row[n++] = mag[a][a] < 1 ? (1 + mag[a][a]) / (1 - mag[a][a]) : INFINITY;
            for (int a = 0; a < 2; ++a) {
                row[n++] = zp[a].real();
                row[n++] = zp[a].imag();
            }
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b)
                    row[n++] =
                        mag[a][b] == 0 ? 0 : std::atan2(s[a][b].imag(), s[a][b].real()) * DEGREES;
            // S21 = 2 root / den: its phase falls as den's rises.
            row[n++] = (dden / den).imag();
            const double gain = std::norm(s[1][0]) / (1 - std::norm(s[1][1]));
            row[n++] = 10 * std::log10(1 + 290 / NOISE_REFERENCE_K * (1 / gain - 1));
            if (used + 2048 > out.size()) flush();
            char* p = out.data() + used;
            for (char c : lead)
                *p++ = c;
            for (int k = 0; k < n; ++k) {
                if (k) *p++ = ',';
                p = number(p, row[k]);
            }
            *p++ = '\n';
            used = static_cast<std::size_t>(p - out.data());
        }
        flush();
    }
    return 0;
}
