// The files of the command line (--touchstone, --plot, --smith, --mc-dump): each is whole or not
// there, and a run that fails or is ended by a signal leaves the file it would have replaced as it
// was.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_velt.h"

namespace {

const std::string OLD = "the old file\n";
const std::string BUILD_STEP = "build it with 'cmake --build --preset default --target plotter'";

// The names in a folder, sorted.
std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::string folder_of(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

bool have_plotter() {
    return access((folder_of(VELT_BINARY) + "/velt-plot").c_str(), X_OK) == 0;
}

// One file option each, with a request that makes a file of some 20 KB or more.
struct file_case {
    std::string option;
    std::string name;
    std::vector<std::string> args;
    bool plot;
};

const std::vector<std::string> SWEEP = {"design", "50",        "75",     "10",       "--type",
                                        "pi",     "--sparams", "--freq", "1M:1G:101"};
const std::vector<std::string> SAMPLES = {"design", "50",          "75", "10",   "--type",
                                          "pi",     "--tolerance", "1",  "--mc", "500"};

std::vector<file_case> file_cases() {
    return {{"--touchstone", "pad.s2p", SWEEP, false},
            {"--plot", "pad.svg", SWEEP, true},
            {"--mc-dump", "samples.csv", SAMPLES, false},
            {"--smith", "smith.svg", SWEEP, false}};
}

std::vector<std::string> with_file(const file_case& c, const std::string& path) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {c.option, path});
    return args;
}

// A copy of velt in a folder of its own, with a plotter of the test's making (a shell script)
// beside it, or none.
struct velt_copy {
    temp_dir top;
    std::string bin = top.path + "/bin";
    std::string work = top.path + "/work";
    std::string velt = bin + "/velt";
    explicit velt_copy(const std::string& plotter_script) {
        mkdir(bin.c_str(), 0755);
        mkdir(work.c_str(), 0755);
        write_file(velt, read_file(VELT_BINARY));
        chmod(velt.c_str(), 0755);
        if (!plotter_script.empty()) {
            write_file(bin + "/velt-plot", "#!/bin/sh\n" + plotter_script);
            chmod((bin + "/velt-plot").c_str(), 0755);
        }
    }
};

