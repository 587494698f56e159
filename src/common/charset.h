// Conversion of Velt's Shift_JIS texts for a console that reads UTF-8.
#pragma once

#include <cstddef>
#include <string>

// The Shift_JIS (code page 932) bytes p[0..n) as UTF-8, written to out, which has room for
// 3 * n bytes; returns the number of bytes written. Bytes that do not convert (a byte that is no
// character, a lead byte without a valid second byte) are kept as they are, so nothing written
// is ever lost. Runs of ASCII bytes are copied as they are.
std::size_t sjis_to_utf8(const char* p, std::size_t n, char* out);

// The same conversion as a string.
std::string sjis_to_utf8(const char* p, std::size_t n);

// True when the value of VELT_CHARSET asks for UTF-8 ("UTF-8" or "utf8", in any letter case).
bool charset_is_utf8(const char* value);
