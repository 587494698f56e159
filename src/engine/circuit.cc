#include "engine/circuit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

constexpr double TWO_PI = 6.283185307179586476925286766559;

bool is_open(cplx z) {
    return std::isinf(z.real()) || std::isinf(z.imag());
}

double magnitude_order(cplx z);
cplx halves(double v);
cplx residual(const cplx* row, const cplx* rowh, cplx b, const cplx* x, const cplx* xh, int n);
bool fused_residuals();
cplx fused_residual(const cplx* row, cplx b, const cplx* x, int n);
bool fused_residual_pair(const cplx* row, const cplx (&b)[2], const cplx* x0, const cplx* x1, int n,
                         cplx (&r)[2]);
void lu_solve_pair(cplx* const* lu, const int* perm, const cplx* inv_pivot, int n,
                   const cplx* const (&b)[2], cplx* const (&y)[2]);

// The linear system of modified nodal analysis: node voltages 1 .. n-1, then one current for each
// branch of zero impedance (links, an ideal source, a shorted port). Its matrices live in the
// buffers given, sized once for the count of unknowns, so that a sweep of one circuit solves
// every point without allocating.
struct mna {
    int nodes;
    int n;     // the unknowns of the whole system
    int used;  // those stamped so far: node voltages, then branches as they are added
    mna_buffers& m;
    cplx** a;   // row pointers into m.a (the factors swap rows by swapping pointers)
    cplx** da;  // d a / d omega, stamped beside a
    cplx* rhs;

    mna(int node_count, int unknowns, mna_buffers& buffers)
        : nodes(node_count), n(unknowns), used(node_count - 1), m(buffers) {
        const std::size_t size = static_cast<std::size_t>(n);
        if (m.size != n) {
            m.size = n;
            m.a.assign(size * size, 0);
            m.da.assign(size * size, 0);
            m.a0.assign(size * size, 0);
            m.a0h.assign(2 * size * size, 0);
            m.rows.assign(2 * size, nullptr);
            m.vec.assign(10 * size, 0);
            m.perm.assign(size, 0);
            m.scaled.reserve(size);
        } else {
            std::fill(m.a.begin(), m.a.end(), cplx(0));
            std::fill(m.da.begin(), m.da.end(), cplx(0));
            std::fill(m.vec.begin(), m.vec.end(), cplx(0));
        }
        a = m.rows.data();
        da = a + n;
        for (std::size_t i = 0; i < size; ++i) {
            a[i] = m.a.data() + i * size;
            da[i] = m.da.data() + i * size;
        }
        rhs = m.vec.data();
    }

