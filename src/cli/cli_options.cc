#include "cli/cli_options.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/shown.h"
#include "engine/topologies.h"

const char GROUP_PADS[] = "Pads";
const char GROUP_STANDARD[] = "Standard values";
const char GROUP_POWER[] = "Power";
const char GROUP_OUTPUT[] = "Output";
const char GROUP_SWEEP[] = "S-parameters";
const char GROUP_TOLERANCE[] = "Tolerance";

// The value of --type in the help: the keys of the pad types' table, then both and all.
const char TYPE_VALUES[] = "TYPE";

// Rows that several commands share word for word.
// clang-format off
constexpr option_row ROW_TEMPERATURE = {
    "temperature", 0, OPT_TEMPERATURE, "KELVIN", GROUP_PADS, NEEDS_NONE,
    "the pad's temperature for its noise figure (290 K)"};
constexpr option_row ROW_MIN_RL = {
    "min-rl", 0, OPT_MIN_RL, "DB", GROUP_STANDARD, NEEDS_SERIES,
    "return loss kept by 'loss' (default 30)"};
constexpr option_row ROW_MAX_LOSS_ERROR = {
    "max-loss-error", 0, OPT_MAX_LOSS_ERROR, "DB", GROUP_STANDARD, NEEDS_SERIES,
    "loss error allowed by 'match' (default 0.1)"};
constexpr option_row ROW_MIN_R = {
    "min-r", 0, OPT_MIN_R, "OHMS", GROUP_STANDARD, NEEDS_SERIES,
    "a smaller arm is a link (default min(Z1,Z2)/500)"};
constexpr option_row ROW_MAX_R = {
    "max-r", 0, OPT_MAX_R, "OHMS", GROUP_STANDARD, NEEDS_SERIES,
    "a larger arm is left open (default 100M)"};
constexpr option_row ROW_POWER = {
    "power", 0, OPT_POWER, "P", GROUP_POWER, NEEDS_NONE,
    "power (2, 2W, 250mW, 30dBm) by --source: W per part"};
constexpr option_row ROW_SOURCE = {
    "source", 0, OPT_SOURCE, "available|entering", GROUP_POWER, NEEDS_POWER,
    "--power from a Z1 source (default) or into port 1"};
constexpr option_row ROW_FAULTS = {
    "faults", 0, OPT_FAULTS, "open,short,reverse,vswr=S", GROUP_POWER, NEEDS_POWER,
    "worst power, voltage and current of every part"};
constexpr option_row ROW_DERATE = {
    "derate", 0, OPT_DERATE, "F", GROUP_POWER, NEEDS_POWER,
    "parts used at F of their rating (default 0.5)"};
constexpr option_row ROW_RATINGS = {
    "ratings", 0, OPT_RATINGS, "W,W,...", GROUP_POWER, NEEDS_POWER,
    "power ratings offered (default 1/20 W to 5 W)"};
constexpr option_row ROW_PACKAGE = {
    "package", 0, OPT_PACKAGE, "NAME", GROUP_POWER, NEEDS_POWER,
    "every part in package NAME (0402 ... 2512, axial-1W)"};
constexpr option_row ROW_AMBIENT = {
    "ambient", 0, OPT_AMBIENT, "DEGC", GROUP_POWER, NEEDS_POWER,
    "ambient derating every power rating (default 25)"};
constexpr option_row ROW_DERATING_CURVE = {
    "derating-curve", 0, OPT_DERATING_CURVE, "KNEE,MAX", GROUP_POWER, NEEDS_POWER,
    "full rating to KNEE, none at MAX (default 70,155)"};
constexpr option_row ROW_CREST = {
    "crest", 0, OPT_CREST, "F", GROUP_POWER, NEEDS_POWER,
    "peak = F x RMS voltage (F >= 1; default sqrt 2)"};
constexpr option_row ROW_TOLERANCE = {
    "tolerance", 0, OPT_TOLERANCE, "PCT", GROUP_TOLERANCE, NEEDS_NONE,
    "every part within +-PCT %: the 2^n corners"};
