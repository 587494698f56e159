// The command line: one table of options for each command, parsed by getopt_long in one walk
// over the arguments, every value checked as it is read.
#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/pad_analysis.h"
#include "cli/rf_sweep.h"
#include "cli/topologies.h"
#include "cli/units.h"
#include "common/numconv.h"
#include "common/output.h"
#include "common/shown.h"

namespace {

enum option_code {
    OPT_HELP = 'h',
    OPT_VERSION = 1000,
    OPT_TYPE,
    OPT_SERIES,
    OPT_OPTIMIZE,
    OPT_NEIGHBOURS,
    OPT_MIN_RL,
    OPT_MAX_LOSS_ERROR,
    OPT_COMBINE,
    OPT_MIN_R,
    OPT_MAX_R,
    OPT_POWER,
    OPT_SPICE,
    OPT_FORMAT,
    // Pad types and S-parameter sweeps.
    OPT_ORIENT,
    OPT_SPARAMS,
    OPT_FREQ,
    OPT_LOG,
    OPT_PARASITICS,
    OPT_TOUCHSTONE,
    OPT_PLOT,
    // The tolerance, Monte Carlo and fault analyses.
    OPT_SOURCE,
    OPT_FAULTS,
    OPT_DERATE,
    OPT_RATINGS,
    OPT_TOLERANCE,
    OPT_MC,
    OPT_SEED,
    OPT_DIST,
    OPT_SPEC_LOSS,
    OPT_SPEC_RL,
    OPT_MC_DUMP,
    OPT_ANALYSE,
};

// One option of a command: its long name, the short letter (0 for none), the name of its value
// (null for a flag), and its line in the help, under the heading of its group.
struct option_row {
    const char* name;
    char letter;
    int code;
    const char* value;
    const char* group;
    const char* help;
};

const char GROUP_PADS[] = "Pads";
const char GROUP_STANDARD[] = "Standard values";
const char GROUP_POWER[] = "Power";
const char GROUP_OUTPUT[] = "Output";
const char GROUP_SWEEP[] = "S-parameters";
const char GROUP_TOLERANCE[] = "Tolerance";

const option_row design_options[] = {
    {"type", 0, OPT_TYPE, "t|pi|bt|h|o|l|both|all", GROUP_PADS,
     "the pads to compute (default both: t and pi)"},
    {"orient", 0, OPT_ORIENT, "1|2", GROUP_PADS, "L-pad of Z1 = Z2: the matched port (default 1)"},
    {"series", 0, OPT_SERIES, "E3|E6|E12|E24|E48|E96|E192", GROUP_STANDARD,
     "nearest values (by ratio), chosen set, next two"},
    {"optimize", 0, OPT_OPTIMIZE, "loss|match|balanced", GROUP_STANDARD,
     "what the chosen set is best in (default balanced)"},
    {"neighbours", 0, OPT_NEIGHBOURS, "K", GROUP_STANDARD,
     "nearest and K each side (2 to 10, default 2)"},
    {"min-rl", 0, OPT_MIN_RL, "DB", GROUP_STANDARD, "return loss kept by 'loss' (default 30)"},
    {"max-loss-error", 0, OPT_MAX_LOSS_ERROR, "DB", GROUP_STANDARD,
     "loss error allowed by 'match' (default 0.1)"},
    {"combine", 0, OPT_COMBINE, "1|2", GROUP_STANDARD,
     "2: also arms of two parts, series or parallel"},
    {"min-r", 0, OPT_MIN_R, "OHMS", GROUP_STANDARD, "a smaller arm is a link, 0 ohm (default 0.1)"},
    {"max-r", 0, OPT_MAX_R, "OHMS", GROUP_STANDARD, "a larger arm is left open (default 100M)"},
    {"power", 0, OPT_POWER, "P", GROUP_POWER,
     "power (2, 2W, 250mW, 30dBm) by --source: W per part"},
    // The tolerance, Monte Carlo and fault analyses.
    {"source", 0, OPT_SOURCE, "available|entering", GROUP_POWER,
     "--power from a Z1 source (default) or into port 1"},
    {"faults", 0, OPT_FAULTS, "open,short,reverse,vswr=S", GROUP_POWER,
     "worst power, voltage and current of every part"},
    {"derate", 0, OPT_DERATE, "F", GROUP_POWER, "parts used at F of their rating (default 0.5)"},
    {"ratings", 0, OPT_RATINGS, "W,W,...", GROUP_POWER,
     "power ratings offered (default 1/20 W to 5 W)"},
    {"tolerance", 0, OPT_TOLERANCE, "PCT", GROUP_TOLERANCE,
     "every part within +-PCT %: the 2^n corners"},
    {"mc", 0, OPT_MC, "N", GROUP_TOLERANCE, "Monte Carlo run of N samples (1 to 10M)"},
    {"seed", 0, OPT_SEED, "S", GROUP_TOLERANCE, "seed of the samples (default 1)"},
    {"dist", 0, OPT_DIST, "uniform|normal", GROUP_TOLERANCE,
     "parts drawn uniform (default) or normal, 3 sigma"},
    {"spec-loss", 0, OPT_SPEC_LOSS, "DB", GROUP_TOLERANCE,
     "yield: insertion loss within DB of the loss DB"},
    {"spec-rl", 0, OPT_SPEC_RL, "DB", GROUP_TOLERANCE,
     "yield: return loss at least DB at both ports"},
    {"mc-dump", 0, OPT_MC_DUMP, "FILE", GROUP_TOLERANCE, "the samples as CSV into FILE"},
    {"analyse", 0, OPT_ANALYSE, "COLUMNS", GROUP_TOLERANCE, "exact,nearest,chosen,two_part or all"},
    {"sparams", 0, OPT_SPARAMS, nullptr, GROUP_SWEEP, "S-parameters over frequency (with --freq)"},
    {"freq", 0, OPT_FREQ, "START:STOP:POINTS", GROUP_SWEEP, "the frequencies, e.g. 1MHz:6GHz:601"},
    {"log", 0, OPT_LOG, nullptr, GROUP_SWEEP, "logarithmic steps of frequency"},
    {"parasitics", 0, OPT_PARASITICS, "MODEL", GROUP_SWEEP,
     "each part R+Ls in parallel with Cp (default none)"},
    {"touchstone", 0, OPT_TOUCHSTONE, "FILE.s2p", GROUP_SWEEP,
     "the sweep as a Touchstone 2.0 file"},
    {"plot", 0, OPT_PLOT, "FILE.svg", GROUP_SWEEP, "return and insertion loss drawn as SVG"},
    {"spice", 0, OPT_SPICE, nullptr, GROUP_OUTPUT, "a SPICE subcircuit of every column"},
    {"format", 0, OPT_FORMAT, "text|json|csv", GROUP_OUTPUT,
     "text (default), one JSON object, or CSV tables"},
    {"help", 'h', OPT_HELP, nullptr, GROUP_OUTPUT, "this help"},
};

const option_row minloss_options[] = {
    {"format", 0, OPT_FORMAT, "text|json", GROUP_OUTPUT,
     "readable text (default) or one JSON object"},
    {"help", 'h', OPT_HELP, nullptr, GROUP_OUTPUT, "this help"},
};

const option_row global_options[] = {
    {"help", 'h', OPT_HELP, nullptr, GROUP_OUTPUT, "the help of every command"},
    {"version", 0, OPT_VERSION, nullptr, GROUP_OUTPUT, "the version"},
};

struct bad_arguments {
    std::string what;
};

[[noreturn]] void fail(const std::string& what) {
    throw bad_arguments{what};
}

struct command_row {
    const char* name;
    int command;
    const char* synopsis;
    const char* about;
    // The names of its arguments, in order; plain data, so that nothing is built before main.
    const char* values[3];
    std::size_t value_count;
    const option_row* options;
    std::size_t option_count;
    const char* more;  // text after the options
};

// How the chosen set is scored: e is the loss error in dB, G the larger magnitude of the two
// reflection coefficients; the limits start from the nearest set where it does worse.
const char DESIGN_MORE[] =
    "\nObjectives (e: loss error in dB; G: the larger reflection of the two ports):\n"
    "  loss      least |e|; each return loss >= --min-rl, or that of the nearest\n"
    "  match     least G; |e| <= --max-loss-error, or that of the nearest\n"
    "  balanced  least |e| / max-loss-error + G / 10^(-min-rl / 20)\n"
    "Ohms: 50, 1.5e3, 1k, 4k7, 2.2M, 0R5, 100m (0.1 ohm). DB: a decimal number.\n"
    "\nPad types: t, pi, bt (bridged-T, Z1 = Z2 only), h and o (balanced T and Pi), l\n"
    "(L-pad: for Z1 != Z2 only at the minimum loss, DB may be left out; for Z1 = Z2\n"
    "matched at the port of --orient); all: every type that exists for Z1, Z2, DB.\n"
    "S-parameters: port 1 referred to Z1, port 2 to Z2; swept is the chosen set\n"
    "with --series, else the exact pad. MODEL: none, Cp=0.05p,Ls=0.4n, or a preset\n"
    "(chip0402, chip0603, chip1206, axial) with ,Cp= or ,Ls= to change it.\n"
    "Analyses: on every column of the table, or on the columns of --analyse.\n"
    "Corners with --tolerance, or with --mc or --analyse at the tolerance of the\n"
    "series: E3, E6 20 %, E12 10 %, E24 5 %, E48 2 %, E96 1 %, E192 0.5 %.\n"
    "Fault cases and ratings with --faults, --derate or --ratings.\n"
    "--format csv writes the tables asked for, one after another, each with its\n"
    "header line: every point of each sweep, then the corners and the samples.\n";

const command_row commands[] = {
    {"design",
     cli_request::DESIGN,
     "velt design Z1 Z2 DB [options]",
     "matched T-pad and Pi-pad (or the pads of --type) between Z1 (port 1) and\n"
     "Z2 (port 2), in ohms, losing DB decibels of power",
     {"Z1", "Z2", "DB"},
     3,
     design_options,
     std::size(design_options),
     DESIGN_MORE},
    {"minloss",
     cli_request::MINLOSS,
     "velt minloss Z1 Z2 [options]",
     "the least loss of a matched pad between Z1 and Z2, and its L-pad",
     {"Z1", "Z2"},
     2,
     minloss_options,
     std::size(minloss_options),
     ""},
};

std::size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "; did you mean 'X'?" for the closest of the names, when it is close enough.
std::string suggestion(const std::string& typed, const std::vector<std::string>& names) {
    std::string best;
    std::size_t best_distance = 3;  // at most two letters off
    for (const std::string& n : names) {
        const std::size_t d = edit_distance(typed, n);
        if (d < best_distance && d < typed.size()) {
            best_distance = d;
            best = n;
        }
    }
    return best.empty() ? "" : " (did you mean '" + best + "'?)";
}

std::vector<std::string> long_names(const option_row* rows, std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(std::string("--") + rows[i].name);
    return names;
}

// What is wrong with a word that getopt refused: an ambiguous abbreviation, a value given to a
// flag, or an option this command does not have.
std::string refused_option(const char* word, const option_row* rows, std::size_t count) {
    std::string name(word + 2);
    const bool has_value = name.find('=') != std::string::npos;
    name = name.substr(0, name.find('='));
    std::string matches;
    int found = 0;
    bool exact = false;
    const option_row* match = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strncmp(rows[i].name, name.c_str(), name.size()) != 0) continue;
        exact = exact || name == rows[i].name;
        matches += std::string(found++ ? " or --" : "--") + rows[i].name;
        match = &rows[i];
    }
    if (found > 1 && !exact) return "ambiguous option " + shown(word) + " (" + matches + ")";
    if (found >= 1 && has_value && !match->value)
        return "option '--" + std::string(match->name) + "' takes no value";
    if (found == 0) {
        for (const command_row& c : commands) {
            for (std::size_t i = 0; i < c.option_count; ++i) {
                if (c.options != rows && name == c.options[i].name)
                    return "option " + shown(word) + " is an option of " + c.name + " only";
            }
        }
    }
    return "unknown option " + shown(word) + suggestion("--" + name, long_names(rows, count));
}

