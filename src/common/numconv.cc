#include "common/numconv.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/dec_chars.h"
#include "common/hot.h"

namespace {

// strtod on a copy holding only the span [start, end). Kept out of line: its copy would
// otherwise enlarge the frame of every conversion.
[[gnu::noinline, gnu::cold]] double out_of_range(const char* start, const char* end) {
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

VELT_HOT double dec_to_double(const char* text, const char** end, const char* last) {
    const char* p = text;
    while (is_space(*p))
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    // std::from_chars reads, in its general format, exactly this grammar's numbers: digits with
    // an optional decimal point and fraction (at least one digit), an optional exponent whose
    // digits belong to it only when there are some. It also reads "inf" and "nan", which are no
    // numbers here: a number starts with a digit or a point. It takes no "+", which changes
    // nothing of the value. It rounds correctly, as strtod does. Beyond the range it reports the
    // fault and leaves the value alone; strtod then gives what it always gave there (an infinity
    // of the sign above the range, 0 or the nearest subnormal below it). The program never
    // changes LC_NUMERIC, so the decimal point is always ".".
    if (!is_digit(*p) && *p != '.') {
        *end = text;
        return 0.0;
    }
    const char* first = *start == '+' ? start + 1 : start;
    double v = 0.0;
    if (last == nullptr) last = p + std::strlen(p);
    auto r = dec::from_chars(first, last, v);
    if (r.ec == std::errc::invalid_argument) {
        *end = text;
        return 0.0;
    }
    *end = r.ptr;
    if (r.ec == std::errc()) return v;
    return out_of_range(start, r.ptr);
}
