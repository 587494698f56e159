#include "engine/step_report.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/cascade_report.h"
#include "engine/faults_report.h"
#include "engine/number_format.h"
#include "engine/pad_report.h"
#include "engine/pad_spice.h"
#include "engine/rf_report.h"
#include "engine/step_limits.h"
#include "engine/tolerance_report.h"

namespace {

using json = nlohmann::ordered_json;

const char SEARCH_RULE[] =
    "each section's nearest set and its best sets alone are its candidates; every combination "
    "is solved in every state and scored first by whether every state keeps --min-rl at both "
    "ports, then by the worst loss error over all states (the worst return loss where no "
    "combination keeps --min-rl); the earliest combination among equals";

const std::vector<stage_arms>* analysed_arms(const step_output& out) {
    return out.has_choice ? &out.choice.chosen : nullptr;
}

// "1+3+5": the sections switched in, "none" for the all-through state.
std::string sections_in(const step_plan& plan, unsigned bits) {
    std::string s;
    for (std::size_t k = 0; k < plan.steps.size(); ++k)
        if (bits >> k & 1u) s += (s.empty() ? "" : "+") + std::to_string(k + 1);
    return s.empty() ? "none" : s;
}

bool modelled(const step_plan& p) {
    return p.through_model.ls_henry > 0 || p.through_model.cp_farad > 0;
}

std::string through_text(const step_plan& p) {
    const bool balanced = topology_row_of(p.type).balanced;
    if (p.through_ohm == 0 && !modelled(p))
        return "an ideal link (0 ohm) in place of each section switched out";
    std::string s = p.through_ohm == 0 ? std::string("an ideal link (0 ohm)")
                                       : "a resistance of " + chain_ohm_text(p.through_ohm) +
                                             (balanced ? " in each leg" : " in the line");
    const parasitics& m = p.through_model;
    if (modelled(p)) {
        s += ", with the switch's ";
        if (m.ls_henry > 0)
            s += "Ls = " + engineering_text(m.ls_henry, "H") + " in series" +
                 (balanced ? " in each leg" : "");
        if (m.ls_henry > 0 && m.cp_farad > 0) s += " and ";
        if (m.cp_farad > 0)
            s += "Cp = " + engineering_text(m.cp_farad, "F") +
                 (balanced ? " across the legs at each end" : " from each end to com");
        s += ",";
    }
    return s + " in place of each section switched out (--through)";
}

std::string steps_text(const step_plan& p) {
    std::string s;
    for (std::size_t k = 0; k < p.steps.size(); ++k)
        s += (k ? "," : "") + text_number(p.steps[k]);
    return s;
}

std::string heading(const design_request& req, const step_output& out) {
    const step_plan& p = out.plan;
    std::string s = "Step attenuator of " + std::to_string(p.steps.size()) + " " +
                    topology_name(p.type) + " sections, " + chain_ohm_text(p.z0) + ", steps " +
                    steps_text(p) + " dB, " + std::to_string(state_count(p)) + " states\n";
    s += wrap_words("Through path: " + through_text(p) + ".", 80, 2);
    if (out.has_choice) {
        s += wrap_words(std::string("Standard values: ") + req.choice.series->name +
                            ", chosen jointly for every state with --min-rl " +
                            text_number(req.choice.min_rl_db) + " dB: " + SEARCH_RULE + "; " +
                            std::to_string(out.choice.per_section) + " sets per section, " +
                            std::to_string(out.choice.searched) + " combinations scored.",
                        80, 2);
        if (!out.choice.kept)
            s += wrap_words(
                "No combination keeps --min-rl in every state: the one of the "
                "greatest worst return loss is chosen.",
                80, 2);
    }
    return s;
}

std::string sections_text(const step_output& out) {
    const step_plan& p = out.plan;
    // Every section is of the one type: its arms, once.
    const pad_design& first = p.pads[0];
    std::string arms = std::string(topology_name(first.type)) + ": ";
    for (int i = 0; i < first.arm_count; ++i)
        arms += (i ? ", " : "") + arm_label(first, i) + " " + arm_role(first, i);
    std::string s = "\n" + wrap_words(arms + "; R1_k is R1 of section k.", 80, 2);
    for (std::size_t k = 0; k < p.steps.size(); ++k) {
        const pad_design& d = p.pads[k];
        s += "\nSection " + std::to_string(k + 1) + ": " + topology_name(d.type) + ", " +
             text_number(p.steps[k]) + " dB\n" + std::string(24, ' ') + chain_cell("exact");
        if (out.has_choice) s += chain_cell("nearest") + chain_cell("chosen");
        s += "\n";
        for (int i = 0; i < d.arm_count; ++i) {
            std::string line = "  " + arm_label(d, i) + "_" + std::to_string(k + 1) + " [ohm]";
            line.resize(24, ' ');
            line += chain_cell(text_number(d.arm[i]));
            if (out.has_choice) {
                line +=
                    chain_cell(chain_arm_text(out.choice.nearest[k][static_cast<std::size_t>(i)]));
                line +=
                    chain_cell(chain_arm_text(out.choice.chosen[k][static_cast<std::size_t>(i)]));
            }
            s += line + "\n";
        }
    }
    return s;
}

std::string state_line(const step_output& out, std::size_t i) {
    const step_state& st = out.states[i];
    std::string line = chain_cell(std::to_string(st.bits), 7) + "  " +
                       pad_right(sections_in(out.plan, st.bits), 12);
    for (double v : {st.nominal_db, st.perf.loss_db, st.loss_error_db, st.perf.return_loss1_db,
                     st.perf.return_loss2_db})
        line += chain_cell(text_number(v), 11);
    if (out.has_sparams) {
        const rf_point& r = out.sparams[i];
        for (double v : {r.s_db[0][0], r.s_db[1][0], r.phase_deg[1][0], r.s_db[1][1]})
            line += chain_cell(text_number(v), 11);
    }
    return line + "\n";
}

std::string states_text(const design_request& req, const step_output& out) {
    std::string s = "\nStates of the " + out.analysed + " values";
    if (out.has_sparams)
        s += "; S-parameters at " + text_number(req.grid.stop_hz) + " Hz (--parasitics " +
             req.model_text + (req.model_source.empty() ? "" : ", the " + req.model_source) + ")";
    s += "\n  state  sections in   nominal dB    loss dB   error dB     RL1 dB     RL2 dB";
    if (out.has_sparams) s += "     S11 dB     S21 dB    S21 deg     S22 dB";
    s += "\n";
    const std::size_t n = out.states.size();
    if (n <= STEP_TEXT_STATES) {
        for (std::size_t i = 0; i < n; ++i)
            s += state_line(out, i);
    } else {
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return std::fabs(out.states[a].loss_error_db) > std::fabs(out.states[b].loss_error_db);
        });
        s += "  (the " + std::to_string(STEP_TEXT_WORST) + " of the largest |error| of " +
             std::to_string(n) + " states; --format json or csv gives every one)\n";
        for (std::size_t i = 0; i < STEP_TEXT_WORST; ++i)
            s += state_line(out, order[i]);
    }
    const step_summary& m = out.summary;
    s += wrap_words("Worst |loss error| " + text_number(m.worst_abs_error_db) + " dB (state " +
                        std::to_string(out.states[m.worst_error_state].bits) +
                        "); least return loss " + text_number(m.worst_return_loss_db) +
                        " dB (state " + std::to_string(out.states[m.worst_return_loss_state].bits) +
                        ").",
                    80, 2);
    if (out.has_choice)
        s += wrap_words("The nearest values: worst |loss error| " +
                            text_number(out.nearest_summary.worst_abs_error_db) +
                            " dB, least return loss " +
                            text_number(out.nearest_summary.worst_return_loss_db) + " dB.",
                        80, 2);
    return s;
}