bool looks_numeric(const char* word) {
    return word[0] == '-' && (is_digit(word[1]) || word[1] == '.');
}

// Numbers of the options.
double plain_number(const std::string& what, const char* text) {
    const char* end;
    const double v = dec_to_double(text, &end);
    if (end == text || *end != '\0' || is_space(text[0]))
        fail(what + " " + shown(text) + " is not a decimal number");
    if (!std::isfinite(v)) fail(what + " " + shown(text) + " is not finite");
    return v;
}

double positive_decimal(const std::string& what, const char* text) {
    const double v = plain_number(what, text);
    if (!(v > 0)) fail(what + " " + shown(text) + " is not greater than 0");
    return v;
}

double ohms_value(const std::string& what, const char* text) {
    double v = 0;
    switch (parse_ohms(text, v)) {
        case unit_error::not_a_number:
            fail(what + " " + shown(text) + " is not a number (" + OHMS_SPELLING + ")");
        case unit_error::not_finite:
            fail(what + " " + shown(text) + " is not finite");
        case unit_error::none:
            break;
    }
    return v;
}

double positive_ohms(const std::string& what, const char* text) {
    const double v = ohms_value(what, text);
    if (!(v > 0)) fail(what + " " + shown(text) + " is not greater than 0");
    return v;
}

