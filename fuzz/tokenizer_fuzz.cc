// Fuzzes the tokenizer over arbitrary command lines: every token it returns must be well formed,
// and the scan must stay inside the line. Reading tokens runs nothing, so a "dos" is safe here.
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

    line_scan scan = {line};
    // A command reads at most five tokens after its first; read a few more than that.
    for (int call = 0; call < 8; ++call) {
        const char* before = scan.ch;
        cmd_token r = read_token(scan);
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
