#!/usr/bin/env python3
"""Checks the tolerance corners, the Monte Carlo run and the fault cases of velt's analysis.

Usage: tolerance_test.py VELT_BINARY

Runs `velt design` with the tolerance, Monte Carlo and fault options on a table of pads (T and
Pi, bridged-T, the floating H- and O-pads, L-pads; exact, nearest, chosen and two-part columns,
standard series' own tolerances and --tolerance, uniform and normal draws, a link), as JSON, as
text (every line within 80 columns), as CSV (--format csv) and with the samples written by
--mc-dump. Two independent oracles check what it prints:

- exact circuit algebra: every pad is solved here by nodal analysis in Python fractions, from
  the part values velt printed (exactly the doubles it used). Every corner's loss, insertion
  loss, port impedances and return losses, the spans and the worst return loss, and the power,
  voltage and current of every part in every fault case agree to 1e-9 relative; the figures known
  for three E24/E96 pads and two exact 50 to 75 ohm pads come out as stated, and so does the
  text of the two reports `velt design 50 75 10 --type pi --series E24 --mc 100000 --seed 1
  --spec-loss 0.5 --spec-rl 30` (corner span, percentiles, yield and its Wilson interval) and
  `velt design 50 75 10 --power 1 --faults open,short,reverse --derate 0.5` (worst cases and
  ratings).
- ngspice (the balanced pads on floating benches, referred to their node p1n): one netlist
  holds three benches per pad (1 A into port 1 with Z2 on port 2, 1 A into port 2 with Z1 on
  port 1, a 2 V source behind Z1 with Z2 on port 2). A .control loop alters the parts of all
  three to every corner (the first 64 of a pad with more) and to the first Monte Carlo samples,
  runs an operating point each time and prints the port voltages; every fault case is a bench
  of its own, solved by one .op, with the simulator's power and current of every part. All
  agree to 1e-9 relative.

The box of part values: the least and greatest loss and insertion loss of every pad of at most
five varied parts are searched here (a grid of every part's range, then a compass search from
its best points), and the printed extremes must be those within 1e-8 dB; an extreme printed
inside the box (the bridged-T's loss, which is not monotone in its parts) must lie in the box
and give the printed value by exact algebra. The greatest return loss is a perfect match when
the port's impedance at one corner is at most its reference and at another at least, and the
samples' port impedances lie within the corners' span.

Monte Carlo properties: the samples lie within the parts' limits, the percentiles are the
nearest-rank values of the printed samples and lie inside the corners' span, no sample's return
loss is worse than the worst corner, the yield counts the samples within the --spec-loss and
--spec-rl limits (and is 100 % when every corner is within them), and a second run with the same
seed prints the same bytes.

Exits with 77 (reported as skipped) when ngspice is not installed.
"""

import csv
import io
import itertools
import json
import math
import os
import re
import subprocess
import sys
import tempfile
from fractions import Fraction as F

from sim_support import SKIP_CODE, csv_tables, find_ngspice, run_ngspice as run_netlist, solve

RELATIVE = 1e-9
MC_SAMPLES = 2999  # not a multiple of 100: the nearest rank is a rounded-up rank
SIMULATED_SAMPLES = 12  # of each pad's Monte Carlo samples, run in ngspice
SIMULATED_CORNERS = 64  # of each pad's corners, run in ngspice (all by circuit algebra)
SEARCHED_PARTS = 5  # pads of at most this many varied parts have their box searched here
SEARCH_GRID = 6  # values of each part on the grid of that search
LOSS_EXTREME_DB = 1e-8  # the printed extremes of the loss are the true ones within this
FAULTS = "open,short,reverse,vswr=2"
VSWR = F(2)


def t_exact(z1, z2, db):
    """Matched T-pad by the textbook formulas (floats)."""
    k = 10 ** (db / 10)
    r3 = 2 * math.sqrt(k * z1 * z2) / (k - 1)
    return [z1 * (k + 1) / (k - 1) - r3, z2 * (k + 1) / (k - 1) - r3, r3]


def pi_exact(z1, z2, db):
    k = 10 ** (db / 10)
    r3 = (k - 1) / 2 * math.sqrt(z1 * z2 / k)
    return [1 / ((k + 1) / (z1 * (k - 1)) - 1 / r3), 1 / ((k + 1) / (z2 * (k - 1)) - 1 / r3), r3]


def arms_text(values):
    return ",".join(v if isinstance(v, str) else repr(v) for v in values)


# (name, the design's arguments, the column analysed, --tolerance or None for the series'
# own, distribution). The standard columns are those velt prints for these designs: the E24
# and E96 nearest values of the 50 to 75 ohm 10 dB Pi-pad are 75/200/91 and 76.8/205/86.6 ohm,
# the E24 nearest of the 50 ohm 20 dB T-pad 39/39/10 ohm.
PADS = [
    ("Pi 50/75 10 dB E24", ["50", "75", "10", "--type", "pi", "--series", "E24", "--analyse",
                            "nearest"], "nearest", None, "uniform"),
    ("Pi 50/75 10 dB E96", ["50", "75", "10", "--type", "pi", "--series", "E96", "--analyse",
                            "nearest"], "nearest", None, "normal"),
    ("T 50 ohm 20 dB E24", ["50", "50", "20", "--type", "t", "--series", "E24", "--analyse",
                            "nearest"], "nearest", None, "uniform"),
    ("T 50/75 10 dB exact", ["50", "75", "10", "--type", "t"], "exact", "2", "normal"),
    ("Pi 50/75 10 dB exact", ["50", "75", "10", "--type", "pi"], "exact", "0.5", "uniform"),
    ("Pi 600 ohm 6 dB E12 pairs", ["600", "600", "6", "--type", "pi", "--series", "E12",
                                   "--combine", "2", "--analyse", "two_part"], "two_part", "1",
     "normal"),
    ("T 75/50 12 dB E24 pairs", ["75", "50", "12", "--type", "t", "--series", "E24", "--combine",
                                 "2", "--analyse", "two_part"], "two_part", "0.25", "uniform"),
    ("T 1k/100k 30 dB", ["1000", "100000", "30", "--type", "t"], "exact", "1", "uniform"),
    ("Pi 75/300 15 dB E12 chosen", ["75", "300", "15", "--type", "pi", "--series", "E12",
                                    "--analyse", "chosen"], "chosen", None, "normal"),
    # The other pad types: the bridged-T, the floating H- and O-pads (both legs of an arm are
    # parts of their own), the matched L-pad at the minimum loss and the L-pad of equal ports.
    ("BT 50 ohm 10 dB E24 chosen", ["50", "50", "10", "--type", "bt", "--series", "E24",
                                    "--analyse", "chosen"], "chosen", None, "uniform"),
    # Its loss is not monotone in its parts: the greatest is inside the box, R1 at +6.97 %.
    ("BT 50 ohm 20 dB E12 nearest", ["50", "50", "20", "--type", "bt", "--series", "E12",
                                     "--analyse", "nearest"], "nearest", None, "uniform"),
    ("H 600 ohm 20 dB E24 chosen", ["600", "600", "20", "--type", "h", "--series", "E24",
                                    "--analyse", "chosen"], "chosen", "2", "normal"),
    ("O 150/600 15 dB E12 pairs", ["150", "600", "15", "--type", "o", "--series", "E12",
                                   "--combine", "2", "--analyse", "two_part"], "two_part", "0.5",
     "uniform"),
    ("L 50/75 minimum loss", ["50", "75", "--type", "l"], "exact", "2", "uniform"),
    ("L 8 ohm 6 dB E12 at port 2", ["8", "8", "6", "--type", "l", "--orient", "2", "--series",
                                    "E12", "--analyse", "nearest"], "nearest", None, "normal"),
]
# The L-pad of 75 to 50 ohm with a link (the E24 nearest values of a T-pad at the minimum loss):
# checked by circuit algebra only.
LINK_PAD = ("L-pad 75/50 with a link", ["75", "50", "5.72", "--type", "t", "--series", "E24",
                                        "--analyse", "nearest", "--tolerance", "5"], "nearest")
