// The decimal number conversion shared by bracketed values and answers.
#pragma once

// Reads a decimal number at text: white space (space, tab, LF, VT, FF, CR), an optional sign,
// digits with an optional decimal point and fraction (at least one digit), an optional exponent.
// Returns the value rounded to a double (an infinity of the number's sign beyond the range, 0
// below it) and sets *end just past the number. With no number there, returns 0 and sets *end to
// text. Hexadecimal forms, "inf" and "nan" are not numbers.
// The text ends at its terminating zero; when the caller knows where that is, it gives it as
// last.
double dec_to_double(const char* text, const char** end, const char* last = nullptr);

// The white space of the command language, independent of any locale.
inline bool is_space(char c) {
    // One test of a bit set: the six characters are all at or below ' '.
    constexpr unsigned long long spaces = (1ULL << ' ') | (1ULL << '\t') | (1ULL << '\n') |
                                          (1ULL << '\v') | (1ULL << '\f') | (1ULL << '\r');
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' && ((spaces >> u) & 1) != 0;
}
inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
