// Line editing and recall at a terminal, in builds with GNU Readline.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/run_velt.h"

#ifdef VELT_HAVE_READLINE

namespace {

class Editor : public ::testing::Test {
protected:
    std::string dir = make_temp_dir();
    std::string recall = dir + "/state/velt/history";
    void TearDown() override { remove_tree(dir); }

    // Types a line at the prompt and waits for the next prompt.
    // Keys are typed once the editor reads key by key, as a person types after the prompt;
    // typed earlier, the terminal's own line editing would take them.
    static void line(pty_session& s, const std::string& keys, const std::string& until = "Velt>") {
        ASSERT_TRUE(s.wait_key_by_key());
        std::size_t from = s.seen.size();
        s.send(keys);
        ASSERT_TRUE(s.expect(until, from)) << keys;
    }
};

TEST_F(Editor, UpRecallsTheLastCommandLine) {
    pty_session s(dir);
    ASSERT_TRUE(s.expect("Velt>", 0));
    line(s, "design [50][75][10] -t\r", "Designed No.1");
    std::size_t from = s.seen.size();
    line(s, "\x1b[A\r", "Designed No.2");
    EXPECT_TRUE(s.expect("R1=18.078", from));
    line(s, "bye\r", "\n");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.seen.find("\x1b[?2004h"), std::string::npos);  // no bracketed paste
}