# The tolerance that goes with each series, in per cent.
SERIES_TOLERANCE = {"E12": F(10), "E24": F(5), "E96": F(1)}

# Figures of three standard-value pads at their series' tolerance: loss span, worst return loss
# at the nominal values and over the corners, as rounded.
CORNER_FIGURES = {
    "Pi 50/75 10 dB E24": ("9.887", "10.788", "45.9", "31.0"),
    "Pi 50/75 10 dB E96": ("9.915", "10.091", None, "41.7"),
    "T 50 ohm 20 dB E24": ("19.04", "20.45", None, "26.8"),
}
# Powers with 1 W available from 50 ohm: (pad, part, case, watts as rounded).
POWER_FIGURES = [
    ("T 50/75 10 dB exact", "R2", "matched", "0.0648"),
    ("T 50/75 10 dB exact", "R2", "short", "0.259"),
    ("T 50/75 10 dB exact", "R3", "matched", "0.474"),
    ("T 50/75 10 dB exact", "R3", "open", "0.697"),
    ("Pi 50/75 10 dB exact", "R1", "matched", "0.648"),
    ("Pi 50/75 10 dB exact", "R1", "open", "0.785"),
    ("Pi 50/75 10 dB exact", "R2", "matched", "0.0362"),
    ("Pi 50/75 10 dB exact", "R2", "open", "0.145"),
]
QUANTITIES = ("loss_db", "insertion_loss_db", "z_port1_ohm", "z_port2_ohm", "return_loss1_db",
              "return_loss2_db")


class Failures:
    def __init__(self):
        self.count = 0
        self.checks = 0

    def check(self, ok, message):
        self.checks += 1
        if not ok:
            self.count += 1
            print("FAIL " + message)

    def close(self, what, got, want, rel=RELATIVE, floor=0.0):
        """Relative agreement; infinities must be equal. Return losses compare as the magnitude
        of the reflection coefficient, |G| = 10^(-RL / 20): near a perfect match the return loss
        in dB is rounding noise (300 dB and more), |G| is not. A relative change e of the port
        impedance moves |G| by at most e / 2, so |G| may differ by rel (|G| + 1/2). `floor` is
        the scale of a value that is 0 (no current in an arm beside an open port): the rounding
        of the solve leaves some 1e-20 of the case's greatest value there."""
        if isinstance(got, str):
            got = float(got)
        if "return_loss" in what:
            g_got, g_want = 10 ** (-got / 20), 10 ** (-want / 20)
            self.check(abs(g_got - g_want) <= rel * (g_want + 0.5),
                       "%s: %.17g dB, want %.17g dB" % (what, got, want))
            return
        if math.isinf(want) or math.isinf(got):
            self.check(got == want, "%s: %r, want %r" % (what, got, want))
        else:
            scale = max(abs(want), floor, 1e-300)
            self.check(abs(got - want) <= rel * scale, "%s: %.17g, want %.17g" % (what, got, want))


def run_velt(velt, args):
    proc = subprocess.run([velt, "design"] + args, capture_output=True, text=True, timeout=120)
    if proc.returncode != 0 or proc.stderr:
        sys.exit("FAIL velt design %s: status %d: %s" % (" ".join(args), proc.returncode,
                                                          proc.stderr))
    return proc.stdout


def column_of(report, key):
    """The pad and the column `key` of a JSON report of one pad."""
    pad = report["pads"][0]
    return pad, next(c for c in pad["columns"] if c["column"] == key)


def arms_of(column):
    """The parts of each arm as printed: [(join, [values])], a link one part of 0 ohm."""
    arms = []
    for a in column["arms"]:
        if a["kind"] == "link":
            arms.append(("single", [0.0]))
        else:
            arms.append((a["join"], a["parts_ohm"]))
    return arms


# Where each pad type puts its arms: (arm, node a, node b, leg), in the order velt lists the
# parts. The balanced pads have no common terminal; their node p1n is the reference "com" here.
PLACES = {
    "t": [(0, "p1", "mid", ""), (1, "mid", "p2", ""), (2, "mid", "com", "")],
    "pi": [(0, "p1", "com", ""), (1, "p2", "com", ""), (2, "p1", "p2", "")],
    "bt": [(0, "p1", "mid", ""), (1, "mid", "p2", ""), (2, "p1", "p2", ""),
           (3, "mid", "com", "")],
    "h": [(0, "p1", "mp", "p"), (0, "com", "mn", "n"), (1, "mp", "p2", "p"),
          (1, "mn", "p2n", "n"), (2, "mp", "mn", "")],
    "o": [(0, "p1", "com", ""), (1, "p2", "p2n", ""), (2, "p1", "p2", "p"),
          (2, "com", "p2n", "n")],
}
# The ports as (positive node, negative node).
SINGLE_ENDED = (("p1", "com"), ("p2", "com"))
FLOATING = (("p1", "com"), ("p2", "p2n"))


def ports_of(kind):
    return FLOATING if kind in ("h", "o") else SINGLE_ENDED


def network(kind, arms, shunt_port=None):
    """The parts as (name, node a, node b) in the order velt lists them, and their values."""
    places = PLACES.get(kind) or [(0, "p1", "p2", ""), (1, "p%d" % shunt_port, "com", "")]
    parts, ohms = [], []
    for arm, a, b, leg in places:
        join, values = arms[arm]
        name = "R%d%s" % (arm + 1, leg)
        if join == "single":
            parts.append((name, a, b))
        elif join == "series":
            parts += [(name + "a", a, name + "m"), (name + "b", name + "m", b)]
        else:
            parts += [(name + "a", a, b), (name + "b", a, b)]
        ohms += [F(v) for v in values]  # the exact doubles of the printed parts
    return parts, ohms


def topology(kind, arms):
    """The parts of a T- or Pi-pad as (name, node a, node b) in the order velt lists them."""
    return network(kind, arms)[0]


# ---- Exact circuit algebra --------------------------------------------------------------------

