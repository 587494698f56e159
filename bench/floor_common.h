// What the two yardsticks of the batch run share: a program that does Velt's work on a script of
// "design [Z1][Z2][level]" lines, "reset" lines and a closing "bye". It reads standard input in
// large blocks and writes exactly the bytes Velt writes to standard output (first screen, fresh
// reports, prompts) from a large buffer. Each yardstick gives the way it converts a number and
// computes the pads; both are template arguments, so that they are compiled inline. Nothing
// else is checked or handled: the script never lets the store fill, and holds no other command.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/g6_chars.h"
#include "startup_text.h"

namespace floor_run {

// The resistors of both pads: R1, R2, R3 of the T-pad and of the Pi-pad.
struct pads {
    double t[3];
    double pi[3];
};

inline constexpr unsigned STORE_SIZE = 20;

// Standard output is flushed when less than one report's worth is left free; a report with
// every number at its longest is under 400 bytes.
inline constexpr std::size_t OUT_SIZE = 1 << 16;
inline constexpr std::size_t REPORT_MAX = 512;
inline char out_buf[OUT_SIZE];
inline std::size_t out_len = 0;

// Input is read in blocks; a line cut by the block end is moved to the front. The byte after
// the data is a NUL, so that a conversion that looks for the end of a number stops there.
inline constexpr std::size_t IN_SIZE = 1 << 16;
inline char in_buf[IN_SIZE + 1];

inline void write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

inline void flush_out() {
    write_all(STDOUT_FILENO, out_buf, out_len);
    out_len = 0;
}

inline void put(const char* p, std::size_t n) {
    std::memcpy(out_buf + out_len, p, n);
    out_len += n;
}

template <std::size_t N>
void put(const char (&text)[N]) {
    put(text, N - 1);
}

// %g with six significant digits, as Velt prints numbers, by the same exact formatter.
inline void put_g(double v) {
    if (std::isnan(v)) {
        put("NaN");
    } else if (std::isinf(v)) {
        if (v < 0) {
            put("-Inf");
        } else {
            put("Inf");
        }
    } else {
        out_len = static_cast<std::size_t>(g6::to_chars(out_buf + out_len, v) - out_buf);
    }
}

inline void put_u(unsigned v) {
    auto r = std::to_chars(out_buf + out_len, out_buf + out_len + 16, v);
    out_len = static_cast<std::size_t>(r.ptr - out_buf);
}

inline void put_pad(const double r[3]) {
    put("\tR1=");
    put_g(r[0]);
    put(" [ohm]  R2=");
    put_g(r[1]);
    put(" [ohm]  R3=");
    put_g(r[2]);
    put(" [ohm]\n\n");
}

inline void report(unsigned number, double z1, double z2, double level, const pads& p) {
    if (OUT_SIZE - out_len < REPORT_MAX) flush_out();
    put("\n\nDesigned No.");
    put_u(number);
    put("\nPower Attenuate Level  -");
    put_g(level);
    put(" [dB]\n   Input impedance Z1  ");
    put_g(z1);
    put(" [ohm]\n  Output impedance Z2  ");
    put_g(z2);
    put(" [ohm]\n\nType of ATT : T\n");
    put_pad(p.t);
    put("\nType of ATT : Pi\n");
    put_pad(p.pi);
}

// NUMBER(p, end, v) converts the number at p into v and returns the position after it.
using number_fn = const char* (*)(const char* p, const char* end, double& v);
// DESIGN(z1, z2, level) gives both pads.
using design_fn = pads (*)(double z1, double z2, double level);

// The three bracketed numbers of a design line; false when fewer than three brackets open.
template <number_fn NUMBER>
bool design_values(const char* p, const char* end, double v[3]) {
    for (int i = 0; i < 3; ++i) {
        p = static_cast<const char*>(std::memchr(p, '[', static_cast<std::size_t>(end - p)));
        if (p == nullptr) return false;
        p = NUMBER(p + 1, end, v[i]);
    }
    return true;
}

// Handles one line; false on "bye".
template <number_fn NUMBER, design_fn DESIGN>
bool line(const char* p, const char* end, unsigned& stored) {
    switch (*p) {
        case 'd': {
            double v[3];
            if (design_values<NUMBER>(p, end, v)) {
                unsigned number = stored == STORE_SIZE ? STORE_SIZE : stored + 1;
                report(number, v[0], v[1], v[2], DESIGN(v[0], v[1], v[2]));
                if (stored < STORE_SIZE) ++stored;
            }
            break;
        }
        case 'r':
            stored = 0;
            break;
        case 'b':
            return false;
        default:
            break;
    }
    if (OUT_SIZE - out_len < REPORT_MAX) flush_out();
    put("Velt>");
    return true;
}

// The whole program: first screen, the script, closing message.
template <number_fn NUMBER, design_fn DESIGN>
int run() {
    put(STARTUP_TEXT, STARTUP_LEN);
    unsigned stored = 0;
    std::size_t have = 0;
    bool going = true;
    while (going) {
        ssize_t r = ::read(STDIN_FILENO, in_buf + have, IN_SIZE - have);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        have += static_cast<std::size_t>(r);
        in_buf[have] = '\0';
        const char* p = in_buf;
        const char* data_end = in_buf + have;
        for (;;) {
            const char* nl = static_cast<const char*>(
                std::memchr(p, '\n', static_cast<std::size_t>(data_end - p)));
            if (nl == nullptr) break;
            if (!line<NUMBER, DESIGN>(p, nl, stored)) {
                going = false;
                break;
            }
            p = nl + 1;
        }
        have = static_cast<std::size_t>(data_end - p);
        std::memmove(in_buf, p, have);
    }
    flush_out();
    write_all(STDERR_FILENO, CLOSING_TEXT, CLOSING_LEN);
    return 0;
}

}  // namespace floor_run
