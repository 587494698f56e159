#include "engine/pad_spice.h"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "engine/number_format.h"

std::string negative_part_comment(const std::string& part) {
    return "* " + part + " is negative (below the minimum loss): no passive part\n";
}

std::string spice_card(const pad_network& n, const std::string& name, const std::string& title,
                       const parasitics& model) {
    for (const circuit_part& p : n.c.parts) {
        if (std::isnan(p.ohms))
            return "* " + title + ": a resistor is not a number, no subcircuit\n";
    }
    const bool with_model = model.cp_farad > 0 || model.ls_henry > 0;
    std::string s = "* " + title + "\n";
    s += n.balanced ? "* ports: p1p p1n port 1, p2p p2n port 2 (balanced, no common terminal)\n"
                    : "* ports: p1 port 1, p2 port 2, com the common terminal of both ports\n";
    if (with_model) {
        s += "* each part: R in series with Ls = " + shortest_number(model.ls_henry) +
             " H, in parallel with Cp = " + shortest_number(model.cp_farad) + " F\n";
    }
    const board_parasitics& board = n.board;
    if (n.balanced && board.cn_farad > 0) {
        s += "* board: CN_node Cn = " + shortest_number(board.cn_farad) +
             " F from each node to plane, a ground plane\n* under both legs tied to neither "
             "port; no vias (the shunt arms go from leg to leg)\n";
    } else if (!n.balanced) {
        if (board.cn_farad > 0)
            s += "* board: CN_node Cn = " + shortest_number(board.cn_farad) +
                 " F from each node to com, the ground\n";
        if (board.lv_henry > 0)
            s += "* board: LV_arm Lv = " + shortest_number(board.lv_henry) +
                 " H, the via from each shunt arm's land arm_v to com\n";
    }
    s += ".subckt " + name + (n.balanced ? " p1p p1n p2p p2n\n" : " p1 p2 com\n");
    for (std::size_t i = 0; i < n.c.parts.size(); ++i) {
        const circuit_part& p = n.c.parts[i];
        const std::string& part = n.part_name[i];
        const std::string a = n.node_name[static_cast<std::size_t>(p.a)];
        const std::string b = n.node_name[static_cast<std::size_t>(p.b)];
        if (p.ohms == 0) {
            // A link is a 0 ohm part: under the model it keeps its package's Ls and Cp, as the
            // solver gives it.
            s += "* " + part + " is a link\n";
            if (model.ls_henry > 0) {
                const std::string x = part + "_x";
                s += "V_" + part + " " + a + " " + x + " 0\n";
                s += "L_" + part + " " + x + " " + b + " " + shortest_number(model.ls_henry) + "\n";
            } else {
                s += "V_" + part + " " + a + " " + b + " 0\n";
            }
            if (model.cp_farad > 0)
                s += "C_" + part + " " + a + " " + b + " " + shortest_number(model.cp_farad) + "\n";
            continue;
        }
        if (p.ohms < 0) s += negative_part_comment(part);
        if (std::isinf(p.ohms)) {
            s += "* " + part + " is open\n";
        } else if (model.ls_henry > 0) {
            const std::string x = part + "_x";
            s += part + " " + a + " " + x + " " + shortest_number(p.ohms) + "\n";
            s += "L_" + part + " " + x + " " + b + " " + shortest_number(model.ls_henry) + "\n";
        } else {
            s += part + " " + a + " " + b + " " + shortest_number(p.ohms) + "\n";
        }
        if (model.cp_farad > 0)
            s += "C_" + part + " " + a + " " + b + " " + shortest_number(model.cp_farad) + "\n";
    }
    for (std::size_t i = 0; i < n.c.reactances.size(); ++i) {
        const circuit_reactance& r = n.c.reactances[i];
        s += n.reactance_name[i] + " " + n.node_name[static_cast<std::size_t>(r.a)] + " " +
             n.node_name[static_cast<std::size_t>(r.b)] + " " + shortest_number(r.value) + "\n";
    }
    return s + ".ends " + name + "\n";
}
