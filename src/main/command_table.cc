#include "main/command_table.h"

#include <cstring>

#include "common/line_editor.h"
#include "main/commands.h"

// Words in the order completion offers them; the signs ("!!", "!n", "?", "q") are read by the
// tokenizer itself and are listed for the dispatch and the help screen.
const command_row command_table[] = {
    {"design", true, false, token_kind::design, cmd_design},
    {"history", true, false, token_kind::history, cmd_recall},
    {"reset", true, false, token_kind::reset, cmd_reset},
    {"fig", true, false, token_kind::fig, cmd_fig},
    {"help", true, false, token_kind::help, cmd_help},
    {"bye", true, false, token_kind::bye, cmd_bye},
    {"dos", true, true, token_kind::dos, cmd_dos},
    {"!!", false, false, token_kind::last, cmd_recall},
    {"!n", false, false, token_kind::nth, cmd_recall},
    {"?", false, true, token_kind::help, cmd_help},
    {"q", false, true, token_kind::bye, cmd_bye},
};
const std::size_t command_count = sizeof command_table / sizeof command_table[0];

const command_row* find_command_word(const char (&word)[MAX_WORD_LETTERS + 1]) {
    for (const command_row& row : command_table) {
        if (row.is_word && std::memcmp(row.name, word, sizeof row.name) == 0) return &row;
    }
    return nullptr;
}

const command_row* find_command_kind(token_kind kind) {
    for (const command_row& row : command_table) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

void offer_command_words() {
    static const char* words[sizeof command_table / sizeof command_table[0]];
    std::size_t n = 0;
    for (const command_row& row : command_table) {
        if (row.is_word) words[n++] = row.name;
    }
    editor_set_words(words, n);
}
