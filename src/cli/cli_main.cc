// The command line: one table of options for each command, parsed by getopt_long in one walk
// over the arguments, every value checked as it is read.
#include <getopt.h>
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_options.h"
#include "cli/cli_stock.h"
#include "cli/cli_values.h"
#include "common/output.h"
#include "engine/cascade.h"
#include "engine/given_arms.h"
#include "engine/number_format.h"
#include "engine/pad_analysis.h"
#include "engine/part_arrays.h"
#include "engine/rf_sweep.h"
#include "engine/shown.h"
#include "engine/step_attenuator.h"
#include "engine/topologies.h"

namespace {

// The drawings are SVG: a file name that promises another format (x.png) is refused before
// anything is written.
std::string svg_file_name(const std::string& option, const char* value) {
    if (!*value) fail(option + " needs a file name");
    const std::string name = value;
    const std::size_t n = name.size();
    if (n < 5 || name[n - 5] == '/' || strcasecmp(name.c_str() + n - 4, ".svg") != 0)
        fail(option + " " + shown(value) + ": the drawing is SVG, give a file name ending in .svg");
    return name;
}

void set_sweep_option(design_request& req, int code, const char* value) {
    std::string error;
    switch (code) {
        case OPT_ORIENT:
            one_of("--orient", value, "1|2");
            req.orient = value[0] - '0';
            req.orient_given = true;
            return;
        case OPT_SPARAMS:
            req.sparams = true;
            return;
        case OPT_FREQ:
            req.freq_given = true;
            req.freq_text = value;
            return;
        case OPT_LOG:
            req.grid.log = true;
            return;
        case OPT_PARASITICS:
            // The preset of the package, once --package and --packages are read.
            if (std::strcmp(value, "package") == 0 || std::strncmp(value, "package,", 8) == 0) {
                req.model_text = value;
                return;
            }
            if (!parse_parasitics(value, farads_or_henries, req.model, error))
                fail("--parasitics " + shown(value) + ": " + error);
            req.model_text = value;
            return;
        case OPT_BOARD:
            if (!parse_board(value, farads_or_henries, req.board, error))
                fail("--board " + shown(value) + ": " + error);
            return;
        case OPT_TOUCHSTONE:
            if (!*value) fail("--touchstone needs a file name");
            req.touchstone_path = value;
            return;
        case OPT_PLOT:
            req.plot_path = svg_file_name("--plot", value);
            return;
        case OPT_SMITH:
            req.smith_path = svg_file_name("--smith", value);
            return;
        case OPT_TOUCHSTONE_VERSION:
            one_of("--touchstone-version", value, "1|2");
            req.touchstone_version = value[0] - '0';
            return;
        case OPT_TOUCHSTONE_REF:
            req.touchstone_ref = port_impedance("--touchstone-ref", value);
            return;
        default:
            return;
    }
}

// The checks of the pad types of design once every argument is read: the types that exist for
// the impedances and loss.
void check_types(design_request& req) {
    // Only the L-pad may leave out DB; topology_refusal says when it may not either.
    if (!req.level_given &&
        (req.all_types || req.types.size() != 1 || req.types[0] != pad_topology::l))
        fail("design needs Z1, Z2 and DB");
    if (req.all_types) {
        req.types = all_topologies(req.z1, req.z2, req.level_db, req.level_given, req.left_out);
    } else {
        for (pad_topology t : req.types) {
            const std::string why =
                topology_refusal(t, req.z1, req.z2, req.level_db, req.level_given);
            if (!why.empty()) fail(why);
        }
    }
    if (!req.level_given) req.level_db = minimum_loss_db(req.z1, req.z2);
    // --orient chooses the matched port of the L-pad between equal ports, and of no other pad.
    if (req.orient_given && (req.z1 != req.z2 || std::find(req.types.begin(), req.types.end(),
                                                           pad_topology::l) == req.types.end()))
        fail("--orient needs the L-pad between equal ports (--type l or all, Z1 = Z2)");
}

// The checks of the sweeps once every argument is read: the grid, and the options that need
// --sparams or a single pad.
void check_sweep_options(design_request& req) {
    if (req.touchstone_ref > 0 && req.touchstone_version != 1)
        fail(
            "--touchstone-ref needs --touchstone-version 1 (a version 2.0 file refers each port "
            "to its own impedance)");
    if (req.touchstone_version == 1 && !(req.touchstone_ref > 0)) {
        if (req.z1 != req.z2)
            fail(
                "--touchstone-version 1 refers both ports to one impedance: give it with "
                "--touchstone-ref (Z1 and Z2 differ)");
        req.touchstone_ref = req.z1;
    }
    if (!req.sparams) return;
    if (!req.freq_given) fail("--sparams needs --freq START:STOP:POINTS");
    std::string error;
    const bool log = req.grid.log;
    if (!parse_freq_grid(req.freq_text, log, hertz, req.grid, error))
        fail("--freq " + shown(req.freq_text.c_str()) + ": " + error +
             frequency_case_hint(req.freq_text));
    // The reports and files carry every digit of a frequency, so each point must be a number of
    // its own: a span only a few steps of the numbers wide holds fewer than POINTS of them.
    const std::vector<double> f = grid_frequencies(req.grid);
    for (std::size_t i = 1; i < f.size(); ++i)
        if (!(f[i] > f[i - 1]))
            fail("--freq " + shown(req.freq_text.c_str()) + ": the span from START to STOP holds " +
                 "fewer than POINTS distinct frequencies");
    const char* file = !req.touchstone_path.empty() ? "--touchstone"
                       : !req.plot_path.empty()     ? "--plot"
                       : !req.smith_path.empty()    ? "--smith"
                                                    : nullptr;
    if (file && req.types.size() != 1)
        fail(std::string(file) + " needs a single pad type (--type " + topology_keys(", ", " or ") +
             ")");
}

// Sets one option of the request from its value. The options of the standard values (their
// row's group) need --series, which the caller checks once every argument is read.
void set_option(design_request& req, int code, const char* name, const char* value) {
    const std::string what = std::string("--") + name;
    switch (code) {
        case OPT_TYPE: {
            // The given arms are of one type, and so are the stages of a cascade (of the pads
            // matched at both ports).
            const std::string more = req.command == design_request::DESIGN ? "|both|all" : "";
            const std::string type =
                one_of("pad type", value,
                       req.command == design_request::CASCADE || req.command == design_request::STEP
                           ? "t|pi|bt|h|o"
                           : (topology_keys("|", "|") + more).c_str());
            req.all_types = type == "all";
            req.types = {pad_topology::t, pad_topology::pi};
            if (!req.all_types && type != "both") {
                topology_of_key(type.c_str(), req.types[0]);
                req.types.resize(1);
            }
            return;
        }
        case OPT_SERIES: {
            std::vector<const e_series*> all;
            std::string bad;
            if (!parse_series_list(value, all, bad)) {
                if (find_series(bad.c_str()))
                    fail("series " + shown(bad.c_str()) + " is named twice in " + shown(value));
                fail("unknown series " + shown(bad.c_str()) +
                     " (E3, E6, E12, E24, E48, E96 or E192)");
            }
            req.choice.series = all[0];
            req.choice.more_series.assign(all.begin() + 1, all.end());
            return;
        }
        case OPT_STOCK:
            req.choice.stock = stock_option(value);
            return;
        case OPT_EXCLUDE:
            req.choice.excluded = excluded_values(value);
            return;
        case OPT_POWER:
            req.power_w = power_value("power", value);
            if (req.power_w > MOST_WATTS) fail("power " + shown(value) + " is above 1e290 W");
            return;
        case OPT_SPICE:
            req.spice = true;
            return;
        case OPT_TEMPERATURE:
            req.temperature_k = kelvin_value(what, value);
            req.temperature_given = true;
            return;
        case OPT_FORMAT: {
            const std::string format =
                one_of("format", value,
                       req.command != design_request::MINLOSS ? "text|json|csv" : "text|json");
            req.json = format == "json";
            req.csv = format == "csv";
            return;
        }
        case OPT_ORIENT:
        case OPT_SPARAMS:
        case OPT_FREQ:
        case OPT_LOG:
        case OPT_PARASITICS:
        case OPT_BOARD:
        case OPT_TOUCHSTONE:
        case OPT_TOUCHSTONE_VERSION:
        case OPT_TOUCHSTONE_REF:
        case OPT_PLOT:
        case OPT_SMITH:
            set_sweep_option(req, code, value);
            return;
        default:
            break;
    }
    switch (code) {
        case OPT_OPTIMIZE: {
            const std::string goal = one_of("objective", value, "loss|match|balanced|yield");
            req.choice.goal = goal == "loss"    ? objective::loss
                              : goal == "match" ? objective::match
                                                : objective::balanced;
            req.optimize_yield = goal == "yield";
            return;
        }
        case OPT_NEIGHBOURS: {
            const double k = plain_number(what, value);
            if (!(k >= 2 && k <= 10 && k == std::floor(k)))
                fail(what + " " + shown(value) + " is not a whole number from 2 to 10");
            req.choice.neighbours = static_cast<int>(k);
            return;
        }
        case OPT_MIN_RL:
            req.choice.min_rl_db = plain_number(what, value);
            if (req.choice.min_rl_db < 0) fail(what + " " + shown(value) + " is negative");
            return;
        case OPT_MAX_LOSS_ERROR:
            req.choice.max_loss_error_db = positive_decimal(what, value);
            return;
        case OPT_COMBINE:
            one_of("--combine", value, "1|2");
            req.two_parts = value[0] == '2';
            return;
        case OPT_MAX_PARTS:
            req.max_parts = static_cast<int>(whole_number(what, value, 1, MAX_ARRAY_PARTS));
            return;
        case OPT_MIN_R:
            req.choice.min_r_ohm = ohms_value(what, value);
            if (req.choice.min_r_ohm < 0) fail(what + " " + shown(value) + " is negative");
            req.min_r_given = true;
            return;
        case OPT_MAX_R:
            req.choice.max_r_ohm = positive_ohms(what, value);
            return;
        case OPT_LOSS:
            req.level_db = loss_value(what, value);
            return;
        case OPT_STAGES:
            req.stages = static_cast<int>(whole_number(what, value, 1, MAX_STAGES));
            return;
        case OPT_SPLIT:
            req.split_dissipation = one_of("split", value, "equal|dissipation") == "dissipation";
            return;
        case OPT_STEPS: {
            if (value[0] == '\0') fail(what + " is empty");
            const std::vector<std::string> items = comma_list(value);
            if (items.size() > static_cast<std::size_t>(MAX_SECTIONS))
                fail(what + " " + shown(value) + " has " + std::to_string(items.size()) +
                     " sections, more than " + std::to_string(MAX_SECTIONS));
            req.steps.clear();
            for (const std::string& item : items)
                req.steps.push_back(positive_decimal(what + " entry", item.c_str()));
            return;
        }
        case OPT_STATE:
            req.step_state =
                static_cast<int>(whole_number(what, value, 0, double((1u << MAX_SECTIONS) - 1)));
            return;
        case OPT_THROUGH: {
            // OHMS, then the switch's own Ls and Cp in the words of --parasitics.
            const std::string text = value;
            const std::size_t comma = text.find(',');
            const std::string ohms = text.substr(0, comma);
            req.through_ohm = ohms_value(what, ohms.c_str());
            if (req.through_ohm < 0) fail(what + " " + shown(ohms.c_str()) + " is negative");
            req.through_model = parasitics{};
            std::string error;
            if (comma != std::string::npos &&
                !parse_parasitics(text.substr(comma + 1), farads_or_henries, req.through_model,
                                  error))
                fail(what + " " + shown(value) + ": " + error);
            return;
        }
        default:
            // Every option of the table is set above: a row without its case is a fault of
            // this program, not of the arguments.
            fail("internal error: option " + what + " is not handled");
    }
}

// ---- The tolerance, Monte Carlo and fault analyses ------------------------------------------

// --analyse all: every column the table shows.
constexpr unsigned ALL_COLUMNS = 1u << 31;

// The options of the analyses given, in order, for the checks of what they need.
struct analysis_given {
    std::vector<int> codes;
    bool has(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
};

// Sets one option of the analyses; false for an option that is none of theirs.
bool set_analysis_option(design_request& req, int code, const char* value, analysis_given& given) {
    design_request::analyses& a = req.analysis;
    switch (code) {
        case OPT_SOURCE:
            a.source = one_of("power source", value, "available|entering") == "available"
                           ? drive_reference::available
                           : drive_reference::entering;
            break;
        case OPT_FAULTS:
            for (const std::string& f : comma_list(value)) {
                if (f == "open") {
                    a.faults.open = true;
                } else if (f == "short") {
                    a.faults.shorted = true;
                } else if (f == "reverse") {
                    a.faults.reverse = true;
                } else if (f.compare(0, 5, "vswr=") == 0) {
                    a.faults.vswr = plain_number("VSWR", f.c_str() + 5);
                    if (!(a.faults.vswr >= 1))
                        fail("VSWR " + shown(f.c_str() + 5) + " is less than 1");
                } else {
                    fail("unknown fault " + shown(f.c_str()) + " (open, short, reverse or vswr=S)" +
                         suggestion(f, {"open", "short", "reverse"}));
                }
            }
            break;
        case OPT_DERATE:
            a.faults.derate = plain_number("--derate", value);
            if (!(a.faults.derate > 0 && a.faults.derate <= 1))
                fail("--derate " + shown(value) + " is not above 0 and at most 1");
            break;
        case OPT_RATINGS:
            a.faults.ratings_w.clear();
            for (const std::string& w : comma_list(value))
                a.faults.ratings_w.push_back(power_value("rating", w.c_str()));
            std::sort(a.faults.ratings_w.begin(), a.faults.ratings_w.end());
            a.faults.ratings_w.erase(
                std::unique(a.faults.ratings_w.begin(), a.faults.ratings_w.end()),
                a.faults.ratings_w.end());
            break;
        case OPT_PACKAGE:
            // Named in the table of --packages, wherever that is given: checked once all are read.
            if (!*value) fail("--package needs the name of a package");
            a.faults.package = value;
            break;
        case OPT_PACKAGES:
            a.faults.packages = packages_option(value);
            break;
        case OPT_AMBIENT:
            a.faults.ambient_c = plain_number("--ambient", value);
            break;
        case OPT_DERATING_CURVE: {
            const std::vector<std::string> two = comma_list(value);
            if (two.size() != 2) fail("--derating-curve " + shown(value) + " is not KNEE,MAX");
            a.faults.knee_c = plain_number("--derating-curve", two[0].c_str());
            a.faults.max_c = plain_number("--derating-curve", two[1].c_str());
            if (!(a.faults.knee_c < a.faults.max_c))
                fail("--derating-curve " + shown(value) + ": the knee is not below the maximum");
            break;
        }
        case OPT_CREST:
            a.faults.crest = plain_number("--crest", value);
            if (!(a.faults.crest >= 1))
                fail("--crest " + shown(value) + " is less than 1 (the peak of the RMS voltage)");
            break;
        case OPT_TOLERANCE:
            a.tolerance_pct = percent_value("--tolerance", value);
            if (!(a.tolerance_pct > 0 && a.tolerance_pct < 100))
                fail("--tolerance " + shown(value) + " is not above 0 and below 100");
            break;
        case OPT_MC:
            a.mc.samples = static_cast<std::uint64_t>(whole_number("--mc", value, 1, 1e7));
            break;
        case OPT_SEED: {
            std::uint64_t seed = 0;
            const char* end = value + std::strlen(value);
            const auto r = std::from_chars(value, end, seed);
            if (r.ec != std::errc() || r.ptr != end)
                fail("--seed " + shown(value) + " is not a whole number from 0 to " +
                     std::to_string(UINT64_MAX));
            a.mc.seed = seed;
            break;
        }
        case OPT_DIST:
            a.mc.dist = one_of("distribution", value, "uniform|normal") == "uniform"
                            ? mc_distribution::uniform
                            : mc_distribution::normal;
            break;
        case OPT_SPEC_LOSS:
            a.mc.spec_loss = true;
            a.mc.spec_loss_db = positive_decimal("--spec-loss", value);
            break;
        case OPT_SPEC_RL:
            a.mc.spec_rl = true;
            a.mc.spec_rl_db = plain_number("--spec-rl", value);
            if (a.mc.spec_rl_db < 0) fail("--spec-rl " + shown(value) + " is negative");
            break;
        case OPT_MC_DUMP:
            if (!*value) fail("--mc-dump needs a file name");
            a.mc_dump = value;
            break;
        case OPT_PROGRESS:
            // The engine counts the samples; the lines are the command line's.
            a.mc.progress = [](std::uint64_t drawn, std::uint64_t samples) {
                const std::string line =
                    "progress " + std::to_string(drawn) + "/" + std::to_string(samples) + "\n";
                out_str(OUT_STDERR, line.c_str());
            };
            break;
        case OPT_ANALYSE:
            a.columns = 0;
            for (const std::string& col : comma_list(value)) {
                const char* names[] = {"exact", "nearest", "chosen", "two_part"};
                unsigned bit = 0;
                for (unsigned k = 0; k < std::size(names); ++k)
                    if (col == names[k]) bit = 1u << k;
                if (col == "all") bit = ALL_COLUMNS;
                if (!bit)
                    fail("unknown column " + shown(col.c_str()) +
                         " (exact, nearest, chosen, two_part or all)" +
                         suggestion(col, {"exact", "nearest", "chosen", "two_part", "all"}));
                a.columns |= bit;
            }
            break;
        default:
            return false;
    }
    given.codes.push_back(code);
    return true;
}

// What the options of the analyses need of each other, once every option is read.
void check_analyses(design_request& req, const analysis_given& given) {
    design_request::analyses& a = req.analysis;
    const bool tolerance = a.tolerance_pct > 0 || req.choice.series;
    if (a.mc.samples && !tolerance)
        fail(req.command == design_request::ANALYSE
                 ? "option '--mc' needs --tolerance"
                 : "option '--mc' needs --tolerance or --series");
    a.faults.limits = given.has(OPT_PACKAGE) || given.has(OPT_AMBIENT) ||
                      given.has(OPT_DERATING_CURVE) || given.has(OPT_CREST) ||
                      given.has(OPT_PACKAGES);
    if (given.has(OPT_PACKAGE)) {
        const package_rating* p = find_package(a.faults.packages, a.faults.package);
        if (!p) {
            std::vector<std::string> names;
            std::string list;
            for (const package_rating& each : a.faults.packages) {
                names.push_back(each.name);
                list += (list.empty() ? "" : ", ") + names.back();
            }
            fail("unknown package " + shown(a.faults.package.c_str()) + " (" + list + ")" +
                 suggestion(a.faults.package, names));
        }
        a.faults.package = p->name;
    }
    if (!(a.faults.ambient_c < a.faults.max_c))
        fail("--ambient " + shortest_number(a.faults.ambient_c) +
             " is not below the derating curve's maximum " + shortest_number(a.faults.max_c) +
             " degC, where no rating is left");
    if (!(a.faults.ambient_c >= -273.15))
        fail("--ambient " + shortest_number(a.faults.ambient_c) + " is below absolute zero");
    a.ratings =
        given.has(OPT_FAULTS) || given.has(OPT_DERATE) || given.has(OPT_RATINGS) || a.faults.limits;
    a.corners =
        a.tolerance_pct > 0 || a.mc.samples > 0 || (given.has(OPT_ANALYSE) && req.choice.series);
    const bool corners = a.corners;
    // Every column of the table, unless --analyse names some.
    unsigned shown_columns = req.command == design_request::ANALYSE ? COLUMN_GIVEN : COLUMN_EXACT;
    if (req.choice.series) shown_columns |= COLUMN_NEAREST | COLUMN_CHOSEN;
    if (req.choice.series && req.two_parts) shown_columns |= COLUMN_TWO_PART;
    if (!a.columns || (a.columns & ALL_COLUMNS)) a.columns = shown_columns;
    if (given.has(OPT_ANALYSE) && !corners && !a.ratings)
        fail("option '--analyse' needs --tolerance, --series, --mc or --faults");
    if ((a.columns & (COLUMN_NEAREST | COLUMN_CHOSEN | COLUMN_TWO_PART)) && !req.choice.series)
        fail("--analyse of a standard column needs --series");
    if ((a.columns & COLUMN_TWO_PART) && !req.two_parts)
        fail("--analyse two_part needs --combine 2");

    if (req.optimize_yield && (!a.mc.samples || !(a.mc.spec_loss || a.mc.spec_rl)))
        fail("--optimize yield needs --mc N and --spec-loss DB or --spec-rl DB");

    if (!given.has(OPT_SEED)) a.mc.seed = 1;
    a.mc.target_db = req.level_db;
    a.faults.power_w = req.power_w;
    a.faults.reference = a.source;
    // The tables of the CSV and of the samples' file are of one pad as built: one column.
    const unsigned analysed = a.columns & shown_columns;
    // A cascade's and a step attenuator's analyses are of one chain (the worst state's of a step
    // attenuator), whatever its columns.
    const bool one_column = (analysed & (analysed - 1)) == 0 ||
                            req.command == design_request::CASCADE ||
                            req.command == design_request::STEP;
    const char* single = req.csv && corners   ? "--format csv"
                         : !a.mc_dump.empty() ? "--mc-dump"
                                              : "";
    if (*single && req.types.size() != 1)
        fail(std::string(single) + " needs one pad: --type " + topology_keys(", ", " or "));
    if (*single && !one_column) fail(std::string(single) + " needs one column in --analyse");
    if (req.csv && req.spice) fail("--format csv and --spice do not go together");
}

// --parasitics package: the parasitic preset of the package of --package, with the changes
// given after it ("package,Cp=0.1p"); what was assumed goes into the reports.
void resolve_package_model(design_request& req) {
    if (req.model_text != "package" && req.model_text.rfind("package,", 0) != 0) return;
    const fault_options& f = req.analysis.faults;
    if (f.package.empty())
        fail("--parasitics " + shown(req.model_text.c_str()) +
             " needs --package NAME, whose parasitic preset it takes");
    const package_rating* p = find_package(f.packages, f.package);
    if (p->parasitics.empty())
        fail("--parasitics " + shown(req.model_text.c_str()) + ": package " + p->name +
             " has no parasitic preset; give the model (Cp=...,Ls=... or a preset)");
    const std::string text = p->parasitics + req.model_text.substr(7);
    std::string error;
    if (!parse_parasitics(text, farads_or_henries, req.model, error))
        fail("--parasitics " + shown(req.model_text.c_str()) + ": " + error);
    req.model_text = text;
    req.model_source = "preset " + p->parasitics + " of package " + p->name;
}

// A report that could not be written must not look delivered.
int finish() {
    if (!out_stdout_failed()) return 0;
    out_str(OUT_STDERR, "velt: the report could not be written to standard output\n");
    return 1;
}

int print(const std::string& text) {
    out_str(OUT_STDOUT, text.c_str());
    return finish();
}

// The option table of getopt_long, and its short options, from a table of rows.
struct getopt_table {
    std::vector<struct option> longs;
    std::string shorts = "-:";  // every argument in order; ':' for a missing value
};

getopt_table table_of(const option_row* rows, std::size_t count) {
    getopt_table t;
    for (std::size_t i = 0; i < count; ++i) {
        t.longs.push_back(
            {rows[i].name, rows[i].value ? required_argument : no_argument, nullptr, rows[i].code});
        if (rows[i].letter) t.shorts += rows[i].letter;
    }
    t.longs.push_back({nullptr, 0, nullptr, 0});
    return t;
}

bool is_short_option(const char* word, const option_row* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i].letter && word[1] == rows[i].letter && word[2] == '\0') return true;
    return false;
}

