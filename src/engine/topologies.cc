#include "engine/topologies.h"

#include <cmath>
#include <iterator>

#include "engine/number_format.h"
#include "engine/pad_analysis.h"
#include "engine/pad_synthesis.h"

namespace {

// The voltage ratio of a loss between equal impedances: 10^(dB/20).
double voltage_ratio(double level_db) {
    return fp_exp10(double(level_db) / 20);
}

pad_design make(pad_topology type, int arms, double a0, double a1, double a2 = 0, double a3 = 0) {
    pad_design d{};
    d.type = type;
    d.arm_count = arms;
    d.arm[0] = (a0);
    d.arm[1] = (a1);
    d.arm[2] = (a2);
    d.arm[3] = (a3);
    d.l_shunt_port = 0;
    d.matched_port = 0;
    return d;
}

}  // namespace

const topology_row TOPOLOGIES[6] = {
    {pad_topology::t,
     "t",
     "T-pad",
     3,
     {"series arm at port 1", "series arm at port 2", "shunt arm"},
     false,
     4,
     {"com", "p1", "p2", "mid"},
     3,
     {{0, NODE_P1, NODE_MID, ""}, {1, NODE_MID, NODE_P2, ""}, {2, NODE_MID, NODE_COM, ""}}},
    {pad_topology::pi,
     "pi",
     "Pi-pad",
     3,
     {"shunt arm across port 1", "shunt arm across port 2", "series arm"},
     false,
     3,
     {"com", "p1", "p2"},
     3,
     {{0, NODE_P1, NODE_COM, ""}, {1, NODE_P2, NODE_COM, ""}, {2, NODE_P1, NODE_P2, ""}}},
    {pad_topology::bridged_t,
     "bt",
     "Bridged-T pad",
     4,
     {"series arm at port 1", "series arm at port 2", "bridge from port 1 to port 2", "shunt arm"},
     false,
     4,
     {"com", "p1", "p2", "mid"},
     4,
     {{0, NODE_P1, NODE_MID, ""},
      {1, NODE_MID, NODE_P2, ""},
      {2, NODE_P1, NODE_P2, ""},
      {3, NODE_MID, NODE_COM, ""}}},
    {pad_topology::h,
     "h",
     "H-pad",
     3,
     {"each leg at port 1", "each leg at port 2", "across the junctions of the legs"},
     true,
     6,
     {"p1n", "p1p", "p2p", "p2n", "mp", "mn"},
     5,
     {{0, NODE_P1P, NODE_MP, "p"},
      {0, NODE_P1N, NODE_MN, "n"},
      {1, NODE_MP, NODE_P2P, "p"},
      {1, NODE_MN, NODE_P2N, "n"},
      {2, NODE_MP, NODE_MN, ""}}},
    {pad_topology::o,
     "o",
     "O-pad",
     3,
     {"across port 1", "across port 2", "each leg between the ports"},
     true,
     4,
     {"p1n", "p1p", "p2p", "p2n"},
     4,
     {{0, NODE_P1P, NODE_P1N, ""},
      {1, NODE_P2P, NODE_P2N, ""},
      {2, NODE_P1P, NODE_P2P, "p"},
      {2, NODE_P1N, NODE_P2N, "n"}}},
    {pad_topology::l,
     "l",
     "L-pad",
     2,
     {"series arm at port %", "shunt arm across port %"},
     false,
     3,
     {"com", "p1", "p2"},
     2,
     {{0, NODE_P1, NODE_P2, ""}, {1, NODE_P2, NODE_COM, ""}}},
};

const topology_row& topology_row_of(pad_topology type) {
    for (const topology_row& r : TOPOLOGIES)
        if (r.type == type) return r;
    return TOPOLOGIES[0];
}

std::string topology_keys(const char* between, const char* last) {
    std::string s;
    const std::size_t n = std::size(TOPOLOGIES);
    for (std::size_t i = 0; i < n; ++i)
        s += (i == 0 ? "" : i + 1 == n ? last : between) + std::string(TOPOLOGIES[i].key);
    return s;
}

const char* topology_key(pad_topology type) {
    return topology_row_of(type).key;
}

const char* topology_name(pad_topology type) {
    return topology_row_of(type).name;
}

bool topology_of_key(const std::string& key, pad_topology& type) {
    for (const topology_row& r : TOPOLOGIES) {
        if (key == r.key) {
            type = r.type;
            return true;
        }
    }
    return false;
}

