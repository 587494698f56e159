// The history pager at a real terminal: it waits for one key without echo, takes a whole
// function-key sequence as one key, and always gives the terminal its mode back.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "support/pty_session.h"
#include "support/run_velt.h"

namespace {

const std::string PAGER = "どれかキーを押してください.";

class Pager : public ::testing::Test {
protected:
    std::string dir = make_temp_dir();
    void TearDown() override { remove_tree(dir); }

    // Three designs stored, then "history": the first block and the first paging prompt.
    void start_history(pty_session& s) {
        ASSERT_TRUE(s.expect("Velt>", 0));
        s.send("design [50][75][10] -t\ndesign [50][75][10] -p\ndesign [50][75][10]\n");
        ASSERT_TRUE(s.expect("Designed No.3", 0));
        std::size_t from = s.seen.size();
        s.send("history\n");
        ASSERT_TRUE(s.expect(PAGER, from));
    }
};

TEST_F(Pager, WaitsForOneKeyAndAFunctionKeyContinuesOnce) {
    pty_session s(dir);
    start_history(s);
    std::size_t first_prompt = s.seen.rfind(PAGER);
    EXPECT_NE(s.seen.find("Designed No.1", s.seen.rfind("history")), std::string::npos);
    EXPECT_EQ(s.seen.find("Designed No.2", first_prompt), std::string::npos);
    EXPECT_TRUE(s.quiet_for(300));  // it waits

    // Cursor up: one key, however many bytes. Design 2 follows, then the second prompt.
    std::size_t from = s.seen.size();
    s.send("\x1b[A");
    ASSERT_TRUE(s.expect(PAGER, from));
    EXPECT_NE(s.seen.find("Designed No.2", from), std::string::npos);
    EXPECT_EQ(s.seen.find("Designed No.3", from), std::string::npos);
    EXPECT_TRUE(s.quiet_for(300));

    // A plain key: the last design and the prompt; the key was not echoed, nothing was left.
    from = s.seen.size();
    s.send("x");
    ASSERT_TRUE(s.expect("Velt>", from));
    EXPECT_NE(s.seen.find("Designed No.3", from), std::string::npos);
    EXPECT_EQ(s.seen.find('x', from), std::string::npos);
    EXPECT_TRUE(s.quiet_for(200));

    from = s.seen.size();
    s.send("bye\n");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_TRUE(s.local_flags() & ICANON);
    EXPECT_TRUE(s.local_flags() & ECHO);
    // The escape sequence left nothing behind: "bye" ran as the whole line.
    EXPECT_EQ(s.seen.find("Error", from), std::string::npos);
}

// A lone Esc, and a character that takes several bytes (Shift_JIS, UTF-8), are one key each.
TEST_F(Pager, EveryKeyContinuesOnce) {
    for (const char* key : {"\x1b", "\x82\xa0", "\xe3\x81\x82", "\x1bOP"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(key)));
        pty_session s(dir);
        start_history(s);
        EXPECT_TRUE(s.quiet_for(100));
        std::size_t from = s.seen.size();
        s.send(key);
        ASSERT_TRUE(s.expect(PAGER, from));
        EXPECT_TRUE(s.quiet_for(300));  // the second wait is still waiting
        from = s.seen.size();
        s.send("x");
        ASSERT_TRUE(s.expect("Velt>", from));
        s.send("bye\r");
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_EQ(s.seen.find("Error", from), std::string::npos);  // nothing was left behind
    }
}

TEST_F(Pager, InterruptDuringTheWaitRestoresTheTerminal) {
    pty_session s(dir);
    start_history(s);
    EXPECT_TRUE(s.quiet_for(200));
    EXPECT_FALSE(s.local_flags() & ICANON);  // the wait's own mode
    s.send("\x03");                          // the interrupt key
    EXPECT_EQ(s.wait_exit(), 128 + SIGINT);
    EXPECT_TRUE(s.local_flags() & ICANON);
    EXPECT_TRUE(s.local_flags() & ECHO);
}

}  // namespace
