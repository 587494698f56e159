// The history pager at a real terminal: it waits for one key without echo, takes a whole
// function-key sequence as one key, and always gives the terminal its mode back.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/run_velt.h"

namespace {

const std::string PAGER = "どれかキーを押してください.";

// The paging prompt as the terminal shows it for an environment.
std::string pager_text(const std::vector<std::string>& env) {
    return env.empty() ? PAGER : u8"どれかキーを押してください.";
}

class Pager : public ::testing::Test {
protected:
    std::string dir = make_temp_dir();
    void TearDown() override { remove_tree(dir); }

    // Waits, each step with a deadline, until the terminal has shown the whole paging prompt after
    // position `from` and the pager reads it key by key. A key sent then reaches the pager (not
    // the terminal's line editing, which would echo it), and nothing more is due on the screen
    // until a key ends the wait, so that a silence checked from here on is the pager's.
    static bool pager_waits(pty_session& s, std::size_t from, const std::string& pager = PAGER) {
        return s.expect(pager + "\r\n", from) && s.wait_key_by_key();
    }

    // Three designs stored, then "history": the first block and the first wait.
    void start_history(pty_session& s, const std::string& pager = PAGER) {
        ASSERT_TRUE(s.expect("Velt>", 0));
        s.send("design [50][75][10] -t\ndesign [50][75][10] -p\ndesign [50][75][10]\n");
        ASSERT_TRUE(s.expect("Designed No.3", 0));
        std::size_t from = s.seen.size();
        s.send("history\n");
        ASSERT_TRUE(pager_waits(s, from, pager));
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
    ASSERT_TRUE(pager_waits(s, from));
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

// A lone Esc, and a character that takes several bytes in the console's encoding (Shift_JIS,
// or UTF-8 when asked for), are one key each.
TEST_F(Pager, EveryKeyContinuesOnce) {
    struct row {
        std::vector<std::string> env;
        const char* key;
    };
    const row rows[] = {
        {{}, "\x1b"},
        {{}, "\x82\xa0"},
        {{}, "\x1bOP"},
        {{"VELT_CHARSET=UTF-8"}, "\xe3\x81\x82"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::string(r.key)));
        pty_session s(dir, r.env);
        start_history(s, pager_text(r.env));
        EXPECT_TRUE(s.quiet_for(100));
        std::size_t from = s.seen.size();
        s.send(r.key);
        ASSERT_TRUE(pager_waits(s, from, pager_text(r.env)));
        EXPECT_TRUE(s.quiet_for(300));  // the second wait is still waiting
        from = s.seen.size();
        s.send("x");
        ASSERT_TRUE(s.expect("Velt>", from));
        s.send("bye\r");
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_EQ(s.seen.find("Error", from), std::string::npos);  // nothing was left behind
    }
}

// The length of a character comes from its lead byte: a key typed right after it (here in the
// same read) is a key of its own and ends the next wait.
TEST_F(Pager, KeyAfterAMultiByteCharacterIsAKeyOfItsOwn) {
    struct row {
        std::vector<std::string> env;
        const char* keys;
    };
    const row rows[] = {
        {{}, "\x82\xa0x"},                      // a double-byte character
        {{}, "\xb1x"},                          // a half-width katakana, one byte
        {{}, "\xe0\x40x"},                      // a lead byte of the upper range
        {{"VELT_CHARSET=UTF-8"}, "\xc3\xa9x"},  // two bytes
        {{"VELT_CHARSET=UTF-8"}, "\xe3\x81\x82x"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::string(r.keys)));
        pty_session s(dir, r.env);
        start_history(s, pager_text(r.env));
        EXPECT_TRUE(s.quiet_for(100));
        std::size_t from = s.seen.size();
        s.send(r.keys);
        ASSERT_TRUE(s.expect("Velt>", from));  // both waits ended
        EXPECT_NE(s.seen.find("Designed No.3", from), std::string::npos);
        s.send("bye\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

// The NUL key alone does not continue; the next key does, once.
TEST_F(Pager, NulKeyWaitsForTheNextKey) {
    pty_session s(dir);
    start_history(s);
    EXPECT_TRUE(s.quiet_for(100));
    std::size_t from = s.seen.size();
    s.send(std::string(1, '\0'));
    EXPECT_TRUE(s.quiet_for(300));  // still the first wait
    EXPECT_EQ(s.seen.find("Designed No.2", from), std::string::npos);
    s.send("x");
    ASSERT_TRUE(pager_waits(s, from));
    EXPECT_NE(s.seen.find("Designed No.2", from), std::string::npos);
    EXPECT_TRUE(s.quiet_for(300));  // the second wait
    EXPECT_EQ(s.seen.find("Designed No.3", from), std::string::npos);
    s.send("x");
    ASSERT_TRUE(s.expect("Velt>", from));
    s.send("bye\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Signals that Velt was started with ignored (nohup, a background job) stay ignored during the
// wait: the wait goes on, and a key then continues it.
TEST_F(Pager, IgnoredSignalsStayIgnored) {
    struct row {
        int sig;
        const char* key;  // the terminal key that raises it, or none: sent with kill
    };
    const row rows[] = {{SIGINT, "\x03"}, {SIGQUIT, "\x1c"}, {SIGHUP, nullptr}, {SIGTERM, nullptr}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.sig);
        pty_session s(dir, {}, {r.sig});
        start_history(s);  // the prompt is on the screen and the pager reads key by key
        if (r.key) {
            s.send(r.key);
        } else {
            kill(s.pid, r.sig);
        }
        EXPECT_TRUE(s.quiet_for(300));  // the signal neither ended the wait nor wrote anything
        EXPECT_TRUE(s.running());
        // The signal is raised before the key is read (the terminal handles its input in order,
        // and kill has raised it on return), so had it taken effect, Velt could not go on: the
        // key shows the next design and the next paging prompt.
        std::size_t from = s.seen.size();
        s.send("x");
        ASSERT_TRUE(pager_waits(s, from));
        EXPECT_NE(s.seen.find("Designed No.2", from), std::string::npos);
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