def solve_exact(parts, ohms, drive, load):
    """Node voltages by nodal analysis in fractions.

    parts: (name, a, b); ohms: Fraction per part, 0 a link, None an open arm. drive: (port,
    amps, source resistance or None for an ideal current source), the current flowing into the
    port's positive node and out of its negative one. load: (port, ohms or None open or 0
    short). A port is a node or a pair (positive, negative) of nodes; node "com" is the
    reference.
    """
    pair = lambda port: port if isinstance(port, tuple) else (port, "com")
    root = {}

    def find(n):
        while root.get(n, n) != n:
            n = root[n]
        return n

    def join(a, b):
        a, b = find(a), find(b)
        if a != b:
            if b == "com":
                a, b = b, a
            root[b] = a

    for (name, a, b), r in zip(parts, ohms):
        if r == 0:
            join(a, b)
    if load[1] == 0:
        join(*pair(load[0]))
    nodes = sorted({find(n) for _, a, b in parts for n in (a, b)} - {"com"})
    index = {n: i for i, n in enumerate(nodes)}
    size = len(nodes)
    g = [[F(0)] * size for _ in range(size)]
    rhs = [F(0)] * size

    def admit(a, b, y):
        a, b = find(a), find(b)
        for x, z in ((a, b), (b, a)):
            if x != "com":
                g[index[x]][index[x]] += y
                if z != "com":
                    g[index[x]][index[z]] -= y

    for (name, a, b), r in zip(parts, ohms):
        if r:
            admit(a, b, 1 / r)
    (pos, neg), amps, zs = pair(drive[0]), drive[1], drive[2]
    if zs is not None:
        admit(pos, neg, 1 / zs)
    for node, sign in ((pos, 1), (neg, -1)):
        if find(node) != "com":
            rhs[index[find(node)]] += sign * amps
    if load[1]:
        admit(*pair(load[0]), 1 / load[1])
    solution = solve(g, rhs)
    v = {n: solution[index[n]] for n in nodes}
    volt = lambda n: F(0) if find(n) == "com" else v[find(n)]
    return lambda n: volt(n[0]) - volt(n[1]) if isinstance(n, tuple) else volt(n)


def db_of_ratio(ratio):
    return 10 * math.log10(ratio) if ratio != 0 else -math.inf


def exact_quantities(parts, ohms, z1, z2, ports=SINGLE_ENDED):
    """Loss, insertion loss, port impedances and return losses of one set of part values."""
    p1, p2 = ports
    at1 = solve_exact(parts, ohms, (p1, F(1), None), (p2, z2))
    at2 = solve_exact(parts, ohms, (p2, F(1), None), (p1, z1))
    src = solve_exact(parts, ohms, (p1, 1 / z1, z1), (p2, z2))  # 1 V EMF behind Z1
    zin1, zin2 = at1(p1), at2(p2)
    s21_squared = 4 * src(p2) ** 2 * z1 / z2
    q = {"loss_db": db_of_ratio(zin1 / (at1(p2) ** 2 / z2)),
         "insertion_loss_db": -db_of_ratio(s21_squared),
         "z_port1_ohm": float(zin1), "z_port2_ohm": float(zin2), "exact_z": (zin1, zin2)}
    for port, zin, ref in ((1, zin1, z1), (2, zin2, z2)):
        gamma = abs((zin - ref) / (zin + ref))
        q["return_loss%d_db" % port] = math.inf if gamma == 0 else -20 * math.log10(gamma)
    return q


def float_losses(parts, ohms, z1, z2, ports):
    """Loss and insertion loss in floats, by the same nodal analysis: the search of the box
    evaluates them many thousand times."""
    p1, p2 = ports
    z1, z2 = float(z1), float(z2)
    at1 = solve_exact(parts, ohms, (p1, 1.0, None), (p2, z2))
    src = solve_exact(parts, ohms, (p1, 1 / z1, z1), (p2, z2))
    return (10 * math.log10(at1(p1) / (at1(p2) ** 2 / z2)),
            -10 * math.log10(4 * src(p2) ** 2 * z1 / z2))


def check_loss_extremes(fails, name, parts, box, varied, z1, z2, ports, span):
    """The least and greatest loss and insertion loss over the box of part values, searched here
    on its own: a grid of SEARCH_GRID values of every varied part (its limits among them), then
    from the best three points of the grid a compass search (each part moved by a step either
    way while that is better, the step halved when neither is, down to 1e-12 of the part's
    range). The printed extremes are the true ones within LOSS_EXTREME_DB: the values at the
    printed corners or points inside the box are checked by exact algebra above, and the search
    finds nothing beyond them by more than that."""
    ranges = [(float(box[i][0]), float(box[i][1])) for i in varied]
    base = [float(b[0]) for b in box]

    def losses(point):
        values = list(base)
        for i, v in zip(varied, point):
            values[i] = v
        return float_losses(parts, values, z1, z2, ports)

    grid = [[a + (b - a) * k / (SEARCH_GRID - 1) for k in range(SEARCH_GRID)] for a, b in ranges]
    points = [(p, losses(p)) for p in itertools.product(*grid)]
    for q, key in enumerate(("loss_db", "insertion_loss_db")):
        for end, sign in (("max", 1), ("min", -1)):
            starts = sorted(points, key=lambda p: -sign * p[1][q])[:3]
            found = -math.inf
            for point, value in starts:
                point, f = list(point), sign * value[q]
                steps = [(b - a) / (2 * SEARCH_GRID) for a, b in ranges]
                while any(st > 1e-12 * (b - a) for st, (a, b) in zip(steps, ranges)):
                    for k, (a, b) in enumerate(ranges):
                        moved = False
                        for d in (steps[k], -steps[k]):
                            trial = list(point)
                            trial[k] = min(b, max(a, point[k] + d))
                            ft = sign * losses(trial)[q]
                            if ft > f:
                                point, f, moved = trial, ft, True
                                break
                        if not moved:
                            steps[k] /= 2
                found = max(found, f)
            printed = sign * float(span[key][end])
            fails.check(abs(printed - found) <= LOSS_EXTREME_DB,
                        "%s: the %s %s over the box is %r dB by the search, printed %r dB"
                        % (name, end, key, sign * found, sign * printed))


def exact_faults(parts, ohms, z1, z2, watts, reference, ports=SINGLE_ENDED):
    """{case: {"parts": {name: (power, voltage, current)}, total, load, entering}}."""
    def case(driven, load_node, load, e2, zs):
        # Solved for a 1 V EMF; powers go with EMF^2 (e2), voltages and currents with EMF.
        sol = solve_exact(parts, ohms, (driven, 1 / zs, zs), (load_node, load))
        out = {"parts": {}}
        total = F(0)
        for (name, a, b), r in zip(parts, ohms):
            d = sol(a) - sol(b)
            p = d * d / r * e2
            total += p
            out["parts"][name] = (float(p), abs(float(d)) * math.sqrt(e2),
                                  abs(float(d / r)) * math.sqrt(e2))
        v = sol(driven)
        out["entering"] = float((1 - v) / zs * v * e2)
        out["load"] = 0.0 if load in (None, 0) else float(sol(load_node) ** 2 / load * e2)
        out["total"] = float(total)
        return out, (1 - v) / zs * v

    p1, p2 = ports
    if reference == "available":
        e2 = 4 * watts * z1
    else:
        _, entering_per_e2 = case(p1, p2, z2, F(1), z1)
        e2 = watts / entering_per_e2
    available = e2 / (4 * z1)
    cases = {"matched": case(p1, p2, z2, e2, z1)[0],
             "open": case(p1, p2, None, e2, z1)[0],
             "short": case(p1, p2, 0, e2, z1)[0],
             "reverse": case(p2, p1, z1, 4 * available * z2, z2)[0],
             "vswr=2 high": case(p1, p2, z2 * VSWR, e2, z1)[0],
             "vswr=2 low": case(p1, p2, z2 / VSWR, e2, z1)[0]}
    return cases, float(e2), float(available)