constexpr option_row ROW_MC = {
    "mc", 0, OPT_MC, "N", GROUP_TOLERANCE, NEEDS_NONE,
    "Monte Carlo run of N samples (1 to 10M)"};
constexpr option_row ROW_SEED = {
    "seed", 0, OPT_SEED, "S", GROUP_TOLERANCE, NEEDS_MC,
    "seed of the samples (default 1)"};
constexpr option_row ROW_DIST = {
    "dist", 0, OPT_DIST, "uniform|normal", GROUP_TOLERANCE, NEEDS_MC,
    "parts drawn uniform (default) or normal, 3 sigma"};
constexpr option_row ROW_SPEC_LOSS = {
    "spec-loss", 0, OPT_SPEC_LOSS, "DB", GROUP_TOLERANCE, NEEDS_MC,
    "yield: insertion loss within DB of the loss DB"};
constexpr option_row ROW_SPEC_RL = {
    "spec-rl", 0, OPT_SPEC_RL, "DB", GROUP_TOLERANCE, NEEDS_MC,
    "yield: return loss >= DB at each matched port"};
constexpr option_row ROW_MC_DUMP = {
    "mc-dump", 0, OPT_MC_DUMP, "FILE", GROUP_TOLERANCE, NEEDS_MC,
    "the samples as CSV into FILE"};
constexpr option_row ROW_PROGRESS = {
    "progress", 0, OPT_PROGRESS, nullptr, GROUP_TOLERANCE, NEEDS_MC,
    "lines 'progress DRAWN/N' on stderr as it runs"};
constexpr option_row ROW_SPARAMS = {
    "sparams", 0, OPT_SPARAMS, nullptr, GROUP_SWEEP, NEEDS_NONE,
    "S-parameters over frequency (with --freq)"};
constexpr option_row ROW_FREQ = {
    "freq", 0, OPT_FREQ, "START:STOP:POINTS", GROUP_SWEEP, NEEDS_SPARAMS,
    "the frequencies, e.g. 1MHz:6GHz:601"};
constexpr option_row ROW_LOG = {
    "log", 0, OPT_LOG, nullptr, GROUP_SWEEP, NEEDS_SPARAMS,
    "logarithmic steps of frequency"};
constexpr option_row ROW_PARASITICS = {
    "parasitics", 0, OPT_PARASITICS, "MODEL", GROUP_SWEEP, NEEDS_SPARAMS,
    "each part R+Ls in parallel with Cp (default none)"};
constexpr option_row ROW_BOARD = {
    "board", 0, OPT_BOARD, "BOARD", GROUP_SWEEP, NEEDS_SPARAMS,
    "each node's Cn to ground, Lv per via (default none)"};
constexpr option_row ROW_TOUCHSTONE = {
    "touchstone", 0, OPT_TOUCHSTONE, "FILE.s2p", GROUP_SWEEP, NEEDS_SPARAMS,
    "the sweep as a Touchstone file (version 2.0)"};
constexpr option_row ROW_TOUCHSTONE_VERSION = {
    "touchstone-version", 0, OPT_TOUCHSTONE_VERSION, "1|2", GROUP_SWEEP, NEEDS_TOUCHSTONE,
    "1: one reference for both ports, --touchstone-ref"};
constexpr option_row ROW_TOUCHSTONE_REF = {
    "touchstone-ref", 0, OPT_TOUCHSTONE_REF, "OHMS", GROUP_SWEEP, NEEDS_TOUCHSTONE,
    "version 1's reference (default Z1 when Z1 = Z2)"};
constexpr option_row ROW_PLOT = {
    "plot", 0, OPT_PLOT, "FILE.svg", GROUP_SWEEP, NEEDS_SPARAMS,
    "return and insertion loss drawn as SVG"};
constexpr option_row ROW_SMITH = {
    "smith", 0, OPT_SMITH, "FILE.svg", GROUP_SWEEP, NEEDS_SPARAMS,
    "S11 and S22 on a Smith chart as SVG"};
