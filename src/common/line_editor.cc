#include "common/line_editor.h"

#ifdef VELT_HAVE_READLINE

#include <fcntl.h>
#include <poll.h>
// rl_message takes its arguments as printf does only with these.
#define USE_VARARGS
#define PREFER_STDARG
#include <readline/history.h>
#include <readline/readline.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/output.h"

namespace {

constexpr std::size_t RECALL_LINES = 500;
constexpr char RECALL_NAME[] = "history";

enum editor_state { EDITOR_UNTRIED, EDITOR_ON, EDITOR_OFF };
editor_state state = EDITOR_UNTRIED;
int recall_dir = -1;  // the directory of the recall file, when it is safe to use
bool console_utf8 = false;
bool stderr_on_screen = false;  // standard error is the terminal that standard output is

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

// The directory of the recall file, $XDG_STATE_HOME/velt or ~/.local/state/velt, opened; -1 when
// there is none that is safe to use: it must be the user's own and writable by nobody else. A
// relative XDG_STATE_HOME is ignored, a relative HOME gives no directory.
int open_recall_dir() {
    std::string base;
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg == '/') {
        base = xdg;
    } else if (home && *home == '/') {
        base = std::string(home) + "/.local/state";
    } else {
        return -1;
    }
    // Create the missing directories, private to the user; failures just mean no recall file.
    std::string dir = base + "/velt";
    for (std::size_t at = dir.find('/', 1); at != std::string::npos; at = dir.find('/', at + 1)) {
        mkdir(dir.substr(0, at).c_str(), 0700);
    }
    mkdir(dir.c_str(), 0700);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
                    (st.st_mode & (S_IWGRP | S_IWOTH)))) {
        close(fd);
        fd = -1;
    }
    return fd;
}

enum recall_read { RECALL_READ, RECALL_MISSING, RECALL_REFUSED };

// The lines of the recall file. It is read only when it is a regular file of the user's own,
// never through a symbolic link, and never waiting (a FIFO is refused).
recall_read read_recall_file(std::vector<std::string>& lines) {
    lines.clear();
    int fd = openat(recall_dir, RECALL_NAME, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? RECALL_MISSING : RECALL_REFUSED;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return RECALL_REFUSED;
    }
    std::string text;
    char buf[8192];
    for (;;) {
        ssize_t r = read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        text.append(buf, static_cast<std::size_t>(r));
    }
    close(fd);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t lf = text.find('\n', at);
        if (lf == std::string::npos) lf = text.size();
        if (lf > at) lines.push_back(text.substr(at, lf - at));
        at = lf + 1;
    }
    return RECALL_READ;
}

// Writes the recall file anew, as a new file in its directory that is then renamed into place,
// so that nothing but that name is ever written.
void write_recall_file(const std::vector<std::string>& lines) {
    std::string text;
    std::size_t first = lines.size() > RECALL_LINES ? lines.size() - RECALL_LINES : 0;
    for (std::size_t i = first; i < lines.size(); ++i)
        text += lines[i] + "\n";
    std::string temp = std::string(RECALL_NAME) + "." + std::to_string(getpid()) + ".new";
    unlinkat(recall_dir, temp.c_str(), 0);  // left by an earlier run that was killed
    int fd = openat(recall_dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
    if (fd < 0) return;
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        ssize_t w = write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        ok = w > 0;
        if (ok) done += static_cast<std::size_t>(w);
    }
    if (close(fd) != 0) ok = false;
    if (!ok || renameat(recall_dir, temp.c_str(), recall_dir, RECALL_NAME) != 0) {
        unlinkat(recall_dir, temp.c_str(), 0);
    }
}

// Readline is given the part of Velt's prompt on the cursor's line as a row of these cells, one a
// column. Readline redraws its prompt at times (to move the cursor along the line, to end a line
// that reaches the margin); the stream it writes to turns each cell into a cursor movement, so
// that Velt's prompt stays on the screen as Velt wrote it. The byte is a control character, which
// Readline writes as it is only in a prompt: in the line it shows one as ^ and a letter.
constexpr char PROMPT_CELL = '\x1f';
const char* cursor_forward = nullptr;  // the terminal's sequence, if it has one