# ---- ngspice ----------------------------------------------------------------------------------

def bench_lines(tag, parts, ohms, drive, load_port, load):
    """One bench: the pad's parts with nodes prefixed by tag, a drive and a load, each across a
    port (positive node, negative node)."""
    node = lambda n: "0" if n == "com" else tag + "_" + n
    lines = []
    for (name, a, b), r in zip(parts, ohms):
        lines.append("R%s_%s %s %s %s" % (tag, name, node(a), node(b), repr(float(r))))
    kind, (pos, neg), zs = drive
    if kind == "current":
        lines.append("I%s %s %s DC 1" % (tag, node(neg), node(pos)))
    else:  # a source of kind volts behind zs
        lines += ["V%s %s_s %s DC %s" % (tag, tag, node(neg), kind),
                  "R%s_zs %s_s %s %s" % (tag, tag, node(pos), repr(float(zs)))]
    pos, neg = load_port
    if load == 0:
        lines.append("V%s_short %s %s DC 0" % (tag, node(pos), node(neg)))
    elif load is not None:
        lines.append("R%s_load %s %s %s" % (tag, node(pos), node(neg), repr(float(load))))
    return lines


def port_voltage(tag, port):
    """The ngspice expression of a port's voltage."""
    pos, neg = port
    return ("v(%s_%s)" % (tag, pos) if neg == "com"
            else "v(%s_%s,%s_%s)" % (tag, pos, tag, neg))


def run_ngspice(ngspice, text):
    proc = run_netlist(ngspice, text, timeout=300)
    if proc.returncode != 0:
        sys.exit("FAIL ngspice ended with status %d:\n%s\n%s"
                 % (proc.returncode, proc.stdout[-2000:], proc.stderr[-2000:]))
    values = []
    for line in proc.stdout.splitlines():
        m = re.fullmatch(r"(\S+) = (\S+)", line.strip())
        if m:
            values.append((m.group(1).lower(), float(m.group(2))))
    return values


def simulate_sets(ngspice, pads):
    """Every pad's value sets (corners, then samples) in an alter loop: {pad: [quantities]}."""
    lines = ["* velt tolerance corners and Monte Carlo samples"]
    # Vectors made after an operating point belong to its plot and are gone after the next one:
    # every vector of values is made before the first.
    composed, loops = [], []
    for k, pad in enumerate(pads):
        parts, z1, z2, sets = pad["parts"], pad["z1"], pad["z2"], pad["sets"]
        p1, p2 = pad["ports"]
        nominal = sets[0]
        for tag, drive, load_port, load in (("a%d" % k, ("current", p1, None), p2, z2),
                                            ("b%d" % k, ("current", p2, None), p1, z1),
                                            ("c%d" % k, ("2", p1, z1), p2, z2)):
            lines += bench_lines(tag, parts, nominal, drive, load_port, load)
        for i, (name, _, _) in enumerate(parts):
            vec = "v%d_%s" % (k, name.lower())
            composed.append("compose %s values %s"
                            % (vec, " ".join(repr(float(s[i])) for s in sets)))
        loop = ["let i = 0", "while i < %d" % len(sets)]
        for name, _, _ in parts:
            for tag in "abc":
                loop.append("  alter r%s%d_%s = v%d_%s[i]" % (tag, k, name.lower(), k,
                                                             name.lower()))
        names = [port_voltage("a%d" % k, p1), port_voltage("a%d" % k, p2),
                 port_voltage("b%d" % k, p2), port_voltage("c%d" % k, p2)]
        pad["printed_names"] = [n.lower() for n in names]
        loop += ["  op", "  print " + " ".join(names), "  let i = i + 1", "end"]
        loops += loop
    lines += [".control", "set numdgt=15"] + composed + loops + ["quit 0", ".endc", ".end", ""]
    values = run_ngspice(ngspice, "\n".join(lines))
    results, at = {}, 0
    for k, pad in enumerate(pads):
        z1, z2 = float(pad["z1"]), float(pad["z2"])
        rows = []
        for _ in pad["sets"]:
            chunk = dict(values[at:at + 4])
            at += 4
            names = pad["printed_names"]
            if sorted(chunk) != sorted(names):
                sys.exit("FAIL ngspice printed %r for pad %s" % (chunk, pad["name"]))
            v1, v2, zin2, s21 = (chunk[n] for n in names)
            s21 *= math.sqrt(z1 / z2)
            q = {"loss_db": 10 * math.log10(v1 / (v2 * v2 / z2)),
                 "insertion_loss_db": -20 * math.log10(abs(s21)),
                 "z_port1_ohm": v1, "z_port2_ohm": zin2}
            rows.append(q)
        results[pad["name"]] = rows
    return results


def simulate_faults(ngspice, pads):
    """Every fault case of every pad as a bench, one .op: {pad: {case: {part: (p, i)}}}."""
    lines = ["* velt fault cases"]
    probes = []
    for k, pad in enumerate(pads):
        parts, z1, z2 = pad["parts"], pad["z1"], pad["z2"]
        p1, p2 = pad["ports"]
        e = repr(math.sqrt(pad["e2"]))
        e_rev = repr(math.sqrt(4 * pad["available"] * float(z2)))
        cases = [("matched", (e, p1, z1), p2, z2), ("open", (e, p1, z1), p2, None),
                 ("short", (e, p1, z1), p2, 0), ("reverse", (e_rev, p2, z2), p1, z1),
                 ("vswr=2 high", (e, p1, z1), p2, z2 * VSWR),
                 ("vswr=2 low", (e, p1, z1), p2, z2 / VSWR)]
        for j, (case, drive, load_node, load) in enumerate(cases):
            tag = "f%d_%d" % (k, j)
            lines += bench_lines(tag, parts, pad["ohms"], drive, load_node, load)
            for name, _, _ in parts:
                probes.append((pad["name"], case, name, "@r%s_%s" % (tag, name.lower())))
    lines += [".control", "set numdgt=15", "op"]
    lines += ["print %s[p] %s[i]" % (p[3], p[3]) for p in probes]
    lines += ["quit 0", ".endc", ".end", ""]
    values = dict(run_ngspice(ngspice, "\n".join(lines)))
    out = {}
    for pad, case, name, probe in probes:
        p, i = values.get(probe + "[p]"), values.get(probe + "[i]")
        if p is None or i is None:
            sys.exit("FAIL ngspice printed no power or current of %s" % probe)
        out.setdefault(pad, {}).setdefault(case, {})[name] = (p, abs(i))
    return out


# ---- The checks -------------------------------------------------------------------------------

def analysis_args(pad, seed):
    """The options of the tolerance and Monte Carlo analyses of a pad of the table."""
    name, design, column, tol, dist = pad
    extra = ["--tolerance", tol] if tol else []
    return design + extra + ["--mc", str(MC_SAMPLES), "--seed", str(seed), "--dist", dist,
                             "--spec-loss", "0.3", "--spec-rl", "30"]