// The port impedances and the power whose results stay finite. Beyond 1e12 ohm (or below 1e-12)
// the analysis of even the exact pad loses the port impedances at high losses (they come out
// infinite or not a number), and above 1e290 W the source's EMF squared, 4 P Z, overflows at the
// largest impedance, with room for the mismatch of a standard pad and the VSWR loads.
constexpr double LEAST_OHMS = 1e-12, MOST_OHMS = 1e12;
constexpr double MOST_WATTS = 1e290;

double port_impedance(const std::string& what, const char* text) {
    const double v = positive_ohms(what, text);
    if (!(v >= LEAST_OHMS && v <= MOST_OHMS))
        fail(what + " " + shown(text) + " is not from 1e-12 to 1e12 ohm");
    return v;
}

void one_of(const std::string& what, const char* text, const char* choices) {
    std::vector<std::string> names;
    std::string list(choices);
    for (std::size_t at = 0; at <= list.size();) {
        std::size_t bar = list.find('|', at);
        if (bar == std::string::npos) bar = list.size();
        names.push_back(list.substr(at, bar - at));
        at = bar + 1;
    }
    if (std::find(names.begin(), names.end(), text) != names.end()) return;
    std::string said;
    for (std::size_t i = 0; i < names.size(); ++i)
        said += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    fail("unknown " + what + " " + shown(text) + " (" + said + ")" + suggestion(text, names));
}

