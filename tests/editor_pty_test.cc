// Line editing and recall at a terminal, in builds with GNU Readline.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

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
    static void line(pty_session& s, const std::string& keys, const std::string& until = "Velt>") {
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

}  // namespace

#else

TEST(Editor, NeedsGnuReadline) {
    GTEST_SKIP() << "this build has no line editing: GNU Readline was not found (Debian: "
                    "libreadline-dev) or VELT_READLINE is OFF";
}

#endif