def fault_args():
    return ["--power", "1", "--faults", FAULTS]


def tolerance_of(pad):
    name, design, column, tol, dist = pad
    if tol:
        return F(tol) / 100
    return SERIES_TOLERANCE[design[design.index("--series") + 1]] / 100


def check_pad(fails, velt, pad, seed, tmp):
    name, design, col_key, tol, dist = pad
    args = analysis_args(pad, seed) + fault_args()
    dump = os.path.join(tmp, "samples-%d.csv" % seed)
    out = run_velt(velt, args + ["--format", "json", "--mc-dump", dump])
    with open(dump, encoding="ascii") as f:
        samples_csv = f.read()
    again = run_velt(velt, args + ["--format", "json", "--mc-dump", dump])
    with open(dump, encoding="ascii") as f:
        fails.check(again == out and f.read() == samples_csv,
                    "%s: a second run with seed %d differs" % (name, seed))
    report = json.loads(out)
    pad_json, col = column_of(report, col_key)
    kind = pad_json["type"]
    arms = arms_of(col)
    parts, ohms = network(kind, arms, pad_json["topology"]["l_shunt_port"])
    ports = ports_of(kind)
    names = [p[0] for p in parts]
    t = tolerance_of(pad)
    tol_f = [t] * len(parts)
    zf1, zf2 = F(report["z1_ohm"]), F(report["z2_ohm"])
    target = report["loss_db"]
    fails.check(report["analysis"]["tolerance_pct"] == float(t * 100),
                "%s: tolerance %r %%, want %s %%" % (name, report["analysis"]["tolerance_pct"],
                                                     float(t * 100)))
    analysed = [c["column"] for p in report["pads"] for c in p["columns"] if "tolerance" in c]
    fails.check(analysed == [col_key], "%s: analysed columns %r, want %r" % (name, analysed,
                                                                             col_key))

    text = run_velt(velt, args)
    for line in text.splitlines():
        fails.check(len(line) <= 80, "%s: a text line of %d columns: %r" % (name, len(line), line))

    # Corners: values at the limits and their quantities by circuit algebra.
    corners = col["tolerance"]
    varied = [i for i, r in enumerate(ohms) if r not in (0, None) and tol_f[i] > 0]
    fails.check(corners["varied_parts"] == [names[i] for i in varied],
                "%s: varied parts %r" % (name, corners["varied_parts"]))
    fails.check(corners["corner_count"] == 2 ** len(varied) == len(corners["corners"]),
                "%s: %d corners" % (name, corners["corner_count"]))
    exact_corners = []
    for c in corners["corners"]:
        values = [F(c["ohm"][n]) for n in names]
        for bit, i in enumerate(varied):
            sign = 1 if (c["corner"] >> bit) & 1 else -1
            fails.close("%s corner %d %s" % (name, c["corner"], names[i]), float(values[i]),
                        float(ohms[i] * (1 + sign * tol_f[i])), 1e-15)
        q = exact_quantities(parts, values, zf1, zf2, ports)
        exact_corners.append((values, q))
        for key in QUANTITIES:
            fails.close("%s corner %d %s" % (name, c["corner"], key), c[key], q[key])
    nominal = exact_quantities(parts, ohms, zf1, zf2, ports)
    box = [(ohms[i] * (1 - tol_f[i]), ohms[i] * (1 + tol_f[i])) if i in varied else (r, r)
           for i, r in enumerate(ohms)]
    for key in QUANTITIES:
        lo = min(q[key] for _, q in exact_corners)
        hi = max(q[key] for _, q in exact_corners)
        span = corners["span"][key]
        for end in ("min", "max"):
            # An extreme inside the box (the bridged-T's loss): its part values lie in the box
            # and give it, and it passes every corner.
            at = span[end + "_ohm"]
            fails.check((at is None) == (span[end + "_corner"] is not None) or
                        (key.startswith("return_loss") and at is None),
                        "%s span %s: %s_corner %r and %s_ohm %r" % (name, key, end,
                                                                   span[end + "_corner"], end, at))
            if at is None:
                continue
            values = [F(at[n]) for n in names]
            # The limits are the doubles nominal * (1 -+ tolerance), within one rounding.
            fails.check(all(a * (1 - F(1, 10 ** 15)) <= v <= b * (1 + F(1, 10 ** 15))
                            for v, (a, b) in zip(values, box)),
                        "%s span %s: the %s at %r is outside the box" % (name, key, end, at))
            inside = exact_quantities(parts, values, zf1, zf2, ports)[key]
            fails.check(inside > hi if end == "max" else inside < lo,
                        "%s span %s: the %s inside the box %r is no beyond the corners' %r"
                        % (name, key, end, inside, hi if end == "max" else lo))
            if end == "max":
                hi = inside
            else:
                lo = inside
        if key.startswith("return_loss"):
            # The best return loss the box reaches: a perfect match when the port's impedance
            # takes its reference's value at one corner or below and at another or above (the
            # impedance is continuous between them), else the best corner's, as no impedance
            # inside lies beyond those of the corners (checked on the samples below).
            port = int(key[len("return_loss")])
            ref = (zf1, zf2)[port - 1]
            zs = [q["exact_z"][port - 1] for _, q in exact_corners]
            if min(zs) <= ref <= max(zs):
                hi = math.inf
            fails.check((span["max_corner"] is None) == (hi == math.inf and
                                                         max(q[key] for _, q in exact_corners)
                                                         < math.inf),
                        "%s span %s: max_corner %r" % (name, key, span["max_corner"]))
        fails.close("%s span %s min" % (name, key), span["min"], lo)
        fails.close("%s span %s max" % (name, key), span["max"], hi)
        # The nominal values lie inside the box, so within its span.
        fails.check(float(span["min"]) <= nominal[key] * (1 + 1e-12) + 1e-300 and
                    nominal[key] <= float(span["max"]) * (1 + 1e-12) + 1e-300,
                    "%s span %s [%r, %r] without the nominal %r"
                    % (name, key, span["min"], span["max"], nominal[key]))
    if len(varied) <= SEARCHED_PARTS:
        check_loss_extremes(fails, name, parts, box, varied, zf1, zf2, ports, corners["span"])
    # The return losses that count: both ports, or the only matched port of an L-pad of equal
    # ports (whose other port is not matched by design).
    counted = pad_json["topology"]["matched_ports"]
    fails.check(corners["worst_return_loss"]["ports"] == counted == mc_json_ports(col),
                "%s: the ports counted %r and %r, the pad is matched at %r"
                % (name, corners["worst_return_loss"]["ports"], mc_json_ports(col), counted))
    rl_keys = ["return_loss%d_db" % port for port in counted]
    worst = min(min(q[k] for k in rl_keys) for _, q in exact_corners)
    fails.close("%s worst return loss" % name, corners["worst_return_loss"]["db"], worst)
    for key in QUANTITIES:
        fails.close("%s nominal %s" % (name, key), corners["nominal"][key], nominal[key])
    figures = CORNER_FIGURES.get(name)
    if figures:
        lo, hi = corners["span"]["loss_db"]["min"], corners["span"]["loss_db"]["max"]
        places = len(figures[0].split(".")[1])
        shown = ["%.*f" % (places, lo), "%.*f" % (places, hi), None, "%.1f" % worst]
        if figures[2]:
            shown[2] = "%.1f" % min(nominal[k] for k in rl_keys)
        fails.check(tuple(shown) == figures, "%s: loss span, nominal and worst return loss %r, "
                    "want %r" % (name, shown, figures))

    # Monte Carlo: the printed samples, their limits, percentiles, worst return loss and yield.
    mc = col["monte_carlo"]
    rows = list(csv.DictReader(io.StringIO(samples_csv)))
    fails.check(len(rows) == MC_SAMPLES == mc["samples"], "%s: %d samples" % (name, len(rows)))
    samples = []
    for row in rows:
        values = [F(float(row[n + "_ohm"])) for n in names]
        for i, v in enumerate(values):
            fails.check(ohms[i] * (1 - tol_f[i]) * (1 - 1e-15) <= v <=
                        ohms[i] * (1 + tol_f[i]) * (1 + 1e-15),
                        "%s sample %s: %s = %s outside its limits" % (name, row["sample"],
                                                                      names[i], float(v)))
        samples.append((values, {k: float(row[k]) for k in QUANTITIES}))
    span = corners["span"]
    for key in ("loss_db", "insertion_loss_db", "return_loss1_db", "return_loss2_db"):
        ordered = sorted(q[key] for _, q in samples)
        for p in (1, 50, 99):
            want = ordered[max(1, math.ceil(p * len(ordered) / 100)) - 1]
            got = mc["percentiles"][key]["p%d" % p]
            fails.check(got == want, "%s: %s percentile %d is %r, nearest rank %r"
                        % (name, key, p, got, want))
            if key in ("loss_db", "insertion_loss_db"):
                fails.check(span[key]["min"] <= got <= span[key]["max"],
                            "%s: %s percentile %d %r outside the corners' span"
                            % (name, key, p, got))
    # The port impedances of the samples lie within the corners' span (the impedances rise with
    # every part, so the corners bound them), and so no return loss is better than the greatest.
    for key in ("z_port1_ohm", "z_port2_ohm", "return_loss1_db", "return_loss2_db"):
        values = [q[key] for _, q in samples]
        fails.check(float(span[key]["min"]) * (1 - 1e-12) <= min(values) and
                    max(values) <= float(span[key]["max"]) * (1 + 1e-12),
                    "%s: the samples' %s %r to %r outside the span %r to %r"
                    % (name, key, min(values), max(values), span[key]["min"], span[key]["max"]))
    worst_sample = min(min(q[k] for k in rl_keys) for _, q in samples)
    fails.close("%s worst return loss of the samples" % name, mc["worst_return_loss_db"],
                worst_sample)
    fails.check(worst_sample >= corners["worst_return_loss"]["db"],
                "%s: a sample's return loss %r is worse than the worst corner %r"
                % (name, worst_sample, corners["worst_return_loss"]["db"]))
    inside = sum(1 for _, q in samples if abs(q["insertion_loss_db"] - target) <= 0.3 and
                 all(q[k] >= 30 for k in rl_keys))
    fails.check(mc["yield"]["passed"] == inside, "%s: yield %d, counted %d"
                % (name, mc["yield"]["passed"], inside))
    # Exact circuit algebra for some samples (ngspice checks others below).
    for values, q in samples[:5]:
        want = exact_quantities(parts, values, zf1, zf2, ports)
        for key in QUANTITIES:
            fails.close("%s sample %s" % (name, key), q[key], want[key])

    # --format csv: the design table, the corner table with the same figures as the JSON, then
    # the sample table, as --mc-dump wrote it; an empty line between two.
    tables = run_velt(velt, analysis_args(pad, seed) + ["--format", "csv"])
    blocks = tables.split("\n\n")
    fails.check(len(blocks) == 3 and blocks[2] == samples_csv,
                "%s: the CSV sample table differs from --mc-dump" % name)
    read = csv_tables(tables)
    fails.check(sorted(read) == ["corners", "design", "samples"], "%s: CSV tables %r"
                % (name, sorted(read)))
    corner_rows = read.get("corners", [])
    fails.check(len(corner_rows) == len(corners["corners"]), "%s: %d CSV corners"
                % (name, len(corner_rows)))
    for row, c in zip(corner_rows, corners["corners"]):
        fails.check((row["type"], row["column"], int(row["corner"])) ==
                    (kind, col_key, c["corner"]), "%s: CSV corner %r" % (name, row))
        for q in QUANTITIES:
            fails.check(float(row[q]) == float(c[q]), "%s corner CSV %s" % (name, q))

    # Fault cases by circuit algebra.
    faults = col["faults"]
    exact, e2, available = exact_faults(parts, ohms, zf1, zf2, F(1), "available", ports)
    fails.close("%s EMF" % name, faults["emf_v"], math.sqrt(e2))
    printed_cases = {c["name"]: c for c in faults["cases"]}
    fails.check(sorted(printed_cases) == sorted(exact), "%s: cases %r" % (name, sorted(printed_cases)))
    for case, want in exact.items():
        got = printed_cases[case]
        for key in ("total", "load", "entering"):
            fails.close("%s %s %s" % (name, case, key), got[key + "_w"], want[key])
        for n in names:
            p, v, i = want["parts"][n]
            top = [max(x[k] for x in want["parts"].values()) for k in range(3)]
            fails.close("%s %s %s power" % (name, case, n), got["parts"][n]["power_w"], p,
                        floor=top[0])
            fails.close("%s %s %s voltage" % (name, case, n), got["parts"][n]["voltage_v"], v,
                        floor=top[1])
            fails.close("%s %s %s current" % (name, case, n), got["parts"][n]["current_a"], i,
                        floor=top[2])
    ratings = [1 / 20, 1 / 16, 1 / 10, 1 / 8, 1 / 4, 1 / 2, 1, 2, 3, 5]
    for n in names:
        worst_case = max(exact, key=lambda c: exact[c]["parts"][n][0])
        worst_p = exact[worst_case]["parts"][n][0]
        stress = faults["parts"][n]
        fails.check(stress["worst_case"] == worst_case, "%s %s: worst case %r, want %r"
                    % (name, n, stress["worst_case"], worst_case))
        fails.close("%s %s minimum rating" % (name, n), stress["min_rating_w"], worst_p / 0.5)
        standard = next((w for w in ratings if w >= worst_p / 0.5), None)
        fails.check(stress["standard_rating_w"] == standard, "%s %s: rating %r, want %r"
                    % (name, n, stress["standard_rating_w"], standard))
        fails.close("%s %s voltage rating" % (name, n), stress["voltage_rating_v"],
                    max(exact[c]["parts"][n][1] for c in exact))
    for pad_name, part, case, watts in POWER_FIGURES:
        if pad_name == name:
            got = "%.*g" % (len(watts.replace("0.", "").lstrip("0")),
                            printed_cases[case]["parts"][part]["power_w"])
            fails.check(got == watts, "%s: %s %s %s W, want %s W" % (name, part, case, got, watts))

    # The table's power in every part is that of the matched case.
    table = [p for a in col["arms"] for p in a["parts_power_w"]]
    for n, p in zip(names, table):
        fails.close("%s table power in %s" % (name, n), p, exact["matched"]["parts"][n][0])

    # Power entering instead of available: the matched case takes the power asked for.
    entering = column_of(json.loads(run_velt(velt, args + ["--source", "entering", "--format",
                                                           "json"])), col_key)[1]["faults"]
    exact_entering, _, _ = exact_faults(parts, ohms, zf1, zf2, F(1), "entering", ports)
    for c in entering["cases"]:
        fails.close("%s entering %s total" % (name, c["name"]), c["total_w"],
                    exact_entering[c["name"]]["total"])
    fails.close("%s entering matched" % name, entering["cases"][0]["entering_w"], 1.0)

    sets = [c_values for c_values, _ in exact_corners[:SIMULATED_CORNERS]]
    sets += [values for values, _ in samples[:SIMULATED_SAMPLES]]
    printed = corners["corners"][:SIMULATED_CORNERS] + [q for _, q in samples[:SIMULATED_SAMPLES]]
    return {"name": name, "kind": kind, "parts": parts, "ports": ports, "z1": zf1, "z2": zf2,
            "ohms": ohms, "sets": sets,
            "printed": printed, "e2": e2, "available": available, "faults": printed_cases,
            "joins": [j for j, _ in arms]}