std::string arm_label(const pad_design& d, int arm) {
    (void)d;
    return "R" + std::to_string(arm + 1);
}

std::string arm_role(const pad_design& d, int arm) {
    std::string role = topology_row_of(d.type).role[arm];
    // The L-pad's series arm is at the port its shunt arm is not across.
    const std::size_t at = role.find('%');
    if (at != std::string::npos)
        role.replace(at, 1, std::to_string(arm == 1 ? d.l_shunt_port : 3 - d.l_shunt_port));
    return role;
}

int arm_legs(const pad_design& d, int arm) {
    const topology_row& r = topology_row_of(d.type);
    int legs = 0;
    for (int k = 0; k < r.place_count; ++k)
        legs += r.place[k].arm == arm;
    return legs;
}

std::string topology_refusal(pad_topology type, double z1, double z2, double level_db,
                             bool level_given) {
    const bool equal = z1 == z2;
    if (type == pad_topology::bridged_t && !equal)
        return "the bridged-T pad needs equal port impedances (Z1 = Z2)";
    if (type == pad_topology::l && !equal) {
        const double least = minimum_loss_db(z1, z2);
        if (level_given && text_number(level_db) != text_number(least))
            return "between unequal ports the matched L-pad exists only at the minimum loss of " +
                   text_number(least) + " dB; leave out DB or give that loss";
        return "";
    }
    if (!level_given) return "DB is required for the " + std::string(topology_name(type));
    if ((type == pad_topology::bridged_t || type == pad_topology::l) && !(level_db > 0))
        return "the " + std::string(topology_name(type)) + " needs a loss above 0 dB";
    return "";
}

std::vector<pad_topology> all_topologies(double z1, double z2, double level_db, bool level_given,
                                         std::vector<std::string>& left_out) {
    std::vector<pad_topology> types;
    for (const topology_row& n : TOPOLOGIES) {
        const std::string why = topology_refusal(n.type, z1, z2, level_db, level_given);
        if (why.empty()) {
            types.push_back(n.type);
        } else {
            left_out.push_back(std::string("no ") + n.name + ": " + why);
        }
    }
    return types;
}

pad_design design_topology(pad_topology type, double z1, double z2, double level_db, int orient) {
    switch (type) {
        case pad_topology::t:
        case pad_topology::h: {
            const arm_triple r = t_pad_arms(z1, z2, level_db);
            if (type == pad_topology::t) return make(type, 3, r.r[0], r.r[1], r.r[2]);
            return make(type, 3, double(r.r[0]) / 2, double(r.r[1]) / 2, r.r[2]);
        }
        case pad_topology::pi:
        case pad_topology::o: {
            const arm_triple r = pi_pad_arms(z1, z2, level_db);
            if (type == pad_topology::pi) return make(type, 3, r.r[0], r.r[1], r.r[2]);
            return make(type, 3, r.r[0], r.r[1], double(r.r[2]) / 2);
        }
        case pad_topology::bridged_t: {
            // Z0 series arms; the bridge Z0 (K - 1) and the shunt arm Z0 / (K - 1) are duals
            // (their product is Z0^2), which makes the input Z0 at every loss.
            const double z0 = z1, k1 = voltage_ratio(level_db) - 1;
            return make(type, 4, z0, z0, z0 * k1, z0 / k1);
        }
        case pad_topology::l: {
            pad_design d;
            if (z1 != z2) {
                // Series arm at the higher impedance, shunt arm across the lower.
                const l_pad l = minimum_loss_pad(z1, z2);
                d = make(type, 2, l.series, l.shunt);
                d.l_shunt_port = z1 > z2 ? 2 : 1;
                return d;
            }
            // Matched at one port: series Z0 (K - 1) / K at that port, shunt Z0 / (K - 1)
            // across the other. The matched port sees Z0 and the voltage falls by K; the pad's
            // loss between a Z0 source and a Z0 load is the same either way round.
            const double z0 = z1, k = voltage_ratio(level_db);
            d = make(type, 2, z0 * (k - 1) / k, z0 / (k - 1));
            d.matched_port = orient == 2 ? 2 : 1;
            d.l_shunt_port = 3 - d.matched_port;
            return d;
        }
    }
    return make(type, 3, 0, 0, 0);
}

double design_level_db(pad_topology type, double z1, double z2, double level_db) {
    if (type == pad_topology::l && z1 != z2) return minimum_loss_db(z1, z2);
    return level_db;
}
