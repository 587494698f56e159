// The command line's reports as written: the engine composes them, this writes the files asked
// for and then the report to standard output, piece by piece.

#include <string>

#include "cli/cli.h"
#include "cli/plot_launch.h"
#include "common/output.h"
#include "engine/cascade_report.h"
#include "engine/design_report.h"
#include "engine/number_format.h"
#include "engine/rf_sweep.h"
#include "engine/step_report.h"

namespace {

void say(const std::string& line) {
    out_str(OUT_STDERR, ("velt: " + line + "\n").c_str());
}

// The samples' file, written as the engine hands out its pieces of rows, so that millions of
// samples never stand in memory as one text.
bool write_samples(const design_request& req, const design_output& out, std::string& error) {
    out_new_file f;
    if (!out_new_file_open(req.analysis.mc_dump.c_str(), f, error)) return false;
    report_reader r;
    r.stream = report_stream::samples_file;
    std::string piece;
    while (read_report(req, out, r, piece)) {
        if (!out_new_file_write(f, piece, error)) {
            out_new_file_discard(f);
            return false;
        }
    }
    return out_new_file_commit(f, error);
}

// The files of --mc-dump, --touchstone, --smith and --plot; the exit status, 0 when the report may
// follow.
int write_files(const design_request& req, const design_output& out) {
    std::string error;
    if (!req.analysis.mc_dump.empty() && !write_samples(req, out, error)) {
        say("the samples could not be written to '" + req.analysis.mc_dump + "': " + error);
        return 1;
    }
    if (out.sweeps.empty()) return 0;
    if (!req.touchstone_path.empty()) {
        std::string text;
        if (!touchstone_file(req, out, text, error)) {
            say(error);
            return 1;
        }
        if (!out_write_file(req.touchstone_path.c_str(), text, error)) {
            say("cannot write '" + req.touchstone_path + "': " + error);
            return 1;
        }
    }
    if (!req.smith_path.empty()) {
        std::string text;
        if (!smith_file(out, text, error)) {
            say(error);
            return 1;
        }
        if (!out_write_file(req.smith_path.c_str(), text, error)) {
            say("cannot write '" + req.smith_path + "': " + error);
            return 1;
        }
    }
    if (!req.plot_path.empty()) {
        // A build without the drawing library has no plotter at all.
        std::string looked;
        const std::string plotter = find_plotter(looked);
        if (plotter.empty()) {
            say("no plot: this Velt has no plotter (" + looked + "); build it with '" +
                PLOTTER_BUILD_STEP + "'");
            return 1;
        }
        // The plotter draws into the temporary file, which takes the place of the old plot only
        // when it holds a whole one.
        out_new_file f;
        if (!out_new_file_open(req.plot_path.c_str(), f, error)) {
            say("no plot: cannot write '" + req.plot_path + "': " + error);
            return 1;
        }
        std::string why = run_plotter(plotter, f.temp, plot_file_input(out));
        if (why.empty()) why = plot_file_refusal(f.fd);
        if (!why.empty()) {
            out_new_file_discard(f);
            say("no plot: " + why);
            return 1;
        }
        if (!out_new_file_commit(f, error)) {
            say("no plot: cannot write '" + req.plot_path + "': " + error);
            return 1;
        }
    }
    return 0;
}

// A sweep below 1 Hz is seldom meant: most often it is a multiplier in the wrong case (1m is
// one millihertz). It is swept as asked, after a word on standard error; DC, 0 Hz, is no such
// mistake.
void warn_of_low_frequencies(const design_request& req) {
    if (!req.sparams) return;
    for (double f : grid_frequencies(req.grid)) {
        if (!(f > 0)) continue;
        if (f < 1)
            say("warning: --freq sweeps below 1 Hz, from " + text_number(f) +
                " Hz (m is milli, M is mega)");
        return;
    }
}

// A file the engine composed (composed false: it could not, and `error` says why): 0 once it is
// written, else 1 after one line.
int write_composed(const std::string& path, bool composed, const std::string& text,
                   std::string error) {
    if (!composed) {
        say(error);
        return 1;
    }
    if (!out_write_file(path.c_str(), text, error)) {
        say("cannot write '" + path + "': " + error);
        return 1;
    }
    return 0;
}

}  // namespace

int cli_design_report(const design_request& req) {
    warn_of_low_frequencies(req);
    const design_output out = run_design(req);
    if (out.status != 0) {
        say(out.error);
        return out.status;
    }
    const int status = write_files(req, out);
    if (status != 0) return status;
    report_reader r;
    std::string piece;
    while (read_report(req, out, r, piece))
        out_write(OUT_STDOUT, piece.data(), piece.size());
    // The report says which pad the stock cannot build; the status says it to a script.
    for (const pad_report& p : out.pads)
        if (p.stock_short) return 3;
    return 0;
}

int cli_step_report(const design_request& req) {
    const step_output out = run_step(req);
    if (out.status != 0) {
        say(out.error);
        return out.status;
    }
    if (out.has_state_sweep && !req.touchstone_path.empty()) {
        std::string text, error;
        const bool composed = step_touchstone(req, out, text, error);
        if (const int status = write_composed(req.touchstone_path, composed, text, error))
            return status;
    }
    const std::string s = step_report(req, out);
    out_write(OUT_STDOUT, s.data(), s.size());
    return 0;
}

void cli_minloss_report(const design_request& req) {
    const std::string s = minloss_report(req);
    out_write(OUT_STDOUT, s.data(), s.size());
}

int cli_cascade_report(const design_request& req) {
    warn_of_low_frequencies(req);
    const cascade_output out = run_cascade(req);
    if (out.status != 0) {
        say(out.error);
        return out.status;
    }
    if (out.has_sweep && !req.touchstone_path.empty()) {
        std::string text, error;
        const bool composed = cascade_touchstone(req, out, text, error);
        if (const int status = write_composed(req.touchstone_path, composed, text, error))
            return status;
    }
    const std::string s = cascade_report(req, out);
    out_write(OUT_STDOUT, s.data(), s.size());
    return 0;
}