std::string state_sweep_title(const step_output& out) {
    return "State " + std::to_string(out.sweep_state) + " (sections " +
           sections_in(out.plan, out.sweep_state) + ") of the " + out.analysed + " values";
}

std::string power_text(const design_request& req, const step_output& out) {
    const fault_options& o = req.analysis.faults;
    std::string s =
        wrap_words("\nWorst power per part over every state of the " + out.analysed +
                       " values: " + text_number(req.power_w) + " W " +
                       (o.reference == drive_reference::available ? "available from the Z0 source"
                                                                  : "entering port 1") +
                       "; each part used at " + text_number(o.derate) + " of its rating",
                   80, 2);
    s += "  part            ohm     worst W  state  case        rating W\n";
    for (const step_part_power& p : out.power) {
        std::string line = "  " + pad_right(p.name, 10);
        line += chain_cell(text_number(p.ohms), 10);
        line += chain_cell(text_number(p.worst_w), 12);
        line += chain_cell(std::to_string(p.worst_state), 7) + "  " + pad_right(p.worst_case, 10);
        line += chain_cell(
            std::isinf(p.rating_w) ? std::string("above list") : text_number(p.rating_w), 10);
        s += line + "\n";
    }
    return s;
}

std::string spice_of(const design_request& req, const step_output& out) {
    std::string s;
    const std::vector<stage_arms>* arms = analysed_arms(out);
    for (std::size_t k = 0; k < out.plan.steps.size(); ++k) {
        if (k) s += "\n";
        s += spice_card(section_network(out.plan, k, arms), "velt_step_" + std::to_string(k + 1),
                        "Velt step attenuator section " + std::to_string(k + 1) + ": " +
                            topology_name(out.plan.type) + ", " + text_number(out.plan.steps[k]) +
                            " dB, " + out.analysed + " values, " + chain_ohm_text(out.plan.z0),
                        req.model);
    }
    // The through path, where it is more than a wire: its part takes the parts' model, its
    // switch's Ls and Cp are its own.
    if (out.plan.through_ohm != 0 || modelled(out.plan))
        s += "\n" + spice_card(through_path_network(out.plan), "velt_step_through",
                               "Velt step attenuator through path: " + through_text(out.plan),
                               out.plan.through_ohm != 0 ? req.model : parasitics{});
    return s;
}

