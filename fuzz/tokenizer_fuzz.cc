// Fuzzes the tokenizer over arbitrary command lines: every token it returns must be well formed,
// and the scan pointer must stay inside the line.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/messages.h"
#include "common/types.h"
#include "fuzz_setup.h"
#include "shell/tokenizer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A command line as the line reader delivers it: at most 79 bytes, no NUL inside.
    char line[COM_BUF_SIZE];
    std::size_t n = 0;
    while (n < size && n < MAX_LINE_CHARS && data[n] != 0) {
        line[n] = static_cast<char>(data[n]);
        ++n;
    }
    line[n] = '\0';

    ch = line;
    err_exist = 0;
    // A command reads at most five tokens after its first; read a few more than that.
    for (int call = 0; call < 8; ++call) {
        std::uint8_t t = 9, p = 9, f = 9;
        cmd_token& r = comsel(t, p, f);
        if (ch < line || ch > line + n) __builtin_trap();
        if (r.kind > T_VALUE || t > 1 || p > 1 || f > 1) __builtin_trap();
        if (r.kind != T_OPT && r.kind != T_ERROR && (t || p || f)) __builtin_trap();
        if (r.kind == T_OPT && !(t || p || f)) __builtin_trap();
        if (r.kind == T_NTH && r.n < 1) __builtin_trap();
        if (r.kind == T_VALUE && r.value == HUGE_VAL) __builtin_trap();
        if (r.kind == T_ERROR && err_exist != 1) __builtin_trap();
        if (r.kind == T_EOL && *ch != '\0') __builtin_trap();
    }
    return 0;
}
