#include "engine/stock.h"

#include <algorithm>
#include <cmath>

#include "engine/table_text.h"
#include "engine/units.h"

namespace {

enum column_kind { COL_VALUE, COL_COUNT, COL_RATING, COL_TOLERANCE, COL_PACKAGE, COL_KINDS };
const char* const column_names[COL_KINDS] = {"value", "count", "rating", "tolerance", "package"};

// A value above 0 in ohms, false with the reason otherwise.
bool read_value(const std::string& text, double& ohms, std::string& why) {
    double v = 0;
    if (text.empty()) {
        why = "no value";
        return false;
    }
    if (parse_ohms(text.c_str(), v) != unit_error::none || !std::isfinite(v)) {
        why = "'" + text + "' is not a value in ohms (" + OHMS_SPELLING + ")";
        return false;
    }
    if (!(v > 0)) {
        why = "'" + text + "' is not above 0";
        return false;
    }
    ohms = v;
    return true;
}

bool read_count(const std::string& text, int& count, std::string& why) {
    long n = 0;
    bool digits = !text.empty() && text.size() <= 9;
    for (char c : text) {
        digits = digits && c >= '0' && c <= '9';
        if (digits) n = n * 10 + (c - '0');
    }
    if (!digits || n < 1) {
        why = "'" + text + "' is not a whole number above 0";
        return false;
    }
    count = static_cast<int>(n);
    return true;
}

bool read_tolerance(const std::string& text, double& pct, std::string& why) {
    std::string t = text;
    if (!t.empty() && t.back() == '%') t.pop_back();
    char* end = nullptr;
    const double v = t.empty() ? 0 : std::strtod(t.c_str(), &end);
    const bool plain = !t.empty() && end && *end == '\0' &&
                       t.find_first_not_of("0123456789.") == std::string::npos;
    if (!plain || !(v > 0) || !(v < 100)) {
        why = "'" + text + "' is not a tolerance in per cent above 0 and below 100";
        return false;
    }
    pct = v;
    return true;
}

bool add_item(part_stock& out, const stock_item& item) {
    for (const stock_item& s : out.items)
        if (s.ohms == item.ohms) return false;
    out.items.push_back(item);
    return true;
}

void sort_items(part_stock& out) {
    std::sort(out.items.begin(), out.items.end(),
              [](const stock_item& a, const stock_item& b) { return a.ohms < b.ohms; });
}

}  // namespace

const stock_item* part_stock::find(double ohms) const {
    auto it = std::lower_bound(items.begin(), items.end(), ohms,
                               [](const stock_item& s, double v) { return s.ohms < v; });
    return it != items.end() && it->ohms == ohms ? &*it : nullptr;
}

bool parse_stock_csv(const std::string& text, const std::string& file, part_stock& out,
                     std::string& error) {
    out = part_stock{};
    out.name = file;
    int column_of[COL_KINDS];
    for (int& c : column_of)
        c = -1;
    bool header = false;
    int line_no = 0;
    std::size_t from = 0;
    std::size_t columns = 0;
    auto fault = [&](const std::string& field, const std::string& why) {
        error = file + ": line " + std::to_string(line_no) + ": " +
                (field.empty() ? "" : "field " + field + ": ") + why;
        return false;
    };
    std::string line;
    while (next_table_line(text, from, line_no, line)) {
        const std::vector<std::string> f = fields_of(line);
        if (!header) {
            for (std::size_t i = 0; i < f.size(); ++i) {
                const std::string name = lower(f[i]);
                int kind = -1;
                for (int k = 0; k < COL_KINDS; ++k)
                    if (name == column_names[k]) kind = k;
                if (kind < 0)
                    return fault("", "the header names a column '" + f[i] +
                                         "' that is none of value, count, rating, tolerance, "
                                         "package");
                if (column_of[kind] >= 0)
                    return fault("", "the header names the column '" + name + "' twice");
                column_of[kind] = static_cast<int>(i);
            }
            if (column_of[COL_VALUE] < 0)
                return fault("",
                             "the header has no column 'value' (the first line names the "
                             "columns: value, and any of count, rating, tolerance, package)");
            columns = f.size();
            header = true;
            continue;
        }
        if (f.size() > columns)
            return fault("", std::to_string(f.size()) + " fields where the header names " +
                                 std::to_string(columns));
        auto field = [&](int kind) -> std::string {
            const int at = column_of[kind];
            return at >= 0 && static_cast<std::size_t>(at) < f.size()
                       ? f[static_cast<std::size_t>(at)]
                       : std::string();
        };
        stock_item item;
        std::string why;
        if (!read_value(field(COL_VALUE), item.ohms, why)) return fault("value", why);
        if (!field(COL_COUNT).empty() && !read_count(field(COL_COUNT), item.count, why))
            return fault("count", why);
        if (!field(COL_RATING).empty() && !read_power_rating(field(COL_RATING), item.rating_w, why))
            return fault("rating", why);
        if (!field(COL_TOLERANCE).empty() &&
            !read_tolerance(field(COL_TOLERANCE), item.tolerance_pct, why))
            return fault("tolerance", why);
        item.package = field(COL_PACKAGE);
        if (!add_item(out, item))
            return fault("value", "'" + field(COL_VALUE) + "' is listed on an earlier line");
    }
    if (!header) {
        error = file +
                ": empty: no header and no parts (the first line names the columns: "
                "value, and any of count, rating, tolerance, package)";
        return false;
    }
    if (out.items.empty()) {
        error = file + ": no parts below the header";
        return false;
    }
    sort_items(out);
    return true;
}

bool parse_stock_list(const std::string& text, part_stock& out, std::string& error) {
    out = part_stock{};
    out.name = "inline";
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        const std::string word =
            text.substr(from, comma == std::string::npos ? comma : comma - from);
        stock_item item;
        std::string why;
        if (!read_value(word, item.ohms, why)) {
            error = "--stock: " + why;
            return false;
        }
        if (!add_item(out, item)) {
            error = "--stock: '" + word + "' is listed twice";
            return false;
        }
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    sort_items(out);
    return true;
}

bool parse_series_list(const std::string& text, std::vector<const e_series*>& out,
                       std::string& bad_name) {
    out.clear();
    std::size_t from = 0;
    for (;;) {
        const std::size_t plus = text.find('+', from);
        const std::string name = text.substr(from, plus == std::string::npos ? plus : plus - from);
        const e_series* s = find_series(name.c_str());
        if (!s || std::find(out.begin(), out.end(), s) != out.end()) {
            bad_name = name;
            return false;
        }
        out.push_back(s);
        if (plus == std::string::npos) return true;
        from = plus + 1;
    }
}

const e_series* stock_series() {
    static const e_series stock = {"stock", 24};
    return &stock;
}
