#include "main/grammar.h"

#include <cstring>

#include "common/hot.h"
#include "common/messages.h"
#include "common/output.h"
#include "common/texts.h"
#include "main/command_table.h"
#include "shell/dos.h"

cmd_token read_token(line_scan& scan) {
    cmd_token tok = comsel(scan);
    if (tok.kind != token_kind::word) return tok;
    const command_row* row = find_command_word(tok.word);
    if (row == nullptr || (row->stands_last && !stands_last(scan))) {
        tok.kind = token_kind::error;
    } else {
        tok.kind = row->kind;
    }
    return tok;
}

// Out of line even where a caller is compiled as one piece: with the whole tokenizer inlined, the
// design step would no longer fit with the rest of the hot code.
[[gnu::noinline]] VELT_HOT cmd_token next_token(command_line& line) {
    cmd_token tok = read_token(line.scan);
    if (tok.kind == token_kind::dos) {
        // The interpreter runs wherever the word stands, before the command looks at it.
        out_str(OUT_STDOUT, TEXT_DOS_ENTER);
        run_interpreter();
    } else if (tok.kind == token_kind::error) {
        show_error(line);
    }
    return tok;
}

// Out of line: a fault is off the common path of every command.
[[gnu::noinline]] void show_error(command_line& line) {
    if (line.err_exist) return;
    outbeep();
    out_str(OUT_STDERR, MSG_GENERIC_ERROR);
    line.err_exist = 1;
}

void end_of_line_check(command_line& line) {
    if (next_token(line).kind != token_kind::eol) show_error(line);
}

bool ends_cleanly(command_line& line) {
    end_of_line_check(line);
    return line.err_exist == 0;
}

VELT_HOT bool end_or_options(const cmd_token& tok, const char* letters) {
    if (tok.kind == token_kind::eol) return true;
    if (tok.kind != token_kind::option) return false;
    auto allowed = [letters](bool seen, char letter) {
        return !seen || std::strchr(letters, letter) != nullptr;
    };
    return allowed(tok.t_flag, 't') && allowed(tok.p_flag, 'p') && allowed(tok.f_flag, 'f');
}

pad_kind kind_of(const cmd_token& options) {
    if (options.t_flag && !options.p_flag) return pad_kind::t;
    if (options.p_flag && !options.t_flag) return pad_kind::pi;
    return pad_kind::both;
}
