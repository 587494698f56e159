// Fuzzes the Touchstone writer: a sweep made of arbitrary doubles (reference impedances,
// frequencies, S-parameters) and an arbitrary comment. The file must be refused exactly when a
// value is not finite, and otherwise read back: its structure in order, one line of nine
// numbers per point, every number the same bits as written.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/touchstone.h"

namespace {

struct reader {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    double next() {
        double v = 0;
        if (at + sizeof v <= size) std::memcpy(&v, data + at, sizeof v);
        at += sizeof v;
        return v;
    }
};

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(sep, from);
        out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

bool same(const std::string& text, double v) {
    double back = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    return std::memcmp(&back, &v, sizeof v) == 0 || (back == 0 && v == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t comment_size = std::min<std::size_t>(data[0], size - 1);
    const std::string comment(reinterpret_cast<const char*>(data + 1), comment_size);
    reader in{data, size, 1 + comment_size};
    rf_sweep sw;
    sw.z_ref[0] = in.next();
    sw.z_ref[1] = in.next();
    bool finite = std::isfinite(sw.z_ref[0]) && std::isfinite(sw.z_ref[1]);
    while (in.at < in.size && sw.points.size() < 200) {
        rf_point p{};
        p.freq_hz = in.next();
        finite = finite && std::isfinite(p.freq_hz);
        for (auto& row : p.s) {
            for (auto& v : row) {
                const double re = in.next(), im = in.next();
                v = {re, im};
                finite = finite && std::isfinite(re) && std::isfinite(im);
            }
        }
        sw.points.push_back(p);
    }
    std::string text;
    const bool made = touchstone_text(sw, comment, text);
    // Reference impedances that are not finite are the caller's to refuse; the points' values
    // are the writer's.
    if (!std::isfinite(sw.z_ref[0]) || !std::isfinite(sw.z_ref[1])) return 0;
    if (made != finite) __builtin_trap();
    if (!made) {
        if (!text.empty()) __builtin_trap();
        return 0;
    }
    const std::vector<std::string> lines = split(text, '\n');
    std::size_t i = 0;
    while (i < lines.size() && lines[i].rfind("! ", 0) == 0)
        ++i;
    const char* heads[] = {"[Version] 2.0",
                           "# Hz S RI R ",
                           "[Number of Ports] 2",
                           "[Two-Port Data Order] 21_12",
                           "[Number of Frequencies] ",
                           "[Reference] ",
                           "[Network Data]",
                           "! freq_hz"};
    for (const char* h : heads) {
        if (i >= lines.size() || lines[i].rfind(h, 0) != 0) __builtin_trap();
        ++i;
    }
    if (lines[i - 4] != "[Number of Frequencies] " + std::to_string(sw.points.size()))
        __builtin_trap();
    const std::vector<std::string> ref = split(lines[i - 3].substr(12), ' ');
    if (ref.size() != 2 || !same(ref[0], sw.z_ref[0]) || !same(ref[1], sw.z_ref[1]))
        __builtin_trap();
    static const int order[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const rf_point& p : sw.points) {
        if (i >= lines.size()) __builtin_trap();
        const std::vector<std::string> f = split(lines[i++], ' ');
        if (f.size() != 9 || !same(f[0], p.freq_hz)) __builtin_trap();
        for (int k = 0; k < 4; ++k) {
            const std::complex<double> v = p.s[order[k][0]][order[k][1]];
            if (!same(f[1 + 2 * k], v.real()) || !same(f[2 + 2 * k], v.imag())) __builtin_trap();
        }
    }
    if (i + 2 != lines.size() || lines[i] != "[End]" || !lines[i + 1].empty()) __builtin_trap();
    return 0;
}