constexpr option_row ROW_FORMAT = {
    "format", 0, OPT_FORMAT, "text|json|csv", GROUP_OUTPUT, NEEDS_NONE,
    "text (default), one JSON object, or CSV tables"};
constexpr option_row ROW_HELP = {
    "help", 'h', OPT_HELP, nullptr, GROUP_OUTPUT, NEEDS_NONE,
    "this help"};
constexpr option_row ROW_NEIGHBOURS = {
    "neighbours", 0, OPT_NEIGHBOURS, "K", GROUP_STANDARD, NEEDS_SERIES,
    "nearest and K each side per arm (2 to 10, default 2)"};
constexpr option_row ROW_PACKAGES = {
    "packages", 0, OPT_PACKAGES, "FILE", GROUP_POWER, NEEDS_POWER,
    "packages: CSV name,power,voltage,limit[,parasitics]"};
// clang-format on

const option_row design_options[] = {
    {"type", 0, OPT_TYPE, TYPE_VALUES, GROUP_PADS, NEEDS_NONE,
     "the pads to compute (default both: t and pi)"},
    {"orient", 0, OPT_ORIENT, "1|2", GROUP_PADS, NEEDS_NONE,
     "L-pad of Z1 = Z2: the matched port (default 1)"},
    ROW_TEMPERATURE,
    {"series", 0, OPT_SERIES, "E3|E6|E12|E24|E48|E96|E192", GROUP_STANDARD, NEEDS_NONE,
     "nearest, chosen and next sets; E24+E96: both"},
    {"stock", 0, OPT_STOCK, "FILE", GROUP_STANDARD, NEEDS_NONE,
     "choose from a stock: CSV file, or 10,22,4k7,..."},
    {"exclude", 0, OPT_EXCLUDE, "V,V,...", GROUP_STANDARD, NEEDS_SERIES,
     "values never chosen (with --series or --stock)"},
    {"optimize", 0, OPT_OPTIMIZE, "loss|match|balanced|yield", GROUP_STANDARD, NEEDS_SERIES,
     "what the chosen set is best in (default balanced)"},
    {"neighbours", 0, OPT_NEIGHBOURS, "K", GROUP_STANDARD, NEEDS_SERIES,
     "nearest and K each side (2 to 10, default 2)"},
    ROW_MIN_RL,
    ROW_MAX_LOSS_ERROR,
    {"combine", 0, OPT_COMBINE, "1|2", GROUP_STANDARD, NEEDS_SERIES,
     "2: also arms of two parts, series or parallel"},
    ROW_MIN_R,
    ROW_MAX_R,
    ROW_POWER,
    // The tolerance, Monte Carlo and fault analyses.
    ROW_SOURCE,
    ROW_FAULTS,
    ROW_DERATE,
    ROW_RATINGS,
    ROW_PACKAGE,
    ROW_AMBIENT,
    ROW_DERATING_CURVE,
    ROW_CREST,
    ROW_PACKAGES,
    {"max-parts", 0, OPT_MAX_PARTS, "N", GROUP_POWER, NEEDS_POWER,
     "an arm no rating carries: up to N parts (1-16, 8)"},
    ROW_TOLERANCE,
    ROW_MC,
    ROW_SEED,
    ROW_DIST,
    ROW_SPEC_LOSS,
    ROW_SPEC_RL,
    ROW_MC_DUMP,
    ROW_PROGRESS,
    {"analyse", 0, OPT_ANALYSE, "COLUMNS", GROUP_TOLERANCE, NEEDS_NONE,
     "exact,nearest,chosen,two_part or all"},
    ROW_SPARAMS,
    ROW_FREQ,
    ROW_LOG,
    ROW_PARASITICS,
    ROW_BOARD,
    ROW_TOUCHSTONE,
    ROW_TOUCHSTONE_VERSION,
    ROW_TOUCHSTONE_REF,
    ROW_PLOT,
    ROW_SMITH,
    {"spice", 0, OPT_SPICE, nullptr, GROUP_OUTPUT, NEEDS_NONE,
     "a SPICE subcircuit of every column"},
    ROW_FORMAT,
    ROW_HELP,
};