TEST_F(Editor, TabCompletesCommandWordsOnly) {
    write_file(dir + "/zzfile", "");
    pty_session s(dir);
    ASSERT_TRUE(s.expect("Velt>", 0));
    line(s, "des\t[50][75][10] -p\r", "Designed No.1");
    std::size_t from = s.seen.size();
    line(s, "help zz\t\r", "Error !");
    EXPECT_EQ(s.seen.find("zzfile", from), std::string::npos);
    line(s, "bye\r", "\n");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Readline finds its init file through HOME. Without HOME the statically linked program asks no
// user database for a home directory (Readline then has no init file of the user): the editor
// works as usual, and nothing is said about it.
TEST_F(Editor, InitFileThroughHomeAndNoneWithoutIt) {
    write_file(dir + "/.inputrc", "\"\\C-xh\": \"help\"\n");
    {
        pty_session s(dir);
        ASSERT_TRUE(s.expect("Velt>", 0));
        line(s, "\x18h\r", "design <[Z:port1]");
        line(s, "bye\r", "\n");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    pty_session s(dir, {"HOME"});
    ASSERT_TRUE(s.expect("Velt>", 0));
    std::size_t from = s.seen.size();
    line(s, "\x18h\r");
    line(s, "fig -t\r", "GND");
    line(s, "bye\r", "\n");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.seen.find("design <[Z:port1]", from), std::string::npos);
    EXPECT_EQ(s.seen.find("Error", from), std::string::npos);
}

// Ctrl-D at the prompt: the read-failure message, the prompt, and reading goes on.
TEST_F(Editor, EndOfFileKeyIsNotTheEnd) {
    pty_session s(dir);
    ASSERT_TRUE(s.expect("Velt>", 0));
    // The key is pressed once the editor waits for it, as a person would.
    EXPECT_TRUE(s.quiet_for(200));
    std::size_t from = s.seen.size();
    s.send("\x04");
    ASSERT_TRUE(s.expect(READ_FAILED.substr(1, 20), from));
    ASSERT_TRUE(s.expect("Velt>", from));
    line(s, "fig -t\r", "Velt>");
    EXPECT_NE(s.seen.find("[ R 3 ]", from), std::string::npos);
    line(s, "bye\r", "\n");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(Editor, OverlongLineIsRefused) {
    pty_session s(dir);
    ASSERT_TRUE(s.expect("Velt>", 0));
    std::size_t from = s.seen.size();
    line(s, "bye" + std::string(77, ' ') + "\r", "Error !");
    EXPECT_TRUE(s.expect("Velt>", from));
    line(s, "q\r", "\n");
    EXPECT_EQ(s.wait_exit(), 0);
}

// The recall list keeps command lines, not answers, in a private file read at the next start.
TEST_F(Editor, RecallListPersistsPrivately) {
    {
        pty_session s(dir);
        ASSERT_TRUE(s.expect("Velt>", 0));
        line(s, "design\r", "> ");
        line(s, "50\r", "> ");
        line(s, "75\r", "> ");
        line(s, "10\r", "Velt>");
        line(s, "fig -p\r");
        line(s, "fig -p\r");
        line(s, "\r");
        line(s, "bye\r", "\n");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    struct stat st;
    ASSERT_EQ(stat(recall.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_file(recall), "design\nfig -p\nbye\n");

    pty_session s(dir);
    ASSERT_TRUE(s.expect("Velt>", 0));
    line(s, "\x1b[A\x1b[A\r", "π");  // "fig -p", two lines back
    line(s, "bye\r", "\n");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Without a usable place for the file Velt works on and says nothing.
TEST_F(Editor, UnwritableRecallFileIsIgnored) {
    write_file(dir + "/state", "not a directory");
    pty_session s(dir);
    ASSERT_TRUE(s.expect("Velt>", 0));
    line(s, "design [50][75][10]\r", "Designed No.1");
    line(s, "bye\r", "\n");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.seen.find("Error"), std::string::npos);
}

// Every byte typed reaches the line as it was typed, whatever the locale says: the recall file
// shows the lines as Velt got them.
TEST_F(Editor, EveryByteTypedReachesTheLine) {
    struct row {
        const char* name;
        std::vector<std::string> env;
        std::string typed;
        std::string line;  // as the recall file holds it
        bool refused;      // the line is faulty (else it runs)
    };
    const std::string utf8 = "VELT_CHARSET=UTF-8";
    const row rows[] = {
        {"byte after a command", {}, "help\xe9\r", "help\xe9", true},
        {"byte after an option", {}, "fig -t\xe9\r", "fig -t\xe9", true},
        {"Shift_JIS character", {}, "fig -t\x82\xa0\r", "fig -t\x82\xa0", true},
        {"Shift_JIS edited byte by byte", {}, "fig -p\x82\x7f\r", "fig -p", false},
        {"UTF-8, a byte that is no character", {utf8}, "help\xe9\r", "help\xe9", true},
        {"UTF-8, a character cut short", {utf8}, "fig -t\xe3\x81\r", "fig -t\xe3\x81", true},
        {"UTF-8 editing", {utf8}, "fig -p\xc3\xa9\x7f\r", "fig -p", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        remove_tree(dir + "/state");
        std::vector<std::string> env = r.env;
        env.push_back("LC_ALL=C.UTF-8");
        pty_session s(dir, env);
        ASSERT_TRUE(s.expect("Velt>", 0));
        std::size_t from = s.seen.size();
        line(s, r.typed);
        // The line's output came before its prompt, which line() waited for.
        if (r.refused) {
            EXPECT_NE(s.seen.find("Error !", from), std::string::npos) << s.seen.substr(from);
        } else {
            EXPECT_NE(s.seen.find("[ R 3 ]", from), std::string::npos) << s.seen.substr(from);
            EXPECT_EQ(s.seen.find("Error", from), std::string::npos);
        }
        // Nothing was held back for the next line.
        from = s.seen.size();
        line(s, "bye\r", "\n");
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_EQ(s.seen.find("Error", from), std::string::npos);
        EXPECT_EQ(read_file(recall), r.line + "\nbye\n");
    }
}

// Tab completes only the first word; further on it is a tab, which the tokenizer takes for
// white space.
TEST_F(Editor, TabAfterTheFirstWordIsATab) {
    pty_session s(dir);
    ASSERT_TRUE(s.expect("Velt>", 0));
    std::size_t from = s.seen.size();
    line(s, "design [5\t0][75][10] -t\r", "Error !");
    EXPECT_TRUE(s.expect("Velt>", from));
    EXPECT_EQ(s.seen.find("Designed", from), std::string::npos);
    from = s.seen.size();
    line(s, "fig -t\t\r", "[ R 3 ]");  // a tab after the option group
    line(s, "bye\r", "\n");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(read_file(recall), "design [5\t0][75][10] -t\nfig -t\t\nbye\n");
}

// The recall file is used only where nobody else can have put it, and never through a link.
TEST_F(Editor, RecallFileRefusesWhatIsNotSafe) {
    const std::string state = dir + "/state";
    const std::string velt_dir = state + "/velt";
    const std::string target = dir + "/target";
    std::string many;
    for (int i = 0; i < 600; ++i)
        many += "line " + std::to_string(i) + "\n";
    struct row {
        const char* name;
        std::function<void()> plant;
        std::vector<std::string> env;
        std::string recall_at;  // where the recall file must be afterwards, if anywhere
    };
    const row rows[] = {
        {"symbolic link",
         [&] {
             mkdir(state.c_str(), 0700);
             mkdir(velt_dir.c_str(), 0700);
             ASSERT_EQ(symlink(target.c_str(), recall.c_str()), 0);
         },
         {},
         ""},
        {"directory writable by others",
         [&] {
             mkdir(state.c_str(), 0700);
             mkdir(velt_dir.c_str(), 0700);
             chmod(velt_dir.c_str(), 0777);
         },
         {},
         ""},
        {"directory of another user",
         [&] {
             mkdir(state.c_str(), 0700);
             mkdir(velt_dir.c_str(), 0700);
             ASSERT_EQ(chown(velt_dir.c_str(), 65534, 65534), 0);
         },
         {},
         ""},
        {"file of another user",
         [&] {
             mkdir(state.c_str(), 0700);
             mkdir(velt_dir.c_str(), 0700);
             write_file(recall, many);
             ASSERT_EQ(chown(recall.c_str(), 65534, 65534), 0);
         },
         {},
         ""},
        {"FIFO",
         [&] {
             mkdir(state.c_str(), 0700);
             mkdir(velt_dir.c_str(), 0700);
             ASSERT_EQ(mkfifo(recall.c_str(), 0600), 0);
         },
         {},
         ""},
        {"relative XDG_STATE_HOME",
         [] {},
         {"XDG_STATE_HOME=state"},
         dir + "/.local/state/velt/history"},
        {"relative HOME", [] {}, {"XDG_STATE_HOME=", "HOME=home"}, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        if (std::string(r.name).find("another user") != std::string::npos && geteuid() != 0) {
            continue;  // only root can give a directory away
        }
        remove_tree(state);
        remove_tree(dir + "/.local");
        remove_tree(dir + "/home");
        write_file(target, many);
        chmod(target.c_str(), 0644);
        r.plant();
        struct stat before;
        const bool existed = lstat(recall.c_str(), &before) == 0;
        {
            pty_session s(dir, r.env);
            ASSERT_TRUE(s.expect("Velt>", 0));
            line(s, "fig -t\r");
            line(s, "bye\r", "\n");
            EXPECT_EQ(s.wait_exit(), 0);
            EXPECT_EQ(s.seen.find("Error"), std::string::npos);  // failures are silent
        }
        // The planted file and the link's target are as they were.
        EXPECT_EQ(read_file(target), many);
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        struct stat after;
        ASSERT_EQ(lstat(recall.c_str(), &after) == 0, existed);
        if (existed) {
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_size, before.st_size);
            EXPECT_EQ(after.st_uid, before.st_uid);
        }
        if (!r.recall_at.empty()) {
            EXPECT_EQ(read_file(r.recall_at), "fig -t\nbye\n");
        }
        EXPECT_NE(access((dir + "/home").c_str(), F_OK), 0);  // nothing under a relative HOME
        EXPECT_NE(access((dir + "/state/.local").c_str(), F_OK), 0);
    }
}

// The file is trimmed to the last 500 lines by writing a new file and renaming it into place.
TEST_F(Editor, RecallFileIsReplacedWhole) {
    mkdir((dir + "/state").c_str(), 0700);
    mkdir((dir + "/state/velt").c_str(), 0700);
    std::string many;
    for (int i = 0; i < 600; ++i)
        many += "line " + std::to_string(i) + "\n";
    write_file(recall, many);
    chmod(recall.c_str(), 0600);
    const std::string other = dir + "/other-name";
    ASSERT_EQ(link(recall.c_str(), other.c_str()), 0);  // a second name of the old file
    {
        pty_session s(dir);
        ASSERT_TRUE(s.expect("Velt>", 0));
        line(s, "fig -t\r");
        line(s, "bye\r", "\n");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    std::string kept;
    for (int i = 102; i < 600; ++i)
        kept += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(read_file(recall), kept + "fig -t\nbye\n");
    EXPECT_EQ(read_file(other), many);  // the old file was not written
}

// The terminal shows every LF that Velt writes as CR LF.
std::string as_shown(const std::string& bytes) {
    std::string shown;
    for (char c : bytes) {
        if (c == '\n') shown += '\r';
        shown += c;
    }
    return shown;
}

// A terminal as far as these tests need one: a screen of cells, one a byte, that wraps before
// the character after the right margin, as xterm does, and knows the controls and the cursor
// sequences that Readline writes to it.
class screen_model {
public:
    screen_model(int cols, int rows)
        : cols_(cols),
          rows_(rows),
          cells_(static_cast<std::size_t>(rows), std::string(cols, ' ')) {}

    // False at a sequence it does not know.
    bool show(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == 0x1b) {
                if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return false;
                int n = 0;
                bool given = false;
                for (i += 2; i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i]));
                     ++i) {
                    n = n * 10 + (bytes[i] - '0');
                    given = true;
                }
                if (i >= bytes.size() || !sequence(bytes[i], given ? n : 1)) return false;
            } else if (c == '\r') {
                col_ = 0;
            } else if (c == '\n') {
                line_feed();
            } else if (c == '\b') {
                col_ = std::max(0, col_ - 1);
            } else if (c == '\t') {
                col_ = std::min(cols_ - 1, (col_ / 8 + 1) * 8);
            } else if (c == '\a') {
                continue;
            } else if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) {
                return false;
            } else {
                if (pending_) {
                    col_ = 0;
                    line_feed();
                }
                row()[static_cast<std::size_t>(col_)] = c;
                if (col_ == cols_ - 1) {
                    pending_ = true;
                } else {
                    ++col_;
                }
                continue;
            }
            pending_ = false;
        }
        return true;
    }

    // The screen's lines and where the cursor stands.
    std::string picture() const {
        std::string p;
        for (const std::string& r : cells_)
            p += r + "|\n";
        return p + "cursor " + std::to_string(row_) + "," + std::to_string(col_) +
               (pending_ ? " before a wrap" : "");
    }

private:
    std::string& row() { return cells_[static_cast<std::size_t>(row_)]; }
    void line_feed() {
        if (row_ < rows_ - 1) {
            ++row_;
        } else {
            cells_.erase(cells_.begin());
            cells_.emplace_back(static_cast<std::size_t>(cols_), ' ');
        }
    }
    bool sequence(char final_byte, int n) {
        const auto at = static_cast<std::size_t>(col_);
        switch (final_byte) {
            case 'A':
                row_ = std::max(0, row_ - n);
                break;
            case 'B':
                row_ = std::min(rows_ - 1, row_ + n);
                break;
            case 'C':
                col_ = std::min(cols_ - 1, col_ + n);
                break;
            case 'D':
                col_ = std::max(0, col_ - n);
                break;
            case 'K':
                row().replace(at, std::string::npos, static_cast<std::size_t>(cols_) - at, ' ');
                break;
            case '@':  // blanks inserted at the cursor
                row().insert(at, static_cast<std::size_t>(n), ' ');
                row().resize(static_cast<std::size_t>(cols_));
                break;
            case 'P':  // characters deleted at the cursor
                row().erase(at, static_cast<std::size_t>(n));
                row().resize(static_cast<std::size_t>(cols_), ' ');
                break;
            default:
                return false;
        }
        pending_ = false;
        return true;
    }

    int cols_, rows_;
    std::vector<std::string> cells_;
    int row_ = 0, col_ = 0;
    bool pending_ = false;
};

