#include "design/design_entry.h"

#include <cmath>

#include "common/line_reader.h"
#include "common/messages.h"
#include "common/numconv.h"
#include "common/output.h"
#include "shell/tokenizer.h"

namespace {

const char HEADER[] = "\n\n以下のパラメータを入力してください.\n\n";
const char ASK_Z1[] = " Input impedance Z1(ohm) ( port 1 ) > ";
const char ASK_Z2[] = "Output impedance Z2(ohm) ( port 2 ) > ";
const char ASK_LEVEL[] = "         Power Attenuate Level (dB) > ";

bool usable(double v) {
    return v > 0 && !std::isinf(v);
}

// Asks one question. An overlong answer, or one holding a NUL byte, counts as no number (0).
bool ask(const char* question, double& value) {
    out_str(OUT_STDERR, question);
    char answer[COM_BUF_SIZE];
    read_status st = read_line(answer, question, LINE_ANSWER);
    if (st == READ_FAILED || st == READ_ENDED) {
        show_read_failed(st == READ_ENDED);
        return false;
    }
    const char* end;
    value = dec_to_double(answer, &end);
    return true;
}

}  // namespace

int getparam(double& level_db, double& z1, double& z2) {
    for (;;) {
        out_str(OUT_STDERR, HEADER);
        if (!ask(ASK_Z1, z1) || !ask(ASK_Z2, z2) || !ask(ASK_LEVEL, level_db)) return 0;
        if (usable(level_db) && usable(z1) && usable(z2)) return 1;
        outbeep();
    }
}

std::uint8_t design_entry(design_params& params, std::uint8_t& t_flag, std::uint8_t& p_flag,
                          std::uint8_t& f_flag) {
    bool inline_valid = false;
    cmd_token* tok = &comsel(t_flag, p_flag, f_flag);
    if (tok->kind == T_VALUE) {
        params.z1 = tok->value;
        tok = &comsel(t_flag, p_flag, f_flag);
        params.z2 = tok->kind == T_VALUE ? tok->value : 0.0;
        tok = &comsel(t_flag, p_flag, f_flag);
        params.level_db = tok->kind == T_VALUE ? tok->value : 0.0;
        if (params.z1 > 0 && params.z2 > 0 && params.level_db > 0) {
            inline_valid = true;
        } else {
            show_error();
        }
        tok = &comsel(t_flag, p_flag, f_flag);
    }

    if (tok->kind != T_EOL && tok->kind != T_OPT) {
        show_error();
        return 0;
    }
    std::uint8_t kind = KIND_BOTH;
    if (t_flag && !p_flag) kind = KIND_T;
    if (p_flag && !t_flag) kind = KIND_PI;

    if (!inline_valid && !getparam(params.level_db, params.z1, params.z2)) return 0;
    return kind;
}