// The given values of analyse get the analyses of the columns of design; their options read as
// design's do, those of the standard values aside.
const char GIVEN_TYPE_VALUES[] = "TYPE";  // the keys of the pad types' table
const option_row analyse_options[] = {
    {"type", 0, OPT_TYPE, GIVEN_TYPE_VALUES, GROUP_PADS, NEEDS_NONE,
     "the pad type of the arms given (required)"},
    {"orient", 0, OPT_ORIENT, "1|2", GROUP_PADS, NEEDS_NONE, "L-pad: the port of the series arm"},
    {"loss", 0, OPT_LOSS, "DB", GROUP_PADS, NEEDS_NONE,
     "the loss to meet: the loss error, --spec-loss"},
    ROW_TEMPERATURE,
    ROW_POWER,
    ROW_SOURCE,
    ROW_FAULTS,
    ROW_DERATE,
    ROW_RATINGS,
    ROW_PACKAGE,
    ROW_AMBIENT,
    ROW_DERATING_CURVE,
    ROW_CREST,
    ROW_PACKAGES,
    ROW_TOLERANCE,
    ROW_MC,
    ROW_SEED,
    ROW_DIST,
    {"spec-loss", 0, OPT_SPEC_LOSS, "DB", GROUP_TOLERANCE, NEEDS_MC,
     "yield: insertion loss within DB of --loss"},
    ROW_SPEC_RL,
    ROW_MC_DUMP,
    ROW_PROGRESS,
    ROW_SPARAMS,
    ROW_FREQ,
    ROW_LOG,
    ROW_PARASITICS,
    ROW_BOARD,
    ROW_TOUCHSTONE,
    ROW_TOUCHSTONE_VERSION,
    ROW_TOUCHSTONE_REF,
    ROW_PLOT,
    ROW_SMITH,
    {"spice", 0, OPT_SPICE, nullptr, GROUP_OUTPUT, NEEDS_NONE, "a SPICE subcircuit of the pad"},
    ROW_FORMAT,
    ROW_HELP,
};

const char ANALYSE_MORE[] =
    "\nArms, in the order design gives them for the type:\n"
    "  t   R1 series at port 1, R2 series at port 2, R3 shunt\n"
    "  pi  R1 shunt across port 1, R2 shunt across port 2, R3 series\n"
    "  bt  R1 series at port 1, R2 series at port 2, R3 bridge, R4 shunt\n"
    "  h   R1 each leg at port 1, R2 each leg at port 2, R3 across the junctions\n"
    "  o   R1 across port 1, R2 across port 2, R3 each leg between the ports\n"
    "  l   R1 series, R2 shunt; the series arm at the port of --orient, else at\n"
    "      the larger impedance (port 1 when Z1 = Z2, matched there only)\n"
    "An arm is ohms (50, 4k7, 2.2M, 0R5), two parts in series (390+200) or in\n"
    "parallel (12k||620), 0 for a link, or open for no part; a link or an open arm\n"
    "that leaves no power passing from port 1 to port 2 is refused.\n"
    "The report is that of a column of design, the column 'given'; --loss adds the\n"
    "loss error. Corners with --tolerance, and with it --mc; fault cases and\n"
    "ratings with --faults, --derate or --ratings. MODEL and BOARD as in\n"
    "'velt design --help'.\n";

