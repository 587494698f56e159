#include "engine/shown.h"

#include <cstddef>
#include <cstdint>

namespace {

// The length of the well-formed UTF-8 sequence at p (Unicode's table 3-7: no overlong forms,
// no surrogates, nothing above U+10FFFF) and its code point; 0 when there is none.
std::size_t utf8_sequence(const unsigned char* p, std::uint32_t& code) {
    const unsigned char c = p[0];
    std::size_t n;
    unsigned char least = 0x80, most = 0xbf;  // of the second byte
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
        code = c & 0x1fu;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        code = c & 0x0fu;
        if (c == 0xe0) least = 0xa0;
        if (c == 0xed) most = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        code = c & 0x07u;
        if (c == 0xf0) least = 0x90;
        if (c == 0xf4) most = 0x8f;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        // The terminating zero is no continuation byte, so nothing is read past it.
        const unsigned char b = p[i];
        if (b < (i == 1 ? least : 0x80) || b > (i == 1 ? most : 0xbf)) return 0;
        code = (code << 6) | (b & 0x3fu);
    }
    return n;
}

// Characters that print nothing or move the text: the C1 controls, the line and paragraph
// separators, the format characters (soft hyphen, zero-width and joiners, the marks and
// overrides of direction, the tags) and the noncharacters.
bool invisible(std::uint32_t c) {
    static const std::uint32_t ranges[][2] = {
        {0x80, 0x9f},       {0xad, 0xad},       {0x600, 0x605},     {0x61c, 0x61c},
        {0x6dd, 0x6dd},     {0x70f, 0x70f},     {0x890, 0x891},     {0x8e2, 0x8e2},
        {0x180e, 0x180e},   {0x200b, 0x200f},   {0x2028, 0x202e},   {0x2060, 0x2064},
        {0x2066, 0x206f},   {0xfdd0, 0xfdef},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},
        {0x110bd, 0x110bd}, {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3},
        {0x1d173, 0x1d17a}, {0xe0001, 0xe0001}, {0xe0020, 0xe007f},
    };
    if ((c & 0xfffe) == 0xfffe) return true;  // U+FFFE, U+FFFF of every plane
    for (const auto& r : ranges)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}

std::string escaped(unsigned char c) {
    static const char hex[] = "0123456789abcdef";
    return std::string("\\x") + hex[c >> 4] + hex[c & 15];
}

}  // namespace

std::string shown(const char* text) {
    constexpr std::size_t LIMIT = 40;
    std::string s = "'";
    std::size_t length = 0;  // in characters as they appear
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char c = *p;
        std::string piece;
        std::size_t characters = 0, bytes = 1;
        std::uint32_t code = 0;
        if (c == '\n') {
            piece = "\\n";
        } else if (c == '\t') {
            piece = "\\t";
        } else if (c == '\r') {
            piece = "\\r";
        } else if (c == '\\') {
            piece = "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            piece = escaped(c);
        } else if (c < 0x80) {
            piece = std::string(1, static_cast<char>(c));
            characters = 1;
        } else if ((bytes = utf8_sequence(p, code)) == 0) {
            // Not UTF-8: this byte alone, and the next is looked at afresh.
            bytes = 1;
            piece = escaped(c);
        } else if (invisible(code)) {
            for (std::size_t i = 0; i < bytes; ++i)
                piece += escaped(p[i]);
        } else {
            piece.assign(reinterpret_cast<const char*>(p), bytes);
            characters = 1;
        }
        if (!characters) characters = piece.size();
        if (length + characters > LIMIT) return s + "'...";
        s += piece;
        length += characters;
        p += bytes;
    }
    return s + "'";
}
