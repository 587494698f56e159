// Plain data shared by the design code and the reports.
#pragma once

#include <cstdint>

// Command line buffer: at most 79 characters and the terminating zero.
constexpr int COM_BUF_SIZE = 80;
constexpr int MAX_LINE_CHARS = COM_BUF_SIZE - 1;

// Which pads a design holds.
enum class pad_kind : std::uint8_t {
    t = 10,
    pi = 20,
    both = 30,
};

inline bool has_t(pad_kind k) {
    return k == pad_kind::t || k == pad_kind::both;
}
inline bool has_pi(pad_kind k) {
    return k == pad_kind::pi || k == pad_kind::both;
}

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

// Where a report or a figure goes: the screen or the block of the report file.
enum class destination : std::uint8_t {
    screen = 0,
    file = 1,
};
