#include "engine/design_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/design_csv.h"
#include "engine/design_json.h"
#include "engine/design_text.h"
#include "engine/faults_csv.h"
#include "engine/number_format.h"
#include "engine/rf_report.h"
#include "engine/smith_chart.h"
#include "engine/tolerance_report.h"
#include "engine/touchstone.h"

namespace {

constexpr std::size_t SWEEP_PIECE_ROWS = 512;

using json = nlohmann::ordered_json;

const column_analysis* dump_analysis(const design_output& out) {
    if (out.dump_pad < 0) return nullptr;
    return &out.pads[static_cast<std::size_t>(out.dump_pad)]
                .columns[static_cast<std::size_t>(out.dump_column)]
                .analysis[0];
}

// "t,nearest": the pad and the column of the corner and sample tables.
std::string dump_lead(const design_output& out) {
    const pad_report& p = out.pads[static_cast<std::size_t>(out.dump_pad)];
    return p.key + "," + p.columns[static_cast<std::size_t>(out.dump_column)].key;
}

// The next `rows` rows of the samples' table (after its header, in the first piece), drawn as
// they are written; whether any are left after them.
bool samples_piece(const design_output& out, report_reader& r, std::size_t rows,
                   std::string& piece) {
    const column_analysis& a = *dump_analysis(out);
    if (!r.samples) r.samples = std::make_unique<mc_sample_stream>(a.mc);
    mc_samples_csv(*r.samples, a.names, dump_lead(out), rows, piece);
    if (!r.samples->done()) return true;
    r.samples.reset();
    return false;
}

// The JSON report: the object without the points of its sweeps, cut where each sweep's points
// go, and between the cuts the points in pieces of rows. The bytes are those of the whole object
// dumped at once.
bool json_piece(const design_request& req, const design_output& out, report_reader& r,
                std::string& piece, std::size_t rows) {
    const int sweeps = static_cast<int>(out.sweeps.size());
    if (r.stage == 0) {
        // The sweeps as they are but with no points, which are not computed here.
        std::vector<pad_sweep> bare = out.sweeps;
        for (pad_sweep& sw : bare) {
            sw.sweep.deferred = false;
            sw.sweep.points.clear();
        }
        json j = design_json(req, out.pads, out.min_loss_db, bare);
        if (j["sweeps"].is_array())
            for (auto& sw : j["sweeps"])
                sw["points"] = json::array();
        r.held = j.dump() + "\n";
        const std::string mark = "\"points\":[]";
        for (std::size_t at = r.held.find(mark); at != std::string::npos;
             at = r.held.find(mark, at + mark.size()))
            r.splits.push_back(at + mark.size() - 1);  // at the "]"
        r.splits.push_back(r.held.size());
        piece = r.held.substr(0, r.splits[0]);
        r.stage = 1;
        r.row = 0;
        return true;
    }
    const int k = r.stage - 1;
    if (k >= sweeps || static_cast<std::size_t>(k + 1) >= r.splits.size()) return false;
    const rf_sweep& sweep = out.sweeps[static_cast<std::size_t>(k)].sweep;
    const std::size_t size = sweep_size(sweep);
    const std::size_t end = std::min(size, r.row + rows);
    std::vector<rf_point> points;
    sweep_points(sweep, r.row, end, points);
    for (std::size_t i = r.row; i < end; ++i)
        piece += (i ? "," : "") + rf_json_point(points[i - r.row]).dump();
    r.row = end;
    if (r.row >= size) {
        piece += r.held.substr(
            r.splits[static_cast<std::size_t>(k)],
            r.splits[static_cast<std::size_t>(k) + 1] - r.splits[static_cast<std::size_t>(k)]);
        ++r.stage;
        r.row = 0;
    }
    return true;
}

}  // namespace

design_output run_design(const design_request& req) {
    design_output out;
    out.pads = make_pads(req);
    for (const pad_report& p : out.pads) {
        if (p.refused.empty()) continue;
        out.status = 2;
        out.error = p.refused;
        return out;
    }
    out.min_loss_db = minimum_loss_db(req.z1, req.z2);
    const design_request::analyses& a = req.analysis;
    if ((req.csv && a.corners) || !a.mc_dump.empty()) {
        // The tables of the CSV and of the samples' file are of one column (the options allow
        // no more than one).
        for (std::size_t p = 0; p < out.pads.size() && out.dump_pad < 0; ++p) {
            const std::vector<column>& cols = out.pads[p].columns;
            for (std::size_t c = 0; c < cols.size() && out.dump_pad < 0; ++c) {
                if (cols[c].analysis.empty()) continue;
                out.dump_pad = static_cast<int>(p);
                out.dump_column = static_cast<int>(c);
            }
        }
        if (out.dump_pad < 0) {
            out.status = 2;
            out.error = std::string(req.csv ? "--format csv" : "--mc-dump") +
                        ": the column cannot be built, no table";
            return out;
        }
        const column& dumped = out.pads[static_cast<std::size_t>(out.dump_pad)]
                                   .columns[static_cast<std::size_t>(out.dump_column)];
        if (req.csv && dumped.analysis[0].corners_skipped > 0) {
            out.status = 2;
            out.error = "--format csv: the " + dumped.title + " column has " +
                        std::to_string(dumped.analysis[0].corners_skipped) +
                        " varied parts, more than the " + std::to_string(MAX_CORNER_PARTS) +
                        " of the corner table; lower --max-parts";
            return out;
        }
    }
    out.sweeps = make_sweeps(req, out.pads);
    return out;
}