// The pads of a cascade: those matched at both ports.
const char CASCADE_TYPE_VALUES[] = "t|pi|bt|h|o";
const option_row cascade_options[] = {
    {"stages", 0, OPT_STAGES, "N", GROUP_PADS, NEEDS_NONE,
     "the number of pads (1 to 10, required)"},
    {"type", 0, OPT_TYPE, CASCADE_TYPE_VALUES, GROUP_PADS, NEEDS_NONE,
     "the type of every stage (default t)"},
    {"split", 0, OPT_SPLIT, "equal|dissipation", GROUP_PADS, NEEDS_NONE,
     "equal dB per stage (default) or equal power"},
    {"temperature", 0, OPT_TEMPERATURE, "KELVIN", GROUP_PADS, NEEDS_NONE,
     "the chain's temperature for its noise figure (290 K)"},
    {"series", 0, OPT_SERIES, "E3|E6|E12|E24|E48|E96|E192", GROUP_STANDARD, NEEDS_NONE,
     "standard values chosen jointly for the chain"},
    {"optimize", 0, OPT_OPTIMIZE, "loss|match|balanced", GROUP_STANDARD, NEEDS_SERIES,
     "what the chosen chain is best in (default balanced)"},
    ROW_NEIGHBOURS,
    ROW_MIN_RL,
    ROW_MAX_LOSS_ERROR,
    ROW_MIN_R,
    ROW_MAX_R,
    {"power", 0, OPT_POWER, "P", GROUP_POWER, NEEDS_NONE,
     "power (2, 2W, 250mW, 30dBm): W per part and stage"},
    ROW_SOURCE,
    ROW_FAULTS,
    ROW_DERATE,
    ROW_RATINGS,
    ROW_PACKAGE,
    ROW_AMBIENT,
    ROW_DERATING_CURVE,
    ROW_CREST,
    ROW_PACKAGES,
    {"tolerance", 0, OPT_TOLERANCE, "PCT", GROUP_TOLERANCE, NEEDS_NONE,
     "every part within +-PCT %: the chain's corners"},
    ROW_MC,
    ROW_SEED,
    ROW_DIST,
    ROW_SPEC_LOSS,
    {"spec-rl", 0, OPT_SPEC_RL, "DB", GROUP_TOLERANCE, NEEDS_MC,
     "yield: return loss >= DB at both ports"},
    {"sparams", 0, OPT_SPARAMS, nullptr, GROUP_SWEEP, NEEDS_NONE,
     "S-parameters of the chain (with --freq)"},
    ROW_FREQ,
    ROW_LOG,
    ROW_PARASITICS,
    ROW_TOUCHSTONE,
    ROW_TOUCHSTONE_VERSION,
    ROW_TOUCHSTONE_REF,
    {"spice", 0, OPT_SPICE, nullptr, GROUP_OUTPUT, NEEDS_NONE,
     "one SPICE subcircuit of the whole chain"},
    ROW_FORMAT,
    ROW_HELP,
};

const char CASCADE_MORE[] =
    "\nSplits (L the loss DB, N the stages, k = 1 .. N along the chain):\n"
    "  equal        every stage loses L / N\n"
    "  dissipation  every stage dissipates the same power: with a = 1 - 10^(-L/10),\n"
    "               stage k loses 10 log10((N - (k-1) a) / (N - k a)) dB\n"
    "Between Z1 != Z2 one stage transforms the impedance: the stage of the greatest\n"
    "loss, the last among equals (the last stage under either split); it must lose\n"
    "at least the minimum loss between Z1 and Z2. The stages before it work between\n"
    "Z1 and Z1. Types: t, pi, h, o; bt between equal ports only.\n"
    "With --series the standard values are chosen for the whole chain: each\n"
    "stage's nearest set and best sets alone (M in all, the largest M up to 16 with\n"
    "M^N <= 4096) are combined, and every chain is scored by the objective on its\n"
    "own loss error and the return loss at both ports (objectives as in 'velt\n"
    "design --help'). Power, corners, Monte Carlo, S-parameters and the SPICE card\n"
    "are of the chosen chain with --series, else of the exact one.\n";