// --- Pad types and S-parameter sweeps ----------------------------------------------------

// The numbers of --freq (Hz) and --parasitics (F, H): engineering notation, the unit optional.
bool hertz(const std::string& text, double& value) {
    return parse_with_unit(text.c_str(), {"Hz", false}, value) == unit_error::none;
}
bool farads_or_henries(const std::string& text, double& value) {
    return parse_with_unit(text.c_str(), {"F", false}, value) == unit_error::none ||
           parse_with_unit(text.c_str(), {"H", false}, value) == unit_error::none;
}

void set_sweep_option(cli_request& req, int code, const char* value) {
    std::string error;
    switch (code) {
        case OPT_ORIENT:
            one_of("--orient", value, "1|2");
            req.orient = value[0] - '0';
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
            if (!parse_parasitics(value, farads_or_henries, req.model, error))
                fail("--parasitics " + shown(value) + ": " + error);
            req.model_text = value;
            return;
        case OPT_TOUCHSTONE:
            if (!*value) fail("--touchstone needs a file name");
            req.touchstone_path = value;
            return;
        case OPT_PLOT:
            if (!*value) fail("--plot needs a file name");
            req.plot_path = value;
            return;
        default:
            return;
    }
}

// The checks of the pad types and sweeps once every argument is read: the types that exist for
// the impedances and loss, the grid, and the options that need --sparams or a single pad.
void check_sweep_options(cli_request& req) {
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
    const char* needs_sparams = req.freq_given                 ? "--freq"
                                : req.grid.log                 ? "--log"
                                : req.model_text != "none"     ? "--parasitics"
                                : !req.touchstone_path.empty() ? "--touchstone"
                                : !req.plot_path.empty()       ? "--plot"
                                                               : nullptr;
    if (!req.sparams) {
        if (needs_sparams) fail("option '" + std::string(needs_sparams) + "' needs --sparams");
        return;
    }
    if (!req.freq_given) fail("--sparams needs --freq START:STOP:POINTS");
    std::string error;
    const bool log = req.grid.log;
    if (!parse_freq_grid(req.freq_text, log, hertz, req.grid, error))
        fail("--freq " + shown(req.freq_text.c_str()) + ": " + error);
    // The reports and files carry every digit of a frequency, so each point must be a number of
    // its own: a span only a few steps of the numbers wide holds fewer than POINTS of them.
    const std::vector<double> f = grid_frequencies(req.grid);
    for (std::size_t i = 1; i < f.size(); ++i)
        if (!(f[i] > f[i - 1]))
            fail("--freq " + shown(req.freq_text.c_str()) + ": the span from START to STOP holds " +
                 "fewer than POINTS distinct frequencies");
    if ((!req.touchstone_path.empty() || !req.plot_path.empty()) && req.types.size() != 1)
        fail(std::string(!req.touchstone_path.empty() ? "--touchstone" : "--plot") +
             " needs a single pad type (--type t, pi, bt, h, o or l)");
}

