// The report file VELTOUT.ATT: what each command appends, and that the file never loses or mixes
// what it holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "support/run_velt.h"

namespace {

std::string crlf(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The figures as the file holds them.
const std::string T_FIG = crlf(T_FIGURE);
const std::string PI_FIG = crlf(PI_FIGURE);

const std::string VALUES =
    "Power Attenuate Level  -10 [dB]\n   Input impedance Z1  50 [ohm]\n  Output impedance Z2  75 "
    "[ohm]\n";
const std::string T_SEC =
    "\nType of ATT : T\n\tR1=18.078 [ohm]  R2=48.6335 [ohm]  R3=43.0331 [ohm]\n";
const std::string PI_SEC =
    "\nType of ATT : Pi\n\tR1=77.1073 [ohm]  R2=207.435 [ohm]  R3=87.1421 [ohm]\n";

// A stored design in the file: no empty line after its resistor lines.
std::string rec(int n, const std::string& sections) {
    return crlf("\nDesigned No." + std::to_string(n) + "\n" + VALUES + sections);
}

class ReportFile : public ::testing::Test {
protected:
    std::string dir = make_temp_dir();
    std::string file = dir + "/VELTOUT.ATT";
    void TearDown() override { remove_tree(dir); }
    velt_run run(const std::string& input) {
        run_options o;
        o.dir = dir;
        return run_velt(input, o);
    }
    bool exists() const { return access(file.c_str(), F_OK) == 0; }
};

TEST_F(ReportFile, DesignAppendsItsFiguresAndRecord) {
    struct row {
        const char* line;
        std::string block;
    };
    const row rows[] = {
        {"design [50][75][10] -f", T_FIG + PI_FIG + rec(1, T_SEC + PI_SEC)},
        {"design [50][75][10] -tf", T_FIG + rec(1, T_SEC)},
        {"design [50][75][10] /F P", PI_FIG + rec(1, PI_SEC)},
        {"design [50][75][10] -tpf", T_FIG + PI_FIG + rec(1, T_SEC + PI_SEC)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        unlink(file.c_str());
        velt_run v = run(std::string(r.line) + "\nbye\n");
        EXPECT_EQ(read_file(file), r.block);
        EXPECT_NE(v.out.find("\n\nDesigned No.1\n"), std::string::npos);  // the screen report too
        EXPECT_EQ(v.err, CLOSING);
    }
}

TEST_F(ReportFile, RecallCommandsAppendInPlaceOfTheScreen) {
    velt_run v =
        run("design [50][75][10] -t\ndesign [50][75][10] -p\ndesign [50][75][10]\n"
            "!! -f\n!2 -f\n!20 -f\nhistory -f\nbye\n");
    std::string all = T_FIG + PI_FIG + rec(1, T_SEC) + rec(2, PI_SEC) + rec(3, T_SEC + PI_SEC);
    EXPECT_EQ(read_file(file),
              T_FIG + PI_FIG + rec(3, T_SEC + PI_SEC) + PI_FIG + rec(2, PI_SEC) + all + all);
    // Nothing of these blocks reaches the screen: only the prompts follow the third design.
    const std::string tail = PI_SEC + "\n" + P + P + P + P + P;
    ASSERT_GE(v.out.size(), tail.size());
    EXPECT_EQ(v.out.substr(v.out.size() - tail.size()), tail);
    EXPECT_EQ(v.err, CLOSING);
}

// The figures at the top of a history block are those of the kinds stored, each once.
TEST_F(ReportFile, HistoryWritesOnlyTheFiguresOfTheStoredKinds) {
    struct row {
        const char* option;
        std::string figure;
        std::string section;
    };
    const row rows[] = {
        {"-p", PI_FIG, PI_SEC},
        {"-t", T_FIG, T_SEC},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.option);
        unlink(file.c_str());
        std::string design = std::string("design [50][75][10] ") + r.option + "\n";
        run(design + design + "history -f\nbye\n");
        EXPECT_EQ(read_file(file), r.figure + rec(1, r.section) + rec(2, r.section));
    }
}

TEST_F(ReportFile, LinesThatMustNotTouchTheFile) {
    velt_run v =
        run("design [0][75][10] -f\n50\n75\n10\nhistory -pf\nfig -f\nreset -f\n!! -tf\nbye\n");
    EXPECT_FALSE(exists());
    EXPECT_NE(v.out.find("\n\nDesigned No.1\n"),
              std::string::npos);  // designed and shown all the same
    EXPECT_EQ(v.err.find(ERR), 0u);
}

TEST_F(ReportFile, EmptyStoreCreatesTheFileButWritesNothing) {
    velt_run v = run("history -f\n!! -f\n!5 -f\nbye\n");
    ASSERT_TRUE(exists());
    EXPECT_EQ(read_file(file), "");
    EXPECT_EQ(v.err, NO_PAST + NO_PAST + NO_PAST + CLOSING);
}

TEST_F(ReportFile, NumberBeyondTheStoreLeavesTheFileUnchanged) {
    write_file(file, "kept\r\n");
    velt_run v = run("design [50][75][10]\ndesign [50][75][10]\ndesign [50][75][10]\n!5 -f\nbye\n");
    EXPECT_EQ(read_file(file), "kept\r\n");
    EXPECT_EQ(v.err, NO_SUCH + CLOSING);
}

TEST_F(ReportFile, RunsAppendAndNumbersRestartEachRun) {
    write_file(file, "older contents\r\n");
    run("design [50][75][10] -tf\nbye\n");
    run("design [50][75][10] -tf\ndesign [50][75][10] -tf\nbye\n");
    EXPECT_EQ(read_file(file), "older contents\r\n" + T_FIG + rec(1, T_SEC) + T_FIG +
                                   rec(1, T_SEC) + T_FIG + rec(2, T_SEC));
}

TEST_F(ReportFile, FullStoreNumbersEveryDesignTwenty) {
    std::string in;
    for (int i = 0; i < 20; ++i)
        in += "design [50][75][10] -t\n";
    run(in + "design [50][75][10] -tf\ndesign [50][75][10] -tf\nbye\n");
    EXPECT_EQ(read_file(file), T_FIG + rec(20, T_SEC) + T_FIG + rec(20, T_SEC));
}

// A file that cannot be opened ends the program: the design was shown, but is saved nowhere.
TEST_F(ReportFile, UnopenableFileIsFatal) {
    ASSERT_EQ(mkdir(file.c_str(), 0755), 0);  // a directory cannot be opened for writing
    velt_run v = run("design [50][75][10] -f\nbye\n");
    EXPECT_EQ(v.status, 1);
    EXPECT_EQ(v.out.substr(v.out.size() - 1), BEL);
    EXPECT_EQ(v.err, OPEN_FAILED);
}

TEST_F(ReportFile, ReadOnlyFileIsFatal) {
    write_file(file, "");
    chmod(file.c_str(), 0444);
    run_options o;
    o.dir = dir;
    if (geteuid() == 0) {
        // root may write any file: run as an unprivileged user instead, from a copy of the
        // binary that this user can reach wherever the build lies.
        chmod(dir.c_str(), 0755);
        o.binary = dir + "/velt";
        write_file(o.binary, read_file(VELT_BINARY));
        chmod(o.binary.c_str(), 0755);
        o.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    velt_run v = run_velt("design [50][75][10]\nhistory -f\nbye\n", o);
    EXPECT_EQ(v.status, 1);
    EXPECT_EQ(v.err, OPEN_FAILED);
    EXPECT_EQ(read_file(file), "");
}

// A failed write is reported, and the design stays in the history.
TEST_F(ReportFile, FullDiskIsReportedAndVeltGoesOn) {
    ASSERT_EQ(symlink("/dev/full", file.c_str()), 0);
    velt_run v = run("design [50][75][10] -tf\n!! -f\n!!\nbye\n");
    EXPECT_EQ(v.err, WRITE_FAILED + WRITE_FAILED + CLOSING);
    EXPECT_NE(v.out.find(P + "\nDesigned No.1\n" + VALUES + T_SEC + "\n" + P), std::string::npos);
    EXPECT_EQ(v.status, 0);
}

// A block that reaches the file only in part is cut back off: the file holds whole blocks only.
TEST_F(ReportFile, PartlyWrittenBlockIsCutBack) {
    std::string before(1500, 'x');
    write_file(file, before);
    run_options o;
    o.dir = dir;
    // A file size limit of 2 KiB lets the block of about 1 KB in only in part.
    o.prefix = {"bash", "-c", "trap '' XFSZ; ulimit -f 2; exec \"$0\""};
    velt_run v = run_velt("design [50][75][10] -f\n!! -f\nbye\n", o);
    EXPECT_EQ(read_file(file), before);
    EXPECT_EQ(v.err, WRITE_FAILED + WRITE_FAILED + CLOSING);
}

// A session that cuts back its partly written block while another session appends: the other's
// block stays whole. The test build waits before its cut back until the test lets it go; the
// second session is started in that wait and has either ended or waits for the file by the time
// the cut back goes on.
TEST_F(ReportFile, CutBackNeverTakesAnotherSessionsBlock) {
    const std::string control = make_temp_dir();
    ASSERT_EQ(mkfifo((control + "/at-cut").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((control + "/go").c_str(), 0600), 0);
    const int at_cut = open((control + "/at-cut").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(at_cut, 0);

    run_options cutting;
    cutting.dir = dir;
    cutting.binary = VELT_IO_SEAM_BINARY;
    cutting.env = {"VELT_SEAM_BEFORE_CUT=" + control};
    cutting.file_size_limit = 512;  // lets in a part of its block of about 1 KB
    velt_process a = start_velt("design [50][75][10] -f\nbye\n", cutting);
    // It has written a part of its block when it says that the cut back is due (or it has
    // ended, which fails the test).
    struct pollfd wait[2] = {{at_cut, POLLIN, 0}, {a.err_fd, POLLIN, 0}};
    ASSERT_EQ(poll(wait, 2, -1), 1);
    ASSERT_TRUE(wait[0].revents & POLLIN) << "the session ended before its cut back";
    char byte;
    ASSERT_EQ(read(at_cut, &byte, 1), 1);
    EXPECT_EQ(read_file(file).size(), 512u);

    run_options appending;
    appending.dir = dir;
    velt_process b = start_velt("design [50][75][10] -pf\nbye\n", appending);
    wait_until_asleep(b.pid);
    const int go = open((control + "/go").c_str(), O_WRONLY);
    ASSERT_GE(go, 0);
    close(go);

    std::string a_err, b_err;
    EXPECT_EQ(finish_velt(a, &a_err), 0);
    EXPECT_EQ(finish_velt(b, &b_err), 0);
    close(at_cut);
    remove_tree(control);
    EXPECT_EQ(a_err, WRITE_FAILED + CLOSING);
    EXPECT_EQ(b_err, CLOSING);
    EXPECT_EQ(read_file(file), PI_FIG + rec(1, PI_SEC));
}

// Two processes appending at once: every block stays whole.
TEST_F(ReportFile, ConcurrentRunsNeverInterleave) {
    constexpr int designs = 150;
    std::string a, b;
    for (int i = 0; i < designs; ++i) {
        a += "design [50][75][10] -f\nreset\n";
        b += "design [50][75][10] -pf\nreset\n";
    }
    std::thread other([&] { run(b + "bye\n"); });
    run(a + "bye\n");
    other.join();
    std::string both = T_FIG + PI_FIG + rec(1, T_SEC + PI_SEC);
    std::string pi = PI_FIG + rec(1, PI_SEC);
    std::string content = read_file(file);
    int seen_both = 0, seen_pi = 0;
    for (std::size_t at = 0; at < content.size();) {
        if (content.compare(at, both.size(), both) == 0) {
            at += both.size();
            ++seen_both;
        } else if (content.compare(at, pi.size(), pi) == 0) {
            at += pi.size();
            ++seen_pi;
        } else {
            FAIL() << "a broken block at byte " << at;
        }
    }
    EXPECT_EQ(seen_both, designs);
    EXPECT_EQ(seen_pi, designs);
}

}  // namespace
