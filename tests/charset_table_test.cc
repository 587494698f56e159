// The built-in Shift_JIS to UTF-8 conversion against the system's iconv, for every single byte,
// every pair of bytes, and long mixed texts.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "common/charset.h"

namespace {

// The reference: iconv over the whole text, keeping each byte it refuses and going on after it.
std::string iconv_reference(const std::string& sjis) {
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char* in = const_cast<char*>(sjis.data());
    std::size_t in_left = sjis.size();
    char chunk[512];
    while (in_left > 0) {
        char* o = chunk;
        std::size_t o_left = sizeof chunk;
        std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(chunk, static_cast<std::size_t>(o - chunk));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out.push_back(*in);
            ++in;
            --in_left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

// Both forms of the conversion, checked to agree.
std::string converted(const std::string& sjis) {
    std::vector<char> buf(3 * sjis.size() + 1);
    std::string direct(buf.data(), sjis_to_utf8(sjis.data(), sjis.size(), buf.data()));
    std::string s = sjis_to_utf8(sjis.data(), sjis.size());
    EXPECT_EQ(s, direct);
    return s;
}

std::string byte_text(std::initializer_list<unsigned> bytes) {
    std::string s;
    for (unsigned b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

TEST(CharsetTable, EverySingleByteAndEveryPairAsIconv) {
    int failures = 0;
    for (unsigned a = 0; a < 256 && failures < 10; ++a) {
        const std::string one = byte_text({a});
        if (converted(one) != iconv_reference(one)) {
            ADD_FAILURE() << "byte " << std::hex << a;
            ++failures;
        }
        for (unsigned b = 0; b < 256 && failures < 10; ++b) {
            const std::string two = byte_text({a, b});
            if (converted(two) != iconv_reference(two)) {
                ADD_FAILURE() << "bytes " << std::hex << a << ' ' << b;
                ++failures;
            }
        }
    }
}

TEST(CharsetTable, KnownCharactersAndKeptBytes) {
    const struct {
        std::string sjis, utf8;
    } cases[] = {
        {"Velt>", "Velt>"},
        {byte_text({0x5C, 0x7E}), "\\~"},   // CP932 keeps backslash and tilde
        {byte_text({0x82, 0xA0}), u8"あ"},  // double-byte
        {byte_text({0xB1}), u8"ｱ"},         // half-width katakana, one byte
        {byte_text({0x87, 0x40}), u8"①"},   // NEC special row
        {byte_text({0x80, 0xA0, 0xFD, 0xFF}), byte_text({0x80, 0xA0, 0xFD, 0xFF})},  // no chars
        {byte_text({0x82}), byte_text({0x82})},                              // lead byte at the end
        {byte_text({0x82, 0x0A, 0x41}), byte_text({0x82, 0x0A, 0x41})},      // lead, invalid trail
        {byte_text({0x81, 0xAD, 0x82, 0xA0}), byte_text({0x81}) + u8"ｭあ"},  // unassigned pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(converted(c.sjis), c.utf8);
        EXPECT_EQ(iconv_reference(c.sjis), c.utf8);
    }
}

// Long texts: every pair in one run, ASCII runs of every length up to 40 before a pair (the word
// at a time scan and its tail), and a megabyte of random bytes weighted towards lead bytes, which
// also crosses the chunks of the string form at every kind of byte.
TEST(CharsetTable, LongMixedTextsAsIconv) {
    std::string all_pairs;
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b)
            all_pairs += byte_text({a, b});
    }
    EXPECT_EQ(converted(all_pairs), iconv_reference(all_pairs));

    std::string runs;
    for (unsigned k = 0; k <= 40; ++k) {
        runs +=
            std::string(k, 'a') + byte_text({0x88, 0x9F}) + std::string(k, 'b') + byte_text({0xB1});
    }
    EXPECT_EQ(converted(runs), iconv_reference(runs));

    std::uint32_t seed = 12345;
    std::string random;
    for (int i = 0; i < (1 << 20); ++i) {
        seed = seed * 1103515245u + 12345u;
        unsigned v = seed >> 16;
        switch (v % 4) {
            case 0:
                random.push_back(static_cast<char>('A' + v % 26));
                break;
            case 1:
                random.push_back(static_cast<char>(0x81 + (v >> 2) % 31));
                break;
            default:
                random.push_back(static_cast<char>(v >> 4));
                break;
        }
    }
    EXPECT_EQ(converted(random), iconv_reference(random));
}

}  // namespace