// What Readline writes goes to standard output through this stream, which can also be muted: the
// first display of each line draws the prompt, which Velt has written already, into Readline's
// picture of the screen only.
bool muted = false;

bool write_all(const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

ssize_t write_screen(void*, const char* p, std::size_t n) {
    if (muted) return static_cast<ssize_t>(n);
    for (std::size_t at = 0; at < n;) {
        const void* cell = std::memchr(p + at, PROMPT_CELL, n - at);
        std::size_t run =
            cell ? static_cast<std::size_t>(static_cast<const char*>(cell) - p) - at : n - at;
        if (!write_all(p + at, run)) return -1;
        at += run;
        if (cell) {
            if (!write_all(cursor_forward, std::strlen(cursor_forward))) return -1;
            ++at;
        }
    }
    return static_cast<ssize_t>(n);
}

FILE* screen = nullptr;

// False until the first display of a read has put the prompt into Readline's picture.
bool prompt_known = false;

// Readline's display, with two changes. The first display of a read takes the prompt as already
// on the screen, as it is. A message (a search, a count) stands after the prompt rather
// than in its place, so that the prompt is not drawn again when the message goes.
void show_line() {
    if (!prompt_known) {
        prompt_known = true;
        const int end = rl_end;
        const int point = rl_point;
        rl_end = rl_point = 0;  // the prompt alone, also when the line starts filled in
        muted = true;
        rl_redisplay();
        std::fflush(screen);
        muted = false;
        rl_end = end;
        rl_point = point;
    }
    const char* prompt = rl_prompt ? rl_prompt : "";
    const std::size_t prompt_len = std::strlen(prompt);
    if (rl_display_prompt != rl_prompt && prompt_len > 0 &&
        std::strncmp(rl_display_prompt, prompt, prompt_len) != 0) {
        char message[512];
        int n = std::snprintf(message, sizeof message, "%s%s", prompt, rl_display_prompt);
        if (n > 0 && static_cast<std::size_t>(n) < sizeof message) {
            rl_message("%s", message);  // displays it, through here again
            return;
        }
    }
    rl_redisplay();
}

// A list of the command words is followed by the line on a line of its own: the prompt stays
// above the list and is not drawn again.
void list_words(char** matches, int count, int longest) {
    rl_display_match_list(matches, count, longest);
    rl_set_prompt("");
    rl_forced_update_display();
}

// The line as it stood when it was accepted: Readline hands the line back as a string, which ends
// at a NUL byte typed into it.
struct accepted_line {
    bool taken;
    bool has_nul;
    std::size_t length;
    char text[COM_BUF_SIZE];
};
accepted_line accepted;

void take_line() {
    const auto length = static_cast<std::size_t>(rl_end);
    accepted.taken = true;
    accepted.has_nul = std::memchr(rl_line_buffer, '\0', length) != nullptr;
    accepted.length = length;
    std::memcpy(accepted.text, rl_line_buffer, std::min(length, sizeof accepted.text));
}

int accept_key(int count, int key) {
    take_line();
    return rl_newline(count, key);
}

int accept_and_next_key(int count, int key) {
    take_line();
    return rl_operate_and_get_next(count, key);
}

// The NUL key (Ctrl-@, Ctrl-Space) puts a NUL byte into the line, shown as ^@; the command loop
// refuses such a line.
int nul_key(int count, int) {
    for (int i = 0; i < count; ++i) {
        rl_insert_text(" ");
        rl_line_buffer[rl_point - 1] = '\0';
    }
    return 0;
}

// Quoted insert takes the key after it as it is; Readline would drop a NUL there.
bool quoting = false;

int quoted_key(int count, int key) {
    quoting = true;
    int r = rl_quoted_insert(count, key);
    quoting = false;
    return r;
}

// Readline reads the terminal with CR not mapped to LF. Lines typed ahead of the line being read
// then reach the next reader of the terminal (the command interpreter of "dos") with CR for
// their ends, all in one piece; so the terminal keeps the mapping it had while Readline reads.
void prep_terminal(int meta) {
    const int fd = fileno(rl_instream);
    struct termios before;
    const bool known = tcgetattr(fd, &before) == 0;
    rl_prep_terminal(meta);
    // Readline binds the terminal's editing characters anew each time, the quoting one (Ctrl-V)
    // to its own quoted insert.
    Keymap keys = rl_get_keymap();
    for (int key = 0; key < KEYMAP_SIZE; ++key) {
        if (keys[key].type == ISFUNC && keys[key].function == rl_quoted_insert)
            rl_bind_key_in_map(key, quoted_key, keys);
    }
    struct termios mode;
    if (known && (before.c_iflag & ICRNL) && tcgetattr(fd, &mode) == 0 && !(mode.c_iflag & ICRNL)) {
        mode.c_iflag |= ICRNL;
        while (tcsetattr(fd, TCSANOW, &mode) != 0 && errno == EINTR) {
        }
    }
}

// What Readline is given as its prompt: the part of Velt's prompt on the cursor's line (the last
// screen line of a prompt that wrapped), nothing when the prompt ended at the right margin (the
// terminal wraps before the next character) or is not on this terminal. Velt's prompts are
// ASCII, one column a byte.
const char* readline_prompt(const char* shown, out_stream prompt_on) {
    static char cells[COM_BUF_SIZE + 1];
    if (prompt_on != OUT_STDOUT && !stderr_on_screen) return "";
    struct winsize ws;
    int cols = 0;
    int rows = 0;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
        cols = ws.ws_col;
    } else {
        rl_get_screen_size(&rows, &cols);
    }
    const std::size_t len = std::strlen(shown);
    const char* on_line = cols > 0 ? shown + (len - len % static_cast<std::size_t>(cols)) : shown;
    const std::size_t n = std::strlen(on_line);
    if (cursor_forward == nullptr || n >= sizeof cells) return on_line;  // drawn again as it is
    std::memset(cells, PROMPT_CELL, n);
    cells[n] = '\0';
    return cells;
}

