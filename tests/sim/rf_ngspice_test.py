#!/usr/bin/python3
"""Checks the printed SPICE cards and sweeps of the pads with ngspice's small-signal analysis.

Usage: rf_ngspice_test.py VELT

For each case `VELT design ... --spice --sparams --format json` prints the pad's SPICE
subcircuits with the parasitic model as elements (each part R in series with L_R, the pair in
parallel with C_R) and a sweep at a few frequencies, of the exact pad or, with --series, of the
chosen set. The card of the column swept goes into the netlist unchanged, inside two benches: a source of 2 V
behind Z1 at port 1 with Z2 at port 2, and a source of 2 V behind Z2 at port 2 with Z1 at port
1. Source and load float: each is between the two nodes of its port (p1p and p1n, p2p and p2n
of the balanced pads; p1 or p2 and com, the common terminal, of the others), and a 1 GOhm
bleeder from the source's negative node to ground is the only DC path (it carries no current,
as nothing else returns to ground). At each frequency of the sweep ngspice runs an
`ac` analysis of one point; from the node voltages:
    S21 = V2 sqrt(Z1 / Z2),  S12 = V1' sqrt(Z2 / Z1),  S11 = V1 - 1,  S22 = V2' - 1,
    Z at port 1 = V1 / ((2 - V1) / Z1),  Z at port 2 = V2' / ((2 - V2') / Z2),
which must agree with the printed sweep to 1e-9 relative (the reflections to 1e-12 besides,
as a matched pad's are 0 but for rounding), and so must the phases of the S-parameters.
The cases of --board print the board's elements in the card (CN_ capacitances from each node
to ground, LV_ vias; the ground of a balanced pad is a plane node inside the card that no port
touches); for them the group delay of S21 is checked against a central difference of
ngspice's phase as well.
Exits with 77 (skipped) when ngspice is not installed.
"""

import cmath
import json
import math
import re
import subprocess
import sys

from sim_support import SKIP_CODE, ac_runs, fail, find_ngspice, run_ngspice

TOL = 1e-9

# (type, Z1, Z2, DB, grid, parasitics[, standard values])
CASES = [
    ("pi", "50", "75", "10", "1e6:6e9:5", "Cp=5e-14,Ls=4e-10"),
    ("pi", "50", "75", "10", "1MHz:6GHz:5", "Cp=0.05p,Ls=0.4n", "E24"),
    ("bt", "50", "50", "10", "1MHz:6GHz:4", "chip0603", "E24"),
    ("h", "600", "600", "20", "1kHz:100MHz:4", "Cp=2p,Ls=100n", "E24"),
    ("t", "50", "75", "10", "1e6:6e9:4", "Cp=5e-14,Ls=4e-10"),
    ("bt", "50", "50", "10", "1e7:1e10:4", "Cp=1e-13,Ls=1e-9"),
    ("bt", "600", "600", "3", "1e3:1e6:3", "none"),
    ("h", "600", "600", "20", "1e3:1e8:4", "Cp=2e-12,Ls=1e-7"),
    ("h", "600", "600", "20", "1e3:1e6:2", "none"),
    ("o", "150", "600", "15", "1e3:1e8:4", "Cp=1e-12,Ls=5e-9"),
    ("o", "600", "600", "20", "1e3:1e6:2", "none"),
    ("l", "50", "75", "-", "1e6:6e9:4", "chip0603"),
    ("l", "8", "8", "6", "20:20000:3", "Cp=1e-9,Ls=1e-6"),
    # Below the minimum loss (5.72 dB between 50 and 75 ohm) an exact arm is negative: every
    # type that has such an arm writes its card as it is, and ngspice simulates it.
    ("t", "50", "75", "3", "1e3:1e6:2", "none"),
    ("pi", "50", "75", "3", "1e3:1e6:2", "none"),
    ("h", "50", "75", "3", "1e3:1e6:2", "none"),
    ("o", "50", "75", "3", "1e3:1e6:2", "none"),
    ("o", "75", "50", "3", "1e6:1e9:3", "Cp=1e-13,Ls=1e-9"),
    # Arms below --min-r are links: a 0 ohm chip part with its package's Ls and Cp, in the
    # series arms of a T and the bridge of a bridged-T.
    ("t", "50", "50", "0.01", "1e6:6e9:4", "chip0402", "E24"),
    ("bt", "50", "50", "0.01", "1e6:6e9:4", "Cp=1e-13,Ls=1e-9", "E24"),
]