json state_json(const step_output& out, std::size_t i) {
    const step_state& st = out.states[i];
    json j = json::object();
    j["state"] = st.bits;
    json in = json::array();
    for (std::size_t k = 0; k < out.plan.steps.size(); ++k)
        if (st.bits >> k & 1u) in.push_back(k + 1);
    j["sections_in"] = in;
    j["nominal_db"] = json_value<json>(st.nominal_db);
    j["loss_db"] = json_value<json>(st.perf.loss_db);
    j["loss_error_db"] = json_value<json>(st.loss_error_db);
    j["return_loss1_db"] = json_value<json>(st.perf.return_loss1_db);
    j["return_loss2_db"] = json_value<json>(st.perf.return_loss2_db);
    if (out.has_sparams) {
        const rf_point& r = out.sparams[i];
        j["sparams"] = {{"freq_hz", json_value<json>(r.freq_hz)},
                        {"s11_db", json_value<json>(r.s_db[0][0])},
                        {"s21_db", json_value<json>(r.s_db[1][0])},
                        {"s21_deg", json_value<json>(r.phase_deg[1][0])},
                        {"s22_db", json_value<json>(r.s_db[1][1])}};
    }
    return j;
}

json summary_json(const std::vector<step_state>& states, const step_summary& m) {
    return {{"worst_abs_loss_error_db", json_value<json>(m.worst_abs_error_db)},
            {"worst_error_state", states[m.worst_error_state].bits},
            {"least_return_loss_db", json_value<json>(m.worst_return_loss_db)},
            {"least_return_loss_state", states[m.worst_return_loss_state].bits}};
}

