#include "common/numconv.h"

#include <cstdlib>
#include <cstring>
#include <string>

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

    // strtod rounds correctly and gives HUGE_VAL or 0 out of range. It reads a copy holding only
    // the checked decimal text, so it can never take a longer hexadecimal or special form.
    // The program never changes LC_NUMERIC, so the decimal point is always ".".
    std::size_t n = static_cast<std::size_t>(p - start);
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