const std::string ASK_Z1 = " Input impedance Z1(ohm) ( port 1 ) > ";
const std::string ASK_Z2 = "Output impedance Z2(ohm) ( port 2 ) > ";
const std::string ASK_LEVEL = "         Power Attenuate Level (dB) > ";

// At every width, narrower and wider than the questions of "design" (38 columns), the terminal
// gets the bytes it gets without line editing, with each line echoed where it is typed: between
// the texts of the dialogue, which come as they are, the editor writes only the characters typed,
// blanks and cursor movements, and the screen ends as it does without the editor. So no prompt
// is drawn again, neither the command prompt on standard output nor the questions on standard
// error, and with standard error elsewhere no question reaches the terminal at all. The keys are
// typed ahead while the command prompt waits, so that the terminal itself echoes none of them.
TEST_F(Editor, PromptsAreNeverDrawnAgain) {
    // The first answer is empty: it counts as 0, and the questions come again after the bell.
    const std::vector<std::string> lines = {"design\n", "\n",   "75\n", "10\n",
                                            "50\n",     "75\n", "10\n"};
    std::string input;
    for (const std::string& l : lines)
        input += l;
    const std::vector<std::string> prompts = {"Velt>", ASK_Z1, ASK_Z2,   ASK_LEVEL,
                                              ASK_Z1,  ASK_Z2, ASK_LEVEL};
    // What the terminal shows without the editor from the first prompt on, up to the end of the
    // next "Velt>": each line typed, and the text that follows it up to the next line.
    struct step {
        std::string line, text;
    };
    auto dialogue = [&](const std::string& transcript) {
        std::vector<step> steps;
        std::size_t at = transcript.find("Velt>") + 5;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::size_t next = i + 1 < prompts.size()
                                   ? transcript.find(prompts[i + 1], at) + prompts[i + 1].size()
                                   : transcript.find("Velt>", at) + 5;
            steps.push_back({as_shown(lines[i]), as_shown(transcript.substr(at, next - at))});
            at = next;
        }
        return steps;
    };
    // The same with standard error elsewhere: the lines typed one after the other until
    // standard output shows something.
    auto without_stderr = [](std::vector<step> steps, const std::vector<std::string>& err_texts) {
        std::vector<step> kept;
        std::string typed;
        for (step& st : steps) {
            for (const std::string& e : err_texts) {
                for (std::size_t at; (at = st.text.find(as_shown(e))) != std::string::npos;)
                    st.text.erase(at, as_shown(e).size());
            }
            typed += st.line;
            if (!st.text.empty()) {
                kept.push_back({typed, st.text});
                typed.clear();
            }
        }
        return kept;
    };
    struct console {
        const char* name;
        std::vector<std::string> env;
        std::string header;  // the text before the questions, on standard error
    };
    const console consoles[] = {
        {"Shift_JIS console", {}, HEADER},
        {"UTF-8 console",
         {"VELT_CHARSET=UTF-8", "LC_ALL=C.UTF-8"},
         u8"\n\n以下のパラメータを入力してください.\n\n"},
    };
    for (const console& con : consoles) {
        run_options merged;
        merged.merge = true;
        merged.env = con.env;
        const std::vector<step> on_terminal = dialogue(run_velt(input, merged).merged);
        ASSERT_EQ(on_terminal.back().text.find("Designed No.1"), 4u) << con.name;
        const std::vector<step> elsewhere =
            without_stderr(on_terminal, {con.header, ASK_Z1, ASK_Z2, ASK_LEVEL});
        ASSERT_EQ(elsewhere.size(), 2u) << con.name;  // until the bell, and until the design
        for (unsigned short cols = 20; cols <= 200; ++cols) {
            for (bool err_elsewhere : {false, true}) {
                SCOPED_TRACE(std::string(con.name) + ", " + std::to_string(cols) + " columns" +
                             (err_elsewhere ? ", standard error elsewhere" : ""));
                pty_session s(dir, con.env, {}, cols, err_elsewhere ? "/dev/null" : nullptr);
                ASSERT_TRUE(s.expect("Velt>", 0));
                ASSERT_TRUE(s.wait_key_by_key());
                const std::size_t from = s.seen.find("Velt>") + 5;
                s.send("design\r\r75\r10\r50\r75\r10\r");
                ASSERT_TRUE(s.expect("Designed No.1", from));
                ASSERT_TRUE(s.expect("Velt>", s.seen.find("Designed No.1", from)));

                screen_model with_editor(cols, 40), without(cols, 40);
                ASSERT_TRUE(without.show(s.seen.substr(0, from)));
                std::size_t at = from;
                for (const step& st : err_elsewhere ? elsewhere : on_terminal) {
                    std::size_t text_at = s.seen.find(st.text, at);
                    ASSERT_NE(text_at, std::string::npos) << ::testing::PrintToString(st.text);
                    const std::string echo = s.seen.substr(at, text_at - at);
                    for (std::size_t i = 0; i < echo.size(); ++i) {
                        const auto c = static_cast<unsigned char>(echo[i]);
                        if (c == 0x1b) {  // a cursor sequence: ESC [, a count, the final byte
                            i += 2;
                            while (i < echo.size() &&
                                   std::isdigit(static_cast<unsigned char>(echo[i])))
                                ++i;
                        } else if (c > ' ' && st.line.find(echo[i]) == std::string::npos) {
                            ADD_FAILURE()
                                << "written along with " << ::testing::PrintToString(st.line)
                                << ": " << ::testing::PrintToString(echo);
                            break;
                        }
                    }
                    ASSERT_TRUE(without.show(st.line + st.text));
                    at = text_at + st.text.size();
                }
                ASSERT_TRUE(with_editor.show(s.seen.substr(0, at)));
                EXPECT_EQ(with_editor.picture(), without.picture());
                line(s, "bye\r", "\n");
                EXPECT_EQ(s.wait_exit(), 0);
            }
        }
    }
}

