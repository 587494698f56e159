// The engine's answer to a design or minloss request: every pad computed and analysed, the
// report for standard output and the contents of the files asked for. The engine writes
// nothing; a face asks for the pieces and writes them where they go.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/pad_report.h"
#include "engine/request.h"
#include "engine/tolerance.h"

struct design_output {
    // 0 when the report can be given; otherwise the exit status (2: the request cannot be
    // answered as asked) and `error`, one line saying why.
    int status = 0;
    std::string error;
    std::vector<pad_report> pads;
    std::vector<pad_sweep> sweeps;
    double min_loss_db = 0;
    // The one analysed column of a CSV table or a samples' file: pad and column, -1 for none.
    int dump_pad = -1, dump_column = -1;
};

// Computes every pad, column, analysis and sweep the request asks for.
design_output run_design(const design_request& req);

// The Touchstone file of the only sweep; false when one cannot be made, `error` saying why.
bool touchstone_file(const design_request& req, const design_output& out, std::string& text,
                     std::string& error);

// What the plotter reads to draw the only sweep.
std::string plot_file_input(const design_output& out);

// The Smith chart of the only sweep (SVG); false when one cannot be drawn, `error` saying why.
bool smith_file(const design_output& out, std::string& text, std::string& error);

// The long outputs come in pieces that the face asks for, one after another, so that it can
// write them as they come, show progress or stop: the report for standard output (the text
// report in one piece, at most 21 rows a sweep; the JSON report with its sweeps' points and the
// CSV report's tables, the design table first, then the sweeps, corners and samples, in pieces of
// rows) and the samples' file of --mc-dump (the CSV report's sample table).
enum class report_stream { standard_output, samples_file };
struct report_reader {
    report_stream stream = report_stream::standard_output;
    int stage = 0;        // the section or table next
    std::size_t row = 0;  // the next row of a long table
    // The JSON report without the points of its sweeps, and where each sweep's points go in it.
    std::string held;
    std::vector<std::size_t> splits;
    // The samples of the samples' table, drawn as its rows are written.
    std::unique_ptr<mc_sample_stream> samples;
};

// Puts the next piece of the stream into `piece` (replacing what it held): at most about
// `rows` rows of a long table, a short section whole. False when the stream is done.
bool read_report(const design_request& req, const design_output& out, report_reader& reader,
                 std::string& piece, std::size_t rows = 4096);

// The minloss report, text or JSON.
std::string minloss_report(const design_request& req);