bool touchstone_file(const design_request& req, const design_output& out, std::string& text,
                     std::string& error) {
    const pad_sweep& sw = out.sweeps[0];
    const std::string title = plot_title(sw.heading, sw.network, sw.sweep.model);
    if (req.touchstone_version == 1) {
        // What a network analyser of the one reference impedance measures of the same circuit.
        const double r = req.touchstone_ref;
        const rf_sweep at_ref = sweep_sparams(sw.network.c, r, r, req.grid, req.model);
        const std::string note = "Both ports referred to " + text_number(r) +
                                 " ohm (the pad's own ports are Z1 = " + text_number(req.z1) +
                                 " ohm and Z2 = " + text_number(req.z2) + " ohm)";
        if (!touchstone_v1_text(at_ref, "Velt: " + title + "\n" + note, text)) {
            error = "no Touchstone file: not every S-parameter is finite";
            return false;
        }
        return true;
    }
    if (!touchstone_text(with_points(sw.sweep), "Velt: " + title, text)) {
        error = "no Touchstone file: not every S-parameter is finite";
        return false;
    }
    return true;
}

std::string plot_file_input(const design_output& out) {
    const pad_sweep& sw = out.sweeps[0];
    return plot_input(with_points(sw.sweep), plot_title(sw.heading, sw.network, sw.sweep.model));
}

bool smith_file(const design_output& out, std::string& text, std::string& error) {
    const pad_sweep& sw = out.sweeps[0];
    if (!smith_chart_svg(with_points(sw.sweep), plot_title(sw.heading, sw.network, sw.sweep.model),
                         text)) {
        error = "no Smith chart: not every reflection coefficient is finite";
        return false;
    }
    return true;
}

bool read_report(const design_request& req, const design_output& out, report_reader& r,
                 std::string& piece, std::size_t rows) {
    piece.clear();
    if (rows == 0) rows = 1;
    const column_analysis* one = dump_analysis(out);
    if (r.stream == report_stream::samples_file) {
        if (r.stage > 0 || !one) return false;
        if (!samples_piece(out, r, rows, piece)) r.stage = 1;
        return true;
    }
    // A sweep's piece holds its points and its text at once: a few hundred rows keep that small
    // (about 300 kB of CSV) and the writes still large.
    const std::size_t sweep_rows = std::min<std::size_t>(rows, SWEEP_PIECE_ROWS);
    if (req.json) return json_piece(req, out, r, piece, sweep_rows);
    if (!req.csv) {
        if (r.stage > 0) return false;
        r.stage = 1;
        piece = design_text(req, out.pads, out.min_loss_db, out.sweeps);
        return true;
    }
    // CSV: the design table, the table of each sweep, then the corners and the samples of the
    // analysed column, an empty line between two tables.
    if (r.stage == 0) {
        piece = design_csv(req, out.pads) + design_faults_csv(req, out.pads);
        r.stage = 1;
        return true;
    }
    const int sweeps = static_cast<int>(out.sweeps.size());
    while (r.stage <= sweeps) {
        const pad_sweep& sw = out.sweeps[static_cast<std::size_t>(r.stage - 1)];
        if (r.row == 0) piece = "\n";
        append_sweep_csv(sw, r.row, r.row + sweep_rows, piece);
        r.row += sweep_rows;
        if (r.row >= sweep_size(sw.sweep)) {
            ++r.stage;
            r.row = 0;
        }
        return true;
    }
    if (!req.analysis.corners || !one) return false;
    if (r.stage == sweeps + 1) {
        piece = "\n" + corners_csv(one->corners, one->names, dump_lead(out));
        r.stage = one->has_mc && one->mc.error.empty() ? sweeps + 2 : sweeps + 3;
        return true;
    }
    if (r.stage == sweeps + 2) {
        if (!r.samples) piece = "\n";
        if (!samples_piece(out, r, rows, piece)) r.stage = sweeps + 3;
        return true;
    }
    return false;
}

std::string minloss_report(const design_request& req) {
    const bool equal = req.z1 == req.z2;
    const double loss = minimum_loss_db(req.z1, req.z2);
    const l_pad l = minimum_loss_pad(req.z1, req.z2);
    const int series_port = req.z1 > req.z2 ? 1 : 2;
    const int shunt_port = req.z1 > req.z2 ? 2 : 1;
    std::string s;
    if (req.json) {
        json j = json::object();
        j["schema"] = "velt.minloss/2";
        j["z1_ohm"] = req.z1;
        j["z2_ohm"] = req.z2;
        j["min_loss_db"] = loss;
        if (equal) {
            j["l_pad"] = nullptr;
        } else {
            j["l_pad"] = {{"series_ohm", l.series},
                          {"series_port", series_port},
                          {"shunt_ohm", l.shunt},
                          {"shunt_port", shunt_port}};
        }
        s = j.dump() + "\n";
    } else if (equal) {
        s = "Z1 and Z2 are both " + text_number(req.z1) +
            " ohm: the minimum loss is 0 dB, no pad needed\n";
    } else {
        s = "Minimum loss between Z1 = " + text_number(req.z1) +
            " ohm and Z2 = " + text_number(req.z2) + " ohm: " + text_number(loss) + " dB\n" +
            "L-pad: series arm " + text_number(l.series) + " ohm at port " +
            std::to_string(series_port) + ", shunt arm " + text_number(l.shunt) +
            " ohm across port " + std::to_string(shunt_port) + "\n";
    }
    return s;
}
