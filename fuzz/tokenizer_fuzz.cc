// Fuzzes the tokenizer over arbitrary command lines: every token it returns must be well formed,
// the same whether the line's end is known or looked for, and the scan must stay inside the line.
// Reading tokens runs nothing, so a "dos" is safe here.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/types.h"
#include "main/grammar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A command line as the line reader delivers it: at most 79 bytes, no NUL inside.
    char line[COM_BUF_SIZE];
    std::size_t n = 0;
    while (n < size && n < MAX_LINE_CHARS && data[n] != 0) {
        line[n] = static_cast<char>(data[n]);
        ++n;
    }
    line[n] = '\0';

    // The line is read twice: with its end to be looked for, and with its end given, as the
    // command loop gives it (which lets the tokenizer read ahead in wider steps). Both readings
    // must give the same tokens and leave the scan at the same place.
    line_scan scan = {line};
    line_scan known = {line, line + n};
    // A command reads at most five tokens after its first; read a few more than that. Every other
    // step first offers a value, as the design command does.
    for (int call = 0; call < 8; ++call) {
        const char* before = scan.ch;
        if (call % 2 == 1) {
            double v = 0, w = 0;
            const bool taken = value_token(scan, v);
            if (value_token(known, w) != taken || known.ch != scan.ch) __builtin_trap();
            if (taken && (v == HUGE_VAL || std::memcmp(&v, &w, sizeof v) != 0)) __builtin_trap();
            if (scan.ch < before || scan.ch > line + n) __builtin_trap();
            if (taken) continue;
        }
        cmd_token r = read_token(scan);
        cmd_token k = read_token(known);
        if (k.kind != r.kind || k.n != r.n || std::memcmp(&k.value, &r.value, sizeof r.value) ||
            k.t_flag != r.t_flag || k.p_flag != r.p_flag || k.f_flag != r.f_flag ||
            std::memcmp(k.word, r.word, sizeof r.word) != 0 || known.ch != scan.ch)
            __builtin_trap();
        bool any_flag = r.t_flag || r.p_flag || r.f_flag;
        if (scan.ch < before || scan.ch > line + n) __builtin_trap();
        // A word is looked up: it never comes back as a word.
        if (r.kind >= token_kind::word) __builtin_trap();
        if (r.kind != token_kind::option && r.kind != token_kind::error && any_flag)
            __builtin_trap();
        if (r.kind == token_kind::option && !any_flag) __builtin_trap();
        if (r.kind == token_kind::nth && r.n < 1) __builtin_trap();
        if (r.kind == token_kind::value && r.value == HUGE_VAL) __builtin_trap();
        if (r.kind == token_kind::eol && *scan.ch != '\0') __builtin_trap();
        if (std::memchr(r.word, '\0', sizeof r.word) == nullptr) __builtin_trap();
    }
    return 0;
}