// What each option given needs beside it, in the order given (see option_row).
void check_needs(const design_request& req, const std::vector<const option_row*>& given) {
    for (const option_row* o : given) {
        const struct {
            option_needs needs;
            bool met;
            const char* what;
        } rules[] = {
            {NEEDS_SERIES, req.choice.series != nullptr, "--series"},
            {NEEDS_POWER, req.power_w > 0, "--power"},
            {NEEDS_MC, req.analysis.mc.samples > 0, "--mc"},
            {NEEDS_SPARAMS, req.sparams, "--sparams"},
            {NEEDS_TOUCHSTONE, !req.touchstone_path.empty(), "--touchstone"},
        };
        for (const auto& r : rules)
            if (o->needs == r.needs && !r.met)
                fail("option '--" + std::string(o->name) + "' needs " + r.what);
    }
}

// The arms of analyse and what they need, once every argument is read: a type, one arm for each
// of its arms, each arm a value, a pair, a link or open, and power passing through the pad.
void check_given(design_request& req, const std::vector<std::string>& arms,
                 const std::vector<const option_row*>& given) {
    auto has = [&](int code) {
        return std::any_of(given.begin(), given.end(),
                           [&](const option_row* o) { return o->code == code; });
    };
    const std::string types = topology_keys(", ", " or ");
    if (!has(OPT_TYPE)) fail("analyse needs --type (" + types + ")");
    const pad_topology type = req.types[0];
    const int count = topology_row_of(type).arm_count;
    if (static_cast<int>(arms.size()) != count) {
        std::string names;
        for (int i = 0; i < count; ++i)
            names += std::string(i == 0           ? ""
                                 : i + 1 == count ? " and "
                                                  : ", ") +
                     "R" + std::to_string(i + 1);
        fail("the " + std::string(topology_name(type)) + " has " + std::to_string(count) +
             " arms, " + names + "; " + std::to_string(arms.size()) + " given");
    }
    req.given.clear();
    for (int i = 0; i < count; ++i) {
        const std::string& text = arms[static_cast<std::size_t>(i)];
        pad_arm arm;
        std::string why;
        if (!read_given_arm(text.c_str(), arm, why))
            fail("R" + std::to_string(i + 1) + " " + shown(text.c_str()) + " " + why);
        req.given.push_back(arm);
    }
    req.level_given = has(OPT_LOSS);
    if (!req.level_given) req.level_db = std::nan("");
    if (req.orient_given && type != pad_topology::l) fail("--orient needs the L-pad (--type l)");
    if (req.analysis.mc.spec_loss && !req.level_given)
        fail("option '--spec-loss' needs --loss (the loss the yield is measured from)");
    const std::string why = given_refusal(req);
    if (!why.empty()) fail(why);
}

