// Faulty standard streams, a report file that would block, file size limits, signals and memory
// running out: nothing is lost without a word, and no failure ends with status 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "support/run_velt.h"

namespace {

const std::string STDOUT_FAILED = "\nError ! : 標準出力への書き込みに失敗しました.\n\n";
const std::string NO_MEMORY = "\nＶｅｌｔ Version 1.1 メモリが足りません.\n\n";
const std::string CLI_WRITE_FAILED = "velt: the report could not be written to standard output\n";

// A shell in front of velt that sets up the faulty state and then becomes velt.
std::vector<std::string> shell(const std::string& setup) {
    return {"bash", "-c", setup + "; exec \"$0\" \"$@\""};
}

// The report file that a normal run of the script leaves: the reference for whole blocks.
std::string normal_file(const std::string& input) {
    temp_dir d;
    run_options o;
    o.dir = d.path;
    velt_run r = run_velt(input, o);
    EXPECT_EQ(r.status, 0);
    return read_file(d.path + "/VELTOUT.ATT");
}

// A pipe whose reading end is closed: every write to the other end fails with EPIPE.
struct broken_pipe {
    int fds[2] = {-1, -1};
    broken_pipe() {
        EXPECT_EQ(pipe(fds), 0);
        close(fds[0]);
    }
    ~broken_pipe() { close(fds[1]); }
};

// A standard descriptor closed at start-up is never taken by the report file: the file holds
// only its block, whatever happens to the screen texts and messages.
TEST(ClosedStream, NeverBecomesTheReportFile) {
    const std::string script = "design [50][75][10]\n!! -f\nhistory -f\n!5 -f\nbye\n";
    const std::string block = normal_file(script);
    ASSERT_FALSE(block.empty());
    struct row {
        const char* name;
        const char* setup;
        int status;
        std::string err;  // empty: standard error is the one closed
    };
    const row rows[] = {
        // What Velt cannot write to a standard output that is closed fails, and says so.
        {"stdout", "exec >&-", 1,
         STDOUT_FAILED + "\nError ! : 指定の設計値がありません.\n\n" +
             "\nＶｅｌｔ Version 1.1 を終了します.\n\n"},
        {"stderr", "exec 2>&-", 0, ""},
        {"both", "exec >&- 2>&-", 1, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_dir d;
        run_options o;
        o.dir = d.path;
        o.prefix = shell(r.setup);
        velt_run v = run_velt(script, o);
        EXPECT_EQ(v.status, r.status);
        EXPECT_EQ(v.err, r.err);
        EXPECT_EQ(read_file(d.path + "/VELTOUT.ATT"), block);
    }

    // With standard error closed, the warning of an empty store must not become the file.
    temp_dir d;
    run_options o;
    o.dir = d.path;
    o.prefix = shell("exec 2>&-");
    velt_run v = run_velt("history -f\nbye\n", o);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, STARTUP + P);
    struct stat st;
    ASSERT_EQ(stat((d.path + "/VELTOUT.ATT").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

// A failed write to standard output is said once on standard error; Velt works on (the report
// file is still written) and ends with status 1.
TEST(FailedStdout, IsReportedOnceAndEndsWithStatusOne) {
    const std::string script = "design [50][75][10] -f\nfig\nhelp\n!! -f\nbye\n";
    const std::string blocks = normal_file(script);
    broken_pipe gone;
    struct row {
        const char* name;
        std::vector<std::string> prefix;
        int stdout_fd;
    };
    const row rows[] = {
        {"full disk", shell("exec > /dev/full"), -1},
        {"closed pipe, SIGPIPE ignored", shell("trap '' PIPE"), gone.fds[1]},
    };
    for (const row& r : rows) {
        for (bool from_file : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (from_file ? ", script in a file" : ", piped"));
            temp_dir d;
            run_options o;
            o.dir = d.path;
            o.prefix = r.prefix;
            o.stdout_fd = r.stdout_fd;
            o.stdin_file = from_file;
            velt_run v = run_velt(script, o);
            EXPECT_EQ(v.status, 1);
            EXPECT_EQ(v.err, STDOUT_FAILED + CLOSING);
            EXPECT_EQ(read_file(d.path + "/VELTOUT.ATT"), blocks);
        }
    }
}

// A non-blocking standard output that is full is waited for: nothing is dropped.
TEST(FailedStdout, FullNonBlockingPipeLosesNothing) {
    std::string script, expected = STARTUP;
    for (int i = 0; i < 300; ++i) {
        script += "help\n";
        expected += HELP_SCREEN + P;
    }
    for (bool from_file : {false, true}) {
        SCOPED_TRACE(from_file ? "script in a file" : "piped");
        run_options o;
        o.nonblocking_stdout = true;
        o.stdin_file = from_file;
        velt_run v = run_velt(script + "bye\n", o);
        EXPECT_EQ(v.status, 0);
        EXPECT_EQ(v.err, CLOSING);
        EXPECT_TRUE(v.out == expected) << v.out.size() << " of " << expected.size() << " bytes";
    }
}

// A read error is no end of the input: the same messages, but status 1.
TEST(ReadError, EndsWithStatusOne) {
    temp_dir d;
    int dir_fd = open(d.path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir_fd, 0);
    struct row {
        const char* name;
        std::vector<std::string> prefix;
        int stdin_fd;
    };
    const row rows[] = {
        {"directory", {}, dir_fd},
        {"closed", shell("exec <&-"), -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        run_options o;
        o.prefix = r.prefix;
        o.stdin_fd = r.stdin_fd;
        velt_run v = run_velt(r.stdin_fd < 0 ? "help\n" : "", o);
        EXPECT_EQ(v.status, 1);
        EXPECT_EQ(v.out, STARTUP + BEL);
        EXPECT_EQ(v.err, READ_FAILED + CLOSING);
    }
    close(dir_fd);
}

// A non-blocking standard input that is empty for now is waited for, not taken for its end.
TEST(ReadError, EmptyNonBlockingPipeIsWaitedFor) {
    run_options o;
    o.nonblocking_stdin = true;
    o.input_after = STARTUP;  // the writer is late: Velt is already reading
    velt_run v = run_velt("help\nbye\n", o);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, STARTUP + HELP_SCREEN + P);
    EXPECT_EQ(v.err, CLOSING);
}

// At the file size limit a write fails with EFBIG: the design stays in memory, the file keeps
// whole blocks, and Velt is not ended by SIGXFSZ.
TEST(FileSizeLimit, WriteFailsInsteadOfEndingVelt) {
    temp_dir d;
    const std::string before(1500, 'x');
    write_file(d.path + "/VELTOUT.ATT", before);
    run_options o;
    o.dir = d.path;
    o.prefix = shell("ulimit -f 2");
    velt_run v = run_velt("design [50][75][10] -f\n!! -f\n!!\nbye\n", o);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.err, WRITE_FAILED + WRITE_FAILED + CLOSING);
    EXPECT_NE(v.out.find(P + "\nDesigned No.1\n"), std::string::npos);  // still in the store
    EXPECT_EQ(read_file(d.path + "/VELTOUT.ATT"), before);

    // The command line: the report cannot be written, status 1 and its message.
    o.prefix = shell("ulimit -f 0; exec > report.txt");
    o.args = {"design", "50", "75", "10"};
    v = run_velt("", o);
    EXPECT_EQ(v.status, 1);
    EXPECT_EQ(v.err, CLI_WRITE_FAILED);
}

// The interpreter of "dos" starts with the signal dispositions Velt inherited.
TEST(FileSizeLimit, InterpreterGetsTheInheritedSignals) {
    // A program the interpreter starts shows the signals that are ignored (bash passes on what
    // it was started with and keeps its own dispositions to itself).
    const std::string ask = "grep SigIgn /proc/self/status\n";
    run_options direct;
    direct.binary = "/bin/bash";
    velt_run reference = run_velt(ask, direct);
    ASSERT_NE(reference.out.find("SigIgn:"), std::string::npos);

    run_options o;
    o.env = {"SHELL=/bin/bash"};  // bash reads a pipe no further than it needs
    velt_run v = run_velt("dos\n" + ask + "exit\nbye\n", o);
    EXPECT_NE(v.out.find(reference.out), std::string::npos) << v.out.substr(STARTUP.size());
}

// The command line to a reader that has gone: status 1 and its message, not death by SIGPIPE.
TEST(ClosedPipe, CommandLineEndsWithStatusOne) {
    for (std::vector<std::string> args : {std::vector<std::string>{"design", "50", "75", "10"},
                                          std::vector<std::string>{"--help"}}) {
        SCOPED_TRACE(args[0]);
        broken_pipe gone;
        run_options o;
        o.stdout_fd = gone.fds[1];
        o.args = args;
        velt_run v = run_velt("", o);
        EXPECT_EQ(v.status, 1);
        EXPECT_EQ(v.err, CLI_WRITE_FAILED);
    }
}

// A report file that would block (a FIFO without a reader) fails like one that cannot be
// opened, after the design has reached the screen.
TEST(BlockingReportFile, FifoWithoutReaderIsUnopenable) {
    temp_dir d;
    ASSERT_EQ(mkfifo((d.path + "/VELTOUT.ATT").c_str(), 0644), 0);
    run_options o;
    o.dir = d.path;
    o.merge = true;
    velt_run v = run_velt("design [50][75][10] -f\nbye\n", o);
    EXPECT_EQ(v.status, 1);
    std::size_t design = v.merged.find("\n\nDesigned No.1\n");
    ASSERT_NE(design, std::string::npos);
    EXPECT_EQ(v.merged.substr(v.merged.size() - OPEN_FAILED.size() - 1), BEL + OPEN_FAILED);
}

// A report file that makes the write wait (a FIFO whose reader is slow) finds the screen shown:
// everything up to the command is on standard output while Velt waits.
TEST(BlockingReportFile, ScreenIsShownBeforeTheFileIsWritten) {
    std::string script;
    for (int i = 0; i < 19; ++i)  // the 20th would bring the caution, which shows the screen
        script += "design [50][75][10]\n";
    script += "history -f\nbye\n";
    const std::string block = normal_file(script);
    ASSERT_GT(block.size(), 4096u);

    temp_dir d;
    const std::string fifo = d.path + "/VELTOUT.ATT";
    const std::string screen = d.path + "/screen";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 4096);  // smaller than the block: the write waits for the reader
    int out = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);
    run_options o;
    o.dir = d.path;
    o.stdin_file = true;  // no read would show the screen
    o.stdout_fd = out;
    velt_run v;
    std::thread velt([&] { v = run_velt(script, o); });

