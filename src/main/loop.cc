// The command loop: read a line, dispatch on its first token, show the prompt again.
#include "main/loop.h"

#include <cstdlib>

#include "common/charset.h"
#include "common/line_reader.h"
#include "common/messages.h"
#include "common/output.h"
#include "main/commands.h"
#include "shell/banner.h"
#include "shell/tokenizer.h"

namespace {

char com_buf[COM_BUF_SIZE];

// Runs the command of the line in com_buf.
void dispatch(loop_state& st) {
    cmd_token& first = comsel(st.t_flag, st.p_flag, st.f_flag);
    switch (first.kind) {
        case T_ERROR:
        case T_EOL:
            break;
        case T_OPT:
        case T_VALUE:
            show_error();
            break;
        case T_DESIGN:
            cmd_design(st);
            break;
        case T_HISTORY:
        case T_LAST:
        case T_NTH:
            cmd_recall(st, first.kind, first.n);
            break;
        case T_FIG:
            cmd_fig(st);
            break;
        case T_HELP:
            cmd_help(st);
            break;
        case T_BYE:
            cmd_bye(st);
            break;
        case T_DOS:
            cmd_dos(st);
            break;
        case T_RESET:
            cmd_reset(st);
            break;
        default:
            internal_error();
    }
}

}  // namespace

void command_loop() {
    out_set_utf8(charset_is_utf8(std::getenv("VELT_CHARSET")));
    initsys();
    loop_state st = {};

    for (;;) {
        read_status rs = read_line(com_buf, PROMPT, LINE_COMMAND);
        err_exist = 0;
        st.t_flag = st.p_flag = st.f_flag = 0;
        ch = com_buf;
        if (rs == READ_FAILED || rs == READ_ENDED) {
            show_read_failed(rs == READ_ENDED);
        } else if (rs == READ_REFUSED) {
            show_error();
        } else {
            dispatch(st);
        }

        if (st.quit_code == QUIT_CODE) velt_quit();
        out_str(OUT_STDOUT, PROMPT);
    }
}
