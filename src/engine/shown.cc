#include "engine/shown.h"

std::string shown(const char* text) {
    constexpr std::size_t LIMIT = 40;
    std::string s = "'";
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        std::string piece;
        if (c == '\n') {
            piece = "\\n";
        } else if (c == '\t') {
            piece = "\\t";
        } else if (c == '\r') {
            piece = "\\r";
        } else if (c == '\\') {
            piece = "\\\\";
        } else if (c < 0x20 || c >= 0x7f) {
            static const char hex[] = "0123456789abcdef";
            piece = std::string("\\x") + hex[c >> 4] + hex[c & 15];
        } else {
            piece = std::string(1, static_cast<char>(c));
        }
        if (s.size() - 1 + piece.size() > LIMIT) return s + "'...";
        s += piece;
    }
    return s + "'";
}