def mc_json_ports(col):
    return col["monte_carlo"]["return_loss_ports"]


def check_one_port_yield(fails, velt):
    """The L-pad of equal ports is matched at one port only: its yield and worst return loss are
    of that port. With E24 parts at 5 % the 10 dB pad between 50 ohm ports keeps its matched
    port's return loss above 20 dB and its insertion loss within 0.5 dB at every corner, so
    every sample passes, though the other port's return loss is some 7 dB by design."""
    args = ["50", "50", "10", "--type", "l", "--series", "E24", "--mc", "10000", "--spec-rl",
            "20", "--spec-loss", "0.5", "--analyse", "chosen"]
    report = json.loads(run_velt(velt, args + ["--format", "json"]))
    pad_json, col = column_of(report, "chosen")
    parts, ohms = network("l", arms_of(col), pad_json["topology"]["l_shunt_port"])
    matched = pad_json["topology"]["matched_ports"]
    fails.check(matched == [1], "L-pad 50 ohm 10 dB: matched at %r" % matched)
    z = F(50)
    worst1 = worst_other = math.inf
    for c in col["tolerance"]["corners"]:
        q = exact_quantities(parts, [F(c["ohm"][n]) for n, _, _ in parts], z, z)
        fails.check(abs(q["insertion_loss_db"] - 10) <= 0.5 and q["return_loss1_db"] >= 20,
                    "L-pad 50 ohm 10 dB: corner %d outside the yield limits" % c["corner"])
        worst1 = min(worst1, q["return_loss1_db"])
        worst_other = min(worst_other, q["return_loss2_db"])
    fails.check(worst_other < 10, "L-pad 50 ohm 10 dB: port 2 return loss %r" % worst_other)
    fails.close("L-pad 50 ohm 10 dB worst return loss", col["tolerance"]["worst_return_loss"]["db"],
                worst1)
    y = col["monte_carlo"]["yield"]
    fails.check(y["passed"] == 10000 and y["fraction"] == 1,
                "L-pad 50 ohm 10 dB: yield %r with every corner within the limits" % y)
    text = run_velt(velt, args)
    nominal = exact_quantities(parts, [F(v) for _, vs in arms_of(col) for v in vs], z, z)
    for line in ("  worst return loss %.6g dB at the matched port 1 (nominal %.6g dB)"
                 % (worst1, nominal["return_loss1_db"]),
                 "  yield 100 % (10000 of 10000 samples)",
                 "          return loss >= 20 dB at the matched port 1"):
        fails.check(line in text.splitlines(), "L-pad 50 ohm 10 dB: no line %r in\n%s"
                    % (line, text))


