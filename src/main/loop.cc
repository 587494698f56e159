// Start-up and the command loop: read a line, run the command its first token names, show the
// prompt again.
#include "main/loop.h"

#include <cstddef>
#include <cstdlib>

#include "common/charset.h"
#include "common/line_reader.h"
#include "common/messages.h"
#include "common/output.h"
#include "common/texts.h"
#include "design/history.h"
#include "main/command_table.h"
#include "main/grammar.h"
#include "shell/banner.h"

namespace {

// Creates the history store (or ends with the no-memory message), then the first screen.
void initsys() {
    if (!create_store()) {
        out_str(OUT_STDERR, MSG_NO_MEMORY);
        velt_exit(1);
    }
    outbanner();
}

// Runs the command of the line.
void dispatch(command_line& line) {
    const cmd_token first = next_token(line);
    switch (first.kind) {
        case token_kind::error:
        case token_kind::eol:
            return;
        case token_kind::option:
        case token_kind::value:
            show_error(line);
            return;
        default:
            break;
    }
    const command_row* row = find_command_kind(first.kind);
    if (row == nullptr) internal_error();
    row->step(line, first);
}

}  // namespace

void command_loop() {
    out_set_utf8(charset_is_utf8(std::getenv("VELT_CHARSET")));
    // The words are for completion in the line editor, which only a terminal has.
    if (input_is_terminal()) offer_command_words();
    initsys();

    // The line lies in the stack's page already in use rather than in a page of its own.
    char com_buf[COM_BUF_SIZE];
    for (;;) {
        std::size_t length = 0;
        read_status status = read_line(com_buf, PROMPT, OUT_STDOUT, LINE_COMMAND, &length);
        command_line line = {};
        line.scan.ch = com_buf;
        line.scan.end = com_buf + length;
        if (status == READ_FAILED || status == READ_ENDED) {
            show_read_failed(status == READ_ENDED);
        } else if (status == READ_REFUSED) {
            show_error(line);
        } else {
            dispatch(line);
        }

        if (line.quit_code == QUIT_CODE) velt_quit();
        out_took(put_text(out_room(sizeof PROMPT), PROMPT));
    }
}