// The sections of a step attenuator: the pads matched at both ports, between Z0 and Z0.
const option_row step_options[] = {
    {"steps", 0, OPT_STEPS, "DB,DB,...", GROUP_PADS, NEEDS_NONE,
     "the loss of each section, port 1 first (required)"},
    {"type", 0, OPT_TYPE, CASCADE_TYPE_VALUES, GROUP_PADS, NEEDS_NONE,
     "the type of every section (default t)"},
    {"through", 0, OPT_THROUGH, "OHMS[,Ls=H,Cp=F]", GROUP_PADS, NEEDS_NONE,
     "the through path: resistance, switch's Ls and Cp"},
    {"series", 0, OPT_SERIES, "E3|E6|E12|E24|E48|E96|E192", GROUP_STANDARD, NEEDS_NONE,
     "standard values chosen jointly for every state"},
    ROW_NEIGHBOURS,
    {"min-rl", 0, OPT_MIN_RL, "DB", GROUP_STANDARD, NEEDS_SERIES,
     "return loss every state keeps (default 30)"},
    {"min-r", 0, OPT_MIN_R, "OHMS", GROUP_STANDARD, NEEDS_SERIES,
     "a smaller arm is a link (default Z0/500)"},
    ROW_MAX_R,
    {"power", 0, OPT_POWER, "P", GROUP_POWER, NEEDS_NONE,
     "power (2, 2W, 250mW, 30dBm): worst W per part"},
    {"source", 0, OPT_SOURCE, "available|entering", GROUP_POWER, NEEDS_POWER,
     "--power from a Z0 source (default) or into port 1"},
    {"faults", 0, OPT_FAULTS, "open,short,reverse,vswr=S", GROUP_POWER, NEEDS_POWER,
     "fault cases in every state as well"},
    ROW_DERATE,
    ROW_RATINGS,
    ROW_PACKAGE,
    ROW_AMBIENT,
    ROW_DERATING_CURVE,
    ROW_CREST,
    ROW_PACKAGES,
    {"tolerance", 0, OPT_TOLERANCE, "PCT", GROUP_TOLERANCE, NEEDS_NONE,
     "every part within +-PCT %: the worst state's corners"},
    ROW_MC,
    ROW_SEED,
    ROW_DIST,
    {"sparams", 0, OPT_SPARAMS, nullptr, GROUP_SWEEP, NEEDS_NONE,
     "every state's S-parameters at the stop of --freq"},
    ROW_FREQ,
    ROW_PARASITICS,
    {"state", 0, OPT_STATE, "BITS", GROUP_SWEEP, NEEDS_SPARAMS,
     "one state swept over all of --freq (0 to 2^n - 1)"},
    {"touchstone", 0, OPT_TOUCHSTONE, "FILE.s2p", GROUP_SWEEP, NEEDS_SPARAMS,
     "the sweep of --state as a Touchstone file (2.0)"},
    {"touchstone-version", 0, OPT_TOUCHSTONE_VERSION, "1|2", GROUP_SWEEP, NEEDS_TOUCHSTONE,
     "1: both ports referred to --touchstone-ref"},
    {"touchstone-ref", 0, OPT_TOUCHSTONE_REF, "OHMS", GROUP_SWEEP, NEEDS_TOUCHSTONE,
     "version 1's reference (default Z0)"},
    {"spice", 0, OPT_SPICE, nullptr, GROUP_OUTPUT, NEEDS_NONE,
     "one SPICE subcircuit of each section's pad"},
    ROW_FORMAT,
    ROW_HELP,
};

const char STEP_MORE[] =
    "\nEach of the 1 to 10 sections is its pad between Z0 and Z0 or, switched out,\n"
    "its through path (--through: a resistance in the line, in each leg of h and o;\n"
    "an ideal link by default; after a comma the switch's Ls in series and Cp at\n"
    "each end to com, across the legs of h and o, in the words of --parasitics).\n"
    "A state switches some sections in; its nominal loss is the sum of their\n"
    "steps, and its error its loss less that. Steps may repeat (1,2,4,4). The text\n"
    "shows every state up to 64 (6 sections), past that the 16 of the largest\n"
    "|error| and a summary; JSON and CSV give every state.\n"
    "With --series each section's nearest set and best sets alone are its\n"
    "candidates (M of them, the largest M up to 8 with M^n 2^n <= 32768), and every\n"
    "combination is solved in all 2^n states: the chosen one keeps --min-rl at both\n"
    "ports in every state with the least worst |error| (where none keeps it, the one\n"
    "of the greatest worst return loss); the earliest among equals.\n"
    "--power: the worst power of each part over every state, and with --package,\n"
    "--packages, --ambient, --derating-curve or --crest its package's limits, worst\n"
    "over every state; --tolerance and --mc: the worst state with a section\n"
    "switched in. --spice: each section's pad, and the through path where it is\n"
    "more than a link. --state BITS: that state's S-parameters at every frequency\n"
    "of --freq, in --touchstone FILE as well.\n";