std::string json_report(const design_request& req, const step_output& out) {
    const step_plan& p = out.plan;
    json j = json::object();
    j["schema"] = "velt.step/1";
    j["z0_ohm"] = json_value<json>(p.z0);
    j["type"] = topology_key(p.type);
    j["name"] = topology_name(p.type);
    json steps = json::array();
    for (double v : p.steps)
        steps.push_back(json_value<json>(v));
    j["steps_db"] = steps;
    j["section_count"] = p.steps.size();
    j["state_count"] = state_count(p);
    j["through"] = {{"ohm", json_value<json>(p.through_ohm)},
                    {"ls_henry", json_value<json>(p.through_model.ls_henry)},
                    {"cp_farad", json_value<json>(p.through_model.cp_farad)},
                    {"assumed", through_text(p)}};
    if (out.has_choice) {
        j["series"] = req.choice.series->name;
        j["min_rl_db"] = json_value<json>(req.choice.min_rl_db);
        j["search"] = {{"rule", SEARCH_RULE},
                       {"sets_per_section", out.choice.per_section},
                       {"combinations_scored", out.choice.searched},
                       {"min_rl_kept", out.choice.kept}};
    } else {
        j["series"] = nullptr;
    }
    json sections = json::array();
    for (std::size_t k = 0; k < p.steps.size(); ++k) {
        const pad_design& d = p.pads[k];
        json s = json::object();
        s["section"] = k + 1;
        s["loss_db"] = json_value<json>(p.steps[k]);
        json arms = json::array();
        for (int i = 0; i < d.arm_count; ++i) {
            const std::size_t a = static_cast<std::size_t>(i);
            json arm = json::object();
            arm["name"] = arm_label(d, i);
            arm["role"] = arm_role(d, i);
            arm["legs"] = arm_legs(d, i);
            arm["exact_ohm"] = json_value<json>(d.arm[i]);
            if (out.has_choice) {
                arm["nearest"] = chain_arm_json(out.choice.nearest[k][a]);
                arm["chosen"] = chain_arm_json(out.choice.chosen[k][a]);
            }
            arms.push_back(arm);
        }
        s["arms"] = arms;
        if (out.has_choice) {
            json cand = json::array();
            for (const stage_arms& c : out.choice.candidates[k]) {
                json set = json::array();
                for (int i = 0; i < d.arm_count; ++i)
                    set.push_back(chain_arm_json(c[static_cast<std::size_t>(i)]));
                cand.push_back(set);
            }
            s["candidates"] = cand;
        }
        sections.push_back(s);
    }
    j["sections"] = sections;
    j["analysed"] = out.analysed;
    json states = json::array();
    for (std::size_t i = 0; i < out.states.size(); ++i)
        states.push_back(state_json(out, i));
    j["states"] = states;
    j["summary"] = summary_json(out.states, out.summary);
    if (out.has_choice)
        j["nearest_summary"] = summary_json(out.nearest_states, out.nearest_summary);
    if (out.has_power) {
        json parts = json::array();
        for (const step_part_power& pp : out.power)
            parts.push_back({{"name", pp.name},
                             {"ohm", json_value<json>(pp.ohms)},
                             {"worst_w", json_value<json>(pp.worst_w)},
                             {"worst_state", pp.worst_state},
                             {"worst_case", pp.worst_case},
                             {"rating_w", json_value<json>(pp.rating_w)}});
        j["power"] = {
            {"watts", json_value<json>(req.power_w)},
            {"source", req.analysis.faults.reference == drive_reference::available ? "available"
                                                                                   : "entering"},
            {"derate", json_value<json>(req.analysis.faults.derate)},
            {"parts", parts}};
        if (req.analysis.faults.limits)
            j["power"]["limits"] = step_limits_json(req, analyse_step_limits(req, out));
    }
    if (out.has_analysis) {
        json a = json::object();
        design_request r = req;
        r.level_db = out.states[out.tolerance_state].nominal_db;
        add_column_analysis_json(a, out.analysis, r);
        a["state"] = out.tolerance_state;
        if (!out.corners_left_out.empty()) a["corners_left_out"] = out.corners_left_out;
        j["tolerance_of_state"] = a;
    }
    if (out.has_state_sweep)
        j["state_sweep"] = {{"state", out.sweep_state},
                            {"sparams", rf_json_section(out.state_sweep)}};
    if (req.spice) j["spice"] = spice_of(req, out);
    return j.dump() + "\n";
}

std::string csv_report(const design_request& req, const step_output& out) {
    const step_plan& p = out.plan;
    std::string s = "table,section,loss_db,arm,exact_ohm";
    if (out.has_choice) s += ",nearest_ohm,chosen_ohm";
    s += "\n";
    for (std::size_t k = 0; k < p.steps.size(); ++k) {
        const pad_design& d = p.pads[k];
        for (int i = 0; i < d.arm_count; ++i) {
            s += "sections," + std::to_string(k + 1) + "," + chain_csv_number(p.steps[k]) + "," +
                 arm_label(d, i) + "," + chain_csv_number(d.arm[i]);
            if (out.has_choice)
                s += "," +
                     chain_csv_number(
                         pad_arm_ohms(out.choice.nearest[k][static_cast<std::size_t>(i)])) +
                     "," +
                     chain_csv_number(
                         pad_arm_ohms(out.choice.chosen[k][static_cast<std::size_t>(i)]));
            s += "\n";
        }
    }
    s += "table,state,sections_in,nominal_db,loss_db,loss_error_db,return_loss1_db,"
         "return_loss2_db";
    if (out.has_sparams) s += ",freq_hz,s11_db,s21_db,s21_deg,s22_db";
    s += "\n";
    for (std::size_t i = 0; i < out.states.size(); ++i) {
        const step_state& st = out.states[i];
        s += "states," + std::to_string(st.bits) + "," + sections_in(p, st.bits);
        for (double v : {st.nominal_db, st.perf.loss_db, st.loss_error_db, st.perf.return_loss1_db,
                         st.perf.return_loss2_db})
            s += "," + chain_csv_number(v);
        if (out.has_sparams) {
            const rf_point& r = out.sparams[i];
            for (double v :
                 {r.freq_hz, r.s_db[0][0], r.s_db[1][0], r.phase_deg[1][0], r.s_db[1][1]})
                s += "," + chain_csv_number(v);
        }
        s += "\n";
    }
    if (out.has_power) {
        s += "table,part,ohm,worst_power_w,worst_state,worst_case,rating_w\n";
        for (const step_part_power& pp : out.power)
            s += "power," + pp.name + "," + chain_csv_number(pp.ohms) + "," +
                 chain_csv_number(pp.worst_w) + "," + std::to_string(pp.worst_state) + "," +
                 pp.worst_case + "," + chain_csv_number(pp.rating_w) + "\n";
        if (req.analysis.faults.limits) s += step_limits_csv(req, analyse_step_limits(req, out));
    }
    if (out.has_analysis && out.analysis.has_corners)
        s += corners_csv(out.analysis.corners, out.tolerance_parts,
                         std::string(topology_key(p.type)) + "," + out.analysed);
    if (out.has_state_sweep)
        s += "table,state," + rf_csv_header() +
             rf_csv_rows(out.state_sweep, 0, sweep_size(out.state_sweep),
                         "sparams," + std::to_string(out.sweep_state) + ",");
    return s;
}

}  // namespace

