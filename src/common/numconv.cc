#include "common/numconv.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// strtod on a copy holding only the span [start, end).
double out_of_range(const char* start, const char* end) {
    std::size_t n = static_cast<std::size_t>(end - start);
    char small[128];
    std::string large;
    char* copy = small;
    if (n >= sizeof small) {
        large.assign(start, n);
        copy = large.data();
    } else {
        std::memcpy(small, start, n);
        small[n] = '\0';
    }
    return std::strtod(copy, nullptr);
}

}  // namespace

double dec_to_double(const char* text, const char** end) {
    const char* p = text;
    while (is_space(*p))
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0;
    while (is_digit(*p))
        ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (is_digit(*p))
            ++p, ++digits;
    }
    if (digits == 0) {
        *end = text;
        return 0.0;
    }
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (is_digit(*q)) {
            while (is_digit(*q))
                ++q;
            p = q;
        }
    }
    *end = p;

    // std::from_chars rounds correctly, as strtod does, and reads only the checked decimal span
    // (never a longer hexadecimal or special form, never past the number). It takes no "+",
    // which changes nothing of the value. Beyond the range it reports the fault and leaves the
    // value alone; strtod then gives what it always gave there (an infinity of the sign above the
    // range, 0 or the nearest subnormal below it). The program never changes LC_NUMERIC, so the
    // decimal point is always ".".
    const char* first = *start == '+' ? start + 1 : start;
    double v = 0.0;
    auto r = std::from_chars(first, p, v, std::chars_format::general);
    if (r.ec == std::errc() && r.ptr == p) return v;
    return out_of_range(start, p);
}
