// Line editing and recall at a terminal, in builds with GNU Readline.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

#else

TEST(Editor, NeedsGnuReadline) {
    GTEST_SKIP() << "this build has no line editing: GNU Readline was not found (Debian: "
                    "libreadline-dev) or VELT_READLINE is OFF";
}

#endif
