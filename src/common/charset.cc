#include "common/charset.h"

#include <iconv.h>
#include <strings.h>

#include <cerrno>
#include <cstring>

std::string sjis_to_utf8(const char* p, std::size_t n) {
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(p, n);

    std::string out;
    out.reserve(n * 3 / 2 + 16);
    char* in = const_cast<char*>(p);
    std::size_t in_left = n;
    char chunk[512];
    while (in_left > 0) {
        char* o = chunk;
        std::size_t o_left = sizeof chunk;
        std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(chunk, static_cast<std::size_t>(o - chunk));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // An invalid or cut-off sequence: keep the byte and go on after it.
            out.push_back(*in);
            ++in;
            --in_left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

bool charset_is_utf8(const char* value) {
    return value && (strcasecmp(value, "UTF-8") == 0 || strcasecmp(value, "utf8") == 0);
}
