#include "engine/package_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/rf_sweep.h"
#include "engine/table_text.h"
#include "engine/units.h"

namespace {

constexpr std::size_t MAX_NAME = 10;  // the cell of a package in the text tables
const char HEADER[] = "name,power,voltage,limit[,parasitics]";

bool read_name(const std::string& t, std::string& why) {
    if (t.empty()) {
        why = "no name";
        return false;
    }
    const bool word = std::all_of(t.begin(), t.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-/._", c);
    });
    if (!word || t.size() > MAX_NAME) {
        why = "'" + t + "' is not a name of letters, digits and - / . _ (at most " +
              std::to_string(MAX_NAME) + ")";
        return false;
    }
    return true;
}

bool read_volts(const std::string& t, double& v, std::string& why) {
    std::string s = t;
    if (!s.empty() && (s.back() == 'V' || s.back() == 'v')) s.pop_back();
    char* end = nullptr;
    const double x = s.empty() ? 0 : std::strtod(s.c_str(), &end);
    const bool plain = !s.empty() && end && *end == '\0' &&
                       s.find_first_not_of("0123456789.eE+") == std::string::npos;
    if (!plain || !std::isfinite(x) || !(x > 0)) {
        why = "'" + t + "' is not a voltage above 0 (such as 200 or 200V)";
        return false;
    }
    v = x;
    return true;
}

bool read_preset(const std::string& t, std::string& preset, std::string& why) {
    const std::string n = lower(t);
    if (n.empty() || n == "none") {
        preset.clear();
        return true;
    }
    std::string names;
    for (const parasitic_preset* p = parasitic_presets(); p->name; ++p) {
        if (n == p->name) {
            preset = p->name;
            return true;
        }
        names += std::string(names.empty() ? "" : ", ") + p->name;
    }
    why = "'" + t + "' is no parasitic preset (" + names + ", none or empty)";
    return false;
}

}  // namespace

bool parse_package_csv(const std::string& text, const std::string& file,
                       std::vector<package_rating>& table, std::string& error) {
    std::vector<package_rating> own;
    bool header = false, builtin = false, presets = false;
    int line_no = 0;
    std::size_t from = 0;
    auto fault = [&](const std::string& field, const std::string& why) {
        error = file + ": line " + std::to_string(line_no) + ": " +
                (field.empty() ? "" : "field " + field + ": ") + why;
        return false;
    };
    std::string line;
    while (next_table_line(text, from, line_no, line)) {
        if (line.find('\0') != std::string::npos) return fault("", "a NUL byte: not a text file");
        const std::vector<std::string> f = fields_of(line);
        if (!header) {
            std::vector<std::string> names;
            for (const std::string& x : f)
                names.push_back(lower(x));
            const std::vector<std::string> four = {"name", "power", "voltage", "limit"};
            presets = names.size() == 5 && names[4] == "parasitics";
            if (!(names.size() == 4 || presets) ||
                !std::equal(four.begin(), four.end(), names.begin()))
                return fault("", "the header is not " + std::string(HEADER));
            header = true;
            continue;
        }
        if (f.size() == 1 && lower(f[0]) == "builtin") {
            if (builtin) return fault("", "'builtin' is given twice");
            builtin = true;
            continue;
        }
        const std::size_t columns = presets ? 5 : 4;
        if (f.size() < 4 || f.size() > columns)
            return fault("", std::to_string(f.size()) + " fields where the header names " +
                                 std::to_string(columns));
        package_rating p{};
        std::string why;
        if (!read_name(f[0], why)) return fault("name", why);
        p.name = f[0];
        if (!read_power_rating(f[1], p.power_w, why)) return fault("power", why);
        if (!read_volts(f[2], p.limit_v, why)) return fault("voltage", why);
        const std::string kind = lower(f[3]);
        if (kind != "dc" && kind != "peak" && kind != "rms")
            return fault("limit", "'" + f[3] + "' is none of dc, peak, rms");
        p.rms = kind == "rms";
        if (f.size() == 5 && !read_preset(f[4], p.parasitics, why)) return fault("parasitics", why);
        if (find_package(own, p.name))
            return fault("name", "'" + p.name + "' is listed on an earlier line");
        if (own.size() >= static_cast<std::size_t>(MAX_PACKAGES))
            return fault("", "more than " + std::to_string(MAX_PACKAGES) + " packages");
        own.push_back(p);
    }
    if (!header) {
        error = file + ": empty: no header and no packages (the first line is " + HEADER + ")";
        return false;
    }
    if (own.empty() && !builtin) {
        error = file + ": no packages below the header";
        return false;
    }
    std::vector<package_rating> out;
    if (builtin) {
        for (const package_rating& p : package_table())
            if (!find_package(own, p.name)) out.push_back(p);
    }
    out.insert(out.end(), own.begin(), own.end());
    if (out.size() > static_cast<std::size_t>(MAX_PACKAGES)) {
        error = file + ": more than " + std::to_string(MAX_PACKAGES) +
                " packages with the built-in ones";
        return false;
    }
    std::stable_sort(out.begin(), out.end(), [](const package_rating& a, const package_rating& b) {
        if (a.power_w != b.power_w) return a.power_w < b.power_w;
        return a.peak_v() < b.peak_v();
    });
    table = out;
    return true;
}
