// The command shell as a whole program: start-up, the error rule, quitting, line handling, dos.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <thread>

#include "support/run_velt.h"

namespace {

TEST(Startup, ByeShowsBannerHelpPromptAndClosingMessage) {
    velt_run r = run_velt("bye\n");
    EXPECT_EQ(r.out, STARTUP);
    EXPECT_EQ(r.err, CLOSING);
    EXPECT_EQ(r.status, 0);
}

// The texts are Shift_JIS bytes: a few anchors spelled out byte by byte.
TEST(Startup, TextsAreShiftJisBytes) {
    velt_run r = run_velt("bye\n");
    EXPECT_EQ(r.out.substr(0, 8), "\x82\x75\x82\x85\x82\x8c\x82\x94");  // "Ｖｅｌｔ"
    EXPECT_NE(r.out.find("\x95\x5c\x8e\xa6"), std::string::npos);       // "表示", trail byte 0x5C
    EXPECT_NE(r.out.find("\x83\x52\x83\x7d\x83\x93\x83\x68\xa5"),
              std::string::npos);  // "コマンド･"
}

TEST(Startup, EmptyInputEndsAfterTheReadFailure) {
    velt_run r = run_velt("");
    EXPECT_EQ(r.out, STARTUP + BEL);
    EXPECT_EQ(r.err, READ_FAILED + CLOSING);
    EXPECT_EQ(r.status, 0);
}

// Everything after the start-up screen, for one script.
struct transcript {
    const char* name;
    std::string input;
    std::string out;  // standard output after the start-up screen
    std::string err;
};

const transcript shell_transcripts[] = {
    {"EmptyAndBlankLines", "\n   \t\nbye\n", "Velt>Velt>", CLOSING},
    {"HelpAndQuestionMark", "help\n?\nHELP\nbye\n",
     HELP_SCREEN + "Velt>" + HELP_SCREEN + "Velt>" + HELP_SCREEN + "Velt>", CLOSING},
    {"HelpWithArguments", "help me\n? x\nhelp -f\nbye\n",
     BEL + "Velt>" + BEL + "Velt>" + BEL + "Velt>", ERR + ERR + ERR + CLOSING},
    {"LineStartingWithOptionOrValue", "-t\n/f\n[50]\nbye\n",
     BEL + "Velt>" + BEL + "Velt>" + BEL + "Velt>", ERR + ERR + ERR + CLOSING},
    {"SeveralFaultsOneMessage", "history -x y\nxyz [abc\nbye\n", BEL + "Velt>" + BEL + "Velt>",
     ERR + ERR + CLOSING},
    {"ByeWithArgumentGoesOn", "bye x\nq\n", BEL + "Velt>", ERR + CLOSING},
    {"ByeInCapitals", "BYE\n", "", CLOSING},
    {"UpperCaseQIsNoCommand", "Q\nquit\nq x\nq\n", BEL + "Velt>" + BEL + "Velt>" + BEL + "Velt>",
     ERR + ERR + ERR + CLOSING},
    {"ResetWithArgumentsKeepsGoing", "reset -f\nreset 5\nreset\nbye\n",
     BEL + "Velt>" + BEL + "Velt>" + "Velt>", ERR + ERR + CLOSING},
    {"RecallWithWrongOptions", "history -t\n!! -p\n!3 -tf\nbye\n",
     BEL + "Velt>" + BEL + "Velt>" + BEL + "Velt>", ERR + ERR + ERR + CLOSING},
    {"FigWithFileOption", "fig -f\nfig -tf\nfig x\nbye\n",
     BEL + "Velt>" + BEL + "Velt>" + BEL + "Velt>", ERR + ERR + ERR + CLOSING},
    {"BadDesignNumbers", "!0\n!-1\n! 3\n!\nbye\n",
     BEL + "Velt>" + BEL + "Velt>" + BEL + "Velt>" + BEL + "Velt>",
     ERR + ERR + ERR + ERR + CLOSING},
    {"KeywordRunTogether", "design50\nbye\n", BEL + "Velt>", ERR + CLOSING},
    {"ShiftJisBytesAreNoLetters", "\x82\x73\x8c\x5e\nbye\n", BEL + "Velt>", ERR + CLOSING},
};

void PrintTo(const transcript& t, std::ostream* os) {
    *os << t.name;
}

class ShellTranscript : public ::testing::TestWithParam<transcript> {};

TEST_P(ShellTranscript, OutputErrorsAndStatus) {
    const transcript& t = GetParam();
    velt_run r = run_velt(t.input);
    EXPECT_EQ(r.out, STARTUP + t.out);
    EXPECT_EQ(r.err, t.err);
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, ShellTranscript, ::testing::ValuesIn(shell_transcripts),
                         [](const auto& p) { return std::string(p.param.name); });

// With both streams in one pipe, each bell stands right before its message and every prompt
// comes after the message of its line.
TEST(OutputOrder, BellBeforeMessageInOneCapture) {
    run_options o;
    o.merge = true;
    velt_run r = run_velt("x\n!5\nbye\n", o);
    EXPECT_EQ(r.merged, STARTUP + BEL + ERR + "Velt>" +
                            "\nWarning ! : 過去の設計値がありません.\n\n" + "Velt>" + CLOSING);
}

TEST(LineLength, SeventyNineCharactersRunEightyAreRefusedWhole) {
    std::string help79 = "help" + std::string(75, ' ');
    std::string bye80 = "bye" + std::string(77, ' ');
    std::string long_line = "bye" + std::string(9997, ' ');
    std::string overlong_design = "design [50][75][10]" + std::string(61, ' ');
    velt_run r =
        run_velt(help79 + "\n" + bye80 + "\n" + long_line + "\n" + overlong_design + "\nbye\n");
    EXPECT_EQ(r.out,
              STARTUP + HELP_SCREEN + "Velt>" + BEL + "Velt>" + BEL + "Velt>" + BEL + "Velt>");
    EXPECT_EQ(r.err, ERR + ERR + ERR + CLOSING);
    EXPECT_EQ(r.status, 0);
}

// Input is read in blocks of 64 KiB: a line cut by a block's end is read whole, kept or refused
// as any other, from a file and through a pipe.
TEST(LineLength, LinesAcrossTheEndOfAReadBlock) {
    const std::string help79 = "help" + std::string(75, ' ');
    const std::string bye80crlf = "bye" + std::string(77, ' ') + "\r\n";
    for (std::size_t before : {1, 3, 40, 79}) {
        // Lines of "reset" up to `before` bytes ahead of the block's end, padded with blanks.
        std::string script;
        std::string expected = STARTUP;
        const std::size_t reset_end = 65536 - before;
        while (script.size() + 12 <= reset_end) {
            script += "reset\n";
            expected += "Velt>";
        }
        script += "reset" + std::string(reset_end - script.size() - 6, ' ') + "\n";
        expected += "Velt>";
        script += help79 + "\n" + bye80crlf + help79 + "\r\nbye\n";
        expected += HELP_SCREEN + "Velt>" + BEL + "Velt>" + HELP_SCREEN + "Velt>";
        for (bool from_file : {false, true}) {
            SCOPED_TRACE("line starting " + std::to_string(before) + " bytes before the block end" +
                         (from_file ? ", from a file" : ", through a pipe"));
            run_options o;
            o.stdin_file = from_file;
            velt_run r = run_velt(script, o);
            EXPECT_EQ(r.out, expected);
            EXPECT_EQ(r.err, ERR + CLOSING);
            EXPECT_EQ(r.status, 0);
        }
    }
}

TEST(LineLength, LineWithNulByteIsRefused) {
    velt_run r = run_velt(std::string("bye\0\nhelp\0x\nbye\n", 16));
    EXPECT_EQ(r.out, STARTUP + BEL + "Velt>" + BEL + "Velt>");
    EXPECT_EQ(r.err, ERR + ERR + CLOSING);
}

// A script written with CR LF line ends runs exactly as the same script with LF; the CR does not
// count toward the 79 characters.
TEST(LineEnds, CrLfRunsAsLf) {
    std::string lines[] = {"help", "fig -p", "!3", "reset x", "help" + std::string(75, ' '), "bye"};
    std::string lf, crlf;
    for (const std::string& l : lines) {
        lf += l + "\n";
        crlf += l + "\r\n";
    }
    velt_run a = run_velt(lf);
    velt_run b = run_velt(crlf);
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(b.err, a.err);
    EXPECT_EQ(a.err.find(ERR), a.err.rfind(ERR));  // only "reset x" is an error
}

TEST(LineEnds, LastLineWithoutLineEndCounts) {
    velt_run r = run_velt("help\nbye");
    EXPECT_EQ(r.out, STARTUP + HELP_SCREEN + "Velt>");
    EXPECT_EQ(r.err, CLOSING);
}

TEST(EndOfInput, EndsAfterOneMessageWithStatusZero) {
    velt_run r = run_velt("help\n");
    EXPECT_EQ(r.out, STARTUP + HELP_SCREEN + "Velt>" + BEL);
    EXPECT_EQ(r.err, READ_FAILED + CLOSING);
    EXPECT_EQ(r.status, 0);
}

const std::string DOS_MESSAGE = "\nType EXIT to return to Velt...\n";

// The interpreter reads the lines after "dos" from Velt's own standard input, and Velt reads on
// after it. bash reads a pipe no further than it needs.
TEST(Dos, InterpreterReadsTheFollowingLinesFromAPipe) {
    run_options o;
    o.env = {"SHELL=/bin/bash"};
    velt_run r = run_velt("dos\necho hi\nexit\nbye\n", o);
    EXPECT_EQ(r.out, STARTUP + DOS_MESSAGE + "hi\n" + "\r\n" + "Velt>");
    EXPECT_EQ(r.err, CLOSING);
    EXPECT_EQ(r.status, 0);
}

// From a file Velt reads in blocks; the position is put back before the interpreter starts.
// GNU head leaves a seekable input right after the lines it printed.
TEST(Dos, InterpreterReadsTheFollowingLinesFromAFile) {
    temp_dir tmp;
    const std::string& dir = tmp.path;
    write_file(dir + "/interp", "#!/bin/sh\nexec head -n 2\n");
    chmod((dir + "/interp").c_str(), 0755);
    run_options o;
    o.env = {"SHELL=" + dir + "/interp"};
    o.stdin_file = true;
    o.dir = dir;
    velt_run r = run_velt("dos\nfirst\nsecond\nhelp\nbye\n", o);
    EXPECT_EQ(r.out,
              STARTUP + DOS_MESSAGE + "first\nsecond\n" + "\r\nVelt>" + HELP_SCREEN + "Velt>");
    EXPECT_EQ(r.err, CLOSING);
}

// A terminal in non-canonical mode hands over all that was typed at once; Velt still takes
// nothing past the "dos" line, so the interpreter reads the lines after it.
TEST(Dos, NonCanonicalTerminalKeepsTheFollowingLines) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios t;
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    const std::string typed = "dos\necho hi-from-shell\nexit\nbye\n";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));

    run_options o;
    o.env = {"SHELL=/bin/bash"};
    o.stdin_fd = slave;
    velt_run r = run_velt("", o);
    close(slave);
    close(master);
    EXPECT_EQ(r.out, STARTUP + DOS_MESSAGE + "hi-from-shell\n" + "\r\nVelt>");
    EXPECT_EQ(r.err, CLOSING);
    EXPECT_EQ(r.status, 0);
}

