#include "engine/eseries.h"

#include <cmath>
#include <limits>

#include "engine/fp_math.h"

namespace {

const e_series all_series[] = {{"E3", 3},   {"E6", 6},   {"E12", 12},  {"E24", 24},
                               {"E48", 48}, {"E96", 96}, {"E192", 192}};

// E6 to E24 keep their historical two-digit values, which differ in places from the rounded
// geometric sequence (2.7, 3.0, 3.3, 3.6, 3.9, 4.3, 4.7, 8.2).
const int e24_values[] = {10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30,
                          33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91};

}  // namespace

bool same_name(const char* a, const char* b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

const e_series* find_series(const char* name) {
    for (const e_series& s : all_series) {
        if (same_name(s.name, name)) return &s;
    }
    return nullptr;
}

std::vector<int> series_decade(const e_series& s) {
    std::vector<int> values;
    if (s.per_decade <= 24) {
        for (int i = 0; i < 24; i += 24 / s.per_decade)
            values.push_back(e24_values[i] * 10);
        return values;
    }
    // E48 to E192: three digits, the geometric sequence rounded; E192 alone has one value
    // that departs from it (920 instead of 919).
    for (int i = 0; i < s.per_decade; ++i) {
        int v = static_cast<int>(std::lround(100.0 * fp_exp10(double(i) / s.per_decade)));
        if (s.per_decade == 192 && v == 919) v = 920;
        values.push_back(v);
    }
    return values;
}

std::vector<double> standard_values(const e_series& s, double lo, double hi) {
    std::vector<double> out;
    if (!(lo > 0) || !(hi >= lo) || !std::isfinite(hi)) return out;
    const std::vector<int> decade = series_decade(s);
    // A decade's values are v * 10^(k) for v in [100, 1000).
    const int first = static_cast<int>(std::floor(fp_log10(lo))) - 3;
    const int last = static_cast<int>(std::floor(fp_log10(hi))) - 1;
    for (int k = first; k <= last; ++k) {
        // Dividing by a power of ten keeps values such as 27 exact (270 * 0.1 would not be).
        const double scale = fp_exp10(std::abs(k));
        for (int v : decade) {
            const double candidate = k >= 0 ? v * scale : v / scale;
            if (candidate >= lo && candidate <= hi) out.push_back(candidate);
        }
    }
    return out;
}

double nearest_standard(const e_series& s, double x) {
    if (!(x > 0) || !std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> around = standard_values(s, x / 10, x * 10);
    double best = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < around.size(); ++i) {
        if (around[i] > x) {
            // x lies between around[i - 1] and around[i]: compare x^2 with their product, in
            // extended precision so that the product of two doubles is exact enough.
            const double lower = around[i - 1], upper = around[i];
            return (static_cast<double>(x) * x < lower * upper) ? around[i - 1] : around[i];
        }
        best = around[i];
    }
    return best;
}