    // Buffers of n values each, after the right-hand side: the solution, its derivative and
    // scratch (6 and 7 together hold the halves of the solution's parts, 5 a second residual), then
    // a second right-hand side (8) and its solution (9) for a second drive of the same matrix.
    cplx* vec(int k) {
        return m.vec.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n);
    }

    int unknowns() const { return used; }

    cplx& at(int row, int col) { return a[row][col]; }
    cplx& d_at(int row, int col) { return da[row][col]; }

    // Node k is unknown k - 1; node 0 is the reference and has no unknown. dy is the
    // admittance's derivative by the angular frequency.
    // (Stamped before the factors swap rows, so the rows are in their places in m.a.)
    void admittance(int n1, int n2, cplx y, cplx dy = 0) {
        cplx* const ya = m.a.data();
        cplx* const yd = m.da.data();
        const std::size_t size = static_cast<std::size_t>(n);
        const std::size_t i = static_cast<std::size_t>(n1 - 1),
                          j = static_cast<std::size_t>(n2 - 1);
        if (n1 > 0) {
            ya[i * size + i] += y;
            yd[i * size + i] += dy;
        }
        if (n2 > 0) {
            ya[j * size + j] += y;
            yd[j * size + j] += dy;
        }
        if (n1 > 0 && n2 > 0) {
            ya[i * size + j] -= y;
            yd[i * size + j] -= dy;
            ya[j * size + i] -= y;
            yd[j * size + i] -= dy;
        }
    }

    void inject(int node, cplx current) {
        if (node > 0) rhs[node - 1] += current;
    }

    // A branch that holds v(n1) - v(n2) = e; its current, flowing from n1 through the branch to
    // n2, is the unknown returned.
    int voltage_branch(int n1, int n2, cplx e) {
        const int k = used++;
        if (n1 > 0) {
            at(n1 - 1, k) += 1;
            at(k, n1 - 1) += 1;
        }
        if (n2 > 0) {
            at(n2 - 1, k) -= 1;
            at(k, n2 - 1) -= 1;
        }
        rhs[k] = e;
        return k;
    }

    // Gaussian elimination with partial pivoting and one step of iterative refinement with a
    // residual summed without rounding error, so that the solution is as accurate as a double
    // holds it, as far as the system's condition allows; false when the system is singular.
    // The solution is left in x.
    bool solve(cplx* x) { return factor() && refined_solve(rhs, x); }

    // The factors of the matrix (with the rows that nothing or only capacitors touch made
    // solvable), kept with a copy of the matrix for the residuals; false when it is singular.
    // Every right-hand side solved with them must be 0 in the rows that nothing touches.
    bool factor() {
        // A node that nothing touches (the far port of an open arm, left open) is held at 0 V.
        // One that only capacitors touch (a floating ground plane at DC) takes the voltage it
        // tends to as the frequency falls to 0: its row divided by w, which is d a / d omega.
        m.scaled.clear();
        for (int row = 0; row < nodes - 1; ++row) {
            bool touched = rhs[row] != cplx(0);
            for (int col = 0; col < n && !touched; ++col)
                touched = at(row, col) != cplx(0);
            if (touched) continue;
            bool reactive = false;
            for (int col = 0; col < n && !reactive; ++col)
                reactive = d_at(row, col) != cplx(0);
            if (reactive) {
                std::copy(da[row], da[row] + n, a[row]);
                m.scaled.push_back(row);
            } else {
                at(row, row) = 1;
            }
        }
        const std::size_t size = static_cast<std::size_t>(n);
        cplx* a0 = m.a0.data();
        for (int row = 0; row < n; ++row)
            std::copy(a[row], a[row] + n, a0 + static_cast<std::size_t>(row) * size);
        // The halves of the matrix's parts for the residuals (see residual).
        cplx* a0h = m.a0h.data();
        if (!fused_residuals()) {
            for (std::size_t k = 0; k < size * size; ++k) {
                a0h[2 * k] = halves(a0[k].real());
                a0h[2 * k + 1] = halves(a0[k].imag());
            }
        }
        int* perm = m.perm.data();
        for (int i = 0; i < n; ++i)
            perm[i] = i;
        // LU factors in place: the multipliers below the diagonal.
        for (int col = 0; col < n; ++col) {
            int pivot = col;
            for (int row = col + 1; row < n; ++row)
                if (magnitude_order(at(row, col)) > magnitude_order(at(pivot, col))) pivot = row;
            if (!(magnitude_order(at(pivot, col)) > 0)) return false;
            std::swap(a[col], a[pivot]);
            std::swap(perm[col], perm[pivot]);
            for (int row = col + 1; row < n; ++row) {
                const cplx f = fp_cdiv(at(row, col), at(col, col));
                at(row, col) = f;
                if (f == cplx(0)) continue;
                for (int k = col + 1; k < n; ++k)
                    at(row, k) -= f * at(col, k);
            }
        }
        m.inv_pivot.resize(size);
        for (int k = 0; k < n; ++k) {
            const cplx inv = fp_cdiv(1, at(k, k));
            const double mo = magnitude_order(inv);
            m.inv_pivot[static_cast<std::size_t>(k)] = mo > 0x1p-900 && mo < 0x1p900 ? inv : 0;
        }
        return true;
    }

    // The solution x of the factored system for the right-hand side b, refined once against
    // the residual b - A x summed exactly; false when it is not finite.
    bool refined_solve(const cplx* b, cplx* x) {
        const std::size_t size = static_cast<std::size_t>(n);
        const cplx* a0 = m.a0.data();
        const cplx* a0h = m.a0h.data();
        lu_solve_fast(b, x);
        cplx* r = vec(3);
        bool refinable = true;
        if (fused_residuals()) {
            for (int row = 0; row < n && refinable; ++row) {
                r[row] = fused_residual(a0 + static_cast<std::size_t>(row) * size, b[row], x, n);
                refinable = std::isfinite(r[row].real()) && std::isfinite(r[row].imag());
            }
        } else {
            cplx* xh = vec(6);  // and vec(7)
            for (int k = 0; k < n; ++k) {
                xh[2 * k] = halves(x[k].real());
                xh[2 * k + 1] = halves(x[k].imag());
            }
            for (int row = 0; row < n && refinable; ++row) {
                const std::size_t at_row = static_cast<std::size_t>(row) * size;
                r[row] = residual(a0 + at_row, a0h + 2 * at_row, b[row], x, xh, n);
                refinable = std::isfinite(r[row].real()) && std::isfinite(r[row].imag());
            }
        }
        if (refinable) {
            cplx* d = vec(4);
            lu_solve_fast(r, d);
            for (int k = 0; k < n; ++k)
                x[k] += d[k];
        }
        for (int k = 0; k < n; ++k)
            if (!std::isfinite(x[k].real()) || !std::isfinite(x[k].imag())) return false;
        return true;
    }

    // refined_solve of two right-hand sides, b[j] into x[j] (solved[j] what it returns), with
    // the same operations in the same order for each: with fused residuals, the residuals of a
    // row for both are summed side by side (see fused_residual_pair).
    void refined_pair(const cplx* const (&b)[2], cplx* const (&x)[2], bool (&solved)[2]) {
        if (!fused_residuals()) {
            for (int j = 0; j < 2; ++j)
                solved[j] = refined_solve(b[j], x[j]);
            return;
        }
        const std::size_t size = static_cast<std::size_t>(n);
        const cplx* a0 = m.a0.data();
        lu_solve_pair(a, m.perm.data(), m.inv_pivot.data(), n, b, x);
        cplx* r[2] = {vec(3), vec(5)};
        bool refinable[2] = {true, true};
        for (int row = 0; row < n; ++row) {
            const cplx* a_row = a0 + static_cast<std::size_t>(row) * size;
            const cplx b_row[2] = {b[0][row], b[1][row]};
            cplx pair[2];
            if (!fused_residual_pair(a_row, b_row, x[0], x[1], n, pair))
                for (int j = 0; j < 2; ++j)
                    pair[j] = fused_residual(a_row, b_row[j], x[j], n);
            for (int j = 0; j < 2; ++j) {
                r[j][row] = pair[j];
                refinable[j] =
                    refinable[j] && std::isfinite(pair[j].real()) && std::isfinite(pair[j].imag());
            }
        }
        // (vec(6) holds halves only without fused residuals.)
        cplx* const d[2] = {vec(4), vec(6)};
        if (refinable[0] && refinable[1]) {
            const cplx* const rr[2] = {r[0], r[1]};
            lu_solve_pair(a, m.perm.data(), m.inv_pivot.data(), n, rr, d);
        }
        for (int j = 0; j < 2; ++j) {
            if (refinable[j]) {
                if (!refinable[1 - j]) lu_solve_fast(r[j], d[j]);
                for (int k = 0; k < n; ++k)
                    x[j][k] += d[j][k];
            }
            solved[j] = true;
            for (int k = 0; k < n; ++k)
                if (!std::isfinite(x[j][k].real()) || !std::isfinite(x[j][k].imag()))
                    solved[j] = false;
        }
    }

    // d x / d omega of the solved system, whose right-hand side does not depend on the
    // frequency: A dx = -(dA / d omega) x, with the factors of A; left in dx.
    void derivative(const cplx* x, cplx* dx) {
        cplx* r = vec(3);
        for (int row = 0; row < n; ++row) {
            // (A zero of d a / d omega adds a zero to a sum that is never -0: it is left out.)
            cplx sum = 0;
            for (int k = 0; k < n; ++k) {
                const cplx d = d_at(row, k);
                if (d != cplx(0)) sum -= d * x[k];
            }
            r[row] = sum;
        }
        // A row of capacitors alone, divided by w, does not depend on the frequency: its
        // derivative is (d a / d omega) dx = 0.
        for (int row : m.scaled)
            r[row] = 0;
        lu_solve(r, dx);
    }

    // The forward half of a solve: y = L^-1 P b (distinct buffers).
    void forward_solve(const cplx* b, cplx* y) {
        const int* perm = m.perm.data();
        for (int row = 0; row < n; ++row) {
            cplx sum = b[perm[row]];
            for (int k = 0; k < row; ++k)
                sum -= at(row, k) * y[k];
            y[row] = sum;
        }
    }

    // The solution y of the factored system for the right-hand side b (distinct buffers).
    void lu_solve(const cplx* b, cplx* y) {
        forward_solve(b, y);
        for (int row = n - 1; row >= 0; --row) {
            cplx sum = y[row];
            for (int k = row + 1; k < n; ++k)
                sum -= at(row, k) * y[k];
            y[row] = fp_cdiv(sum, at(row, row));
        }
    }

    // lu_solve with the reciprocals of the pivots that reciprocal_pivots found safe to multiply
    // by, the others divided by.
    void lu_solve_fast(const cplx* b, cplx* y) {
        forward_solve(b, y);
        for (int row = n - 1; row >= 0; --row) {
            cplx sum = y[row];
            for (int k = row + 1; k < n; ++k)
                sum -= at(row, k) * y[k];
            const cplx inv = m.inv_pivot[static_cast<std::size_t>(row)];
            y[row] = inv == cplx(0) ? fp_cdiv(sum, at(row, row)) : sum * inv;
        }
    }
};