# The same with the board of --board: (type, Z1, Z2, DB, grid, parasitics, standard values or
# None, board). Every type, each shunt arm's via, standard values, a board of capacitance or of
# vias alone, and DC, where the vias are wires and the balanced pads' plane floats.
BOARD_CASES = [
    ("pi", "50", "50", "10", "1e6:6e9:4", "chip0402", "E24", "Cn=0.1p,Lv=0.3n"),
    ("pi", "50", "75", "10", "0:6e9:3", "none", None, "fr4-0.2mm"),
    ("t", "50", "75", "10", "1e6:6e9:4", "Cp=5e-14,Ls=4e-10", None, "fr4-1.6mm"),
    ("bt", "50", "50", "20", "1e7:1e10:4", "chip0603", "E24", "Cn=0.2p,Lv=0.5n"),
    ("l", "50", "75", "-", "1e6:6e9:4", "none", None, "Lv=1n"),
    ("l", "50", "50", "6", "1e6:6e9:3", "chip0402", None, "Cn=0.1p"),
    ("h", "600", "150", "20", "0:1e9:4", "Cp=2e-12,Ls=1e-7", None, "Cn=1p,Lv=1n"),
    ("h", "600", "600", "20", "1e3:1e9:4", "none", "E12", "fr4-1.6mm"),
    ("o", "150", "600", "15", "0:1e9:4", "Cp=1e-12,Ls=5e-9", None, "Cn=0.5p"),
]


def run_velt(velt, case):
    """The report as {"sweep": the sweep, "spice_parasitic": the card of the column swept}."""
    kind, z1, z2, level, grid, model = case[:6]
    series = case[6] if len(case) > 6 else None
    board = case[7] if len(case) > 7 else None
    args = [velt, "design", z1, z2] + ([] if level == "-" else [level]) + [
        "--type", kind, "--spice", "--sparams", "--freq", grid, "--parasitics", model,
        "--format", "json"] + (["--series", series] if series else []) + (
        ["--board", board] if board else ["--log"])
    proc = subprocess.run(args, capture_output=True, text=True, timeout=60)
    if proc.returncode != 0:
        fail("%s: status %d: %s" % (case, proc.returncode, proc.stderr))
    report = json.loads(proc.stdout)
    sweep = report["sweeps"][0]
    pad = report["pads"][0]
    name = next(c["spice_name"] for c in pad["columns"] if c["column"] == sweep["column"])
    lines = pad["spice"].splitlines()
    first = next(i for i, line in enumerate(lines) if line.split()[:2] == [".subckt", name])
    last = next(i for i, line in enumerate(lines) if line.split() == [".ends", name])
    return {"sweep": sweep, "spice_parasitic": "\n".join(lines[first:last + 1]),
            "board": sweep["board"]}


# The arms of each type that go to ground, each through a via on a board.
SHUNT_ARMS = {"t": 1, "pi": 2, "bt": 1, "l": 1, "h": 0, "o": 0}


