#include "common/charset.h"

#include <strings.h>

#include <cstdint>
#include <cstring>

#include "common/cp932_table.h"
#include "common/hot.h"

namespace {

using byte = unsigned char;

VELT_HOT char* put_utf8(char* out, std::uint16_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | cp >> 6);
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | cp >> 12);
        *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The end of the run of ASCII bytes that begins at p and ends at stop at the latest: 8 bytes at
// a time while a whole word is ASCII.
VELT_HOT const byte* ascii_end(const byte* p, const byte* stop) {
    std::uint64_t word;
    while (stop - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080u) == 0)) {
        p += 8;
    }
    while (p < stop && *p < 0x80)
        ++p;
    return p;
}

// Converts the characters of [in, end) that begin before stop, and moves in past them (a
// double-byte character that begins at stop - 1 takes its second byte from beyond stop). No
// character gives more than 3 bytes, so out needs room for 3 * (stop - in) bytes.
VELT_HOT char* convert(const byte*& in, const byte* stop, const byte* end, char* out) {
    const byte* p = in;
    while (p < stop) {
        const byte* q = ascii_end(p, stop);
        std::memcpy(out, p, static_cast<std::size_t>(q - p));
        out += q - p;
        p = q;
        if (p == stop) break;

        const byte b = *p;
        std::uint16_t cp = cp932_single[b];
        if (cp != CP932_NONE) {
            out = put_utf8(out, cp);
            ++p;
            continue;
        }
        const unsigned row = cp932_lead_row[b];
        if (row != 0 && end - p >= 2) {
            cp = cp932_pairs[row - 1][p[1]];
            if (cp != CP932_NONE) {
                out = put_utf8(out, cp);
                p += 2;
                continue;
            }
        }
        // No character: the byte stays as it is, and the next one is read afresh.
        *out++ = static_cast<char>(b);
        ++p;
    }
    in = p;
    return out;
}

}  // namespace

std::size_t sjis_to_utf8(const char* p, std::size_t n, char* out) {
    const byte* in = reinterpret_cast<const byte*>(p);
    const byte* end = in + n;
    return static_cast<std::size_t>(convert(in, end, end, out) - out);
}

VELT_HOT std::string sjis_to_utf8(const char* p, std::size_t n) {
    std::string s;
    s.reserve(n + n / 2 + 16);
    char buf[4096];
    const byte* in = reinterpret_cast<const byte*>(p);
    const byte* end = in + n;
    while (in < end) {
        // ASCII goes straight into the string; the rest through buf, a stretch at a time.
        const byte* q = ascii_end(in, end);
        s.append(reinterpret_cast<const char*>(in), static_cast<std::size_t>(q - in));
        in = q;
        if (in == end) break;
        const byte* stop =
            end - in > static_cast<std::ptrdiff_t>(sizeof buf / 3) ? in + sizeof buf / 3 : end;
        const char* e = convert(in, stop, end, buf);
        s.append(buf, static_cast<std::size_t>(e - buf));
    }
    return s;
}

bool charset_is_utf8(const char* value) {
    return value && (strcasecmp(value, "UTF-8") == 0 || strcasecmp(value, "utf8") == 0);
}