// The pivot's measure: |re| + |im|, which orders the candidates as well as the magnitude does
// for this purpose and is exact.
double magnitude_order(cplx z) {
    return std::fabs(z.real()) + std::fabs(z.imag());
}

// Sums of products carried as an unevaluated pair hi + lo (error-free transformations, without
// fused multiply-add), so that b - A x of a row is rounded once.
struct exact_sum {
    double hi = 0, lo = 0;
    void add(double v) {
        const double s = hi + v;
        const double bp = s - hi;
        lo += (hi - (s - bp)) + (v - bp);
        hi = s;
    }
    // p q = h + e exactly, from the halves of p and q (see halves).
    void add_product(double p, double ph, double pl, double q, double qh, double ql) {
        const double h = p * q;
        const double e = ((ph * qh - h) + ph * ql + pl * qh) + pl * ql;
        add(h);
        lo += e;
    }
    // The same with e given (p q - h, from a fused multiply-add).
    void add_product(double h, double e) {
        add(h);
        lo += e;
    }
    double value() const { return hi + lo; }
};

// Veltkamp's split: v = h + l, each of 26 bits or fewer, so that Dekker's products of halves
// are exact. The split of -v is the negated split of v.
cplx halves(double v) {
    constexpr double SPLIT = 134217729.0;  // 2^27 + 1
    const double c = SPLIT * v, h = c - (c - v);
    return {h, v - h};
}

// b - A x of one row, rounded once; rowh and xh hold the halves of the row's and x's parts
// (halves of the real part at 2k, of the imaginary part at 2k + 1).
cplx residual(const cplx* row, const cplx* rowh, cplx b, const cplx* x, const cplx* xh, int n) {
    exact_sum re, im;
    re.add(b.real());
    im.add(b.imag());
    for (int k = 0; k < n; ++k) {
        const cplx a = row[k];
        if (a == cplx(0)) continue;
        const cplx ar = rowh[2 * k], ai = rowh[2 * k + 1];
        const cplx xr = xh[2 * k], xi = xh[2 * k + 1];
        re.add_product(-a.real(), -ar.real(), -ar.imag(), x[k].real(), xr.real(), xr.imag());
        re.add_product(a.imag(), ai.real(), ai.imag(), x[k].imag(), xi.real(), xi.imag());
        im.add_product(-a.real(), -ar.real(), -ar.imag(), x[k].imag(), xi.real(), xi.imag());
        im.add_product(-a.imag(), -ai.real(), -ai.imag(), x[k].real(), xr.real(), xr.imag());
    }
    return {re.value(), im.value()};
}

