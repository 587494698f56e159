#include <getopt.h>

#include <cmath>
#include <cstring>
#include <string>

#include "cli/cli.h"
#include "common/numconv.h"
#include "common/output.h"

namespace {

const char USAGE[] =
    "Usage: velt                          the interactive program\n"
    "       velt design Z1 Z2 DB [options]\n"
    "       velt minloss Z1 Z2 [--format text|json]\n"
    "       velt --help | --version\n"
    "\n"
    "design   matched T-pad and Pi-pad between Z1 (port 1) and Z2 (port 2), in ohms,\n"
    "         losing DB decibels of power\n"
    "minloss  the least loss of a matched pad between Z1 and Z2, and its L-pad\n"
    "\n"
    "Options of design:\n"
    "  --type t|pi|both       the pads to compute (default both)\n"
    "  --series E6|E12|E24|E48|E96|E192\n"
    "                         also the nearest standard values, and what that pad does\n"
    "  --power W              power entering port 1 in watts: the power in each part\n"
    "  --spice                a SPICE subcircuit of each pad (ports p1, p2, gnd)\n"
    "  --format text|json     readable text (default) or one JSON object\n"
    "\n"
    "Exit status: 0 on success, 1 when the report cannot be written, 2 for bad arguments.\n";

struct bad_arguments {
    std::string what;
};

[[noreturn]] void fail(const std::string& what) {
    throw bad_arguments{what};
}

// A whole argument that is a decimal number, finite and greater than 0.
double positive_number(const char* what, const char* text) {
    const char* end;
    double v = dec_to_double(text, &end);
    if (end == text || *end != '\0')
        fail(std::string(what) + " '" + text + "' is not a decimal number");
    if (!std::isfinite(v)) fail(std::string(what) + " '" + text + "' is not finite");
    if (!(v > 0)) fail(std::string(what) + " '" + text + "' is not greater than 0");
    return v;
}

enum option_code {
    OPT_TYPE = 1000,
    OPT_SERIES,
    OPT_POWER,
    OPT_SPICE,
    OPT_FORMAT,
    OPT_HELP,
    OPT_VERSION
};

const struct option long_options[] = {
    {"type", required_argument, nullptr, OPT_TYPE},
    {"series", required_argument, nullptr, OPT_SERIES},
    {"power", required_argument, nullptr, OPT_POWER},
    {"spice", no_argument, nullptr, OPT_SPICE},
    {"format", required_argument, nullptr, OPT_FORMAT},
    {"help", no_argument, nullptr, OPT_HELP},
    {"version", no_argument, nullptr, OPT_VERSION},
    {nullptr, 0, nullptr, 0},
};

// What is wrong with a word that getopt refused: an ambiguous abbreviation, a value given to an
// option that takes none, or an option that does not exist.
std::string refused_option(const char* word) {
    std::string name(word + 2);
    bool has_value = name.find('=') != std::string::npos;
    name = name.substr(0, name.find('='));
    std::string matches;
    int count = 0;
    bool exact = false;
    const struct option* match = nullptr;
    for (const struct option* o = long_options; o->name; ++o) {
        if (std::strncmp(o->name, name.c_str(), name.size()) != 0) continue;
        exact = exact || name == o->name;
        matches += std::string(count++ ? " or --" : "--") + o->name;
        match = o;
    }
    if (count > 1 && !exact)
        return "ambiguous option '" + std::string(word) + "' (" + matches + ")";
    if (count >= 1 && has_value && match->has_arg == no_argument) {
        return "option '--" + std::string(match->name) + "' takes no value";
    }
    return "unknown option '" + std::string(word) + "'";
}

// The name of the value that argument i stands for: the option before it, or its place.
std::string value_name(int argc, char** argv, int i) {
    int place = 0;
    bool after_dashes = false;
    for (int j = 1; j < i && j < argc; ++j) {
        const char* a = argv[j];
        if (!after_dashes && std::strcmp(a, "--") == 0) {
            after_dashes = true;
        } else if (!after_dashes && a[0] == '-' && a[1] == '-') {
            const char* eq = std::strchr(a, '=');
            std::string name = eq ? std::string(a + 2, eq) : std::string(a + 2);
            for (const struct option* o = long_options; o->name; ++o) {
                if (!eq && o->has_arg == required_argument && name == o->name) {
                    if (j + 1 == i) return name;
                    ++j;
                }
            }
        } else {
            ++place;
        }
    }
    const char* places[] = {"value", "Z1", "Z2", "DB"};
    return place < 4 ? places[place] : "value";
}

// What was asked: 0 to run the request, 1 for --help, 2 for --version.
int parse(int argc, char** argv, cli_request& req, bool& design_options) {
    req = {};
    req.want_t = req.want_pi = true;
    design_options = false;
    int asked = 0;
    // Only long options exist. A word with a single "-" is a negative number or a mistake;
    // either way it is named whole here, before getopt would take it apart letter by letter.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const char* a = argv[i];
        if (a[0] != '-' || a[1] == '-' || a[1] == '\0') continue;
        const char* end;
        dec_to_double(a, &end);
        if (end != a && *end == '\0') {
            fail(value_name(argc, argv, i) + " '" + a + "' is not greater than 0");
        }
        fail(std::string("unknown option '") + a + "'");
    }
    opterr = 0;  // the messages are Velt's own
    optind = 1;
    for (;;) {
        int c = getopt_long(argc, argv, ":", long_options, nullptr);
        if (c == -1) break;
        switch (c) {
            case OPT_TYPE:
                design_options = true;
                // As with every option, the last one given counts.
                req.want_t = std::strcmp(optarg, "pi") != 0;
                req.want_pi = std::strcmp(optarg, "t") != 0;
                if (std::strcmp(optarg, "t") != 0 && std::strcmp(optarg, "pi") != 0 &&
                    std::strcmp(optarg, "both") != 0) {
                    fail(std::string("unknown pad type '") + optarg + "' (t, pi or both)");
                }
                break;
            case OPT_SERIES:
                design_options = true;
                req.series = find_series(optarg);
                if (!req.series) fail(std::string("unknown series '") + optarg + "' (E6 to E192)");
                break;
            case OPT_POWER:
                design_options = true;
                req.power_w = positive_number("power", optarg);
                break;
            case OPT_SPICE:
                design_options = true;
                req.spice = true;
                break;
            case OPT_FORMAT:
                req.json = std::strcmp(optarg, "json") == 0;
                if (!req.json && std::strcmp(optarg, "text") != 0) {
                    fail(std::string("unknown format '") + optarg + "' (text or json)");
                }
                break;
            case OPT_HELP:
                asked = asked ? asked : 1;
                break;
            case OPT_VERSION:
                asked = asked ? asked : 2;
                break;
            // A long option always ends its word, so the word just read is the faulty one.
            case ':':
                fail(std::string("option '") + argv[optind - 1] + "' needs a value");
            default:
                fail(refused_option(argv[optind - 1]));
        }
    }
    return asked;
}