// The stages and the type of a cascade, once every argument is read.
void check_cascade(design_request& req, const std::vector<const option_row*>& given) {
    if (!req.stages) fail("cascade needs --stages N (1 to " + std::to_string(MAX_STAGES) + ")");
    const bool typed = std::any_of(given.begin(), given.end(),
                                   [](const option_row* o) { return o->code == OPT_TYPE; });
    if (!typed) req.types = {pad_topology::t};
    if (req.analysis.mc.samples && req.csv)
        fail("--format csv has no table of the samples of a cascade; use --format json");
    const cascade_plan plan =
        plan_cascade(req.types[0], req.z1, req.z2, req.level_db, req.stages,
                     req.split_dissipation ? cascade_split::dissipation : cascade_split::equal);
    if (!plan.error.empty()) fail(plan.error);
}

// The sections and the type of a step attenuator, once every argument is read.
void check_step(design_request& req, const std::vector<const option_row*>& given) {
    if (req.steps.empty())
        fail("step needs --steps DB,DB,... (1 to " + std::to_string(MAX_SECTIONS) + " sections)");
    const bool typed = std::any_of(given.begin(), given.end(),
                                   [](const option_row* o) { return o->code == OPT_TYPE; });
    if (!typed) req.types = {pad_topology::t};
    if (req.analysis.mc.samples && req.csv)
        fail("--format csv has no table of the samples of a step attenuator; use --format json");
    const step_plan plan =
        plan_steps(req.types[0], req.z1, req.steps, req.through_ohm, req.through_model);
    if (!plan.error.empty()) fail(plan.error);
    if (req.step_state >= static_cast<int>(state_count(plan)))
        fail("--state " + std::to_string(req.step_state) + " is no state of " +
             std::to_string(req.steps.size()) + " sections (0 to " +
             std::to_string(state_count(plan) - 1) + ")");
    if (!req.touchstone_path.empty() && req.step_state < 0)
        fail("--touchstone needs --state BITS, the state whose sweep it holds");
}