    bool shown = false;
    for (int i = 0; i < 1000 && !shown; ++i) {
        shown = read_file(screen).find("\n\nDesigned No.19\n") != std::string::npos;
        if (!shown) usleep(10000);
    }
    std::string got;
    for (;;) {
        struct pollfd p = {reader, POLLIN, 0};
        poll(&p, 1, 20000);
        char buf[4096];
        ssize_t r = read(reader, buf, sizeof buf);
        if (r > 0) {
            got.append(buf, static_cast<std::size_t>(r));
        } else if (r == 0 || errno != EAGAIN) {
            break;
        }
    }
    velt.join();
    close(reader);
    close(out);
    EXPECT_TRUE(shown);
    EXPECT_EQ(v.status, 0);
    EXPECT_TRUE(got == block) << got.size() << " of " << block.size() << " bytes";
}

#ifdef VELT_HAVE_ALLOC_SHIM
// The allocation-failure shim fails only the N-th allocation; the run is tried for every N.
// Velt either recovers or ends with status 1 and the out-of-memory message, never by a signal,
// and the report file holds nothing or its whole block.
TEST(NoMemory, AnyAllocationAfterStartUp) {
    struct row {
        const char* name;
        std::vector<std::string> env;
        std::vector<std::string> args;
        std::string no_memory;  // the message of this mode
        std::string normal_end;
    };
    const std::string script = "design [50][75][10] -f\nhistory\n!! -f\nbye\n";
    const row rows[] = {
        {"Shift_JIS", {}, {}, NO_MEMORY, CLOSING},
        {"UTF-8",
         {"VELT_CHARSET=UTF-8"},
         {},
         u8"\nＶｅｌｔ Version 1.1 メモリが足りません.\n\n",
         u8"\nＶｅｌｔ Version 1.1 を終了します.\n\n"},
        {"command line",
         {},
         {"design", "50", "75", "10", "--type", "pi", "--format", "json"},
         "velt: out of memory\n",
         ""},
        {"command line, tolerance and faults",
         {},
         {"design", "50", "75", "10", "--type", "pi", "--tolerance", "5", "--mc", "2", "--power",
          "1", "--faults", "open", "--format", "json"},
         "velt: out of memory\n",
         ""},
    };
    auto ends_with = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_dir d;
        run_options o;
        o.dir = d.path;
        o.args = r.args;
        o.env = r.env;
        use_alloc_shim(o, d.path);
        const std::vector<std::string> shim_env = o.env;
        o.env.insert(o.env.end(), {"VELT_FAIL_ALLOC_AT=1000000000",
                                   "VELT_FAIL_ALLOC_COUNT=" + d.path + "/count"});
        velt_run normal = run_velt(script, o);
        ASSERT_EQ(normal.status, 0);
        const std::string block = read_file(d.path + "/VELTOUT.ATT");
        const int count = std::stoi(read_file(d.path + "/count"));
        ASSERT_EQ(block.substr(0, block.size() / 2), block.substr(block.size() / 2));
        ASSERT_GT(count, 2);

        int caught_after_start = 0;
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
            unlink((d.path + "/VELTOUT.ATT").c_str());
            o.env = shim_env;
            o.env.push_back("VELT_FAIL_ALLOC_AT=" + std::to_string(n));
            velt_run v = run_velt(script, o);
            ASSERT_TRUE(v.status == 0 || v.status == 1) << "status " << v.status;
            std::string file = read_file(d.path + "/VELTOUT.ATT");
            // The script appends the same block twice.
            EXPECT_TRUE(file.empty() || file == block || file == block.substr(0, block.size() / 2))
                << file.size() << " bytes in the file";
            if (v.status == 1) {
                // In Shift_JIS exactly the start-up's bytes; in UTF-8 mode converted, or as they
                // are when the conversion itself had no memory.
                EXPECT_TRUE(ends_with(v.err, r.no_memory) || ends_with(v.err, NO_MEMORY)) << v.err;
                // At start-up, the store's own check gives the message.
                if (!v.out.empty() || !r.args.empty()) ++caught_after_start;
            } else {
                // Without the converter the console gets Shift_JIS, as when it is missing.
                EXPECT_TRUE(ends_with(v.err, r.normal_end) || ends_with(v.err, CLOSING)) << v.err;
                if (!r.args.empty()) {
                    EXPECT_EQ(v.out, normal.out);
                }
            }
        }
        EXPECT_GT(caught_after_start, 0);
    }
}
#endif

}  // namespace
