#include "shell/tokenizer.h"

#include <cmath>
#include <cstring>

#include "common/messages.h"
#include "common/numconv.h"
#include "common/output.h"
#include "shell/dos.h"

const char* ch = "";

namespace {

cmd_token res;

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char to_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The keywords, compared in this order; "dos" is handled apart because it runs at once.
struct keyword {
    const char* word;
    std::uint8_t kind;
};
const keyword keywords[] = {
    {"design", T_DESIGN}, {"history", T_HISTORY}, {"reset", T_RESET},
    {"fig", T_FIG},       {"help", T_HELP},       {"bye", T_BYE},
};

constexpr std::size_t KEYWORD_BUF = 8;

cmd_token& fail() {
    show_error();
    res.kind = T_ERROR;
    return res;
}

// Option group after "-" or "/": letters t, p, f and blanks to the end of the line.
cmd_token& option_group(std::uint8_t& t_flag, std::uint8_t& p_flag, std::uint8_t& f_flag) {
    skip_space();
    for (; *ch; ++ch) {
        char c = to_lower(*ch);
        if (c == 't') {
            t_flag = 1;
        } else if (c == 'p') {
            p_flag = 1;
        } else if (c == 'f') {
            f_flag = 1;
        } else if (!is_space(c)) {
            return fail();
        }
    }
    if (!(t_flag || p_flag || f_flag)) return fail();
    res.kind = T_OPT;
    return res;
}

// A token that must stand last on the line: only white space may follow it.
bool stands_last() {
    skip_space();
    return *ch == '\0';
}

cmd_token& word() {
    char buf[KEYWORD_BUF] = {};
    std::size_t len = 0;
    for (; is_letter(*ch); ++ch, ++len) {
        if (len < KEYWORD_BUF) buf[len] = to_lower(*ch);
    }
    // A word of eight letters or more fills the buffer and matches nothing.
    if (len >= KEYWORD_BUF) return fail();
    for (const keyword& k : keywords) {
        if (std::memcmp(buf, k.word, std::strlen(k.word) + 1) == 0) {
            res.kind = k.kind;
            return res;
        }
    }
    if (std::memcmp(buf, "dos", 4) == 0) {
        if (!stands_last()) return fail();
        out_str(OUT_STDOUT, "\nType EXIT to return to Velt...\n");
        run_interpreter();
        res.kind = T_DOS;
        return res;
    }
    return fail();
}

}  // namespace

void skip_space() {
    while (is_space(*ch))
        ++ch;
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

cmd_token& comsel(std::uint8_t& t_flag, std::uint8_t& p_flag, std::uint8_t& f_flag) {
    res.kind = T_ERROR;
    res.n = 0;
    res.value = 0.0;
    f_flag = p_flag = t_flag = 0;

    skip_space();
    char c = *ch++;
    switch (c) {
        case '\0':
            --ch;
            res.kind = T_EOL;
            return res;
        case '!': {
            if (*ch == '!') {
                ++ch;
                res.kind = T_LAST;
                return res;
            }
            if (!is_digit(*ch)) return fail();
            std::int32_t n = 0;
            ch += trans_dec_int(ch, &n);
            if (n <= 0) return fail();
            res.kind = T_NTH;
            res.n = n;
            return res;
        }
        case '-':
        case '/':
            return option_group(t_flag, p_flag, f_flag);
        case '?':
            if (!stands_last()) return fail();
            res.kind = T_HELP;
            return res;
        case '[': {
            const char* end = ch;
            double v = dec_to_double(ch, &end);
            if (v == HUGE_VAL || *end != ']') return fail();
            ch = end + 1;
            res.kind = T_VALUE;
            res.value = v;
            return res;
        }
        case 'q':
            if (!stands_last()) return fail();
            res.kind = T_BYE;
            return res;
        default:
            --ch;
            if (!is_letter(*ch)) return fail();
            return word();
    }
}
