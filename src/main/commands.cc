#include "main/commands.h"

#include "common/hot.h"
#include "common/output.h"
#include "common/texts.h"
#include "design/design_entry.h"
#include "design/history.h"
#include "design/synthesis.h"
#include "report/figures.h"
#include "report/report_file.h"
#include "report/report_format.h"
#include "shell/banner.h"

namespace {

// Closes the report file; a failed write counts as the fault of this line.
void close_report_file(command_line& line) {
    if (!report_file_close()) line.err_exist = 1;
}

// The design just made, appended to the report file. Out of line, like the other steps off the
// common path, so that the inlining of the design step stops there.
[[gnu::noinline]] void file_design(command_line& line) {
    report_file_open();
    out1(destination::file);
    close_report_file(line);
}

// The values asked for when the line gave none.
[[gnu::noinline]] bool ask_params(design_params& params) {
    return getparam(params.level_db, params.z1, params.z2) != 0;
}

// The recall report chosen by the command.
void recall_report(command_line& line, const cmd_token& first, destination to) {
    if (first.kind == token_kind::last) {
        out1(to);
    } else if (first.kind == token_kind::history || first.n == MAX_DESIGN) {
        // "!20" shows every design, not only number 20: the store holds at most 20.
        outhis(to);
    } else if (!outn(first.n, to)) {
        line.err_exist = 1;
    }
}

}  // namespace

[[gnu::flatten]] VELT_HOT void cmd_design(command_line& line, const cmd_token&) {
    // Up to three inline values, then nothing or one option group.
    // A value is taken straight from the line; any other token is read as next_token reads it
    // (then a missing value counts as 0).
    design_params params = {};
    bool inline_valid = false;
    cmd_token tok;
    if (take_value(line, params.z1)) {
        if (!take_value(line, params.z2)) {
            next_token(line);
            params.z2 = 0.0;
        }
        if (!take_value(line, params.level_db)) {
            next_token(line);
            params.level_db = 0.0;
        }
        if (params.z1 > 0 && params.z2 > 0 && params.level_db > 0) {
            inline_valid = true;
        } else {
            show_error(line);
        }
    }
    tok = next_token(line);
    if (!end_or_options(tok, "tpf")) {
        show_error(line);
        return;
    }
    const pad_kind kind = kind_of(tok);
    if (!inline_valid && !ask_params(params)) return;

    // Both pads share the power ratio.
    const long double n = power_ratio(params.level_db);
    r_triple t_values = {}, pi_values = {};
    if (has_t(kind)) t_values = t_design_n(params.z1, params.z2, n);
    if (has_pi(kind)) pi_values = pi_design_n(params.z1, params.z2, n);
    outdesign(kind, params.z1, params.z2, params.level_db, t_values, pi_values);

    // A line whose inline values were rejected writes nothing to the file.
    if (line.err_exist == 0 && tok.f_flag) file_design(line);
}

void cmd_recall(command_line& line, const cmd_token& first) {
    // Recall takes only f: the stored design's own kinds decide what is shown.
    cmd_token tok = next_token(line);
    if (!end_or_options(tok, "f")) {
        show_error(line);
    } else if (tok.f_flag) {
        report_file_open();
        if (resptr == 0) {
            out_str(OUT_STDERR, MSG_NO_PAST_DESIGNS);
        } else {
            recall_report(line, first, destination::file);
        }
        close_report_file(line);
    } else if (resptr == 0) {
        out_str(OUT_STDERR, MSG_NO_PAST_DESIGNS);
    } else {
        recall_report(line, first, destination::screen);
    }
    end_of_line_check(line);
}

void cmd_fig(command_line& line, const cmd_token&) {
    cmd_token tok = next_token(line);
    if (end_or_options(tok, "tp")) {
        bool both = tok.kind == token_kind::eol || (tok.t_flag && tok.p_flag);
        if (both || tok.t_flag) t_fig(destination::screen);
        if (both || tok.p_flag) pi_fig(destination::screen);
    } else {
        show_error(line);
    }
    end_of_line_check(line);
}

void cmd_help(command_line& line, const cmd_token&) {
    if (ends_cleanly(line)) outhelp();
}

VELT_HOT void cmd_reset(command_line& line, const cmd_token&) {
    if (ends_cleanly(line)) reset_store();
}

VELT_HOT void cmd_bye(command_line& line, const cmd_token&) {
    if (ends_cleanly(line)) line.quit_code = QUIT_CODE;
}

void cmd_dos(command_line&, const cmd_token&) {
    // The grammar ran the interpreter as soon as it read the word; only the line end is left.
    out_str(OUT_STDOUT, TEXT_DOS_RETURN);
}