// The same residual with the error of each product from a fused multiply-add, where the
// processor has one (-ffp-contract=off keeps every other operation as written): p q - h is the
// exact value that Dekker's product of the halves gives too, while neither overflows nor falls
// below 2^-969, so the residual is the same, sooner. A product outside that range takes
// Dekker's way here as well, so that the residual never depends on the processor.
#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>

// Asked of the processor itself on the first sweep, rather than through the compiler's feature
// table, whose start-up constructor would touch pages before every first prompt.
bool fused_residuals() {
    static const bool fma = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
        if (!(c & bit_FMA) || !(c & bit_AVX) || !(c & bit_OSXSAVE)) return false;
        // The system saves the vector registers' upper halves (XCR0 bits 1 and 2).
        unsigned lo = 0, hi = 0;
        __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        return (lo & 6u) == 6u;
    }();
    return fma;
}

__attribute__((target("fma"))) cplx fused_residual(const cplx* row, cplx b, const cplx* x, int n) {
    exact_sum re, im;
    re.add(b.real());
    im.add(b.imag());
    auto product = [](exact_sum& sum, double p, double q) {
        const double h = p * q, size = std::fabs(h);
        if (p == 0 || q == 0 ||
            (size >= 0x1p-969 && size < 0x1p996 && std::fabs(p) < 0x1p996 &&
             std::fabs(q) < 0x1p996)) {
            sum.add_product(h, __builtin_fma(p, q, -h));
        } else {
            const cplx ps = halves(p), qs = halves(q);
            sum.add_product(p, ps.real(), ps.imag(), q, qs.real(), qs.imag());
        }
    };
    for (int k = 0; k < n; ++k) {
        const cplx a = row[k];
        if (a == cplx(0)) continue;
        product(re, -a.real(), x[k].real());
        product(re, a.imag(), x[k].imag());
        product(im, -a.real(), x[k].imag());
        product(im, -a.imag(), x[k].real());
    }
    return {re.value(), im.value()};
}
// fused_residual of one row for two solutions x0 and x1 (with b[0] and b[1]) at once, each
// sum's operations those of fused_residual in the same order, in the lanes of one vector: the
// real and imaginary parts of the first residual, then of the second. False, with r not set,
// when a product falls outside the range of the fused multiply-add's exact error, where
// fused_residual takes Dekker's way.
__attribute__((target("avx,fma"))) bool fused_residual_pair(const cplx* row, const cplx (&b)[2],
                                                            const cplx* x0, const cplx* x1, int n,
                                                            cplx (&r)[2]) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d tiny = _mm256_set1_pd(0x1p-969), huge = _mm256_set1_pd(0x1p996);
    // exact_sum's add of each lane's b, then of each product and its error.
    __m256d hi = zero, lo = zero;
    __m256d v = _mm256_set_pd(b[1].imag(), b[1].real(), b[0].imag(), b[0].real());
    __m256d s = _mm256_add_pd(hi, v), bp = _mm256_sub_pd(s, hi);
    lo = _mm256_add_pd(
        lo, _mm256_add_pd(_mm256_sub_pd(hi, _mm256_sub_pd(s, bp)), _mm256_sub_pd(v, bp)));
    hi = s;
    bool exact = true;
    for (int k = 0; k < n && exact; ++k) {
        const cplx a = row[k];
        if (a == cplx(0)) continue;
        // Lanes: re and im of the first residual, then of the second.
        const __m256d x = _mm256_set_pd(x1[k].imag(), x1[k].real(), x0[k].imag(), x0[k].real());
        const __m256d p[2] = {_mm256_set1_pd(-a.real()),
                              _mm256_set_pd(-a.imag(), a.imag(), -a.imag(), a.imag())};
        const __m256d q[2] = {x, _mm256_permute_pd(x, 0x5)};
        for (int t = 0; t < 2; ++t) {
            const __m256d h = _mm256_mul_pd(p[t], q[t]);
            const __m256d in_range = _mm256_and_pd(
                _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, h), tiny, _CMP_GE_OQ),
                              _mm256_cmp_pd(_mm256_andnot_pd(sign, h), huge, _CMP_LT_OQ)),
                _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, p[t]), huge, _CMP_LT_OQ),
                              _mm256_cmp_pd(_mm256_andnot_pd(sign, q[t]), huge, _CMP_LT_OQ)));
            const __m256d fine = _mm256_or_pd(_mm256_or_pd(_mm256_cmp_pd(p[t], zero, _CMP_EQ_OQ),
                                                           _mm256_cmp_pd(q[t], zero, _CMP_EQ_OQ)),
                                              in_range);
            exact = exact && _mm256_movemask_pd(fine) == 0xf;
            v = h;
            s = _mm256_add_pd(hi, v);
            bp = _mm256_sub_pd(s, hi);
            lo = _mm256_add_pd(
                lo, _mm256_add_pd(_mm256_sub_pd(hi, _mm256_sub_pd(s, bp)), _mm256_sub_pd(v, bp)));
            hi = s;
            lo = _mm256_add_pd(lo, _mm256_fmsub_pd(p[t], q[t], h));
        }
    }
    if (!exact) return false;
    alignas(32) double value[4];
    _mm256_store_pd(value, _mm256_add_pd(hi, lo));
    r[0] = {value[0], value[1]};
    r[1] = {value[2], value[3]};
    return true;
}
// lu_solve_fast of the factors lu (rows by pointer) for two right-hand sides at once, b[j] into
// y[j], in the lanes of one vector as in fused_residual_pair. Each complex product is the
// four-product formula of the complex multiplication, and where both of its parts come out NaN,
// that multiplication itself (which then recovers infinities), so that each solution is the one
// lu_solve_fast gives.
__attribute__((target("avx,fma"))) void lu_solve_pair(cplx* const* lu, const int* perm,
                                                      const cplx* inv_pivot, int n,
                                                      const cplx* const (&b)[2],
                                                      cplx* const (&y)[2]) {
    auto parts = [](const cplx* z) { return reinterpret_cast<const double*>(z); };
    auto parts_out = [](cplx* z) { return reinterpret_cast<double*>(z); };
    for (int pass = 0; pass < 2; ++pass) {
        // The forward half (pass 0), then the backward half (pass 1) without its last step.
        for (int i = 0; i < n; ++i) {
            const int row = pass == 0 ? i : n - 1 - i;
            const cplx* from = pass == 0 ? &b[0][perm[row]] : &y[0][row];
            const cplx* from1 = pass == 0 ? &b[1][perm[row]] : &y[1][row];
            __m256d sum = _mm256_loadu2_m128d(parts(from1), parts(from));
            const int k0 = pass == 0 ? 0 : row + 1, k1 = pass == 0 ? row : n;
            for (int k = k0; k < k1; ++k) {
                // sum - f v, f the first factor: re = fr vr - fi vi, im = fr vi + fi vr.
                const cplx f = lu[row][k];
                const __m256d v = _mm256_loadu2_m128d(parts(&y[1][k]), parts(&y[0][k]));
                __m256d product = _mm256_addsub_pd(
                    _mm256_mul_pd(_mm256_set1_pd(f.real()), v),
                    _mm256_mul_pd(_mm256_set1_pd(f.imag()), _mm256_permute_pd(v, 0x5)));
                const int nan = _mm256_movemask_pd(_mm256_cmp_pd(product, product, _CMP_UNORD_Q));
                if (nan != 0) {
                    alignas(32) double lanes[4];
                    _mm256_store_pd(lanes, product);
                    for (int j = 0; j < 2; ++j) {
                        if (((nan >> (2 * j)) & 3) != 3) continue;
                        const cplx p = f * y[j][k];
                        lanes[2 * j] = p.real();
                        lanes[2 * j + 1] = p.imag();
                    }
                    product = _mm256_load_pd(lanes);
                }
                sum = _mm256_sub_pd(sum, product);
            }
            if (pass == 0) {
                _mm256_storeu2_m128d(parts_out(&y[1][row]), parts_out(&y[0][row]), sum);
                continue;
            }
            const cplx inv = inv_pivot[row];
            alignas(32) double lanes[4];
            _mm256_store_pd(lanes, sum);
            if (inv == cplx(0)) {
                for (int j = 0; j < 2; ++j)
                    y[j][row] = fp_cdiv(cplx(lanes[2 * j], lanes[2 * j + 1]), lu[row][row]);
                continue;
            }
            // sum inv, sum the first factor: re = sr ir - si ii, im = sr ii + si ir.
            const __m256d product = _mm256_addsub_pd(
                _mm256_mul_pd(_mm256_movedup_pd(sum),
                              _mm256_set_pd(inv.imag(), inv.real(), inv.imag(), inv.real())),
                _mm256_mul_pd(_mm256_permute_pd(sum, 0xf),
                              _mm256_set_pd(inv.real(), inv.imag(), inv.real(), inv.imag())));
            const int nan = _mm256_movemask_pd(_mm256_cmp_pd(product, product, _CMP_UNORD_Q));
            alignas(32) double out[4];
            _mm256_store_pd(out, product);
            for (int j = 0; j < 2; ++j)
                y[j][row] = ((nan >> (2 * j)) & 3) == 3 ? cplx(lanes[2 * j], lanes[2 * j + 1]) * inv
                                                        : cplx(out[2 * j], out[2 * j + 1]);
        }
    }
}
#else
bool fused_residuals() {
    return false;
}

