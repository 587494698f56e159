#include "engine/table_text.h"

#include <cmath>

#include "engine/units.h"

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

std::string trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && blank(s[a]))
        ++a;
    while (b > a && blank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = line.find(',', from);
        out.push_back(
            trimmed(line.substr(from, comma == std::string::npos ? comma : comma - from)));
        if (comma == std::string::npos) return out;
        from = comma + 1;
    }
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool next_table_line(const std::string& text, std::size_t& from, int& line_no, std::string& line) {
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        line = trimmed(text.substr(from, end - from));
        from = end + 1;
        ++line_no;
        if (!line.empty() && line[0] != '#') return true;
    }
    return false;
}

bool read_power_rating(const std::string& text, double& w, std::string& why) {
    double v = 0;
    if (parse_power(text.c_str(), v) != unit_error::none || !std::isfinite(v) || !(v > 0) ||
        lower(text).find("db") != std::string::npos) {
        why = "'" + text + "' is not a power rating above 0 (such as 1/4, 250mW or 0.25)";
        return false;
    }
    w = v;
    return true;
}
