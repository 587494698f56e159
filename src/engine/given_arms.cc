#include "engine/given_arms.h"

#include <cmath>
#include <vector>

#include "engine/pad_circuits.h"
#include "engine/units.h"

namespace {

const char NOT_AN_ARM[] =
    "is not an arm: write ohms (4k7), two parts in series (390+200) or in parallel (12k||620), "
    "0 for a link, or open";

enum class part { ok, unreadable, not_finite, negative, zero, out_of_range };

// One value in ohms, as the whole text.
part read_part(const std::string& text, double& ohms) {
    switch (parse_ohms(text.c_str(), ohms)) {
        case unit_error::none:
            break;
        case unit_error::not_finite:
            return part::not_finite;
        case unit_error::not_a_number:
        case unit_error::unit_case:
            return part::unreadable;
    }
    if (ohms < 0) return part::negative;
    if (ohms == 0) return part::zero;
    if (ohms < GIVEN_LEAST_OHMS || ohms > GIVEN_MOST_OHMS) return part::out_of_range;
    return part::ok;
}

// Where the two parts of a series pair meet: a '+' after the first character that is not the
// sign of an exponent ("1e+3+220").
std::size_t plus_at(const std::string& s) {
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i] == '+' && s[i - 1] != 'e' && s[i - 1] != 'E') return i;
    return std::string::npos;
}

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

bool same_letters(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != b[i]) return false;
    }
    return i == a.size() && !b[i];
}

}  // namespace

bool read_given_arm(const char* text, pad_arm& arm, std::string& why) {
    const std::string s(text);
    if (same_letters(s, "open")) {
        arm = open_arm();
        return true;
    }
    const std::size_t bars = s.find("||");
    const std::size_t plus = bars == std::string::npos ? plus_at(s) : std::string::npos;
    if (bars == std::string::npos && plus == std::string::npos) {
        double v = 0;
        switch (read_part(s, v)) {
            case part::ok:
                arm = resistor_arm(single_arm(v));
                return true;
            case part::zero:
                arm = link_arm();
                return true;
            case part::unreadable:
                why = NOT_AN_ARM;
                return false;
            case part::not_finite:
                why = "is not finite";
                return false;
            case part::negative:
                why = "is negative";
                return false;
            case part::out_of_range:
                why = "is not from 1e-12 to 1e12 ohm (0 is a link)";
                return false;
        }
    }
    const std::size_t cut = bars == std::string::npos ? plus : bars;
    const std::string sides[2] = {s.substr(0, cut), s.substr(cut + (bars == cut ? 2 : 1))};
    double v[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const std::string& side = sides[k];
        // A part of a pair is a plain value: no sign, and no pair of its own ("1++2").
        if (side.empty() || side[0] == '+') {
            why = NOT_AN_ARM;
            return false;
        }
        const part got = read_part(side[0] == '-' ? side.substr(1) : side, v[k]);
        if (side[0] == '-' && got != part::unreadable) {
            why = "has a negative part";
            return false;
        }
        if (!is_ascii_digit(side[0]) && side[0] != '.') {
            why = NOT_AN_ARM;
            return false;
        }
        switch (got) {
            case part::ok:
                break;
            case part::unreadable:
                why = NOT_AN_ARM;
                return false;
            case part::not_finite:
                why = "has a part that is not finite";
                return false;
            case part::negative:
                why = "has a negative part";
                return false;
            case part::zero:
                why = "has a part of 0 ohm (a link is 0 alone)";
                return false;
            case part::out_of_range:
                why = "has a part that is not from 1e-12 to 1e12 ohm";
                return false;
        }
    }
    arm =
        resistor_arm(two_part_arm(bars == cut ? arm_join::parallel : arm_join::series, v[0], v[1]));
    return true;
}

pad_design given_design(const design_request& req) {
    pad_design d{};
    d.type = req.types[0];
    d.arm_count = topology_row_of(d.type).arm_count;
    for (int i = 0; i < d.arm_count && i < static_cast<int>(req.given.size()); ++i)
        d.arm[i] = pad_arm_ohms(req.given[static_cast<std::size_t>(i)]);
    if (d.type == pad_topology::l) {
        const int series_port = req.orient_given ? req.orient : req.z2 > req.z1 ? 2 : 1;
        d.l_shunt_port = 3 - series_port;
        d.matched_port = req.z1 == req.z2 ? series_port : 0;
    }
    return d;
}

std::string given_refusal(const design_request& req) {
    const pad_design d = given_design(req);
    arm_parts parts[4];
    for (int i = 0; i < d.arm_count; ++i)
        parts[i] = req.given[static_cast<std::size_t>(i)].parts;
    const pad_performance p = analyse_circuit(pad_network_of(d, parts).c, req.z1, req.z2);
    if (std::isfinite(p.insertion_loss_db)) return "";
    // "with R1 open, R2 open and R3 a link"
    std::vector<std::string> which;
    for (int i = 0; i < d.arm_count; ++i) {
        const arm_kind k = req.given[static_cast<std::size_t>(i)].kind;
        if (k == arm_kind::link || k == arm_kind::open)
            which.push_back(arm_label(d, i) + (k == arm_kind::link ? " a link" : " open"));
    }
    std::string s = "the " + std::string(topology_name(d.type));
    for (std::size_t i = 0; i < which.size(); ++i)
        s += (i == 0 ? " with " : i + 1 == which.size() ? " and " : ", ") + which[i];
    return s + " passes no power from port 1 to port 2";
}