cplx fused_residual(const cplx*, cplx, const cplx*, int) {
    return 0;
}

bool fused_residual_pair(const cplx*, const cplx (&)[2], const cplx*, const cplx*, int,
                         cplx (&)[2]) {
    return false;
}

void lu_solve_pair(cplx* const*, const int*, const cplx*, int, const cplx* const (&)[2],
                   cplx* const (&)[2]) {}
#endif

// Admittance of one part: 1 / (R + jwL) + jwC.
cplx part_admittance(double ohms, double freq_hz, const parasitics& model) {
    const double w = TWO_PI * freq_hz;
    cplx y = cplx(0, w * model.cp_farad);
    if (!std::isinf(ohms)) y += fp_cdiv(1, cplx(ohms, w * model.ls_henry));
    return y;
}

// Its derivative by w: jC - jL / (R + jwL)^2.
cplx part_admittance_derivative(double ohms, double freq_hz, const parasitics& model) {
    const double w = TWO_PI * freq_hz;
    cplx dy = cplx(0, model.cp_farad);
    if (!std::isinf(ohms)) {
        const cplx z = cplx(ohms, w * model.ls_henry);
        dy -= fp_cdiv(cplx(0, model.ls_henry), z * z);
    }
    return dy;
}

bool same_bits(double x, double y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
}

bool same_bits(cplx x, cplx y) {
    return same_bits(x.real(), y.real()) && same_bits(x.imag(), y.imag());
}