step_output run_step(const design_request& req) {
    step_output out;
    const pad_topology type = req.types[0];
    out.plan = plan_steps(type, req.z1, req.steps, req.through_ohm, req.through_model);
    if (!out.plan.error.empty()) {
        out.status = 2;
        out.error = out.plan.error;
        return out;
    }
    out.analysed = "exact";
    if (req.choice.series) {
        out.has_choice = true;
        out.choice = choose_steps(out.plan, req.choice);
        if (!out.choice.buildable) {
            out.status = 2;
            out.error = "an arm of a section has no standard value in " +
                        std::string(req.choice.series->name) + " (see --min-r and --max-r)";
            return out;
        }
        out.analysed = "chosen";
        out.nearest_states = analyse_states(out.plan, &out.choice.nearest);
        out.nearest_summary = summarise(out.nearest_states);
    }
    const std::vector<stage_arms>* arms = analysed_arms(out);
    out.states = analyse_states(out.plan, arms);
    out.summary = summarise(out.states);
    const std::size_t n = out.states.size();
    if (req.sparams) {
        out.has_sparams = true;
        const freq_grid at_stop{req.grid.stop_hz, req.grid.stop_hz, 1, false};
        for (std::size_t i = 0; i < n; ++i) {
            const pad_network net = state_network(out.plan, static_cast<unsigned>(i), arms);
            out.sparams.push_back(
                sweep_sparams(net.c, req.z1, req.z1, at_stop, req.model).points.back());
        }
    }
    if (req.sparams && req.step_state >= 0) {
        out.has_state_sweep = true;
        out.sweep_state = static_cast<unsigned>(req.step_state);
        const pad_network net = state_network(out.plan, out.sweep_state, arms);
        out.state_sweep = sweep_sparams(net.c, req.z1, req.z1, req.grid, req.model);
        out.state_sweep.balanced = net.balanced;
    }
    if (req.power_w > 0) {
        out.has_power = true;
        // Every part of every section in the order of the chain: its pad's parts, then its
        // through path's.
        std::map<std::string, std::size_t> at;
        for (std::size_t i = 0; i < n; ++i) {
            const pad_network net = state_network(out.plan, static_cast<unsigned>(i), arms);
            const fault_analysis fa = analyse_faults(net.c, req.z1, req.z1, req.analysis.faults);
            if (!fa.error.empty()) {
                out.status = 2;
                out.error = fa.error;
                return out;
            }
            for (std::size_t p = 0; p < fa.parts.size(); ++p) {
                if (net.c.parts[p].ohms == 0) continue;  // a link arm dissipates nothing
                const std::string& name = net.part_name[p];
                auto it = at.find(name);
                if (it == at.end()) {
                    it = at.emplace(name, out.power.size()).first;
                    step_part_power pp;
                    pp.name = name;
                    pp.ohms = net.c.parts[p].ohms;
                    pp.worst_w = -1;
                    out.power.push_back(pp);
                }
                step_part_power& pp = out.power[it->second];
                const part_stress& ps = fa.parts[p];
                if (ps.worst_power_w > pp.worst_w) {
                    pp.worst_w = ps.worst_power_w;
                    pp.worst_state = static_cast<unsigned>(i);
                    pp.worst_case = fa.cases[static_cast<std::size_t>(ps.worst_case)].name;
                    pp.rating_w = ps.standard_rating_w;
                }
            }
        }
        // In the order of the sections, each section's pad arms before its through path.
        auto section_of = [](const std::string& name) {
            int k = 0;
            for (std::size_t i = name.rfind('_') + 1; i < name.size(); ++i)
                k = 10 * k + (name[i] - '0');
            return k;
        };
        std::stable_sort(out.power.begin(), out.power.end(),
                         [&](const step_part_power& a, const step_part_power& b) {
                             const int sa = section_of(a.name), sb = section_of(b.name);
                             if (sa != sb) return sa < sb;
                             return (a.name[1] == 'T') < (b.name[1] == 'T');
                         });
    }
    constexpr int MAX_STATE_CORNER_PARTS = 12;
    if (req.analysis.corners || req.analysis.mc.samples > 0) {
        // The worst state with a section switched in: the all-through state has no part.
        std::size_t worst = 1;
        for (std::size_t i = 1; i < n; ++i)
            if (std::fabs(out.states[i].loss_error_db) > std::fabs(out.states[worst].loss_error_db))
                worst = i;
        out.tolerance_state = static_cast<unsigned>(worst);
        const pad_network net = state_network(out.plan, out.tolerance_state, arms);
        design_request r = req;
        r.level_db = out.states[worst].nominal_db;
        r.analysis.mc.target_db = r.level_db;
        r.analysis.ratings = false;
        std::size_t varied = 0;
        for (const circuit_part& p : net.c.parts)
            varied += std::isfinite(p.ohms) && p.ohms != 0;
        if (r.analysis.corners && varied > static_cast<std::size_t>(MAX_STATE_CORNER_PARTS)) {
            const std::string why = "the worst state has " + std::to_string(varied) +
                                    " parts with a tolerance, the corners take at most " +
                                    std::to_string(MAX_STATE_CORNER_PARTS);
            if (req.analysis.mc.samples == 0) {
                out.status = 2;
                out.error = "--tolerance: " + why + "; use --mc, or fewer sections";
                return out;
            }
            r.analysis.corners = false;
            out.corners_left_out = why;
        }
        out.has_analysis = true;
        out.tolerance_parts = net.part_name;
        out.analysis = analyse_column(
            r, net.c, net.part_name,
            "Tolerance of the worst state, " + std::to_string(worst) + " (sections " +
                sections_in(out.plan, out.tolerance_state) + "), " + out.analysed + " values",
            0, type == pad_topology::bridged_t);
        const std::string& e = out.analysis.has_corners && !out.analysis.corners.error.empty()
                                   ? out.analysis.corners.error
                                   : out.analysis.mc.error;
        if (!e.empty()) {
            out.status = 2;
            out.error = e;
            return out;
        }
    }
    return out;
}

