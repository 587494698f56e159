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
    S21 = V2 sqrt(Z1 / Z2),  S12 = V1' sqrt(Z2 / Z1),
    Z at port 1 = V1 / ((2 - V1) / Z1),  Z at port 2 = V2' / ((2 - V2') / Z2),
which must agree with the printed sweep to 1e-9 relative.
Exits with 77 (skipped) when ngspice is not installed.
"""

import json
import re
import subprocess
import sys

from sim_support import SKIP_CODE, fail, find_ngspice, run_ngspice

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
]


def run_velt(velt, case):
    """The report as {"sweep": the sweep, "spice_parasitic": the card of the column swept}."""
    kind, z1, z2, level, grid, model = case[:6]
    args = [velt, "design", z1, z2] + ([] if level == "-" else [level]) + [
        "--type", kind, "--spice", "--sparams", "--freq", grid, "--log", "--parasitics", model,
        "--format", "json"] + (["--series", case[6]] if len(case) > 6 else [])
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
    return {"sweep": sweep, "spice_parasitic": "\n".join(lines[first:last + 1])}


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


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    ngspice = find_ngspice()
    if ngspice is None:
        return SKIP_CODE
    errors = []
    compared, worst = 0, 0.0
    for k, case in enumerate(CASES):
        out = run_velt(sys.argv[1], case)
        z1, z2 = float(case[1]), float(case[2])
        lines, nodes = netlist(k, out, z1, z2)
        probes = sorted({"v(xcase%d.%s)" % (k, n) for bench in nodes.values() for pair in bench
                         for n in pair})
        control = [".control", "set numdgt=15"]
        points = out["sweep"]["points"]
        for p in points:
            f = repr(p["freq_hz"])
            control += ["ac lin 1 %s %s" % (f, f), "print " + " ".join(probes)]
        text = "\n".join(["* velt pad %r" % (case,)] + lines + control +
                         ["quit 0", ".endc", ".end", ""])
        proc = run_ngspice(ngspice, text, timeout=120)
        runs = []
        for line in proc.stdout.splitlines():
            m = re.fullmatch(r"(v\(\S+\)) = (\S+),(\S+)", line.strip().lower())
            if m:
                if not runs or m.group(1) in runs[-1]:
                    runs.append({})
                runs[-1][m.group(1)] = complex(float(m.group(2)), float(m.group(3)))
        if proc.returncode != 0 or len(runs) != len(points) or \
                any(set(r) != set(probes) for r in runs):
            fail("%r: ngspice (status %d) gave %d of %d runs:\n%s\n%s" % (
                case, proc.returncode, len(runs), len(points), proc.stdout[-3000:],
                proc.stderr[-2000:]))
        for p, values in zip(points, runs):
            (a1, b1), (a2, b2) = nodes[1], nodes[2]
            v1, v2 = voltage(values, k, a1), voltage(values, k, b1)  # bench 1: port 1, port 2
            w2, w1 = voltage(values, k, a2), voltage(values, k, b2)  # bench 2: port 2, port 1
            sim = {"s21": v2 * (z1 / z2) ** 0.5, "s12": w1 * (z2 / z1) ** 0.5,
                   "z_port1_ohm": v1 / ((2 - v1) / z1), "z_port2_ohm": w2 / ((2 - w2) / z2)}
            for key, want in sim.items():
                got = complex(*p[key])
                compared += 1
                worst = max(worst, abs(got - want) / abs(want))
                if abs(got - want) > TOL * abs(want):
                    errors.append("%r at %g Hz: %s %r, ngspice %r (%.3g relative)" % (
                        case, p["freq_hz"], key, got, want, abs(got - want) / abs(want)))
    if errors:
        fail("\n".join(errors))
    print("ok: %d values agree with ngspice, at most %.3g relative" % (compared, worst))
    return 0


if __name__ == "__main__":
    sys.exit(main())
