#include "main/commands.h"

#include "common/messages.h"
#include "common/output.h"
#include "design/design_entry.h"
#include "design/history.h"
#include "design/synthesis.h"
#include "report/figures.h"
#include "report/report_file.h"
#include "report/report_format.h"
#include "shell/banner.h"
#include "shell/tokenizer.h"

namespace {

cmd_token& next_token(loop_state& st) {
    return comsel(st.t_flag, st.p_flag, st.f_flag);
}

// Reports the line unless only white space is left on it.
void end_of_line_check(loop_state& st) {
    if (next_token(st).kind != T_EOL) show_error();
}

// The recall report chosen by the command, to the screen (0) or the report file.
void recall_report(std::uint8_t kind, std::int32_t n, std::uint8_t to_file) {
    if (kind == T_LAST) {
        out1(to_file);
    } else if (kind == T_HISTORY || n == MAX_DESIGN) {
        outhis(to_file);
    } else {
        outn(n, to_file);
    }
}

}  // namespace

void cmd_design(loop_state& st) {
    std::uint8_t kind = design_entry(st.params, st.t_flag, st.p_flag, st.f_flag);
    if (kind == 0) return;

    const design_params& p = st.params;
    if (kind != KIND_PI) st.t_values = t_design(p.z1, p.z2, p.level_db);
    if (kind != KIND_T) st.pi_values = pi_design(p.z1, p.z2, p.level_db);
    outdesign(kind, p.z1, p.z2, p.level_db, st.t_values, st.pi_values);

    if (err_exist == 0 && st.f_flag == 1) {
        report_file_open();
        out1(TO_FILE);
        report_file_close();
    }
}

void cmd_recall(loop_state& st, std::uint8_t kind, std::int32_t n) {
    cmd_token& tok = next_token(st);
    if (!(tok.kind == T_EOL || (tok.kind == T_OPT && !st.t_flag && !st.p_flag))) {
        show_error();
    } else if (st.f_flag) {
        report_file_open();
        if (resptr == 0) {
            out_str(OUT_STDERR, MSG_NO_PAST_DESIGNS);
        } else {
            recall_report(kind, n, TO_FILE);
        }
        report_file_close();
    } else if (resptr == 0) {
        out_str(OUT_STDERR, MSG_NO_PAST_DESIGNS);
    } else {
        recall_report(kind, n, TO_SCREEN);
    }
    end_of_line_check(st);
}

void cmd_fig(loop_state& st) {
    cmd_token& tok = next_token(st);
    if (tok.kind == T_EOL || (tok.kind == T_OPT && !st.f_flag)) {
        bool both = tok.kind == T_EOL || (st.t_flag && st.p_flag);
        if (both || st.t_flag) t_fig(TO_SCREEN);
        if (both || st.p_flag) pi_fig(TO_SCREEN);
    } else {
        show_error();
    }
    end_of_line_check(st);
}

void cmd_help(loop_state& st) {
    if (next_token(st).kind != T_EOL) show_error();
    if (err_exist == 0) outhelp();
}

void cmd_reset(loop_state& st) {
    if (next_token(st).kind != T_EOL) show_error();
    if (err_exist == 0) resptr = 0;
}

void cmd_bye(loop_state& st) {
    if (next_token(st).kind != T_EOL) show_error();
    if (err_exist == 0) st.quit_code = QUIT_CODE;
}

void cmd_dos(loop_state&) {
    out_str(OUT_STDOUT, "\r\n");
}
