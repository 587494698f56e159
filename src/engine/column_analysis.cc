#include "engine/column_analysis.h"

#include "engine/faults_report.h"
#include "engine/tolerance_report.h"

double analysis_tolerance_pct(const design_request& req) {
    if (req.analysis.tolerance_pct > 0) return req.analysis.tolerance_pct;
    if (req.choice.stock) return STOCK_DEFAULT_TOLERANCE_PCT;
    return req.choice.series ? series_tolerance_pct(req.choice.series->name) : 0;
}

column_analysis analyse_column(const design_request& req, const circuit& c,
                               const std::vector<std::string>& names, const std::string& about,
                               int matched_port, bool search_loss, bool offered) {
    const design_request::analyses& opt = req.analysis;
    column_analysis a;
    a.about = about;
    a.names = names;
    a.tolerance.assign(c.parts.size(), analysis_tolerance_pct(req) / 100);
    // Parts of the values offered keep their own tolerance: a stock's, else (without
    // --tolerance) that of their series. A stock value without one takes --tolerance, else 5 %.
    const choice_options& choice = req.choice;
    const bool given = opt.tolerance_pct > 0;
    if (offered && choice.series && (choice.stock || !choice.more_series.empty())) {
        for (std::size_t k = 0; k < c.parts.size(); ++k) {
            const double t = offered_tolerance_pct(choice, c.parts[k].ohms);
            if (t > 0 && (choice.stock || !given)) {
                a.tolerance[k] = t / 100;
            } else if (choice.stock && !given) {
                a.tolerance[k] = STOCK_DEFAULT_TOLERANCE_PCT / 100;
            }
        }
    }
    a.has_corners = opt.corners;
    if (a.has_corners)
        a.corners = tolerance_corners(c, a.tolerance, req.z1, req.z2, matched_port, search_loss);
    // Arrays of parts can take the varied parts past what the corners take: the other analyses
    // still run, and the report says why there are no corners.
    if (a.has_corners && a.corners.varied.size() > std::size_t(MAX_CORNER_PARTS)) {
        a.corners_skipped = static_cast<int>(a.corners.varied.size());
        a.corners = corner_analysis{};
        a.has_corners = false;
    }
    a.has_mc = opt.mc.samples > 0;
    a.mc_settings = opt.mc;
    a.mc_settings.matched_port = matched_port;
    if (a.has_mc) a.mc = monte_carlo(c, a.tolerance, req.z1, req.z2, a.mc_settings);
    a.has_faults = opt.ratings;
    if (a.has_faults) a.faults = analyse_faults(c, req.z1, req.z2, opt.faults);
    return a;
}

std::string column_analysis_text(const column_analysis& a, const design_request& req) {
    std::string s = "\n" + a.about + "\n";
    if (a.has_corners) s += corners_text(a.corners, a.tolerance, a.names);
    if (a.has_mc) s += mc_text(a.mc, a.mc_settings, a.has_corners ? &a.corners : nullptr);
    if (a.has_faults) s += faults_text(a.faults, req.analysis.faults, a.names);
    return s;
}

void add_column_analysis_json(nlohmann::ordered_json& column, const column_analysis& a,
                              const design_request& req) {
    if (a.has_corners) column["tolerance"] = corners_json(a.corners, a.tolerance, a.names);
    if (a.has_mc) column["monte_carlo"] = mc_json(a.mc, a.mc_settings);
    if (a.has_faults) column["faults"] = faults_json(a.faults, req.analysis.faults, a.names);
}