const option_row minloss_options[] = {
    {"format", 0, OPT_FORMAT, "text|json", GROUP_OUTPUT, NEEDS_NONE,
     "readable text (default) or one JSON object"},
    ROW_HELP,
};

const option_row global_options[GLOBAL_OPTION_COUNT] = {
    {"help", 'h', OPT_HELP, nullptr, GROUP_OUTPUT, NEEDS_NONE, "the help of every command"},
    {"version", 0, OPT_VERSION, nullptr, GROUP_OUTPUT, NEEDS_NONE, "the version"},
};

// How the chosen set is scored: e is the loss error in dB, G the larger magnitude of the two
// reflection coefficients; the limits start from the nearest set where it does worse.
const char DESIGN_MORE[] =
    "\nObjectives (e: loss error in dB; G: the larger reflection of the two ports):\n"
    "  loss      least |e|; each return loss >= --min-rl, or that of the nearest\n"
    "  match     least G; |e| <= --max-loss-error, or that of the nearest\n"
    "  balanced  least |e| / max-loss-error + G / 10^(-min-rl / 20)\n"
    "Ohms: 50, 1.5e3, 1k, 4k7, 2.2M, 0R5, 100m (0.1 ohm).\n"
    "DB: decibels, 10 or 10dB, or nepers, 1.2Np (1 Np = 20 / ln 10 dB).\n"
    "\nPad types: t, pi, bt (bridged-T, Z1 = Z2 only), h and o (balanced T and Pi), l\n"
    "(L-pad: for Z1 != Z2 only at the minimum loss, DB may be left out; for Z1 = Z2\n"
    "matched at the port of --orient); all: every type that exists for Z1, Z2, DB.\n"
    "S-parameters: port 1 referred to Z1, port 2 to Z2; swept is the chosen set\n"
    "with --series, else the exact pad. MODEL: none, Cp=0.05p,Ls=0.4n, or a preset\n"
    "(chip0402, chip0603, chip1206, axial; package: that of --package) with ,Cp=\n"
    "or ,Ls= to change it.\n"
    "BOARD: none, Cn=0.1p,Lv=0.3n, or a preset (fr4-0.2mm, fr4-1.6mm) with ,Cn=\n"
    "or ,Lv=; the ground of h and o is a plane under both legs, tied to no port.\n"
    "Analyses: on every column of the table, or on the columns of --analyse.\n"
    "Corners with --tolerance, or with --mc or --analyse at the tolerance of the\n"
    "series: E3, E6 20 %, E12 10 %, E24 5 %, E48 2 %, E96 1 %, E192 0.5 %.\n"
    "Fault cases and ratings with --faults, --derate or --ratings; the limits of\n"
    "packages with --package, --packages, --ambient, --derating-curve or --crest.\n"
    "A file of --packages: a header name,power,voltage,limit[,parasitics], then a\n"
    "package a line (2010,3/4,200,dc or axial-2W,2W,350,rms,axial; limit dc, peak\n"
    "or rms); a line 'builtin' adds the packages built in. An arm that no rating\n"
    "offered carries in one part (with the limits of packages: no package, by power\n"
    "and peak voltage) is built from up to --max-parts parts (8), in parallel or in\n"
    "series, the fewest sharing most evenly; marked # in the table.\n"
    "--format csv writes tables one after another, each with its header line: the\n"
    "design table (every column of every pad), the fault cases of every analysed\n"
    "column, every point of each sweep, then the corners and the samples; every\n"
    "line begins with its table's name ('table' in a header line).\n";