// fp_cdiv(num, den); with remember, the value computed before for the same arguments, bit for bit.
cplx quotient(mna_buffers& m, cplx num, cplx den) {
    if (!m.remember) return fp_cdiv(num, den);
    for (const mna_buffers::quotient& q : m.quotients)
        if (same_bits(q.num, num) && same_bits(q.den, den)) return q.value;
    const cplx value = fp_cdiv(num, den);
    constexpr std::size_t KEPT = 8;  // a sweep asks for five
    if (m.quotients.size() < KEPT) m.quotients.push_back({num, den, value});
    return value;
}

// The admittance of every part of at least 1 ohm and its derivative, in m.parts_y and
// m.parts_dy; with remember, kept while the parts, the frequency and the model stay the same.
void part_admittances(mna_buffers& m, const circuit& c, double freq_hz, const parasitics& model) {
    const std::size_t n = c.parts.size();
    bool valid = m.remember && m.parts_valid && m.parts_ohms.size() == n &&
                 same_bits(m.parts_freq, freq_hz) &&
                 same_bits(m.parts_model.cp_farad, model.cp_farad) &&
                 same_bits(m.parts_model.ls_henry, model.ls_henry);
    for (std::size_t i = 0; i < n && valid; ++i)
        valid = same_bits(m.parts_ohms[i], c.parts[i].ohms);
    if (valid) return;
    m.parts_ohms.resize(n);
    m.parts_y.resize(n);
    m.parts_dy.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double ohms = c.parts[i].ohms;
        m.parts_ohms[i] = ohms;
        if (std::fabs(ohms) < 1) {
            m.parts_y[i] = m.parts_dy[i] = 0;  // a branch of its own, not an admittance
            continue;
        }
        // Parts of the same value (the two series arms of a symmetric T, the legs of an H)
        // have the same admittance, bit for bit.
        std::size_t same = 0;
        while (same < i && !same_bits(m.parts_ohms[same], ohms))
            ++same;
        if (same < i) {
            m.parts_y[i] = m.parts_y[same];
            m.parts_dy[i] = m.parts_dy[same];
        } else {
            m.parts_y[i] = part_admittance(ohms, freq_hz, model);
            m.parts_dy[i] = part_admittance_derivative(ohms, freq_hz, model);
        }
    }
    m.parts_valid = true;
    m.parts_freq = freq_hz;
    m.parts_model = model;
}

// The unknowns of the circuit itself: a voltage for each node but the reference, a current for
// each part below 1 ohm and each inductor.
int circuit_unknowns(const circuit& c) {
    int unknowns = c.node_count - 1;
    for (const circuit_part& p : c.parts)
        unknowns += std::fabs(p.ohms) < 1;
    for (const circuit_reactance& r : c.reactances)
        unknowns += r.kind == reactance_kind::inductor;
    return unknowns;
}

// The parts and the board's elements into the system, their branches first after the node
// voltages, in the order of the parts and then of the reactances.
void stamp_circuit(mna& m, const circuit& c, double freq_hz, const parasitics& model) {
    // Links are wires: a branch of their own, and so is every part below 1 ohm: a branch
    // current with v(a) - v(b) = Z I keeps the system well conditioned where an admittance of
    // 1e15 siemens beside one of 0.01 would swamp it. (The parallel capacitance of such a part
    // is stamped as an admittance beside its branch.) An open part without parasitics adds
    // nothing.
    const double w = TWO_PI * freq_hz;
    part_admittances(m.m, c, freq_hz, model);
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
        const circuit_part& p = c.parts[i];
        if (std::fabs(p.ohms) < 1) {
            const int k = m.voltage_branch(p.a, p.b, 0);
            m.at(k, k) -= cplx(p.ohms, w * model.ls_henry);
            m.d_at(k, k) -= cplx(0, model.ls_henry);
            m.admittance(p.a, p.b, cplx(0, w * model.cp_farad), cplx(0, model.cp_farad));
        } else {
            m.admittance(p.a, p.b, m.m.parts_y[i], m.m.parts_dy[i]);
        }
    }

    // A capacitor is an admittance jwC; an inductor a branch of its own, v(a) - v(b) = jwL I, which
    // is a wire at DC.
    for (const circuit_reactance& r : c.reactances) {
        if (r.kind == reactance_kind::capacitor) {
            m.admittance(r.a, r.b, cplx(0, w * r.value), cplx(0, r.value));
        } else {
            const int k = m.voltage_branch(r.a, r.b, 0);
            m.at(k, k) -= cplx(0, w * r.value);
            m.d_at(k, k) -= cplx(0, r.value);
        }
    }
}

}  // namespace

cplx part_impedance(double ohms, double freq_hz, const parasitics& model) {
    if (ohms == 0) return 0;
    cplx y = part_admittance(ohms, freq_hz, model);
    if (y == cplx(0)) return cplx(std::numeric_limits<double>::infinity(), 0);
    return fp_cdiv(1, y);
}

circuit_state solve_circuit(const circuit& c, const circuit_drive& drive, double freq_hz,
                            const parasitics& model, bool with_derivative) {
    mna_buffers buffers;
    return solve_circuit(c, drive, freq_hz, model, with_derivative, buffers, true);
}

