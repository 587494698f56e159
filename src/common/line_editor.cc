#include "common/line_editor.h"

#ifdef VELT_HAVE_READLINE

#include <fcntl.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/output.h"

namespace {

constexpr int RECALL_LINES = 500;

enum editor_state { EDITOR_UNTRIED, EDITOR_ON, EDITOR_OFF };
editor_state state = EDITOR_UNTRIED;
std::string recall_file;

// The words Tab completes, given by the command loop.
const char* const* command_words = nullptr;
std::size_t command_word_count = 0;

// Candidates for a command word; only at the start of the line.
char* command_word(const char* text, int index) {
    static std::size_t next;
    if (index == 0) next = 0;
    std::size_t len = std::strlen(text);
    while (next < command_word_count) {
        const char* w = command_words[next++];
        if (std::strncmp(w, text, len) == 0) return strdup(w);
    }
    return nullptr;
}

char** complete(const char* text, int start, int) {
    rl_attempted_completion_over = 1;  // never fall back to file names
    for (int i = 0; i < start; ++i) {
        if (rl_line_buffer[i] != ' ' && rl_line_buffer[i] != '\t') return nullptr;
    }
    return rl_completion_matches(text, command_word);
}

char* no_completion(const char*, int) {
    return nullptr;
}

// $XDG_STATE_HOME/velt/history, or ~/.local/state/velt/history; empty when neither is known.
std::string recall_path() {
    std::string base;
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg == '/') {
        base = xdg;
    } else if (home && *home) {
        base = std::string(home) + "/.local/state";
    } else {
        return "";
    }
    // Create the missing directories, private to the user; failures just mean no recall file.
    std::string dir = base + "/velt";
    for (std::size_t at = dir.find('/', 1); at != std::string::npos; at = dir.find('/', at + 1)) {
        mkdir(dir.substr(0, at).c_str(), 0700);
    }
    mkdir(dir.c_str(), 0700);
    return dir + "/history";
}

void start_editor() {
    state = EDITOR_OFF;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
    rl_readline_name = "velt";
    rl_instream = stdin;
    rl_outstream = stdout;
    rl_attempted_completion_function = complete;
    rl_completion_entry_function = no_completion;
    if (rl_initialize() != 0) return;
    // The terminal sees the same bytes as without the editor, apart from the echo of typing.
    rl_variable_bind("enable-bracketed-paste", "off");
    rl_variable_bind("enable-meta-key", "off");
    using_history();
    stifle_history(RECALL_LINES);
    recall_file = recall_path();
    if (!recall_file.empty()) read_history(recall_file.c_str());
    state = EDITOR_ON;
}

// Adds a command line to the recall list and to the file, which is kept private and short.
void remember(const char* line) {
    if (*line == '\0') return;
    HIST_ENTRY* last =
        history_length > 0 ? history_get(history_base + history_length - 1) : nullptr;
    if (last && std::strcmp(last->line, line) == 0) return;
    add_history(line);
    if (recall_file.empty()) return;
    int fd = open(recall_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    close(fd);
    if (append_history(1, recall_file.c_str()) == 0) {
        history_truncate_file(recall_file.c_str(), RECALL_LINES);
    }
}

}  // namespace

void editor_set_words(const char* const* words, std::size_t count) {
    command_words = words;
    command_word_count = count;
}

bool editor_active() {
    if (state == EDITOR_UNTRIED) start_editor();
    return state == EDITOR_ON;
}

read_status editor_read(char* buf, const char* shown_prompt, bool is_command) {
    out_flush();
    rl_already_prompted = 1;
    char* line = readline(shown_prompt);
    if (line == nullptr) {
        buf[0] = '\0';
        // readline gives null for the end-of-file key and for a terminal that is gone.
        return isatty(STDIN_FILENO) ? READ_FAILED : READ_ENDED;
    }
    std::size_t len = std::strlen(line);
    read_status st = READ_OK;
    if (len > MAX_LINE_CHARS) {
        buf[0] = '\0';
        st = READ_REFUSED;
    } else {
        std::memcpy(buf, line, len + 1);
    }
    if (is_command) remember(line);
    std::free(line);
    return st;
}

#else

void editor_set_words(const char* const*, std::size_t) {}

bool editor_active() {
    return false;
}

read_status editor_read(char* buf, const char*, bool) {
    buf[0] = '\0';
    return READ_ENDED;
}

#endif