const cli_command commands[COMMAND_COUNT] = {
    {"design",
     design_request::DESIGN,
     "velt design Z1 Z2 DB [options]",
     "matched T-pad and Pi-pad (or the pads of --type) between Z1 (port 1) and\n"
     "Z2 (port 2), in ohms, losing DB decibels of power",
     {"Z1", "Z2", "DB"},
     3,
     design_options,
     std::size(design_options),
     DESIGN_MORE},
    {"analyse",
     design_request::ANALYSE,
     "velt analyse Z1 Z2 --type TYPE R1 R2 ... [options]",
     "the pad of the arms given (as many as the pad type has) between Z1 (port 1)\n"
     "and Z2 (port 2), in ohms, analysed as a column of design is",
     {"Z1", "Z2"},
     2,
     analyse_options,
     std::size(analyse_options),
     ANALYSE_MORE},
    {"cascade",
     design_request::CASCADE,
     "velt cascade Z1 Z2 DB --stages N [options]",
     "a loss of DB decibels split over N matched pads in a chain from Z1 at port 1\n"
     "to Z2 at port 2, in ohms: every stage's values and the whole chain",
     {"Z1", "Z2", "DB"},
     3,
     cascade_options,
     std::size(cascade_options),
     CASCADE_MORE},
    {"step",
     design_request::STEP,
     "velt step Z0 --steps DB,DB,... [options]",
     "a step attenuator between Z0 and Z0, in ohms: a chain of switchable pads of\n"
     "the losses given, every section's values and every state of the set",
     {"Z0"},
     1,
     step_options,
     std::size(step_options),
     STEP_MORE},
    {"minloss",
     design_request::MINLOSS,
     "velt minloss Z1 Z2 [options]",
     "the least loss of a matched pad between Z1 and Z2, and its L-pad",
     {"Z1", "Z2"},
     2,
     minloss_options,
     std::size(minloss_options),
     ""},
};

namespace {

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

}  // namespace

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
        // Every command that has the option, in the order of the commands.
        std::vector<std::string> owners;
        for (const cli_command& c : commands) {
            for (std::size_t i = 0; i < c.option_count; ++i) {
                if (c.options != rows && name == c.options[i].name) owners.push_back(c.name);
            }
        }
        if (owners.size() == 1)
            return "option " + shown(word) + " is an option of " + owners[0] + " only";
        if (!owners.empty()) {
            std::string list;
            for (std::size_t i = 0; i < owners.size(); ++i)
                list += (i == 0 ? "" : i + 1 == owners.size() ? " and " : ", ") + owners[i];
            return "option " + shown(word) + " is an option of " + list;
        }
    }
    return "unknown option " + shown(word) + suggestion("--" + name, long_names(rows, count));
}

std::string usage_of(const cli_command& c) {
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
        const std::string value = o.value == TYPE_VALUES ? topology_keys("|", "|") + "|both|all"
                                  : o.value == GIVEN_TYPE_VALUES ? topology_keys("|", "|")
                                  : o.value                      ? o.value
                                                                 : "";
        left += std::string("--") + o.name + (value.empty() ? "" : " " + value);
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
    "       velt analyse Z1 Z2 --type TYPE R1 R2 ... [options]\n"
    "       velt cascade Z1 Z2 DB --stages N [options]\n"
    "       velt step Z0 --steps DB,DB,... [options]\n"
    "       velt minloss Z1 Z2 [options]\n"
    "       velt -h | --help | --version\n"
    "\n"
    "Options follow their command, may be shortened while unambiguous (--ser) and\n"
    "take their value as the next argument or after '=' (--type=pi).\n";

extern const char EXIT_STATUS[];
const char EXIT_STATUS[] =
    "\nExit status: 0 done, 1 the report could not be written, 2 bad arguments,\n"
    "3 the stock holds no set of parts that builds a pad asked for.\n";

std::string full_help() {
    std::string s = GLOBAL_USAGE;
    for (const cli_command& c : commands)
        s += "\n" + usage_of(c);
    return s + EXIT_STATUS;
}

const cli_command* find_command(const char* name) {
    for (const cli_command& c : commands)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}
