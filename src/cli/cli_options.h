// The commands and options of the command line as tables: each option's name, letter, value,
// group and line of help; the help texts and the suggestions for mistyped words are made from
// them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/request.h"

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
    OPT_BOARD,
    OPT_TEMPERATURE,
    OPT_TOUCHSTONE,
    OPT_PLOT,
    OPT_SMITH,
    OPT_TOUCHSTONE_VERSION,
    OPT_TOUCHSTONE_REF,
    // The tolerance, Monte Carlo and fault analyses.
    OPT_SOURCE,
    OPT_FAULTS,
    OPT_DERATE,
    OPT_RATINGS,
    OPT_PACKAGE,
    OPT_AMBIENT,
    OPT_DERATING_CURVE,
    OPT_CREST,
    OPT_PACKAGES,
    OPT_MAX_PARTS,  // arrays of parts for power
    OPT_TOLERANCE,
    OPT_MC,
    OPT_SEED,
    OPT_DIST,
    OPT_SPEC_LOSS,
    OPT_SPEC_RL,
    OPT_MC_DUMP,
    OPT_PROGRESS,
    OPT_ANALYSE,
    // analyse: the loss the given values are meant for.
    OPT_LOSS,
    // cascade: the number of stages and how the loss is split over them.
    OPT_STAGES,
    OPT_SPLIT,
    // Choosing from the parts one has.
    OPT_STOCK,
    OPT_EXCLUDE,
    // step: the sections and their through path.
    OPT_STEPS,
    OPT_THROUGH,
    OPT_STATE,
};

// One option of a command: its long name, the short letter (0 for none), the name of its value
// (null for a flag), and its line in the help, under the heading of its group.
// What an option needs beside it to mean anything: checked for every option given, once every
// argument is read ("option '--seed' needs --mc").
enum option_needs {
    NEEDS_NONE,
    NEEDS_SERIES,
    NEEDS_POWER,
    NEEDS_MC,
    NEEDS_SPARAMS,
    NEEDS_TOUCHSTONE
};

struct option_row {
    const char* name;
    char letter;
    int code;
    const char* value;
    const char* group;
    option_needs needs;
    const char* help;
};

// The groups of the help, in its order.
extern const char GROUP_PADS[], GROUP_STANDARD[], GROUP_POWER[], GROUP_OUTPUT[], GROUP_SWEEP[],
    GROUP_TOLERANCE[];

struct cli_command {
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

constexpr std::size_t COMMAND_COUNT = 5, GLOBAL_OPTION_COUNT = 2;
extern const cli_command commands[COMMAND_COUNT];
// The options before any command: --help and --version.
extern const option_row global_options[GLOBAL_OPTION_COUNT];

// The command of that name, or null.
const cli_command* find_command(const char* name);

// "; did you mean 'X'?" for the closest of the names, when it is close enough; the options of
// the rows with their "--"; what is wrong with a word that getopt refused (an ambiguous
// abbreviation, a value given to a flag, an option of another command or none).
std::string suggestion(const std::string& typed, const std::vector<std::string>& names);
std::vector<std::string> long_names(const option_row* rows, std::size_t count);
std::string refused_option(const char* word, const option_row* rows, std::size_t count);

// The help of one command, and of every command; the exit statuses they end with.
std::string usage_of(const cli_command& c);
std::string full_help();
extern const char EXIT_STATUS[];