circuit_state solve_circuit(const circuit& c, const circuit_drive& drive, double freq_hz,
                            const parasitics& model, bool with_derivative, mna_buffers& buffers,
                            bool with_parts) {
    circuit_state st;
    // The unknowns: a voltage for each node but the reference, a current for each part below
    // 1 ohm, each inductor, an ideal source and a shorted load.
    int unknowns = circuit_unknowns(c);
    unknowns += drive.zs == cplx(0);
    unknowns += drive.zl == cplx(0);
    mna m(c.node_count, unknowns, buffers);
    const double w = TWO_PI * freq_hz;
    stamp_circuit(m, c, freq_hz, model);

    const port_nodes src = c.port[drive.port];
    const port_nodes ld = c.port[1 - drive.port];
    int source_branch = -1;
    if (drive.zs == cplx(0)) {
        source_branch = m.voltage_branch(src.pos, src.neg, drive.emf);
    } else if (is_open(drive.zs)) {
        // A current source of emf amperes.
        m.inject(src.pos, drive.emf);
        m.inject(src.neg, -drive.emf);
    } else {
        // Norton form of the source.
        const cplx norton = quotient(buffers, drive.emf, drive.zs);
        m.admittance(src.pos, src.neg, quotient(buffers, 1, drive.zs));
        m.inject(src.pos, norton);
        m.inject(src.neg, -norton);
    }
    int load_branch = -1;
    if (drive.zl == cplx(0)) {
        load_branch = m.voltage_branch(ld.pos, ld.neg, 0);
    } else if (!is_open(drive.zl)) {
        m.admittance(ld.pos, ld.neg, quotient(buffers, 1, drive.zl));
    }

    cplx* x = m.vec(1);
    if (!m.solve(x)) return st;
    auto v = [&](int node) { return node > 0 ? x[node - 1] : cplx(0); };

    st.solved = true;
    if (with_parts) {
        st.part_current.resize(c.parts.size());
        st.part_voltage.resize(c.parts.size());
        // The parts' branches come first after the node voltages, in the order of the parts.
        int branch = c.node_count - 1;
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            const circuit_part& p = c.parts[i];
            st.part_voltage[i] = v(p.a) - v(p.b);
            st.part_current[i] =
                std::fabs(p.ohms) < 1
                    ? x[branch++] + st.part_voltage[i] * cplx(0, w * model.cp_farad)
                    : st.part_voltage[i] * buffers.parts_y[i];
        }
    }
    const int s = drive.port, l = 1 - drive.port;
    st.port_voltage[s] = v(src.pos) - v(src.neg);
    st.port_voltage[l] = v(ld.pos) - v(ld.neg);
    if (with_derivative) {
        cplx* dx = m.vec(2);
        m.derivative(x, dx);
        auto dv = [&](int node) { return node > 0 ? dx[node - 1] : cplx(0); };
        st.port_voltage_dw[s] = dv(src.pos) - dv(src.neg);
        st.port_voltage_dw[l] = dv(ld.pos) - dv(ld.neg);
    }
    // The current the source drives into the pad, and the current the pad drives into the load
    // counted as flowing into the load port's pos node.
    st.port_current[s] = source_branch >= 0  ? -x[source_branch]
                         : is_open(drive.zs) ? drive.emf
                                             : fp_cdiv(drive.emf - st.port_voltage[s], drive.zs);
    if (load_branch >= 0) {
        st.port_current[l] = -x[load_branch];
    } else if (is_open(drive.zl)) {
        st.port_current[l] = 0;
    } else {
        st.port_current[l] = fp_cdiv(-st.port_voltage[l], drive.zl);
    }
    return st;
}

cplx port_impedance(const circuit& c, int port, cplx load, double freq_hz,
                    const parasitics& model) {
    mna_buffers buffers;
    return port_impedance(c, port, load, freq_hz, model, buffers);
}