enum class outcome { run, help, version };

// The one walk over the arguments of a command (argv[0] is the command's name): options and
// values in the order given, each checked when it is read.
outcome parse_command(const cli_command& c, int argc, char** argv, design_request& req) {
    const getopt_table t = table_of(c.options, c.option_count);
    std::size_t given = 0;
    std::vector<const option_row*> given_rows;
    analysis_given analyses;
    std::vector<std::string> arms;  // of analyse, after Z1 and Z2
    auto value = [&](const char* word) {
        if (c.command == design_request::ANALYSE && given == c.value_count &&
            arms.size() < MAX_ARMS) {
            arms.emplace_back(word);
            return;
        }
        if (given == c.value_count) fail("unexpected argument " + shown(word));
        const std::string name = c.values[given++];
        if (name == "Z0") {
            req.z1 = req.z2 = port_impedance(name, word);
        } else if (name == "DB") {
            req.level_db = loss_value(name, word);
        } else {
            (name == "Z1" ? req.z1 : req.z2) = port_impedance(name, word);
        }
    };
    opterr = 0;  // the messages are Velt's own
    optind = 0;  // a fresh start of getopt
    for (;;) {
        // A word with a single '-' that is no short option of the command is a negative number
        // (a value) or a mistake; either way it is named whole, before getopt would take it
        // apart letter by letter.
        const int next = optind ? optind : 1;
        if (next < argc) {
            const char* w = argv[next];
            if (w[0] == '-' && w[1] != '-' && w[1] != '\0' &&
                !is_short_option(w, c.options, c.option_count)) {
                if (!looks_numeric(w)) fail("unknown option " + shown(w));
                value(w);
                optind = next + 1;
                continue;
            }
        }
        const int code = getopt_long(argc, argv, t.shorts.c_str(), t.longs.data(), nullptr);
        if (code == -1) break;
        if (code == 1) {
            value(optarg);
            continue;
        }
        if (code == OPT_HELP) return outcome::help;
        if (code == ':') fail("option " + shown(argv[optind - 1]) + " needs a value");
        if (code == '?') fail(refused_option(argv[optind - 1], c.options, c.option_count));
        const option_row* row = nullptr;
        for (std::size_t i = 0; i < c.option_count; ++i)
            if (c.options[i].code == code) row = &c.options[i];
        if (!row) fail("internal error: an option without its row");
        given_rows.push_back(row);
        if (set_analysis_option(req, code, optarg, analyses)) continue;
        set_option(req, code, row->name, optarg);
    }
    // After "--" every word is a value.
    for (int i = optind; i < argc; ++i)
        value(argv[i]);
    // DB may be left out of design (the L-pad between unequal ports); see check_sweep_options.
    req.level_given = given == c.value_count;
    if (given < c.value_count && !(c.command == design_request::DESIGN && given == 2)) {
        std::string names;
        for (std::size_t i = 0; i < c.value_count; ++i)
            names += std::string(i == 0                   ? ""
                                 : i + 1 == c.value_count ? " and "
                                                          : ", ") +
                     c.values[i];
        fail(std::string(c.name) + " needs " + names);
    }
    if (req.choice.stock) {
        if (req.choice.series)
            fail("--stock and --series do not go together: the stock is the offer");
        req.choice.series = stock_series();
    }
    check_needs(req, given_rows);
    if (!req.min_r_given) req.choice.min_r_ohm = default_min_r_ohm(req.z1, req.z2);
    if (req.choice.series && req.choice.max_r_ohm <= req.choice.min_r_ohm) {
        if (req.min_r_given) fail("--max-r is not above --min-r");
        fail("--max-r is not above the default --min-r, min(Z1, Z2) / 500 = " +
             text_number(req.choice.min_r_ohm) + " ohm; give --min-r or --max-r");
    }
    if (c.command == design_request::DESIGN) check_types(req);
    if (c.command == design_request::ANALYSE) check_given(req, arms, given_rows);
    if (c.command == design_request::CASCADE) check_cascade(req, given_rows);
    if (c.command == design_request::STEP) check_step(req, given_rows);
    if (c.command != design_request::MINLOSS) {
        check_sweep_options(req);
        check_analyses(req, analyses);
        resolve_package_model(req);
    }
    return outcome::run;
}

