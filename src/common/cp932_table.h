// The table that turns code page 932 (Shift_JIS) characters into Unicode code points. It is
// generated at build time by cp932_table_gen from the system's iconv (see CMakeLists.txt).
#pragma once

#include <cstdint>

// The code point of a byte that is a character by itself, or CP932_NONE.
extern const std::uint16_t cp932_single[256];

// For a byte that opens a double-byte character: its row of cp932_pairs plus one; otherwise 0.
extern const std::uint8_t cp932_lead_row[256];

// cp932_pairs[row][trail]: the code point of a lead byte followed by trail, or CP932_NONE.
extern const std::uint16_t cp932_pairs[][256];

// No code page 932 character maps to U+FFFF, so it marks a byte or pair that does not convert.
inline constexpr std::uint16_t CP932_NONE = 0xFFFF;
