#include "shell/tokenizer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "common/dec_chars.h"
#include "common/hot.h"
#include "common/numconv.h"

namespace {

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char to_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void skip_space(line_scan& scan) {
    while (is_space(*scan.ch))
        ++scan.ch;
}

cmd_token of_kind(token_kind kind) {
    cmd_token tok = {};
    tok.kind = kind;
    return tok;
}

// Option group after "-" or "/": letters t, p, f and blanks to the end of the line. On a fault
// the scan stops at the offending character.
cmd_token option_group(line_scan& scan) {
    cmd_token tok = of_kind(token_kind::option);
    skip_space(scan);
    for (; *scan.ch; ++scan.ch) {
        char c = to_lower(*scan.ch);
        if (c == 't') {
            tok.t_flag = true;
        } else if (c == 'p') {
            tok.p_flag = true;
        } else if (c == 'f') {
            tok.f_flag = true;
        } else if (!is_space(c)) {
            tok.kind = token_kind::error;
            return tok;
        }
    }
    if (!(tok.t_flag || tok.p_flag || tok.f_flag)) tok.kind = token_kind::error;
    return tok;
}

// A run of letters; the whole run is consumed even when it is too long to be a word. Setting bit
// 0x20 turns an ASCII capital into its small letter and leaves a small letter as it is; no other
// byte becomes a small letter by it. The letters are gathered in a register and stored at once:
// the command table reads the word as one eight-byte array, and a read of bytes stored one by
// one a moment before would wait for them. The one token is returned, built where the caller
// wants it.
cmd_token word(line_scan& scan) {
    cmd_token tok = of_kind(token_kind::word);
    const char* p = scan.ch;
    // Each letter comes in at the top and moves down a byte with the next one: the last eight
    // letters read, the latest in the highest byte.
    std::uint64_t letters = 0;
    for (;; ++p) {
        const char lower = static_cast<char>(*p | 0x20);
        if (lower < 'a' || lower > 'z') break;
        letters = letters >> 8 | std::uint64_t{static_cast<unsigned char>(lower)} << 56;
    }
    const long len = p - scan.ch;
    scan.ch = p;
    // One token object on every path, so that it is built in place.
    if (len > MAX_WORD_LETTERS) {
        tok.kind = token_kind::error;
        return tok;
    }
    // The first letter to the lowest byte, zeros after the last.
    if (len > 0) letters >>= 64 - 8 * len;
    static_assert(sizeof tok.word == sizeof letters, "a word is eight bytes");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(tok.word, &letters, sizeof letters);
#else
    for (std::size_t i = 0; i < sizeof letters; ++i)
        tok.word[i] = static_cast<char>(letters >> (8 * i));
#endif
    return tok;
}

// "!!" or "!n" with n of at least 1; the "!" is already consumed.
cmd_token recall_sign(line_scan& scan) {
    if (*scan.ch == '!') {
        ++scan.ch;
        return of_kind(token_kind::last);
    }
    if (!is_digit(*scan.ch)) return of_kind(token_kind::error);
    std::int32_t n = 0;
    scan.ch += trans_dec_int(scan.ch, &n);
    if (n <= 0) return of_kind(token_kind::error);
    cmd_token tok = of_kind(token_kind::nth);
    tok.n = n;
    return tok;
}

// The number and the "]" of "[number]" at p, right after the "["; the position after the "]",
// or nullptr when there is no number, it is +HUGE_VAL, or no "]" follows it. Out of line: the
// common case of a value does not need it.
[[gnu::noinline]] const char* bracketed_number(const char* p, const char* line_end, double& v) {
    const char* end = p;
    v = dec_to_double(p, &end, line_end);
    if (v == HUGE_VAL || *end != ']') return nullptr;
    return end + 1;
}

// "[number]"; the "[" is already consumed. On a fault the scan stays right after the "[".
cmd_token bracketed_value(line_scan& scan) {
    double v;
    const char* after = bracketed_number(scan.ch, scan.end, v);
    if (after == nullptr) return of_kind(token_kind::error);
    scan.ch = after;
    cmd_token tok = of_kind(token_kind::value);
    tok.value = v;
    return tok;
}

cmd_token sign_standing_last(line_scan& scan, token_kind kind) {
    return of_kind(stands_last(scan) ? kind : token_kind::error);
}

}  // namespace

VELT_HOT bool value_token(line_scan& scan, double& v) {
    const char* p = scan.ch;
    while (is_space(*p))
        ++p;
    if (*p != '[') return false;
    ++p;
    // The common case, a plain number right after the "[" that converts within the range: only
    // the conversion is needed. Anything else takes the whole reading of a number.
    if (is_digit(*p) && scan.end != nullptr) {
        const auto r = dec::from_chars(p, scan.end, v);
        if (r.ec == std::errc() && *r.ptr == ']') {
            scan.ch = r.ptr + 1;
            return true;
        }
    }
    const char* after = bracketed_number(p, scan.end, v);
    if (after == nullptr) return false;
    scan.ch = after;
    return true;
}

bool stands_last(line_scan& scan) {
    skip_space(scan);
    return *scan.ch == '\0';
}

int trans_dec_int(const char* text, std::int32_t* value) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    // Gathered as a magnitude that stops growing at the 32-bit limit, so it never overflows.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t number = 0;
    for (; is_digit(*p); ++p) {
        number = number * 10 + (*p - '0');
        if (number > limit) number = limit;
    }
    *value = static_cast<std::int32_t>(negative ? -number : number);
    return static_cast<int>(p - text);
}

cmd_token comsel(line_scan& scan) {
    skip_space(scan);
    char c = *scan.ch;
    if (c == '\0') return of_kind(token_kind::eol);
    if (is_letter(c) && c != 'q') return word(scan);
    ++scan.ch;
    switch (c) {
        case '!':
            return recall_sign(scan);
        case '-':
        case '/':
            return option_group(scan);
        case '[':
            return bracketed_value(scan);
        case '?':
            return sign_standing_last(scan, token_kind::help);
        case 'q':
            return sign_standing_last(scan, token_kind::bye);
        default:
            // A character no token starts with: the scan stays in front of it.
            --scan.ch;
            return of_kind(token_kind::error);
    }
}