// The file size limit (ulimit -f) cuts every file short: the run fails with one line, and the
// old file and nothing else is in the folder.
TEST(OutputFiles, FileSizeLimitLeavesTheOldFile) {
    for (const file_case& c : file_cases()) {
        if (c.plot && !have_plotter()) continue;
        SCOPED_TRACE(c.option);
        temp_dir d;
        write_file(d.path + "/" + c.name, OLD);
        run_options o;
        o.dir = d.path;
        o.args = with_file(c, c.name);
        o.file_size_limit = 2048;
        const velt_run r = run_velt("", o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("velt: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("File too large\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(read_file(d.path + "/" + c.name), OLD);
        EXPECT_EQ(listing(d.path), std::vector<std::string>{c.name});
    }
}

// A full disk (the test build's writes fail with ENOSPC after 1000 bytes) does the same.
TEST(OutputFiles, FullDiskLeavesTheOldFile) {
    for (const file_case& c : file_cases()) {
        if (c.plot) continue;  // the plotter is a program of its own, without the seam
        SCOPED_TRACE(c.option);
        temp_dir d;
        write_file(d.path + "/" + c.name, OLD);
        run_options o;
        o.dir = d.path;
        o.binary = VELT_IO_SEAM_BINARY;
        o.env = {"VELT_SEAM_FULL_AFTER=1000"};
        o.args = with_file(c, c.name);
        const velt_run r = run_velt("", o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("'" + c.name + "': No space left on device\n"), std::string::npos)
            << r.err;
        EXPECT_EQ(read_file(d.path + "/" + c.name), OLD);
        EXPECT_EQ(listing(d.path), std::vector<std::string>{c.name});
    }
}

// SIGINT in the middle of the samples' file (the test build stops there until the signal is
// sent): Velt ends by the signal, the old file is as it was and no part of the new one is left.
TEST(OutputFiles, InterruptedSamplesLeaveTheOldFile) {
    temp_dir d;
    write_file(d.path + "/samples.csv", OLD);
    run_options o;
    o.dir = d.path;
    o.binary = VELT_IO_SEAM_BINARY;
    o.env = {"VELT_SEAM_STOP_IN_WRITE=1"};
    o.args = {"design",      "50", "75",   "10",     "--type",    "pi",
              "--tolerance", "1",  "--mc", "100000", "--mc-dump", "samples.csv"};
    velt_process p = start_velt("", o);
    int status = 0;
    ASSERT_EQ(waitpid(p.pid, &status, WUNTRACED), p.pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "velt ended before it wrote the samples";
    kill(p.pid, SIGINT);
    kill(p.pid, SIGCONT);
    std::string err;
    EXPECT_EQ(finish_velt(p, &err), 128 + SIGINT) << err;
    EXPECT_EQ(read_file(d.path + "/samples.csv"), OLD);
    EXPECT_EQ(listing(d.path), std::vector<std::string>{"samples.csv"});
}

// SIGTERM while the plotter draws: Velt ends the plotter and waits for it, removes the part of
// the plot it made, and ends by the signal. The plotter says that it is drawing through the FIFO
// "ready" and then waits to read the FIFO "go", which has no reader once it has ended.
TEST(OutputFiles, SignalWhilePlottingEndsThePlotter) {
    velt_copy v("printf '<svg' > \"$1\"\nprintf x > \"${0%/*}/ready\"\nexec cat \"${0%/*}/go\"\n");
    const std::string ready = v.bin + "/ready", go = v.bin + "/go";
    ASSERT_EQ(mkfifo(ready.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
    const int ready_fd = open(ready.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(ready_fd, 0);
    write_file(v.work + "/pad.svg", OLD);
    run_options o;
    o.dir = v.work;
    o.binary = v.velt;
    o.args = with_file(file_cases()[1], "pad.svg");
    velt_process p = start_velt("", o);
    struct pollfd wait[2] = {{ready_fd, POLLIN, 0}, {p.err_fd, POLLIN, 0}};
    ASSERT_EQ(poll(wait, 2, -1), 1);
    ASSERT_TRUE(wait[0].revents & POLLIN) << "velt ended before the plotter started";
    kill(p.pid, SIGTERM);
    std::string err;
    EXPECT_EQ(finish_velt(p, &err), 128 + SIGTERM) << err;
    close(ready_fd);
    const int go_fd = open(go.c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_EQ(go_fd, -1) << "the plotter still runs";
    EXPECT_EQ(errno, ENXIO);
    if (go_fd >= 0) close(go_fd);  // lets a plotter that was left running end
    EXPECT_EQ(read_file(v.work + "/pad.svg"), OLD);
    EXPECT_EQ(listing(v.work), std::vector<std::string>{"pad.svg"});
}

// A plotter that ends with status 0 has not made a plot unless the file holds a whole one.
TEST(OutputFiles, PlotThatIsNotWholeIsRefused) {
    const struct {
        const char* script;
        const char* says;
    } plotters[] = {
        {"exit 0\n", "the plotter made no plot"},
        {"printf '<svg><path d=\"M 0 0' > \"$1\"\n", "the plot the plotter made is not whole"},
    };
    for (const auto& pl : plotters) {
        SCOPED_TRACE(pl.script);
        velt_copy v(pl.script);
        write_file(v.work + "/pad.svg", OLD);
        run_options o;
        o.dir = v.work;
        o.binary = v.velt;
        o.args = with_file(file_cases()[1], "pad.svg");
        const velt_run r = run_velt("", o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("velt: no plot: ") + pl.says + "\n");
        EXPECT_EQ(read_file(v.work + "/pad.svg"), OLD);
        EXPECT_EQ(listing(v.work), std::vector<std::string>{"pad.svg"});
    }
}

// The plotter is looked for only under ../libexec/velt of the program and beside it, by absolute
// path; a velt-plot in the current folder is never run, also when the program's own path cannot
// be read (/proc hidden in a mount namespace of its own, where the system allows one).
TEST(OutputFiles, PlotterIsNeverTakenFromTheCurrentFolder) {
    velt_copy v("");
    write_file(v.work + "/velt-plot", "#!/bin/sh\ntouch planted-plotter-ran\nexit 0\n");
    chmod((v.work + "/velt-plot").c_str(), 0755);
    run_options o;
    o.dir = v.work;
    o.binary = v.velt;
    o.args = with_file(file_cases()[1], "pad.svg");
    const velt_run r = run_velt("", o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "velt: no plot: this Velt has no plotter (no velt-plot in " + v.bin +
                         "/../libexec/velt or in " + v.bin + "); " + BUILD_STEP + "\n");
    EXPECT_EQ(listing(v.work), std::vector<std::string>{"velt-plot"});

    const std::string hide_proc = "mount -t tmpfs none /proc && exec \"$0\" \"$@\"";
    run_options hidden = o;
    hidden.prefix = {"unshare", "--user", "--map-root-user", "--mount", "sh", "-c", hide_proc};
    hidden.args = {"--version"};
    if (run_velt("", hidden).status != 0)
        GTEST_SKIP() << "no mount namespace of its own, or velt does not start without /proc";
    hidden.args = o.args;
    const velt_run h = run_velt("", hidden);
    EXPECT_EQ(h.status, 1);
    EXPECT_EQ(h.err,
              "velt: no plot: this Velt has no plotter (the folder of the running program cannot "
              "be read from /proc/self/exe); " +
                  BUILD_STEP + "\n");
    EXPECT_EQ(listing(v.work), std::vector<std::string>{"velt-plot"});
}

// What is not a regular file is refused without being opened (a FIFO without a reader would
// make the run wait for ever), and stays what it was.
TEST(OutputFiles, NotARegularFileIsRefused) {
    for (const file_case& c : file_cases()) {
        if (c.plot && !have_plotter()) continue;
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(c.option + (fifo ? " FIFO" : " folder"));
            temp_dir d;
            const std::string path = d.path + "/" + c.name;
            ASSERT_EQ(fifo ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0);
            run_options o;
            o.dir = d.path;
            o.args = with_file(c, c.name);
            const velt_run r = run_velt("", o);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("'" + c.name + "': not a regular file\n"), std::string::npos)
                << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            struct stat info;
            ASSERT_EQ(lstat(path.c_str(), &info), 0);
            EXPECT_TRUE(fifo ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode));
            EXPECT_EQ(listing(d.path), std::vector<std::string>{c.name});
        }
    }
}

// Every file is made before the first byte of the report: when one of them cannot be made (its
// folder is not there), the run fails with standard output empty, whichever file it is, whatever
// the report (the CSV report holds the samples too) and whichever files come with it.
TEST(OutputFiles, FileThatCannotBeMadeLeavesStandardOutputEmpty) {
    const std::vector<std::string> both = {
        "design",   "50",          "75", "10",   "--type", "pi",        "--sparams", "--freq",
        "1M:1G:11", "--tolerance", "1",  "--mc", "20000",  "--analyse", "exact"};
    const struct {
        std::vector<std::string> files;  // "?" stands for the missing folder
        std::string format;
        std::string named;  // the file the error names
    } rows[] = {{{"--mc-dump", "?/samples.csv"}, "text", "samples.csv"},
                {{"--mc-dump", "?/samples.csv"}, "csv", "samples.csv"},
                {{"--mc-dump", "?/samples.csv"}, "json", "samples.csv"},
                {{"--touchstone", "?/pad.s2p"}, "csv", "pad.s2p"},
                {{"--mc-dump", "samples.csv", "--touchstone", "?/pad.s2p"}, "text", "pad.s2p"},
                {{"--touchstone", "pad.s2p", "--mc-dump", "?/samples.csv"}, "csv", "samples.csv"}};
    for (const auto& row : rows) {
        temp_dir d;
        std::vector<std::string> args = both;
        for (const std::string& f : row.files)
            args.push_back(f[0] == '?' ? "missing" + f.substr(1) : f);
        args.insert(args.end(), {"--format", row.format});
        SCOPED_TRACE(args.back() + " " + row.named);
        run_options o;
        o.dir = d.path;
        o.args = args;
        const velt_run r = run_velt("", o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("'missing/" + row.named + "'"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

// A file that is replaced keeps its permissions, and a symbolic link to it stays a link: the
// file it names is replaced, whole.
TEST(OutputFiles, ReplacedFileKeepsItsModeAndLink) {
    for (const file_case& c : file_cases()) {
        if (c.plot && !have_plotter()) continue;
        SCOPED_TRACE(c.option);
        temp_dir d;
        const std::string real = d.path + "/real";
        write_file(real, OLD);
        chmod(real.c_str(), 0640);
        ASSERT_EQ(symlink("real", (d.path + "/" + c.name).c_str()), 0);
        run_options o;
        o.dir = d.path;
        o.args = with_file(c, c.name);
        const velt_run r = run_velt("", o);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string now = read_file(real);
        const bool svg = c.name.size() > 4 && c.name.substr(c.name.size() - 4) == ".svg";
        const std::string ending = svg ? "</svg>\n" : c.option == "--mc-dump" ? "\n" : "[End]\n";
        ASSERT_GE(now.size(), 4096u);  // a whole file, well past the size limit of the tests above
        EXPECT_EQ(now.substr(now.size() - ending.size()), ending);
        struct stat info;
        ASSERT_EQ(stat(real.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        ASSERT_EQ(lstat((d.path + "/" + c.name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        std::vector<std::string> both = {c.name, "real"};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(listing(d.path), both);
    }
}

// The drawings are SVG: a name that promises another format, or no name before ".svg", is
// refused before anything is written, the plotter not even looked for.
TEST(OutputFiles, DrawingThatIsNotNamedSvgIsRefused) {
    for (const char* option : {"--plot", "--smith"}) {
        for (const char* name : {"pad.png", "pad.svg.pdf", "pad", ".svg", "sub/.svg"}) {
            SCOPED_TRACE(std::string(option) + " " + name);
            velt_copy v("touch plotter-ran\n");
            mkdir((v.work + "/sub").c_str(), 0755);
            run_options o;
            o.dir = v.work;
            o.binary = v.velt;
            o.args = SWEEP;
            o.args.insert(o.args.end(), {option, name});
            const velt_run r = run_velt("", o);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, std::string("velt: ") + option + " '" + name +
                                 "': the drawing is SVG, give a file name ending in .svg; see "
                                 "'velt design --help'\n");
            EXPECT_EQ(listing(v.work), std::vector<std::string>{"sub"});
            EXPECT_EQ(listing(v.work + "/sub"), std::vector<std::string>{});
            EXPECT_EQ(listing(v.bin), (std::vector<std::string>{"velt", "velt-plot"}));
        }
    }
    // Any letter case of the extension is SVG.
    temp_dir d;
    run_options o;
    o.dir = d.path;
    o.args = SWEEP;
    o.args.insert(o.args.end(), {"--smith", "PAD.SVG"});
    const velt_run r = run_velt("", o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(d.path), std::vector<std::string>{"PAD.SVG"});
}

// A sweep only a few steps of the numbers wide is plotted like any other.
TEST(OutputFiles, PlotOfASpanOfAFewStepsOfTheNumbers) {
    if (!have_plotter()) GTEST_SKIP() << "this build has no plotter";
    temp_dir d;
    run_options o;
    o.dir = d.path;
    o.args = {"design",    "50",     "75",
              "10",        "--type", "pi",
              "--sparams", "--freq", "1GHz:1.0000000000000002GHz:2",
              "--plot",    "p.svg"};
    const velt_run r = run_velt("", o);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string svg = read_file(d.path + "/p.svg");
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_LT(svg.size(), 1000000u);
}

}  // namespace