void read_command(int argc, char** argv, cli_request& req, bool design_options) {
    if (optind >= argc) fail("no command given");
    const std::string command = argv[optind];
    char** values = argv + optind + 1;
    int count = argc - optind - 1;
    if (command == "design") {
        req.command = cli_request::DESIGN;
        if (count < 3) fail("design needs Z1, Z2 and DB");
        if (count > 3) fail(std::string("unexpected argument '") + values[3] + "'");
        req.z1 = positive_number("Z1", values[0]);
        req.z2 = positive_number("Z2", values[1]);
        req.level_db = positive_number("DB", values[2]);
    } else if (command == "minloss") {
        req.command = cli_request::MINLOSS;
        if (design_options) fail("minloss takes only --format");
        if (count < 2) fail("minloss needs Z1 and Z2");
        if (count > 2) fail(std::string("unexpected argument '") + values[2] + "'");
        req.z1 = positive_number("Z1", values[0]);
        req.z2 = positive_number("Z2", values[1]);
    } else {
        fail("unknown command '" + command + "'");
    }
}

// A report that could not be written must not look delivered.
int finish() {
    if (!out_stdout_failed()) return 0;
    out_str(OUT_STDERR, "velt: the report could not be written to standard output\n");
    return 1;
}

}  // namespace

int cli_main(int argc, char** argv) {
    cli_request req;
    try {
        bool design_options;
        int asked = parse(argc, argv, req, design_options);
        if (asked == 1) {
            out_str(OUT_STDOUT, USAGE);
            return finish();
        }
        if (asked == 2) {
            out_str(OUT_STDOUT, "velt 1.1.0\n");
            return finish();
        }
        read_command(argc, argv, req, design_options);
    } catch (const bad_arguments& bad) {
        out_str(OUT_STDERR, ("velt: " + bad.what + "; see 'velt --help'\n").c_str());
        return 2;
    }
    if (req.command == cli_request::DESIGN) {
        cli_design_report(req);
    } else {
        cli_minloss_report(req);
    }
    return finish();
}