// A search shows itself after the prompt, and a list of the command words (here shown at the
// first Tab, as the init file asks) is followed by the line alone: neither draws the prompt
// again.
TEST_F(Editor, SearchAndListLeaveThePromptAlone) {
    write_file(dir + "/.inputrc", "set show-all-if-ambiguous on\n");
    pty_session s(dir);
    ASSERT_TRUE(s.expect("Velt>", 0));
    line(s, "design [50][75][10] -t\r", "Designed No.1");
    ASSERT_TRUE(s.expect("Velt>", s.seen.find("Designed No.1")));
    std::size_t from = s.seen.size();
    line(s,
         "\x12"
         "des\r",
         "Designed No.2");  // Ctrl-R, the search; Return runs the line found
    const std::size_t design = s.seen.find("Designed No.2", from);
    ASSERT_TRUE(s.expect("Velt>", design));
    EXPECT_NE(s.seen.find("R1=18.078", design), std::string::npos);
    const std::string search = s.seen.substr(from, design - from);
    EXPECT_NE(search.find("des"), std::string::npos) << ::testing::PrintToString(search);
    EXPECT_EQ(search.find("Velt>"), std::string::npos) << ::testing::PrintToString(search);

    from = s.seen.size();
    line(s, "\tfig -t\r", "[ R 3 ]");
    const std::size_t figure = s.seen.find("[ R 3 ]", from);
    ASSERT_TRUE(s.expect("Velt>", figure));
    const std::string list = s.seen.substr(from, figure - from);
    EXPECT_NE(list.find("history"), std::string::npos) << ::testing::PrintToString(list);
    EXPECT_EQ(list.find("Velt>"), std::string::npos) << ::testing::PrintToString(list);
    line(s, "bye\r", "\n");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Lines typed ahead while "dos" is read reach the interpreter as lines, as they do without the
// editor; what the interpreter leaves is read by Velt again.
TEST_F(Editor, LinesTypedAheadOfTheInterpreterStayLines) {
    const std::string interp = dir + "/interp";
    write_file(
        interp,
        "#!/bin/sh\n"
        "while IFS= read -r l; do printf '<%s>\\n' \"$l\"; [ \"$l\" = exit ] && exit; done\n");
    chmod(interp.c_str(), 0755);
    pty_session s(dir, {"SHELL=" + interp});
    ASSERT_TRUE(s.expect("Velt>", 0));
    ASSERT_TRUE(s.wait_key_by_key());
    // Typed once the terminal maps CR to LF again, as the editor keeps it while reading.
    for (int waited = 0; waited < 5000 && !(s.input_flags() & ICRNL); waited += 5)
        s.quiet_for(5);
    const std::size_t from = s.seen.size();
    s.send("dos\rTYPED-AHEAD\rexit\recho LATER\r");
    ASSERT_TRUE(s.expect("<exit>", from)) << ::testing::PrintToString(s.seen.substr(from));
    EXPECT_NE(s.seen.find("<TYPED-AHEAD>\r\n<exit>", from), std::string::npos);
    ASSERT_TRUE(s.expect("Error !", s.seen.find("<exit>", from)));  // "echo LATER" at Velt
    line(s, "bye\r", "\n");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Control keys that are no editing keys reach the line as their bytes, and the terminal shows
// them as Readline shows a control character; a line holding NUL is refused like any other.
TEST_F(Editor, ControlKeysThatEditNothingReachTheLine) {
    struct row {
        const char* name;
        std::vector<std::string> env;
        std::string typed;
        std::string echo;  // as the terminal shows the line (not compared when empty)
        bool refused;      // the line is faulty (else it draws the T-pad)
    };
    const std::string utf8 = "VELT_CHARSET=UTF-8";
    const row rows[] = {
        {"Ctrl-@", {}, std::string("fig -t\0\r", 8), "fig -t^@\r\n", true},
        {"Ctrl-@ at a UTF-8 console", {utf8}, std::string("fig -t\0\r", 8), "fig -t^@\r\n", true},
        {"Ctrl-V Ctrl-@", {}, std::string("fig -t\x16\0\r", 9), "fig -t^@\r\n", true},
        {"Ctrl-^", {}, "fig -t\x1e\r", "fig -t^^\r\n", true},
        {"Ctrl-L, white space", {}, "fig\x0c-t\r", "fig^L-t\r\n", false},
        {"Ctrl-@ deleted", {}, std::string("fig -t\0\x7f\r", 9), "", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> env = r.env;
        env.push_back("LC_ALL=C.UTF-8");
        pty_session s(dir, env);
        ASSERT_TRUE(s.expect("Velt>", 0));
        const std::size_t from = s.seen.size();
        line(s, r.typed);
        if (!r.echo.empty()) {
            EXPECT_EQ(s.seen.substr(from, r.echo.size()), r.echo);
        }
        EXPECT_EQ(s.seen.find(r.refused ? "[ R 3 ]" : "Error", from), std::string::npos);
        EXPECT_NE(s.seen.find(r.refused ? "Error !" : "[ R 3 ]", from), std::string::npos);
        line(s, "bye\r", "\n");
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

// An answer holding NUL counts as no number, as it does without the editor: the three
// questions come again.
TEST_F(Editor, AnswerHoldingNulCountsAsNoNumber) {
    pty_session s(dir);
    ASSERT_TRUE(s.expect("Velt>", 0));
    const std::size_t from = s.seen.size();
    line(s, "design\r", ASK_Z1);
    line(s, std::string("5\0\r", 3), ASK_Z2);
    line(s, "75\r", ASK_LEVEL);
    line(s, "10\r", ASK_Z1);  // asked again
    EXPECT_EQ(s.seen.find("Designed", from), std::string::npos);
    line(s, "\x04", "Velt>");
    line(s, "bye\r", "\n");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace

#else

TEST(Editor, NeedsGnuReadline) {
    GTEST_SKIP() << "this build has no line editing: GNU Readline was not found (Debian: "
                    "libreadline-dev) or VELT_READLINE is OFF";
}

#endif