def check_board_elements(case, card, board, errors):
    """The board as the card must hold it: Cn from every node (but ground, and the inner nodes of
    a part's own model, R1_x) to ground, which is com, or on a balanced pad a node "plane" that
    no part touches; on a single-ended pad a via LV_<arm> of Lv from each shunt arm's land
    <arm>_v to com, and no part to com itself."""
    kind = case[0]
    ground = "plane" if kind in ("h", "o") else "com"
    elements = [line.split() for line in card.splitlines()
                if line and line[0] not in "*." and len(line.split()) == 4]
    parts = [e for e in elements if not e[0].startswith(("CN_", "LV_"))]
    nodes = {n for e in parts for n in e[1:3]} | ({"com"} if ground == "com" else set())
    caps = {e[0]: (e[1], e[2], float(e[3])) for e in elements if e[0].startswith("CN_")}
    want_caps = {} if board["cn_farad"] == 0 else {
        "CN_" + n: (n, ground, board["cn_farad"]) for n in nodes
        if n != ground and not n.endswith("_x")}
    vias = {e[0]: (e[1], e[2], float(e[3])) for e in elements if e[0].startswith("LV_")}
    lands = sorted(n for n in nodes if n.endswith("_v"))
    want_vias = {} if board["lv_henry"] == 0 else {
        "LV_" + n[:-2]: (n, "com", board["lv_henry"]) for n in lands}
    if caps != want_caps or vias != want_vias or \
            len(want_vias) != (SHUNT_ARMS[kind] if board["lv_henry"] else 0) or \
            (want_vias and any("com" in e[1:3] for e in parts)) or \
            any(ground in e[1:3] for e in parts if ground == "plane"):
        errors.append("%r: the board's elements of the card:\n%s" % (case, card))


def netlist(k, out, z1, z2):
    """The card inside subcircuit case<k> with its two benches, and the ports' node names."""
    card = out["spice_parasitic"]
    m = re.search(r"^\.subckt (\S+) (.*)$", card, re.M)
    name, ports = m.group(1), m.group(2).split()
    lines = [".subckt case%d" % k] + card.splitlines()
    nodes = {}
    for bench, zs, zl in ((1, z1, z2), (2, z2, z1)):
        src, far = "s%d" % bench, "f%d" % bench
        if ports == ["p1p", "p1n", "p2p", "p2n"]:
            a = (src + "p", src + "n")
            b = (far + "p", far + "n")
            p1, p2 = (a, b) if bench == 1 else (b, a)
            pins = [p1[0], p1[1], p2[0], p2[1]]
        elif ports == ["p1", "p2", "com"]:
            # The common terminal is a node of the bench, not ground: a card that tied it to
            # ground (as a port named gnd would be) sends the current through the bleeder.
            com = "c%d" % bench
            a, b = (src, com), (far, com)
            p1, p2 = (a, b) if bench == 1 else (b, a)
            pins = [p1[0], p2[0], com]
        else:
            fail("card %s has ports %r" % (name, ports))
        lines += ["V%s e%s %s AC 2" % (src, src, a[1]), "RS%s e%s %s %r" % (src, src, a[0], zs),
                  "RL%s %s %s %r" % (far, b[0], b[1], zl), "RB%s %s 0 1e9" % (src, a[1]),
                  "X%d %s %s" % (bench, " ".join(pins), name)]
        nodes[bench] = (a, b)
    lines += [".ends case%d" % k, "Xcase%d case%d" % (k, k)]
    return lines, nodes


def voltage(values, k, pair):
    return values["v(xcase%d.%s)" % (k, pair[0])] - values["v(xcase%d.%s)" % (k, pair[1])]


def simulate(ngspice, k, case, lines, probes, freqs):
    """ngspice's node voltages at each frequency, one `ac` analysis of one point each."""
    control = [".control", "set numdgt=15"]
    for f in freqs:
        control += ["ac lin 1 %r %r" % (f, f), "print " + " ".join(probes)]
    text = "\n".join(["* velt pad %r" % (case,)] + lines + control +
                     ["quit 0", ".endc", ".end", ""])
    proc = run_ngspice(ngspice, text, timeout=120)
    runs = ac_runs(proc.stdout)
    if proc.returncode != 0 or len(runs) != len(freqs) or \
            any(set(r) != set(probes) for r in runs):
        fail("%r: ngspice (status %d) gave %d of %d runs:\n%s\n%s" % (
            case, proc.returncode, len(runs), len(freqs), proc.stdout[-3000:],
            proc.stderr[-2000:]))
    return runs