def check_yield_when_every_corner_passes(fails, velt):
    """Yield limits just wider than every corner: the yield is 100 % exactly."""
    name, design, key, tol, dist = PADS[0]
    base = column_of(json.loads(run_velt(velt, design + ["--tolerance", "5", "--format", "json"])),
                     key)[1]
    target = json.loads(run_velt(velt, design + ["--format", "json"]))["loss_db"]
    span = base["tolerance"]["span"]["insertion_loss_db"]
    loss_limit = max(abs(span["min"] - target), abs(span["max"] - target)) * 1.001
    rl = base["tolerance"]["worst_return_loss"]["db"] * 0.999
    for d in ("uniform", "normal"):
        report = json.loads(run_velt(velt, design + ["--mc", "20000", "--seed", "5", "--dist", d,
                                                     "--spec-loss", repr(loss_limit), "--spec-rl",
                                                     repr(rl), "--format", "json"]))
        mc = column_of(report, key)[1]["monte_carlo"]["yield"]
        fails.check(mc["passed"] == 20000 and mc["fraction"] == 1,
                    "%s %s: yield %r with every corner within the yield limits" % (name, d, mc))


def check_link_pad(fails, velt):
    name, design, key = LINK_PAD
    report = json.loads(run_velt(velt, design + ["--format", "json"]))
    pad_json, col = column_of(report, key)
    parts = topology(pad_json["type"], arms_of(col))
    corners = col["tolerance"]
    fails.check(corners["corner_count"] == 4, "%s: %d corners, want 4 (the link has no "
                "tolerance)" % (name, corners["corner_count"]))
    z1, z2 = F(report["z1_ohm"]), F(report["z2_ohm"])
    for c in corners["corners"]:
        values = [F(c["ohm"][n]) for n, _, _ in parts]
        want = exact_quantities(parts, values, z1, z2)
        for q in QUANTITIES:
            fails.close("%s corner %d %s" % (name, c["corner"], q), c[q], want[q])


def text_section(text, heading):
    """The lines of a text report from the one that starts with `heading` to the next empty one."""
    lines = text.splitlines()
    first = next((k for k, line in enumerate(lines) if line.startswith(heading)), None)
    if first is None:
        sys.exit("FAIL the text report has no line %r" % heading)
    section = []
    for line in lines[first:]:
        if not line:
            break
        section.append(line)
    return section


def near(printed, want):
    """A figure printed with six significant digits against the exact value."""
    return abs(printed - want) <= 5e-6 * abs(want)