// A long script through a pipe: Velt looks at the pipe in blocks but takes from it exactly the
// lines it used, so an interpreter started far past the first block, and a program reading the
// pipe after Velt has ended, each read on right after Velt's last line: the run writes what it
// writes when the script is a file. The interpreter reads its two lines with the shell's read,
// which takes no byte more from either kind of input.
TEST(Dos, LongScriptThroughAPipeHandsOverExactly) {
    temp_dir tmp;
    write_file(tmp.path + "/interp", "#!/bin/sh\nread a; read b; echo \"<$a|$b>\"\n");
    chmod((tmp.path + "/interp").c_str(), 0755);
    std::string designs;
    for (int i = 1; i <= 4000; ++i) {
        designs +=
            "design [" + std::to_string(i % 97 + 1) + "][75][" + std::to_string(i % 40 + 1) + "]\n";
        if (i % 10 == 0) designs += "reset\n";
    }
    ASSERT_GT(designs.size(), 65536u);  // the interpreter starts past the first block
    const std::string script =
        designs + "dos\nfirst\nsecond\n" + designs + "bye\nafter-1\nafter-2\n";
    run_options o;
    o.dir = tmp.path;
    o.env = {"SHELL=" + tmp.path + "/interp"};
    o.prefix = {"/bin/sh", "-c", "\"$0\"; echo ---; cat"};
    velt_run piped = run_velt(script, o);
    o.stdin_file = true;
    velt_run from_file = run_velt(script, o);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(from_file.status, 0);
    EXPECT_NE(from_file.out.find(DOS_MESSAGE + "<first|second>\n\r\nVelt>\n\nDesigned No.1\n"),
              std::string::npos);
    const std::string tail = "Velt>---\nafter-1\nafter-2\n";
    ASSERT_GE(from_file.out.size(), tail.size());
    EXPECT_EQ(from_file.out.substr(from_file.out.size() - tail.size()), tail);
    EXPECT_EQ(from_file.err, CLOSING);
    EXPECT_TRUE(piped.out == from_file.out)
        << piped.out.size() << " against " << from_file.out.size() << " bytes";
    EXPECT_EQ(piped.err, from_file.err);
}