def phase_deg(z):
    return math.degrees(cmath.phase(z))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    ngspice = find_ngspice()
    if ngspice is None:
        return SKIP_CODE
    errors = []
    compared, worst = 0, 0.0
    for k, case in enumerate(CASES + BOARD_CASES):
        out = run_velt(sys.argv[1], case)
        z1, z2 = float(case[1]), float(case[2])
        lines, nodes = netlist(k, out, z1, z2)
        if len(case) > 7:
            check_board_elements(case, out["spice_parasitic"], out["board"], errors)
        probes = sorted({"v(xcase%d.%s)" % (k, n) for bench in nodes.values() for pair in bench
                         for n in pair})
        points = out["sweep"]["points"]
        freqs = [p["freq_hz"] for p in points]
        # ngspice has no `ac` analysis at 0 Hz of a node that only capacitors touch (the plane
        # of a balanced pad on a board): DC is simulated at 10 uHz, where the capacitances of the
        # cases change the voltages by less than 1e-13.
        runs = simulate(ngspice, k, case, lines, probes, [f or 1e-5 for f in freqs])
        (a1, b1), (a2, b2) = nodes[1], nodes[2]
        for p, values in zip(points, runs):
            v1, v2 = voltage(values, k, a1), voltage(values, k, b1)  # bench 1: port 1, port 2
            w2, w1 = voltage(values, k, a2), voltage(values, k, b2)  # bench 2: port 2, port 1
            sim = {"s21": v2 * (z1 / z2) ** 0.5, "s12": w1 * (z2 / z1) ** 0.5,
                   "s11": v1 - 1, "s22": w2 - 1,
                   "z_port1_ohm": v1 / ((2 - v1) / z1), "z_port2_ohm": w2 / ((2 - w2) / z2)}
            for key, want in sim.items():
                got = complex(*p[key])
                compared += 1
                # A reflection of a matched pad is 0 but for rounding: 1e-12 absolute.
                floor = 1e-12 if key in ("s11", "s22") else 0.0
                if abs(want) > 1e-6:
                    worst = max(worst, abs(got - want) / abs(want))
                if abs(got - want) > TOL * abs(want) + floor:
                    errors.append("%r at %g Hz: %s %r, ngspice %r (%.3g relative)" % (
                        case, p["freq_hz"], key, got, want, abs(got - want) / abs(want)))
                # The phase, where there is one to speak of.
                if key.startswith("s") and abs(want) > 1e-6:
                    diff = abs((p[key + "_deg"] - phase_deg(want) + 180) % 360 - 180)
                    if diff > math.degrees(TOL + floor / abs(want)):
                        errors.append("%r at %g Hz: %s_deg %r, ngspice %r" % (
                            case, p["freq_hz"], key, p[key + "_deg"], phase_deg(want)))
        if len(case) > 7:
            # The group delay of S21 against a central difference of ngspice's phase at
            # f (1 +- 1e-6), and at DC from +-10 uHz.
            steps = [f * 1e-6 if f > 0 else 1e-5 for f in freqs]
            above = simulate(ngspice, k, case, lines, probes, [f + h for f, h in zip(freqs, steps)])
            below = simulate(ngspice, k, case, lines, probes,
                             [abs(f - h) for f, h in zip(freqs, steps)])
            for p, f, h, va, vb in zip(points, freqs, steps, above, below):
                ua, ub = voltage(va, k, b1), voltage(vb, k, b1)
                # At DC the phase below is that at +h, conjugated: arg S21(-w) = -arg S21(w).
                dphi = cmath.phase(ua / (ub.conjugate() if f == 0 else ub))
                want = -dphi / (2 * math.pi * 2 * h)
                got = float(p["group_delay_s"])
                compared += 1
                if abs(got - want) > 1e-5 * abs(want) + 1e-22:
                    errors.append("%r at %g Hz: group delay %r, ngspice's phase gives %r" % (
                        case, f, got, want))
    if errors:
        fail("\n".join(errors))
    print("ok: %d values agree with ngspice, at most %.3g relative" % (compared, worst))
    return 0


if __name__ == "__main__":
    sys.exit(main())
