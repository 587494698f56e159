// The number formats of every report of the engine, one of each: six significant digits in
// text, every digit in CSV, SPICE and Touchstone, and JSON numbers; and the line layout helpers
// of the text sections.
#pragma once

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

// Six significant digits, the rule of C's %g, independent of the locale; "Inf", "-Inf", "NaN".
std::string text_number(double v);

// Six significant digits in engineering notation with the unit: the power of ten a multiple of
// three, written as its prefix (f p n u m k M G T) so that 1 <= |number| < 1000: "400 pH",
// "50 fF", "6 GHz", "2.3862 kohm", "0 H". Beyond the prefixes, and for values that are not
// finite, text_number and the unit.
std::string engineering_text(double v, const std::string& unit);

// The shortest digits that read back the same double; "inf", "-inf" and "nan" otherwise.
std::string shortest_number(double v);
// The same appended to s.
void append_shortest(std::string& s, double v);

// A JSON number for a finite value; JSON has no infinity or NaN, so those are the strings
// "inf", "-inf" (a perfect match is an infinite return loss) and "nan".
// The design report keeps its keys in order of insertion (ordered_json), the sections of the
// analyses in the library's order.
template <class json_type = nlohmann::json>
json_type json_value(double v) {
    if (v == 0) return 0.0;  // never -0
    if (std::isfinite(v)) return v;
    return shortest_number(v);
}

// Text padded with spaces on the right to `width` bytes.
inline std::string pad_right(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// A line of text broken after ", " so that no line is wider than `width`; the lines after the
// first are indented by `indent` spaces. Each line ends with a newline.
inline std::string wrap_at_commas(const std::string& text, std::size_t width, std::size_t indent) {
    std::string out, line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t comma = text.find(", ", at);
        const std::size_t end = comma == std::string::npos ? text.size() : comma + 2;
        const std::string piece = text.substr(at, end - at);
        if (!line.empty() &&
            line.size() + piece.size() - (comma == std::string::npos ? 0 : 1) > width) {
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            out += line + "\n";
            line = std::string(indent, ' ');
        }
        line += piece;
        at = end;
    }
    return out + line + "\n";
}

// A line of text broken between words so that no line is wider than `width` (a longer word
// stands alone); the lines after the first are indented by `indent` spaces.
inline std::string wrap_words(const std::string& text, std::size_t width, std::size_t indent) {
    std::string out, line;
    std::size_t words = 0;  // on the line
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t space = text.find(' ', at);
        if (space == std::string::npos) space = text.size();
        const std::string word = text.substr(at, space - at);
        at = space + 1;
        if (word.empty()) continue;
        if (words > 0 && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line = std::string(indent, ' ');
            words = 0;
        }
        line += (words++ > 0 ? " " : "") + word;
    }
    return out + line + "\n";
}
