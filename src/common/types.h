// Plain data shared by the command shell, the design code and the reports.
#pragma once

#include <cstdint>

// Command line buffer: at most 79 characters and the terminating zero.
constexpr int COM_BUF_SIZE = 80;
constexpr int MAX_LINE_CHARS = COM_BUF_SIZE - 1;

// Token kinds returned by the tokenizer.
enum : std::uint8_t {
    T_ERROR = 0,
    T_EOL = 1,
    T_OPT = 2,
    T_DESIGN = 3,
    T_HISTORY = 4,
    T_LAST = 5,
    T_NTH = 6,
    T_FIG = 7,
    T_HELP = 8,
    T_BYE = 9,
    T_DOS = 10,
    T_RESET = 11,
    T_VALUE = 12,
};

// One token: its kind, the number of a "!n" token, the number of a "[...]" token.
struct cmd_token {
    std::uint8_t kind;
    std::int32_t n;
    double value;
};

// Design kinds: which pads a design holds.
enum : std::uint8_t {
    KIND_T = 10,
    KIND_PI = 20,
    KIND_BOTH = 30,
};

// The three inputs of one design: impedances in ohms, the loss in dB (positive).
struct design_params {
    double z1;
    double z2;
    double level_db;
};

// Resistor values R1, R2, R3 of one pad, in ohms.
struct r_triple {
    double r[3];
};

// Output targets of the report and figure routines: 0 is the screen, anything else the report file.
constexpr std::uint8_t TO_SCREEN = 0;
constexpr std::uint8_t TO_FILE = 1;