// Whether two descriptors are the same terminal.
bool same_terminal(int a, int b) {
    struct stat sa, sb;
    return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 &&
           sa.st_rdev == sb.st_rdev;
}

// Readline sets LC_CTYPE from the environment again at every call. For a Shift_JIS console the
// line is edited in the C locale, byte by byte, so that every byte typed reaches the line.
int before_input() {
    if (!console_utf8) setlocale(LC_CTYPE, "C");
    return 0;
}

// Bytes read ahead that belong to the character being handed to Readline.
unsigned char queued[4];
int queued_len = 0;
int queued_pos = 0;

int utf8_continuations(int lead) {
    if (lead >= 0xc2 && lead <= 0xdf) return 1;
    if (lead >= 0xe0 && lead <= 0xef) return 2;
    if (lead >= 0xf0 && lead <= 0xf4) return 3;
    return 0;
}

// A byte that the look-ahead below has read, the next one to hand on; -1 for none.
int peeked = -1;

int next_byte(FILE* in) {
    if (peeked >= 0) {
        int c = peeked;
        peeked = -1;
        return c;
    }
    std::fflush(screen);  // all that Readline wrote is seen before it waits
    return rl_getc(in);
}

// Readline's key source. At a UTF-8 console Readline holds back the bytes of a character that is
// cut short, and drops them from the line when a key such as Return follows; here such bytes go
// into the line as they are, and the key after them is read as usual.
int read_key(FILE* in) {
    if (queued_pos < queued_len) return queued[queued_pos++];
    int c = next_byte(in);
    if (c == 0 && quoting) {
        quoting = false;
        nul_key(1, 0);
        return c;
    }
    for (;;) {
        int need = console_utf8 && c != EOF ? utf8_continuations(c) : 0;
        if (need == 0) return c;
        unsigned char seq[4] = {static_cast<unsigned char>(c)};
        int have = 1;
        int next = EOF;
        while (have <= need) {
            next = next_byte(in);
            if (next == EOF || (next & 0xc0) != 0x80) break;
            seq[have++] = static_cast<unsigned char>(next);
        }
        if (have > need) {
            std::memcpy(queued, seq + 1, static_cast<std::size_t>(need));
            queued_len = need;
            queued_pos = 0;
            return c;
        }
        // Called from within Readline: nothing here may throw, so no allocation.
        char cut[5] = {};
        std::memcpy(cut, seq, static_cast<std::size_t>(have));
        rl_insert_text(cut);
        c = next;
    }
}

