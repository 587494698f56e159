// The yardstick of the batch run: the cheapest program that does Velt's work on a script of
// "design [Z1][Z2][level]" lines, "reset" lines and a closing "bye". It reads standard input in
// large blocks, converts the three numbers with std::from_chars, computes the power ratio
// N = 10^(-level/10) once per design and both pads from it, formats with std::to_chars, and
// writes exactly the bytes Velt writes to standard output (first screen, fresh reports, prompts)
// from a large buffer. It is linked statically. Nothing else is checked or handled: the script
// never lets the store fill, and holds no other command.

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "startup_text.h"

namespace {

constexpr unsigned STORE_SIZE = 20;

// Standard output is flushed when less than one report's worth is left free; a report with
// every number at its longest is under 400 bytes.
constexpr std::size_t OUT_SIZE = 1 << 16;
constexpr std::size_t REPORT_MAX = 512;
char out_buf[OUT_SIZE];
std::size_t out_len = 0;

// Input is read in blocks; a line cut by the block end is moved to the front.
constexpr std::size_t IN_SIZE = 1 << 16;
char in_buf[IN_SIZE];

void write_all(int fd, const char* p, std::size_t n) {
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

void flush_out() {
    write_all(STDOUT_FILENO, out_buf, out_len);
    out_len = 0;
}

void put(const char* p, std::size_t n) {
    std::memcpy(out_buf + out_len, p, n);
    out_len += n;
}

template <std::size_t N>
void put(const char (&text)[N]) {
    put(text, N - 1);
}

// %g with six significant digits, as Velt prints numbers.
void put_g(double v) {
    if (std::isnan(v)) {
        put("NaN");
    } else if (std::isinf(v)) {
        if (v < 0) {
            put("-Inf");
        } else {
            put("Inf");
        }
    } else {
        auto r = std::to_chars(out_buf + out_len, out_buf + out_len + 16, v,
                               std::chars_format::general, 6);
        out_len = static_cast<std::size_t>(r.ptr - out_buf);
    }
}

void put_u(unsigned v) {
    auto r = std::to_chars(out_buf + out_len, out_buf + out_len + 16, v);
    out_len = static_cast<std::size_t>(r.ptr - out_buf);
}

void put_pad(double r1, double r2, double r3) {
    put("\tR1=");
    put_g(r1);
    put(" [ohm]  R2=");
    put_g(r2);
    put(" [ohm]  R3=");
    put_g(r3);
    put(" [ohm]\n\n");
}

// Both pads from one power ratio, step for step as Velt's synthesis, in extended precision
// (run.sh checks that the digits agree).
void report(unsigned number, double z1_in, double z2_in, double level) {
    using ext = long double;
    const ext z1 = z1_in, z2 = z2_in;
    const ext n = std::pow(ext(10.0), -ext(level) / ext(10.0));

    const ext a = std::sqrt((z2 * n) / z1);
    const ext b = std::sqrt((n * z1) / z2);
    const ext t3 = ((z1 + z1) * a) / (a * (1 - b) + (1 - a));
    const ext t1 = ((1 - a) * t3) / a - z1;
    const ext t2 = ((1 - b) * t3) / b - z2;

    const ext c = std::sqrt((z1 * n) / z2);
    const ext d = std::sqrt((n * z2) / z1);
    const ext p3 = (z1 / ext(2.0)) * ((1 - c) / c + (1 - d));
    const ext s1 = (c * p3) / (1 - c);
    const ext s2 = (d * p3) / (1 - d);
    const ext p1 = (z1 * s1) / (z1 - s1);
    const ext p2 = (z2 * s2) / (z2 - s2);

    if (OUT_SIZE - out_len < REPORT_MAX) flush_out();
    put("\n\nDesigned No.");
    put_u(number);
    put("\nPower Attenuate Level  -");
    put_g(level);
    put(" [dB]\n   Input impedance Z1  ");
    put_g(z1_in);
    put(" [ohm]\n  Output impedance Z2  ");
    put_g(z2_in);
    put(" [ohm]\n\nType of ATT : T\n");
    put_pad(static_cast<double>(t1), static_cast<double>(t2), static_cast<double>(t3));
    put("\nType of ATT : Pi\n");
    put_pad(static_cast<double>(p1), static_cast<double>(p2), static_cast<double>(p3));
}

// The three bracketed numbers of a design line; false when fewer than three brackets open.
bool design_values(const char* p, const char* end, double v[3]) {
    for (int i = 0; i < 3; ++i) {
        p = static_cast<const char*>(std::memchr(p, '[', static_cast<std::size_t>(end - p)));
        if (p == nullptr) return false;
        p = std::from_chars(p + 1, end, v[i]).ptr;
    }
    return true;
}

// Handles one line; false on "bye".
bool line(const char* p, const char* end, unsigned& stored) {
    switch (*p) {
        case 'd': {
            double v[3];
            if (design_values(p, end, v)) {
                unsigned number = stored == STORE_SIZE ? STORE_SIZE : stored + 1;
                report(number, v[0], v[1], v[2]);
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

}  // namespace

int main() {
    put(STARTUP_TEXT, STARTUP_LEN);
    unsigned stored = 0;
    std::size_t have = 0;
    bool going = true;
    while (going) {
        ssize_t r = ::read(STDIN_FILENO, in_buf + have, IN_SIZE - have);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        have += static_cast<std::size_t>(r);
        const char* p = in_buf;
        const char* data_end = in_buf + have;
        for (;;) {
            const char* nl = static_cast<const char*>(
                std::memchr(p, '\n', static_cast<std::size_t>(data_end - p)));
            if (nl == nullptr) break;
            if (!line(p, nl, stored)) {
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