// "design, analyse or minloss".
std::string command_names() {
    std::string s;
    for (std::size_t i = 0; i < COMMAND_COUNT; ++i)
        s += std::string(i == 0 ? "" : i + 1 == COMMAND_COUNT ? " or " : ", ") + commands[i].name;
    return s;
}

// The command being parsed, for the help named when its arguments are refused.
const cli_command* command = nullptr;

}  // namespace

int refuse_arguments(const std::string& what) {
    const std::string help =
        command ? std::string("velt ") + command->name + " --help" : std::string("velt --help");
    out_str(OUT_STDERR, ("velt: " + what + "; see '" + help + "'\n").c_str());
    return 2;
}

int cli_main(int argc, char** argv) {
    design_request req;
    command = nullptr;
    try {
        const char* first = argv[1];
        if (first[0] == '-') {
            // Only -h, --help and --version come before a command.
            const std::string word = first;
            const std::size_t n = word.size();
            if (word == "-h" || (n > 2 && std::string("--help").compare(0, n, word) == 0))
                return print(full_help());
            if (n > 2 && std::string("--version").compare(0, n, word) == 0)
                return print("velt 1.1.0\n");
            for (const cli_command& c : commands) {
                for (const std::string& o : long_names(c.options, c.option_count)) {
                    if (n > 2 && o.compare(0, n, word.substr(0, word.find('='))) == 0)
                        fail("no command given before " + shown(first) + " (" + command_names() +
                             ")");
                }
            }
            if (first[1] != '-') fail("unknown option " + shown(first));
            fail(refused_option(first, global_options, std::size(global_options)));
        }
        command = find_command(first);
        if (!command) {
            std::vector<std::string> names;
            for (const cli_command& c : commands)
                names.push_back(c.name);
            fail("unknown command " + shown(first) + suggestion(first, names));
        }
        req.command = command->command == design_request::DESIGN    ? design_request::DESIGN
                      : command->command == design_request::ANALYSE ? design_request::ANALYSE
                      : command->command == design_request::CASCADE ? design_request::CASCADE
                      : command->command == design_request::STEP    ? design_request::STEP
                                                                    : design_request::MINLOSS;
        if (parse_command(*command, argc - 1, argv + 1, req) == outcome::help)
            return print(usage_of(*command) + EXIT_STATUS);
    } catch (const bad_arguments& bad) {
        return refuse_arguments(bad.what);
    }
    if (req.command == design_request::CASCADE) {
        const int status = cli_cascade_report(req);
        if (status != 0) return status;
    } else if (req.command == design_request::STEP) {
        const int status = cli_step_report(req);
        if (status != 0) return status;
    } else if (req.command != design_request::MINLOSS) {
        const int status = cli_design_report(req);
        if (status == 3) return finish() != 0 ? 1 : 3;
        if (status != 0) return status;
    } else {
        cli_minloss_report(req);
    }
    return finish();
}
