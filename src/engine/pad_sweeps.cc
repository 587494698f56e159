#include "engine/pad_sweeps.h"

#include "engine/number_format.h"
#include "engine/rf_report.h"

namespace {

constexpr int TEXT_ROWS = 21;

}  // namespace

pad_sweep sweep_pad(const design_request& req, const std::string& type, const std::string& column,
                    const std::string& heading, const pad_network& network) {
    pad_sweep s;
    s.type = type;
    s.column = column;
    s.heading = heading;
    s.network = network;
    s.sweep = deferred_sweep(network.c, req.z1, req.z2, req.grid, req.model, req.temperature_k);
    s.sweep.model_source = req.model_source;
    s.sweep.board = network.board;
    s.sweep.balanced = network.balanced;
    s.sweep.noise_text = req.temperature_given;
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

std::string sweep_csv(const pad_sweep& sw, std::size_t from, std::size_t to) {
    std::string s;
    append_sweep_csv(sw, from, to, s);
    return s;
}

void append_sweep_csv(const pad_sweep& sw, std::size_t from, std::size_t to, std::string& out) {
    if (from == 0) out += "table,type,column," + rf_csv_header();
    rf_csv_append_rows(sw.sweep, from, to, "sweep," + sw.type + "," + sw.column + ",", out);
}

std::string sweeps_csv(const std::vector<pad_sweep>& sweeps) {
    std::string s;
    for (const pad_sweep& sw : sweeps) {
        if (!s.empty()) s += "\n";
        s += sweep_csv(sw, 0, SIZE_MAX);
    }
    return s;
}
