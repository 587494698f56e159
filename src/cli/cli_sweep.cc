#include "cli/cli_sweep.h"

#include "cli/plot_launch.h"
#include "cli/rf_report.h"
#include "cli/section_format.h"
#include "cli/touchstone.h"
#include "common/output.h"

namespace {

constexpr int TEXT_ROWS = 21;

}  // namespace

pad_sweep sweep_pad(const cli_request& req, const std::string& type, const std::string& column,
                    const std::string& heading, const pad_network& network) {
    pad_sweep s;
    s.type = type;
    s.column = column;
    s.heading = heading;
    s.network = network;
    s.sweep = sweep_sparams(network.c, req.z1, req.z2, req.grid, req.model);
    return s;
}

std::string sweeps_text(const std::vector<pad_sweep>& sweeps) {
    std::string s;
    for (const pad_sweep& sw : sweeps) {
        // The title's first line (the pad and its values); rf_text_section names the model.
        const std::string title = plot_title(sw.heading, sw.network, sw.sweep.model);
        s += "\n" + wrap_at_commas("Sweep of the " + title.substr(0, title.find('\n')), 80, 2) +
             rf_text_section(sw.sweep, TEXT_ROWS);
    }
    return s;
}

nlohmann::json sweeps_json(const std::vector<pad_sweep>& sweeps) {
    nlohmann::json list = nlohmann::json::array();
    for (const pad_sweep& sw : sweeps) {
        nlohmann::json j = rf_json_section(sw.sweep);
        j["type"] = sw.type;
        j["column"] = sw.column;
        j["title"] = plot_title(sw.heading, sw.network, sw.sweep.model);
        list.push_back(std::move(j));
    }
    return list;
}

std::string sweeps_csv(const std::vector<pad_sweep>& sweeps) {
    std::string s;
    for (const pad_sweep& sw : sweeps) {
        if (!s.empty()) s += "\n";
        const std::string table = rf_csv_section(sw.sweep);
        bool header = true;
        for (std::size_t at = 0; at < table.size();) {
            std::size_t end = table.find('\n', at);
            if (end == std::string::npos) end = table.size();
            s += (header ? std::string("type,column,") : sw.type + "," + sw.column + ",") +
                 table.substr(at, end - at) + "\n";
            header = false;
            at = end + 1;
        }
    }
    return s;
}

std::string write_sweep_files(const cli_request& req, const std::vector<pad_sweep>& sweeps) {
    if (sweeps.empty()) return "";
    const pad_sweep& sw = sweeps[0];
    const std::string title = plot_title(sw.heading, sw.network, sw.sweep.model);
    if (!req.touchstone_path.empty()) {
        std::string text;
        if (!touchstone_text(sw.sweep, "Velt: " + title, text))
            return "no Touchstone file: not every S-parameter is finite";
        std::string error;
        if (!out_write_file(req.touchstone_path.c_str(), text, error))
            return "cannot write '" + req.touchstone_path + "': " + error;
    }
    if (!req.plot_path.empty()) {
        // A build without the drawing library has no plotter at all.
        std::string looked;
        const std::string plotter = find_plotter(looked);
        if (plotter.empty())
            return "no plot: this Velt has no plotter (" + looked + "); build it with '" +
                   PLOTTER_BUILD_STEP + "'";
        // The plotter draws into the temporary file, which takes the place of the old plot only
        // when it holds a whole one.
        out_new_file f;
        std::string error;
        if (!out_new_file_open(req.plot_path.c_str(), f, error))
            return "no plot: cannot write '" + req.plot_path + "': " + error;
        std::string why = run_plotter(plotter, f.temp, plot_input(sw.sweep, title));
        if (why.empty()) why = plot_file_refusal(f.fd);
        if (!why.empty()) {
            out_new_file_discard(f);
            return "no plot: " + why;
        }
        if (!out_new_file_commit(f, error))
            return "no plot: cannot write '" + req.plot_path + "': " + error;
    }
    return "";
}