std::string step_report(const design_request& req, const step_output& out) {
    if (req.json) return json_report(req, out);
    if (req.csv) return csv_report(req, out);
    std::string s = heading(req, out) + sections_text(out) + states_text(req, out);
    if (out.has_power) s += power_text(req, out);
    if (out.has_power && req.analysis.faults.limits)
        s += step_limits_text(req, analyse_step_limits(req, out));
    if (out.has_analysis) {
        design_request r = req;
        r.level_db = out.states[out.tolerance_state].nominal_db;
        s += column_analysis_text(out.analysis, r);
        if (!out.corners_left_out.empty())
            s += wrap_words("No corners: " + out.corners_left_out + ".", 80, 2);
    }
    if (out.has_state_sweep)
        s += "\nS-parameters of s" + state_sweep_title(out).substr(1) + "\n" +
             rf_text_section(out.state_sweep, STEP_SWEEP_ROWS);
    if (req.spice) s += "\n" + spice_of(req, out);
    return s;
}

bool step_touchstone(const design_request& req, const step_output& out, std::string& text,
                     std::string& error) {
    const step_plan& p = out.plan;
    const std::string title = "Velt: step attenuator of " + std::to_string(p.steps.size()) + " " +
                              topology_name(p.type) + " sections, steps " + steps_text(p) +
                              " dB, " + chain_ohm_text(p.z0) + "\n" + state_sweep_title(out);
    const pad_network net = state_network(p, out.sweep_state, analysed_arms(out));
    return chain_touchstone(req, net.c, out.state_sweep, title, text, error);
}