// Whether a key is ready, for Readline's look-ahead: the bytes read ahead count, or Readline
// would take the character they complete for one cut short. Readline asks after a key of the
// line, never after its end, so the byte looked at belongs to the line. A NUL counts as no key
// ready: Readline's look-ahead for typed text would take it for nothing and drop it.
int input_available() {
    if (queued_pos < queued_len) return 1;
    if (peeked < 0) {
        int timeout_us = rl_set_keyboard_input_timeout(-1);  // -1 only asks
        struct pollfd p = {fileno(rl_instream), POLLIN, 0};
        unsigned char b;
        if (poll(&p, 1, timeout_us / 1000) <= 0 || read(fileno(rl_instream), &b, 1) != 1) return 0;
        peeked = b;
    }
    return peeked != 0;
}

// Tab completes the command word while the cursor is in the first word of the line; anywhere
// else it is a tab, which the tokenizer takes for white space.
int tab_key(int count, int key) {
    int i = 0;
    while (i < rl_point && (rl_line_buffer[i] == ' ' || rl_line_buffer[i] == '\t'))
        ++i;
    while (i < rl_point && rl_line_buffer[i] != ' ' && rl_line_buffer[i] != '\t')
        ++i;
    if (i == rl_point) return rl_complete(count, key);
    return rl_insert(count, '\t');
}

// The keys of the editor: Readline's, except where the command loop must see the byte, and
// except those that would clear the prompt off the screen.
void bind_keys() {
    Keymap keys = rl_get_keymap();
    rl_bind_key_in_map('\t', tab_key, keys);
    rl_bind_key_in_map('\r', accept_key, keys);
    rl_bind_key_in_map('\n', accept_key, keys);
    rl_bind_key_in_map(CTRL('O'), accept_and_next_key, keys);
    rl_bind_key_in_map(0, nul_key, keys);
    // Clearing the screen would take the prompt with it; a form feed is white space to the loop.
    rl_bind_key_in_map(CTRL('L'), rl_insert, keys);
    // A control key that edits nothing goes into the line, as it does without the editor.
    for (int key = 0; key < ' '; ++key) {
        if (keys[key].type == ISFUNC && keys[key].function == nullptr)
            rl_bind_key_in_map(key, rl_insert, keys);
    }
    // Esc Ctrl-L would clear the screen, and the prompt with it.
    rl_unbind_key_in_map(CTRL('L'), emacs_meta_keymap);
}