// A line that reaches the pipe in two writes is one line. Velt shows what it wrote (here the
// first screen) before it waits for the rest: the second write is only made once it is seen.
TEST(LineEnds, LineSplitAcrossPipeWritesIsOneLine) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const std::string first = "help\ndesign [50][75]";
    ASSERT_EQ(write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    velt_run r;
    std::thread velt([&] {
        run_options o;
        o.stdin_fd = in[0];
        o.stdout_fd = out[1];
        r = run_velt("", o);
        close(in[0]);
        close(out[1]);
    });
    std::string shown;
    bool seen = false;
    while (!seen) {
        struct pollfd p = {out[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) break;  // nothing shown: the test fails below
        char buf[4096];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        shown.append(buf, static_cast<std::size_t>(n));
        seen = shown.find(STARTUP + HELP_SCREEN) != std::string::npos;
    }
    EXPECT_TRUE(seen) << shown;
    const std::string rest = "[10]\nbye\n";
    EXPECT_EQ(write(in[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    close(in[1]);
    velt.join();
    for (;;) {
        char buf[4096];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        shown.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    EXPECT_EQ(shown,
              STARTUP + HELP_SCREEN + "Velt>" +
                  "\n\nDesigned No.1\nPower Attenuate Level  -10 [dB]\n"
                  "   Input impedance Z1  50 [ohm]\n  Output impedance Z2  75 [ohm]\n"
                  "\nType of ATT : T\n\tR1=18.078 [ohm]  R2=48.6335 [ohm]  R3=43.0331 [ohm]\n\n"
                  "\nType of ATT : Pi\n\tR1=77.1073 [ohm]  R2=207.435 [ohm]  R3=87.1421 "
                  "[ohm]\n\nVelt>");
    EXPECT_EQ(r.err, CLOSING);
    EXPECT_EQ(r.status, 0);
}

// A bare name in SHELL is looked up in PATH.
TEST(Dos, InterpreterNameWithoutPath) {
    run_options o;
    o.env = {"SHELL=bash"};
    velt_run r = run_velt("dos\necho found\nexit\nbye\n", o);
    EXPECT_EQ(r.out, STARTUP + DOS_MESSAGE + "found\n" + "\r\nVelt>");
    EXPECT_EQ(r.err, CLOSING);
}

// Without SHELL the interpreter is /bin/sh, started with no command string of Velt's.
TEST(Dos, DefaultInterpreter) {
    run_options o;
    o.env = {"SHELL="};
    velt_run r = run_velt("DOS\necho $0\nexit\n", o);
    EXPECT_EQ(r.out, STARTUP + DOS_MESSAGE + "/bin/sh\n" + "\r\nVelt>\a");
    EXPECT_EQ(r.err, READ_FAILED + CLOSING);
}

TEST(Dos, FailureToStartIsNotReported) {
    run_options o;
    o.env = {"SHELL=/nonexistent/shell"};
    velt_run r = run_velt("dos\nbye\n", o);
    EXPECT_EQ(r.out, STARTUP + DOS_MESSAGE + "\r\nVelt>");
    EXPECT_EQ(r.err, CLOSING);
}

TEST(Dos, RunsWhereverTheWordStandsLast) {
    run_options o;
    o.env = {"SHELL=/bin/bash"};
    velt_run r = run_velt("dos x\nhistory dos\nexit\nfig -t dos\nexit\nbye\n", o);
    EXPECT_EQ(r.out,
              STARTUP + BEL + "Velt>" + DOS_MESSAGE + BEL + "Velt>" + BEL + DOS_MESSAGE + "Velt>");
    EXPECT_EQ(r.err, ERR + ERR + ERR + CLOSING);
}

// Without memory for the design store the only output is the message, with status 1.
TEST(Startup, NoMemoryForTheStore) {
#ifndef VELT_HAVE_ALLOC_SHIM
    GTEST_SKIP() << "the sanitizers serve calloc themselves, so a preloaded calloc cannot fail it";
#else
    temp_dir dir;
    run_options o;
    o.dir = dir.path;
    use_alloc_shim(o, dir.path);
    velt_run r = run_velt("bye\n", o);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nＶｅｌｔ Version 1.1 メモリが足りません.\n\n");
    EXPECT_EQ(r.status, 1);
#endif
}

}  // namespace