def check_done_when(fails, velt):
    """The two reports a user starts with, read as text: the corner span, percentiles and yield
    of the E24 Pi-pad, and the worst cases and ratings of the exact pads under fault cases."""
    args = ["50", "75", "10", "--type", "pi", "--series", "E24", "--mc", "100000", "--seed", "1",
            "--spec-loss", "0.5", "--spec-rl", "30"]
    text = run_velt(velt, args)
    for heading in ("Pi-pad, exact:", "Pi-pad, E24 chosen:"):
        text_section(text, heading)
    section = text_section(text, "Pi-pad, E24 nearest: R1 75, R2 200, R3 91 ohm")
    parts = topology("pi", [("single", [75]), ("single", [200]), ("single", [91])])
    losses = []
    for mask in range(8):
        values = [F(v) * (1 + (1 if (mask >> i) & 1 else -1) * F(5, 100))
                  for i, v in enumerate((75, 200, 91))]
        losses.append(exact_quantities(parts, values, F(50), F(75))["loss_db"])
    lo, hi = min(losses), max(losses)
    fails.check(("%.3f" % lo, "%.3f" % hi) == ("9.887", "10.788"),
                "E24 Pi-pad: corners' loss span %.3f to %.3f dB by algebra" % (lo, hi))
    rows = [line for line in section if line.startswith("  loss [dB]")]
    fails.check(len(rows) == 2, "E24 Pi-pad: %d loss rows, want corners and percentiles" % len(rows))
    _, least, greatest = (float(x) for x in rows[0].split("]")[1].split())
    fails.check(near(least, lo) and near(greatest, hi), "E24 Pi-pad: printed span %r" % rows[0])
    p1, p50, p99 = (float(x) for x in rows[1].split("]")[1].split())
    fails.check(least <= p1 <= p50 <= p99 <= greatest, "E24 Pi-pad: percentiles %r" % rows[1])
    # The yield against the samples written by --mc-dump: the same seed draws the same samples.
    with tempfile.TemporaryDirectory() as tmp:
        dump = os.path.join(tmp, "samples.csv")
        run_velt(velt, args + ["--analyse", "nearest", "--mc-dump", dump])
        with open(dump, encoding="ascii") as f:
            samples = list(csv.DictReader(f))
    inside = sum(1 for q in samples if abs(float(q["insertion_loss_db"]) - 10) <= 0.5 and
                 float(q["return_loss1_db"]) >= 30 and float(q["return_loss2_db"]) >= 30)
    n = len(samples)
    m = re.search(r"^  yield (\S+) % \((\d+) of (\d+) samples\)$", "\n".join(section), re.M)
    fails.check(m is not None and int(m.group(2)) == inside and int(m.group(3)) == n == 100000,
                "E24 Pi-pad: yield line %r, %d of %d samples inside" % (m and m.group(0), inside, n))
    z = 1.959963984540054
    phat = inside / n
    centre = (phat + z * z / (2 * n)) / (1 + z * z / n)
    half = z / (1 + z * z / n) * math.sqrt(phat * (1 - phat) / n + z * z / (4 * n * n))
    m = re.search(r"^    95 % interval \(Wilson\) (\S+) to (\S+) %$", "\n".join(section), re.M)
    fails.check(m is not None and near(float(m.group(1)), 100 * (centre - half)) and
                near(float(m.group(2)), 100 * (centre + half)),
                "E24 Pi-pad: Wilson interval %r" % (m and m.group(0)))

    args = ["50", "75", "10", "--power", "1", "--faults", "open,short,reverse", "--derate", "0.5"]
    text = run_velt(velt, args)
    report = json.loads(run_velt(velt, args + ["--format", "json"]))
    ratings = [1 / 20, 1 / 16, 1 / 10, 1 / 8, 1 / 4, 1 / 2, 1, 2, 3, 5]
    for pad_json in report["pads"]:
        col = pad_json["columns"][0]
        parts = topology(pad_json["type"], arms_of(col))
        ohms = [F(v) for _, vs in arms_of(col) for v in vs]
        exact, _, _ = exact_faults(parts, ohms, F(50), F(75), F(1), "available")
        exact = {c: v for c, v in exact.items() if not c.startswith("vswr")}
        heading = ("T-pad" if pad_json["type"] == "t" else "Pi-pad") + ", exact:"
        section = text_section(text, heading)
        worst = section[section.index("Worst case per part") + 2:]
        rated = section[section.index(next(x for x in section if x.startswith("Ratings"))) + 2:]
        for k, (n, _, _) in enumerate(parts):
            case = max(exact, key=lambda c: exact[c]["parts"][n][0])
            power, volts, amps = exact[case]["parts"][n]
            words = worst[k].split()
            fails.check(words[0] == n and near(float(words[1]), power) and words[2] == case and
                        near(float(words[3]), volts) and near(float(words[4]), amps),
                        "%s %s: worst case %r, want %s %r W" % (heading, n, worst[k], case, power))
            need = power / 0.5
            standard = next(w for w in ratings if w >= need)
            volts_max = max(exact[c]["parts"][n][1] for c in exact)
            words = rated[k].split()
            fails.check(words[0] == n and near(float(words[1]), need) and
                        float(words[2]) == standard and words[3] == "W" and
                        near(float(words[4]), volts_max),
                        "%s %s: ratings %r, want %r W, %r W" % (heading, n, rated[k], need, standard))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    ngspice = find_ngspice()
    if ngspice is None:
        return SKIP_CODE
    velt = sys.argv[1]
    fails = Failures()
    with tempfile.TemporaryDirectory() as tmp:
        pads = [check_pad(fails, velt, pad, seed, tmp) for seed, pad in enumerate(PADS, start=1)]
    joins = {j for pad in pads for j in pad["joins"]}
    fails.check(joins >= {"single", "series", "parallel"}, "the pads have arms of %r only" % joins)
    check_yield_when_every_corner_passes(fails, velt)
    check_one_port_yield(fails, velt)
    check_link_pad(fails, velt)
    check_done_when(fails, velt)
    algebra_checks = fails.checks

    simulated = simulate_sets(ngspice, pads)
    sets = 0
    for pad in pads:
        z1, z2 = float(pad["z1"]), float(pad["z2"])
        for got, printed in zip(simulated[pad["name"]], pad["printed"]):
            sets += 1
            for key in ("loss_db", "insertion_loss_db", "z_port1_ohm", "z_port2_ohm"):
                fails.close("%s simulated %s" % (pad["name"], key), printed[key], got[key])
            # Return losses compare as the magnitude of the reflection coefficient.
            for port, ref in ((1, z1), (2, z2)):
                zin = got["z_port%d_ohm" % port]
                gamma = abs((zin - ref) / (zin + ref))
                rl = float(printed["return_loss%d_db" % port])
                printed_gamma = 0.0 if math.isinf(rl) else 10 ** (-rl / 20)
                fails.check(abs(printed_gamma - gamma) <= RELATIVE * 2 * zin * ref / (zin + ref) ** 2
                            + 1e-15, "%s simulated return loss %d: |G| %r, printed %r"
                            % (pad["name"], port, gamma, printed_gamma))
    faults = simulate_faults(ngspice, pads)
    for pad in pads:
        for case, parts in faults[pad["name"]].items():
            printed = pad["faults"][case]["parts"]
            top_p = max(p for p, _ in parts.values())
            top_i = max(i for _, i in parts.values())
            for n, (p, i) in parts.items():
                fails.close("%s %s %s simulated power" % (pad["name"], case, n),
                            printed[n]["power_w"], p, floor=top_p)
                fails.close("%s %s %s simulated current" % (pad["name"], case, n),
                            printed[n]["current_a"], i, floor=top_i)
    print("%d pads: %d checks by circuit algebra; %d corners and samples in an ngspice alter loop "
          "and %d fault benches; %d checks in all, %d failed"
          % (len(pads), algebra_checks, sets, sum(len(f) for f in faults.values()), fails.checks,
             fails.count))
    return 1 if fails.count else 0


if __name__ == "__main__":
    sys.exit(main())