// Sets one option of the request from its value.
void set_option(cli_request& req, int code, const char* name, const char* value,
                bool& standard_options, std::string& standard_option) {
    const std::string what = std::string("--") + name;
    switch (code) {
        case OPT_TYPE:
            one_of("pad type", value, "t|pi|bt|h|o|l|both|all");
            req.all_types = std::strcmp(value, "all") == 0;
            req.types = {pad_topology::t, pad_topology::pi};
            if (!req.all_types && std::strcmp(value, "both") != 0) {
                topology_of_key(value, req.types[0]);
                req.types.resize(1);
            }
            return;
        case OPT_SERIES:
            req.choice.series = find_series(value);
            if (!req.choice.series)
                fail("unknown series " + shown(value) + " (E3, E6, E12, E24, E48, E96 or E192)");
            return;
        case OPT_POWER:
            switch (parse_power(value, req.power_w)) {
                case unit_error::not_a_number:
                    fail("power " + shown(value) + " is not a power (" + POWER_SPELLING + ")");
                case unit_error::not_finite:
                    fail("power " + shown(value) + " is not finite");
                case unit_error::none:
                    break;
            }
            if (!(req.power_w > 0)) fail("power " + shown(value) + " is not greater than 0");
            if (req.power_w > MOST_WATTS) fail("power " + shown(value) + " is above 1e290 W");
            return;
        case OPT_SPICE:
            req.spice = true;
            return;
        case OPT_FORMAT:
            one_of("format", value,
                   req.command == cli_request::DESIGN ? "text|json|csv" : "text|json");
            req.json = std::strcmp(value, "json") == 0;
            req.csv = std::strcmp(value, "csv") == 0;
            return;
        case OPT_ORIENT:
        case OPT_SPARAMS:
        case OPT_FREQ:
        case OPT_LOG:
        case OPT_PARASITICS:
        case OPT_TOUCHSTONE:
        case OPT_PLOT:
            set_sweep_option(req, code, value);
            return;
        default:
            break;
    }
    // The options of the standard values.
    standard_options = true;
    standard_option = what;
    switch (code) {
        case OPT_OPTIMIZE:
            one_of("objective", value, "loss|match|balanced");
            req.choice.goal = value[0] == 'l'   ? objective::loss
                              : value[0] == 'm' ? objective::match
                                                : objective::balanced;
            return;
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
        case OPT_MIN_R:
            req.choice.min_r_ohm = ohms_value(what, value);
            if (req.choice.min_r_ohm < 0) fail(what + " " + shown(value) + " is negative");
            return;
        case OPT_MAX_R:
            req.choice.max_r_ohm = positive_ohms(what, value);
            return;
        default:
            break;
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

std::vector<std::string> comma_list(const char* text) {
    std::vector<std::string> items;
    const std::string list(text);
    for (std::size_t at = 0;;) {
        const std::size_t comma = list.find(',', at);
        items.push_back(list.substr(at, comma == std::string::npos ? comma : comma - at));
        if (comma == std::string::npos) return items;
        at = comma + 1;
    }
}

double whole_number(const std::string& what, const char* text, double least, double most) {
    const double v = plain_number(what, text);
    if (!(v >= least && v <= most && v == std::floor(v)))
        fail(what + " " + shown(text) + " is not a whole number from " +
             std::to_string(static_cast<std::uint64_t>(least)) + " to " +
             std::to_string(static_cast<std::uint64_t>(most)));
    return v;
}

double power_value(const std::string& what, const char* text) {
    double w = 0;
    switch (parse_power(text, w)) {
        case unit_error::not_a_number:
            fail(what + " " + shown(text) + " is not a power (" + POWER_SPELLING + ")");
        case unit_error::not_finite:
            fail(what + " " + shown(text) + " is not finite");
        case unit_error::none:
            break;
    }
    if (!(w > 0)) fail(what + " " + shown(text) + " is not greater than 0");
    return w;
}

// Sets one option of the analyses; false for an option that is none of theirs.
bool set_analysis_option(cli_request& req, int code, const char* value, analysis_given& given) {
    cli_request::analyses& a = req.analysis;
    switch (code) {
        case OPT_SOURCE:
            one_of("power source", value, "available|entering");
            a.source = value[0] == 'a' ? drive_reference::available : drive_reference::entering;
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
        case OPT_TOLERANCE:
            a.tolerance_pct = plain_number("--tolerance", value);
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
            one_of("distribution", value, "uniform|normal");
            a.mc.dist = value[0] == 'u' ? mc_distribution::uniform : mc_distribution::normal;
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
            a.mc.keep_samples = true;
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
void check_analyses(cli_request& req, const analysis_given& given) {
    cli_request::analyses& a = req.analysis;
    const bool tolerance = a.tolerance_pct > 0 || req.choice.series;
    if (a.mc.samples && !tolerance) fail("option '--mc' needs --tolerance or --series");
    const struct {
        int code;
        const char* option;
        bool met;
        const char* needs;
    } needs[] = {
        {OPT_SEED, "--seed", a.mc.samples > 0, "--mc"},
        {OPT_DIST, "--dist", a.mc.samples > 0, "--mc"},
        {OPT_SPEC_LOSS, "--spec-loss", a.mc.samples > 0, "--mc"},
        {OPT_SPEC_RL, "--spec-rl", a.mc.samples > 0, "--mc"},
        {OPT_MC_DUMP, "--mc-dump", a.mc.samples > 0, "--mc"},
        {OPT_SOURCE, "--source", req.power_w > 0, "--power"},
        {OPT_FAULTS, "--faults", req.power_w > 0, "--power"},
        {OPT_DERATE, "--derate", req.power_w > 0, "--power"},
        {OPT_RATINGS, "--ratings", req.power_w > 0, "--power"},
    };
    for (const auto& n : needs)
        if (given.has(n.code) && !n.met)
            fail(std::string("option '") + n.option + "' needs " + n.needs);
    a.ratings = given.has(OPT_FAULTS) || given.has(OPT_DERATE) || given.has(OPT_RATINGS);
    a.corners =
        a.tolerance_pct > 0 || a.mc.samples > 0 || (given.has(OPT_ANALYSE) && req.choice.series);
    const bool corners = a.corners;
    // Every column of the table, unless --analyse names some.
    unsigned shown_columns = COLUMN_EXACT;
    if (req.choice.series) shown_columns |= COLUMN_NEAREST | COLUMN_CHOSEN;
    if (req.choice.series && req.two_parts) shown_columns |= COLUMN_TWO_PART;
    if (!a.columns || (a.columns & ALL_COLUMNS)) a.columns = shown_columns;
    if (given.has(OPT_ANALYSE) && !corners && !a.ratings)
        fail("option '--analyse' needs --tolerance, --series, --mc or --faults");
    if ((a.columns & (COLUMN_NEAREST | COLUMN_CHOSEN | COLUMN_TWO_PART)) && !req.choice.series)
        fail("--analyse of a standard column needs --series");
    if ((a.columns & COLUMN_TWO_PART) && !req.two_parts)
        fail("--analyse two_part needs --combine 2");

    if (!given.has(OPT_SEED)) a.mc.seed = 1;
    if (req.csv && a.mc.samples) a.mc.keep_samples = true;
    a.mc.target_db = req.level_db;
    a.faults.power_w = req.power_w;
    a.faults.reference = a.source;
    // The tables of the CSV and of the samples' file are of one pad as built: one column.
    const unsigned analysed = a.columns & shown_columns;
    const bool one_column = (analysed & (analysed - 1)) == 0;
    // --format csv writes the sweep tables, then the corner and sample tables.
    if (req.csv && !req.sparams && !corners)
        fail("--format csv needs --sparams, --tolerance or --mc (the tables it writes)");
    const char* single = req.csv && corners   ? "--format csv"
                         : !a.mc_dump.empty() ? "--mc-dump"
                                              : "";
    if (*single && req.types.size() != 1)
        fail(std::string(single) + " needs one pad: --type t, pi, bt, h, o or l");
    if (*single && !one_column) fail(std::string(single) + " needs one column in --analyse");
    if (req.csv) {
        if (a.ratings) fail("--format csv has no table of the fault cases; drop --faults");
        if (req.spice) fail("--format csv and --spice do not go together");
    }
}

std::string usage_of(const command_row& c) {
    std::string s = "Usage: " + std::string(c.synopsis) + "\n\n" + c.about + "\n";
    const char* group = nullptr;
    for (std::size_t i = 0; i < c.option_count; ++i) {
        const option_row& o = c.options[i];
        if (!group || std::strcmp(group, o.group) != 0) {
            group = o.group;
            s += std::string("\n") + group + ":\n";
        }
        std::string left = "  ";
        left += o.letter ? std::string("-") + o.letter + ", " : "    ";
        left += std::string("--") + o.name + (o.value ? std::string(" ") + o.value : "");
        if (left.size() > 27) {
            s += left + "\n" + std::string(28, ' ');
        } else {
            left.resize(28, ' ');
            s += left;
        }
        s += std::string(o.help) + "\n";
    }
    return s + c.more;
}

const char GLOBAL_USAGE[] =
    "Usage: velt                          the interactive program\n"
    "       velt design Z1 Z2 DB [options]\n"
    "       velt minloss Z1 Z2 [options]\n"
    "       velt -h | --help | --version\n"
    "\n"
    "Options follow their command, may be shortened while unambiguous (--ser) and\n"
    "take their value as the next argument or after '=' (--type=pi).\n";

const char EXIT_STATUS[] =
    "\nExit status: 0 done, 1 the report could not be written, 2 bad arguments.\n";

std::string full_help() {
    std::string s = GLOBAL_USAGE;
    for (const command_row& c : commands)
        s += "\n" + usage_of(c);
    return s + EXIT_STATUS;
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

enum class outcome { run, help, version };

// The one walk over the arguments of a command (argv[0] is the command's name): options and
// values in the order given, each checked when it is read.
outcome parse_command(const command_row& c, int argc, char** argv, cli_request& req) {
    const getopt_table t = table_of(c.options, c.option_count);
    std::size_t given = 0;
    bool standard_options = false;
    std::string standard_option;
    analysis_given analyses;
    auto value = [&](const char* word) {
        if (given == c.value_count) fail("unexpected argument " + shown(word));
        const std::string name = c.values[given++];
        if (name == "DB") {
            req.level_db = positive_decimal(name, word);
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
        const char* name = "";
        for (std::size_t i = 0; i < c.option_count; ++i)
            if (c.options[i].code == code) name = c.options[i].name;
        if (set_analysis_option(req, code, optarg, analyses)) continue;
        set_option(req, code, name, optarg, standard_options, standard_option);
    }
    // After "--" every word is a value.
    for (int i = optind; i < argc; ++i)
        value(argv[i]);
    // DB may be left out of design (the L-pad between unequal ports); see check_sweep_options.
    req.level_given = given == c.value_count;
    if (given < c.value_count && !(c.command == cli_request::DESIGN && given == 2)) {
        std::string names;
        for (std::size_t i = 0; i < c.value_count; ++i)
            names += std::string(i == 0                   ? ""
                                 : i + 1 == c.value_count ? " and "
                                                          : ", ") +
                     c.values[i];
        fail(std::string(c.name) + " needs " + names);
    }
    if (standard_options && !req.choice.series)
        fail("option '" + standard_option + "' needs --series");
    if (req.choice.max_r_ohm <= req.choice.min_r_ohm) fail("--max-r is not above --min-r");
    if (c.command == cli_request::DESIGN) {
        check_sweep_options(req);
        check_analyses(req, analyses);
    }
    return outcome::run;
}

const command_row* find_command(const char* name) {
    for (const command_row& c : commands)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

}  // namespace

int cli_main(int argc, char** argv) {
    cli_request req;
    const command_row* command = nullptr;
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
            for (const command_row& c : commands) {
                for (const std::string& o : long_names(c.options, c.option_count)) {
                    if (n > 2 && o.compare(0, n, word.substr(0, word.find('='))) == 0)
                        fail("no command given before " + shown(first) + " (design or minloss)");
                }
            }
            if (first[1] != '-') fail("unknown option " + shown(first));
            fail(refused_option(first, global_options, std::size(global_options)));
        }
        command = find_command(first);
        if (!command) {
            std::vector<std::string> names;
            for (const command_row& c : commands)
                names.push_back(c.name);
            fail("unknown command " + shown(first) + suggestion(first, names));
        }
        req.command =
            command->command == cli_request::DESIGN ? cli_request::DESIGN : cli_request::MINLOSS;
        if (parse_command(*command, argc - 1, argv + 1, req) == outcome::help)
            return print(usage_of(*command) + EXIT_STATUS);
    } catch (const bad_arguments& bad) {
        const std::string help =
            command ? std::string("velt ") + command->name + " --help" : std::string("velt --help");
        out_str(OUT_STDERR, ("velt: " + bad.what + "; see '" + help + "'\n").c_str());
        return 2;
    }
    if (req.command == cli_request::DESIGN) {
        const int status = cli_design_report(req);
        if (status != 0) return status;
    } else {
        cli_minloss_report(req);
    }
    return finish();
}