void start_editor() {
    state = EDITOR_OFF;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
    console_utf8 = charset_is_utf8(std::getenv("VELT_CHARSET"));
    stderr_on_screen = same_terminal(STDOUT_FILENO, STDERR_FILENO);
    cookie_io_functions_t io = {nullptr, write_screen, nullptr, nullptr};
    screen = fopencookie(nullptr, "w", io);
    if (screen == nullptr) return;
    rl_readline_name = "velt";
    rl_instream = stdin;
    rl_outstream = screen;
    rl_attempted_completion_function = complete;
    rl_completion_entry_function = no_completion;
    rl_completion_display_matches_hook = list_words;
    rl_pre_input_hook = before_input;
    rl_getc_function = read_key;
    rl_input_available_hook = input_available;
    rl_prep_term_function = prep_terminal;
    // Readline would draw the whole line, prompt and all, on a change of the window's size; the
    // size is read again at the start of every line instead.
    rl_catch_sigwinch = 0;
    if (rl_initialize() != 0) return;
    // Set only now: with a display of its own from the start, Readline would not look up the
    // terminal's capabilities.
    rl_redisplay_function = show_line;
    cursor_forward = rl_get_termcap("nd");
    if (cursor_forward != nullptr && std::strchr(cursor_forward, PROMPT_CELL) != nullptr)
        cursor_forward = nullptr;
    // The terminal sees the same bytes as without the editor, apart from the echo of typing.
    rl_variable_bind("enable-bracketed-paste", "off");
    rl_variable_bind("enable-meta-key", "off");
    // Return reaches Readline as LF (see prep_terminal), which ends a search without running
    // the line found, unless the keys that end a search are given; Esc alone ends it so.
    if (rl_variable_value("isearch-terminators") == nullptr)
        rl_variable_bind("isearch-terminators", "\\e");
    // These would draw the prompt again, or change it.
    rl_variable_bind("horizontal-scroll-mode", "off");
    rl_variable_bind("mark-modified-lines", "off");
    rl_variable_bind("show-mode-in-prompt", "off");
    // Bytes of 128 and above are taken and shown as they are, in any locale.
    rl_variable_bind("input-meta", "on");
    rl_variable_bind("output-meta", "on");
    rl_variable_bind("convert-meta", "off");
    bind_keys();
    using_history();
    stifle_history(static_cast<int>(RECALL_LINES));
    recall_dir = open_recall_dir();
    std::vector<std::string> lines;
    if (recall_dir >= 0 && read_recall_file(lines) == RECALL_READ) {
        for (const std::string& l : lines)
            add_history(l.c_str());
    }
    state = EDITOR_ON;
}

// Adds a command line to the recall list and to the file, which is kept private and short. The
// file is read again first, so that lines other sessions added meanwhile stay in it.
void remember(const char* line) {
    if (*line == '\0') return;
    HIST_ENTRY* last =
        history_length > 0 ? history_get(history_base + history_length - 1) : nullptr;
    if (last && std::strcmp(last->line, line) == 0) return;
    add_history(line);
    if (recall_dir < 0) return;
    std::vector<std::string> lines;
    if (read_recall_file(lines) == RECALL_REFUSED) return;
    lines.emplace_back(line);
    write_recall_file(lines);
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

read_status editor_read(char* buf, const char* shown_prompt, out_stream prompt_on,
                        bool is_command) {
    out_flush();
    rl_reset_screen_size();
    const char* prompt = readline_prompt(shown_prompt, prompt_on);
    prompt_known = false;
    accepted.taken = false;
    char* line = readline(prompt);
    std::fflush(screen);
    if (line == nullptr) {
        buf[0] = '\0';
        // readline gives null for the end-of-file key and for a terminal that is gone.
        return isatty(STDIN_FILENO) ? READ_FAILED : READ_ENDED;
    }
    const bool has_nul = accepted.taken && accepted.has_nul;
    const std::size_t len = accepted.taken ? accepted.length : std::strlen(line);
    const char* text = accepted.taken ? accepted.text : line;
    // Readline ends an empty line after an empty prompt without going to a new line; the
    // terminal's own echo goes there.
    if (len == 0 && (rl_prompt == nullptr || *rl_prompt == '\0')) {
        std::fputc('\n', screen);
        std::fflush(screen);
    }
    read_status st = READ_OK;
    if (len > MAX_LINE_CHARS || has_nul) {
        buf[0] = '\0';
        st = READ_REFUSED;
    } else {
        std::memcpy(buf, text, len);
        buf[len] = '\0';
    }
    // A line holding NUL is not kept: it could not be recalled as it was typed.
    if (is_command && !has_nul) remember(line);
    std::free(line);
    return st;
}

#else

void editor_set_words(const char* const*, std::size_t) {}

bool editor_active() {
    return false;
}

read_status editor_read(char* buf, const char*, out_stream, bool) {
    buf[0] = '\0';
    return READ_ENDED;
}

#endif