cplx port_impedance(const circuit& c, int port, cplx load, double freq_hz, const parasitics& model,
                    mna_buffers& buffers) {
    // Driven by 1 A, the port's voltage is its impedance, without the cancellation of a current
    // taken as the difference of two voltages. A port that takes no current (an open arm) makes
    // that system singular while a source of 1 ohm across the port makes it solvable: its
    // impedance is infinite.
    const double inf = std::numeric_limits<double>::infinity();
    const circuit_state by_current =
        solve_circuit(c, {port, 1, inf, load}, freq_hz, model, false, buffers, false);
    if (by_current.solved) return by_current.port_voltage[port];
    const circuit_state by_voltage =
        solve_circuit(c, {port, 1, 1, load}, freq_hz, model, false, buffers, false);
    if (by_voltage.solved) return cplx(inf, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return cplx(nan, nan);
}

s_params scattering(const circuit& c, double z1, double z2, double freq_hz,
                    const parasitics& model) {
    mna_buffers buffers;
    return scattering(c, z1, z2, freq_hz, model, buffers);
}

namespace {

// The two drives of the S-parameters, port 1 by a unit EMF behind z[0] with port 2 loaded by
// z[1], and port 2 behind z[1] with port 1 loaded by z[0], load the circuit alike: one matrix,
// factored once, serves both right-hand sides and the derivative of the first drive's solution.
// The drive of each port sees the source's and the load's admittances stamped as a solve of
// that one drive stamps them, so the solutions are those of solving each drive alone. False
// when the matrix is singular; st[j] is then not solved.
void both_drives(const circuit& c, const double z[2], double freq_hz, const parasitics& model,
                 mna_buffers& buffers, circuit_state st[2]) {
    mna m(c.node_count, circuit_unknowns(c), buffers);
    stamp_circuit(m, c, freq_hz, model);
    cplx* rhs2 = m.vec(8);
    for (int j = 0; j < 2; ++j) {
        const port_nodes p = c.port[j];
        if (!same_bits(buffers.drive_z[j], z[j])) {
            buffers.drive_z[j] = z[j];
            buffers.drive_y[j] = fp_cdiv(1, z[j]);
        }
        const cplx y = buffers.drive_y[j];
        m.admittance(p.pos, p.neg, y);
        // The Norton current of the unit EMF behind z[j] is the same quotient 1 / z[j].
        cplx* b = j == 0 ? m.rhs : rhs2;
        if (p.pos > 0) b[p.pos - 1] += y;
        if (p.neg > 0) b[p.neg - 1] -= y;
    }
    if (!m.factor()) return;
    cplx* const x[2] = {m.vec(1), m.vec(9)};
    const cplx* const b[2] = {m.rhs, rhs2};
    bool solved[2];
    m.refined_pair(b, x, solved);
    for (int j = 0; j < 2; ++j) {
        if (!solved[j]) continue;
        st[j].solved = true;
        const port_nodes src = c.port[j], ld = c.port[1 - j];
        auto v = [&](const cplx* sol, int node) { return node > 0 ? sol[node - 1] : cplx(0); };
        cplx& vs = st[j].port_voltage[j];
        cplx& vl = st[j].port_voltage[1 - j];
        vs = v(x[j], src.pos) - v(x[j], src.neg);
        vl = v(x[j], ld.pos) - v(x[j], ld.neg);
        if (j == 0) {
            cplx* dx = m.vec(2);
            m.derivative(x[0], dx);
            st[0].port_voltage_dw[0] = v(dx, src.pos) - v(dx, src.neg);
            st[0].port_voltage_dw[1] = v(dx, ld.pos) - v(dx, ld.neg);
        }
        st[j].port_current[j] = fp_cdiv(cplx(1) - vs, z[j]);
        st[j].port_current[1 - j] = fp_cdiv(-vl, z[1 - j]);
    }
}

}  // namespace

s_params scattering(const circuit& c, double z1, double z2, double freq_hz, const parasitics& model,
                    mna_buffers& buffers) {
    cplx z_port[2];
    return scattering(c, z1, z2, freq_hz, model, buffers, z_port, false);
}

s_params scattering(const circuit& c, double z1, double z2, double freq_hz, const parasitics& model,
                    mna_buffers& buffers, cplx (&z_port)[2], bool with_ports) {
    const double z[2] = {z1, z2};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    circuit_state st[2];
    const bool shared = z1 > 0 && z2 > 0 && std::isfinite(z1) && std::isfinite(z2);
    if (shared) {
        both_drives(c, z, freq_hz, model, buffers, st);
    } else {
        for (int j = 0; j < 2; ++j)
            st[j] =
                solve_circuit(c, {j, 1, z[j], z[1 - j]}, freq_hz, model, j == 0, buffers, false);
    }
    s_params sp;
    for (int j = 0; j < 2; ++j) {
        // a_j = emf / (2 sqrt(z_j)) with a source of impedance z_j; b_i = (V_i - z_i I_i) / (2
        // sqrt(z_i)).
        for (int i = 0; i < 2; ++i) {
            sp.s[i][j] = st[j].solved ? (st[j].port_voltage[i] - z[i] * st[j].port_current[i]) *
                                            std::sqrt(z[j] / z[i])
                                      : cplx(nan, nan);
        }
    }
    // S21 is 2 V2 sqrt(Z1 / Z2) for the unit EMF: its phase is V2's, and the group delay
    // -d phase / d omega = -Im((dV2 / d omega) / V2).
    sp.group_delay21_s = st[0].solved && st[0].port_voltage[1] != cplx(0)
                             ? -fp_cdiv(st[0].port_voltage_dw[1], st[0].port_voltage[1]).imag()
                             : nan;
    if (!with_ports) return sp;
    for (int j = 0; j < 2; ++j) {
        // With port j driven by the unit EMF behind z_j, its voltage is Zin / (Zin + z_j) and
        // its current 1 / (Zin + z_j): their quotient is Zin, as accurate as the two are where
        // neither the voltage nor 1 minus it is small (Zin within a few times z_j, and not
        // near -z_j). Elsewhere, and when the drives have no solution, the port is driven by a
        // current of its own.
        const cplx vs = st[j].port_voltage[j];
        if (shared && st[j].solved && norm2(vs) >= 1.0 / 16 && norm2(cplx(1) - vs) >= 1.0 / 16) {
            z_port[j] = fp_cdiv(vs, st[j].port_current[j]);
        } else {
            z_port[j] = port_impedance(c, j, z[1 - j], freq_hz, model, buffers);
        }
    }
    return sp;
}

arm_parts single_arm(double ohms) {
    arm_parts arm;
    arm.part[0] = ohms;
    return arm;
}

arm_parts two_part_arm(arm_join join, double a, double b) {
    arm_parts arm;
    arm.join = join;
    arm.part[0] = a;
    arm.part[1] = b;
    return arm;
}

double arm_ohms(const arm_parts& arm) {
    switch (arm.join) {
        case arm_join::series:
            return arm.part[0] + arm.part[1];
        case arm_join::parallel:
            return arm.part[0] * arm.part[1] / (arm.part[0] + arm.part[1]);
        case arm_join::single:
            break;
    }
    return arm.part[0];
}

int add_arm(circuit& c, int a, int b, const arm_parts& arm) {
    const int first = static_cast<int>(c.parts.size());
    switch (arm.join) {
        case arm_join::single:
            c.parts.push_back({a, b, arm.part[0]});
            break;
        case arm_join::parallel:
            c.parts.push_back({a, b, arm.part[0]});
            c.parts.push_back({a, b, arm.part[1]});
            break;
        case arm_join::series: {
            const int mid = c.node_count++;
            c.parts.push_back({a, mid, arm.part[0]});
            c.parts.push_back({mid, b, arm.part[1]});
            break;
        }
    }
    return first;
}
