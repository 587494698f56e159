#!/usr/bin/env python3
"""Checks `velt analyse`, the report of the values one has, three ways.

Usage: analyse_test.py VELT

1. The columns of design, typed back. For each case of DESIGNS, `velt design ... --format json`
   prints every pad type asked for with its standard columns (nearest, chosen, the
   alternatives, two-part arms, links and open arms). Each buildable standard column is typed
   back into `velt analyse Z1 Z2 --type TYPE R1 R2 ... --loss LEVEL` as its printed parts (one
   value, A+B, A||B, 0 for a link, open), with the same power and analyses, and the analysed
   column must give the very numbers of the design's column: port impedances, return losses,
   VSWR, losses, the loss error, the power of every part and into Z2, the tolerance corners,
   the Monte Carlo run and its yield, the fault cases and ratings, and the sweep of the chosen
   set. The printed numbers carry every digit of their doubles, so the same parts must give
   the same bits.
2. Exact circuit algebra. For each case of GIVEN, the arms as typed (two-part expressions,
   links and open arms, every pad type) are read here into Fractions, and the pad is solved by
   nodal analysis in rational arithmetic, each part a resistor of its own: the port impedances,
   return losses, loss, insertion loss, loss error and the power of every part must agree with
   the report to 1e-12 relative.
3. ngspice. The SPICE cards that analyse prints for the same cases are simulated with the
   benches of standard_values_test.py (the impedance at each port, the loss, the insertion
   loss and the power of every part) and must agree with the printed figures as the columns of
   design do. Exits 77 (skipped) after checks 1 and 2 when ngspice is not installed.
"""

import json
import math
import re
import subprocess
import sys
from fractions import Fraction

from sim_support import SKIP_CODE, fail, find_ngspice, solve
import standard_values_test as bench

# (Z1, Z2, DB or None for the L-pad at the minimum loss, options of design). Every pad type,
# equal and unequal ports, links and open arms near the minimum loss, arms of two parts, both
# meanings of --power.
DESIGNS = [
    ("50", "75", "10", ["--type", "all", "--series", "E24", "--combine", "2", "--power", "1"]),
    ("50", "50", "10", ["--type", "all", "--series", "E12", "--combine", "2", "--power", "2",
                        "--source", "entering"]),
    ("8", "8", "6", ["--type", "l", "--orient", "2", "--series", "E24", "--power", "1"]),
    ("50", "75", None, ["--type", "l", "--series", "E96", "--combine", "2", "--power", "1"]),
    ("75", "50", "5.72", ["--type", "both", "--series", "E24", "--power", "0.5"]),
    ("50", "75", "5.719475475333594", ["--type", "all", "--series", "E12", "--combine", "2",
                                       "--power", "1"]),
    ("600", "600", "20", ["--type", "o", "--series", "E48", "--optimize", "match",
                          "--power", "30dBm"]),
]
# (Z1, Z2, DB, options of design, the same analyses for analyse): the analyses of every
# standard column, and the sweep of the chosen one.
ANALYSED = [
    ("50", "75", "10", ["--type", "t", "--series", "E24", "--combine", "2", "--analyse", "all"],
     ["--tolerance", "5"], ["--mc", "300", "--seed", "9", "--spec-loss", "0.3", "--spec-rl",
                            "25", "--power", "1", "--faults", "open,short,reverse,vswr=2",
                            "--derate", "0.6", "--sparams", "--freq", "1M:3G:5", "--parasitics",
                            "chip0603"]),
    ("600", "600", "20", ["--type", "h", "--series", "E12", "--analyse", "nearest,chosen"],
     ["--tolerance", "10"], ["--mc", "200", "--dist", "normal", "--spec-rl", "20", "--power",
                             "2", "--source", "entering", "--faults", "open"]),
    ("8", "8", "6", ["--type", "l", "--orient", "2", "--series", "E6", "--analyse", "chosen"],
     ["--tolerance", "20"], ["--mc", "100", "--spec-loss", "1", "--sparams", "--freq",
                             "0:1G:3"]),
]

FIGURES = ["z_port1_ohm", "z_port2_ohm", "return_loss1_db", "return_loss2_db", "vswr1", "vswr2",
           "loss_db", "insertion_loss_db", "loss_error_db", "matched", "load_power_w"]
ARM_KEYS = ["kind", "ohm", "join", "parts_ohm", "power_w", "parts_power_w"]

# (Z1, Z2, type, arms as typed, extra options). Every type, pairs in series and in parallel in
# every arm, links and open arms where the pad still passes power, engineering notation.
GIVEN = [
    ("50", "75", "t", ["13+5.1", "100||91", "510||47"], ["--loss", "10"]),
    ("50", "75", "t", ["0", "47", "100||100"], ["--loss", "8"]),
    ("50", "75", "pi", ["1k3||82", "200+7.5", "680||100"], ["--loss", "10"]),
    ("50", "75", "pi", ["100", "open", "47+3.3"], []),
    ("50", "50", "bt", ["51", "24+27", "100||180", "6.8+2.2"], ["--loss", "6"]),
    ("50", "50", "bt", ["open", "50", "20", "open"], ["--loss", "1.5"]),
    ("600", "600", "h", ["220+27", "470||510", "120+1.5"], ["--loss", "20"]),
    ("150", "600", "h", ["22", "150+47", "open"], []),
    ("600", "600", "o", ["680+56", "1k5||1k5", "1k2+270"], ["--loss", "20"]),
    ("600", "150", "o", ["open", "270||1k", "2k2"], []),
    ("50", "75", "l", ["39+4.3", "82+4.7"], ["--loss", "5.72"]),
    ("50", "75", "l", ["39+4.3", "82+4.7"], ["--orient", "1"]),
    ("8", "8", "l", ["4+0.02", "8.2||100"], ["--orient", "2", "--loss", "6"]),
]
WATTS = Fraction(1)
RELATIVE = 1e-12
GAMMA_ABSOLUTE = 1e-13  # the error allowed in a reflection


def run(velt, args):
    proc = subprocess.run([velt, *args], capture_output=True, text=True, timeout=120)
    if proc.returncode != 0:
        fail("%s: status %d: %s" % (" ".join(args), proc.returncode, proc.stderr))
    return json.loads(proc.stdout)


def typed_arm(arm):
    """A printed arm as analyse reads it."""
    if arm["kind"] == "link":
        return "0"
    if arm["kind"] == "open":
        return "open"
    parts = [repr(float(v)) for v in arm["parts_ohm"]]
    return {"single": parts[0], "series": "+".join(parts),
            "parallel": "||".join(parts)}[arm["join"]]


def same_column(design_col, given_col, sections):
    """The differences between a column of design and its analysed twin."""
    wrong = []
    for key in FIGURES:
        if design_col[key] != given_col[key]:
            wrong.append("%s %r, analysed %r" % (key, design_col[key], given_col[key]))
    for a, b in zip(design_col["arms"], given_col["arms"]):
        for key in ARM_KEYS:
            if a.get(key) != b.get(key):
                wrong.append("%s %s %r, analysed %r" % (a["name"], key, a.get(key), b.get(key)))
    for key in sections:
        if design_col.get(key) != given_col.get(key):
            wrong.append("%s differs" % key)
    return wrong


def analyse_args(z1, z2, pad, col, extra):
    topology = pad["topology"]
    args = ["analyse", z1, z2, "--type", pad["type"]] + [typed_arm(a) for a in col["arms"]]
    args += ["--loss", repr(float(topology["level_db"]))]
    if pad["type"] == "l":
        args += ["--orient", str(3 - topology["l_shunt_port"])]
    return args + extra + ["--format", "json"]


def typed_back(velt):
    """Check 1: the columns of design typed back into analyse. The number of columns."""
    compared = 0
    kinds = set()
    cases = [(z1, z2, db, opts, [], []) for z1, z2, db, opts in DESIGNS]
    cases += [(z1, z2, db, opts + tol + more, tol, more)
              for z1, z2, db, opts, tol, more in ANALYSED]
    for z1, z2, db, opts, tolerance, more in cases:
        args = ["design", z1, z2] + ([db] if db else []) + opts + ["--format", "json"]
        report = run(velt, args)
        given_opts = tolerance + more
        if "--power" not in given_opts and report["power_in_w"] is not None:
            given_opts = given_opts + ["--power", opts[opts.index("--power") + 1]]
            if "--source" in opts:
                given_opts += ["--source", opts[opts.index("--source") + 1]]
        for k, pad in enumerate(report["pads"]):
            for col in pad["columns"]:
                if col["column"] == "exact" or not col["buildable"]:
                    continue
                got = run(velt, analyse_args(z1, z2, pad, col, given_opts))
                if got["schema"] != "velt.analyse/1" or len(got["pads"]) != 1:
                    fail("%s: analysed report %r" % (args, got["schema"]))
                mine = got["pads"][0]["columns"]
                if len(mine) != 1 or mine[0]["column"] != "given":
                    fail("%s %s: analysed columns %r" % (args, col["title"], mine))
                sections = [s for s in ("tolerance", "monte_carlo", "faults") if s in col]
                wrong = same_column(col, mine[0], sections)
                # The sweep of design is of the chosen set.
                if report["sweeps"] and col["column"] == "chosen":
                    if report["sweeps"][k]["points"] != got["sweeps"][0]["points"]:
                        wrong.append("the sweep differs")
                    sections.append("sweep")
                if wrong:
                    fail("%s, %s %s typed back: %s" % (" ".join(args), pad["type"], col["title"],
                                                       "; ".join(wrong)))
                compared += 1
                kinds.update(a["kind"] + ":" + a.get("join", "") for a in col["arms"])
                kinds.update(sections)
    for kind in ("resistor:single", "resistor:series", "resistor:parallel", "link:", "open:",
                 "tolerance", "monte_carlo", "faults", "sweep"):
        if kind not in kinds:
            fail("no column typed back has %s" % kind)
    return compared


# ---- Check 2: the pads of GIVEN by exact circuit algebra ----------------------------------

MULTIPLIERS = {"R": 1, "k": 1000, "M": 10 ** 6}


def exact_value(text):
    """A value as the cases write it: 4k7, 1k, 0.02, 100."""
    m = re.fullmatch(r"(\d*\.?\d*)([RkM]?)(\d*)", text)
    if not m or not (m.group(1) or m.group(3)):
        fail("case value %r" % text)
    whole, letter, fraction = m.groups()
    number = Fraction(whole + ("." + fraction if fraction else "")) if whole else Fraction(0)
    return number * MULTIPLIERS.get(letter, 1)


def exact_arm(text):
    """("open",), ("link",), or the parts and how they are joined."""
    if text.lower() == "open":
        return ("open",)
    if "||" in text:
        a, b = text.split("||")
        return ("parallel", exact_value(a), exact_value(b))
    if "+" in text:
        a, b = text.split("+")
        return ("series", exact_value(a), exact_value(b))
    v = exact_value(text)
    return ("link",) if v == 0 else ("single", v)


def places(kind, series_port):
    """Where each arm goes: (arm, node a, node b, leg) and the ports (pos, neg)."""
    if kind == "t":
        return [(0, "p1", "m", ""), (1, "m", "p2", ""), (2, "m", "c", "")], \
            [("p1", "c"), ("p2", "c")]
    if kind == "pi":
        return [(0, "p1", "c", ""), (1, "p2", "c", ""), (2, "p1", "p2", "")], \
            [("p1", "c"), ("p2", "c")]
    if kind == "bt":
        return [(0, "p1", "m", ""), (1, "m", "p2", ""), (2, "p1", "p2", ""),
                (3, "m", "c", "")], [("p1", "c"), ("p2", "c")]
    if kind == "h":
        return [(0, "p1p", "mp", "p"), (0, "p1n", "mn", "n"), (1, "mp", "p2p", "p"),
                (1, "mn", "p2n", "n"), (2, "mp", "mn", "")], [("p1p", "p1n"), ("p2p", "p2n")]
    if kind == "o":
        return [(0, "p1p", "p1n", ""), (1, "p2p", "p2n", ""), (2, "p1p", "p2p", "p"),
                (2, "p1n", "p2n", "n")], [("p1p", "p1n"), ("p2p", "p2n")]
    # The L-pad: the shunt arm across the port that has not the series arm.
    shunt_node = "p2" if series_port == 1 else "p1"
    return [(0, "p1", "p2", ""), (1, shunt_node, "c", "")], [("p1", "c"), ("p2", "c")]


class Pad:
    """The pad of the typed arms as resistors between nodes, links merged into one node, open
    arms left out; each part keeps its arm's name (R1, R1p, R1a, ...)."""

    def __init__(self, kind, arms, series_port):
        where, self.ports = places(kind, series_port)
        self.alias = {}
        for arm, a, b, _ in where:
            if arms[arm][0] == "link":
                self.alias[self.node(b)] = self.node(a)
        self.parts = []  # (name, arm, node, node, ohms)
        for arm, a, b, leg in where:
            spec = arms[arm]
            name = "R%d%s" % (arm + 1, leg)
            a, b = self.node(a), self.node(b)
            if spec[0] == "single":
                self.parts.append((name, arm, a, b, spec[1]))
            elif spec[0] == "series":
                mid = name + "_mid"
                self.parts += [(name + "a", arm, a, mid, spec[1]),
                               (name + "b", arm, mid, b, spec[2])]
            elif spec[0] == "parallel":
                self.parts += [(name + "a", arm, a, b, spec[1]), (name + "b", arm, a, b, spec[2])]
        self.ports = [(self.node(p), self.node(n)) for p, n in self.ports]

    def node(self, n):
        while n in self.alias:
            n = self.alias[n]
        return n

    def solve(self, injected, loads):
        """Node voltages (against port 1's neg node) for currents into the nodes and extra
        resistors loads = [(a, b, R)]."""
        ref = self.ports[0][1]
        branches = [(a, b, r) for _, _, a, b, r in self.parts] + loads
        nodes = sorted({n for a, b, _ in branches for n in (a, b)} - {ref})
        index = {n: i for i, n in enumerate(nodes)}
        g = [[Fraction(0)] * len(nodes) for _ in nodes]
        rhs = [Fraction(0)] * len(nodes)
        for a, b, r in branches:
            for x, y in ((a, b), (b, a)):
                if x != ref:
                    g[index[x]][index[x]] += 1 / r
                    if y != ref:
                        g[index[x]][index[y]] -= 1 / r
        for n, i in injected.items():
            if n != ref:
                rhs[index[n]] += i
        v = dict(zip(nodes, solve(g, rhs)))
        v[ref] = Fraction(0)
        return v

    def across(self, v, port):
        return v[self.ports[port][0]] - v[self.ports[port][1]]

    def z_in(self, port, load):
        pos, neg = self.ports[port]
        other = self.ports[1 - port]
        v = self.solve({pos: Fraction(1), neg: Fraction(-1)}, [(other[0], other[1], load)])
        return self.across(v, port)

    def driven(self, z1, z2):
        """A source of EMF 1 behind z1 at port 1 (as its Norton equivalent), z2 at port 2."""
        (p1, n1), (p2, n2) = self.ports
        return self.solve({p1: 1 / z1, n1: -1 / z1}, [(p1, n1, z1), (p2, n2, z2)])


def db(ratio):
    return 10 * math.log10(ratio)


def algebra(velt):
    """Check 2, and the reports of GIVEN with their SPICE cards for check 3."""
    reports = []
    checked = 0
    for z1s, z2s, kind, typed, extra in GIVEN:
        what = "analyse %s %s --type %s %s %s" % (z1s, z2s, kind, " ".join(typed), " ".join(extra))
        report = run(velt, ["analyse", z1s, z2s, "--type", kind] + typed + extra +
                     ["--power", "1", "--spice", "--format", "json"])
        reports.append((what, report))
        pad = report["pads"][0]
        col = pad["columns"][0]
        z1, z2 = Fraction(z1s), Fraction(z2s)
        series_port = 3 - pad["topology"]["l_shunt_port"] if kind == "l" else 0
        circuit = Pad(kind, [exact_arm(t) for t in typed], series_port)
        zin1, zin2 = circuit.z_in(0, z2), circuit.z_in(1, z1)
        v = circuit.driven(z1, z2)
        v1, v2 = circuit.across(v, 0), circuit.across(v, 1)
        p_load = v2 * v2 / z2
        p_in = (1 - v1) / z1 * v1  # the source's current times the port voltage
        available = Fraction(1, 4) / z1
        gammas = [(zin1 - z1) / (zin1 + z1), (zin2 - z2) / (zin2 + z2)]
        want = {"z_port1_ohm": zin1, "z_port2_ohm": zin2, "loss_db": db(p_in / p_load),
                "insertion_loss_db": db(available / p_load)}
        for port in (1, 2):
            g = abs(gammas[port - 1])
            want["return_loss%d_db" % port] = math.inf if g == 0 else -20 * math.log10(g)
            want["vswr%d" % port] = (1 + g) / (1 - g)
        # The power of each part with 1 W available from the source.
        scale = WATTS / available
        part_w = {}
        for name, arm, a, b, r in circuit.parts:
            du = v[a] - v[b]
            part_w.setdefault(arm, []).append(du * du / r * scale)
        level = Fraction(extra[extra.index("--loss") + 1]) if "--loss" in extra else None
        if level is None:
            if col["loss_error_db"] is not None or pad["topology"]["level_db"] is not None:
                fail("%s: a loss error without --loss: %r" % (what, col["loss_error_db"]))
        else:
            held = want["loss_db"] if pad["topology"]["matched_ports"] == [1, 2] \
                else want["insertion_loss_db"]
            want["loss_error_db"] = held - float(level)
        for key, w in want.items():
            got = bench.printed_number(col[key], what + " " + key)
            w = float(w)
            if key.startswith("return_loss"):
                # Compared as reflections: the difference of a port's impedance and its
                # termination leaves velt some 1e-16 of them, whatever the reflection.
                err = abs(10 ** (-got / 20) - 10 ** (-w / 20)) / GAMMA_ABSOLUTE * RELATIVE
            elif key.endswith("_db"):
                # Compared as power ratios.
                err = abs(got - w) * math.log(10) / 10 if math.isfinite(w) else \
                    (0.0 if got == w else math.inf)
            else:
                err = abs(got - w) / abs(w)
            if not err <= RELATIVE:
                fail("%s: %s %r, circuit algebra %r" % (what, key, got, w))
            checked += 1
        for i, arm in enumerate(col["arms"]):
            want_w = [float(p) for p in part_w.get(i, [])]
            got_w = arm["parts_power_w"]
            if arm["kind"] != "resistor":
                continue
            if len(got_w) != len(want_w) or any(abs(g - w) > RELATIVE * abs(w)
                                                for g, w in zip(got_w, want_w)):
                fail("%s: %s parts take %r W, circuit algebra %r W" % (what, arm["name"], got_w,
                                                                     want_w))
            checked += 1
    return checked, reports


def simulate(ngspice, reports):
    """Check 3: the SPICE cards of GIVEN in ngspice, through the benches of the standard
    columns. The number of checks."""
    pads = []
    for what, report in reports:
        pad = report["pads"][0]
        if pad["topology"]["level_db"] is None:
            continue  # the benches compare the loss error too
        pads.append({"name": what, "z1_ohm": report["z1_ohm"], "z2_ohm": report["z2_ohm"],
                     "z1": repr(report["z1_ohm"]), "z2": repr(report["z2_ohm"]),
                     "level": pad["topology"]["level_db"], "watts": report["power_in_w"],
                     "balanced": pad["type"] in ("h", "o"),
                     "matched_ports": pad["topology"]["matched_ports"],
                     "source": report["power_source"], "spice": pad["spice"],
                     "columns": pad["columns"],
                     "elements": bench.parse_subcircuits(pad["spice"], what)})
    values = bench.run_ngspice(ngspice, bench.netlist(pads))
    checks = 0
    for k, pad in enumerate(pads):
        for what, got, printed, error, tolerance in bench.checks_of_column(
                values, k, 0, pad, pad["columns"][0]):
            checks += 1
            if not error <= tolerance:
                fail("%s: %s simulated %.15g, printed %.15g" % (pad["name"], what, got, printed))
    # Links and open arms reach the simulator too.
    cards = "".join(p["spice"] for p in pads)
    if " is a link" not in cards or " is open" not in cards:
        fail("no card with a link and an open arm was simulated")
    return checks


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    velt = sys.argv[1]
    columns = typed_back(velt)
    print("ok: %d standard columns typed back into analyse give the same numbers" % columns)
    checked, reports = algebra(velt)
    print("ok: %d figures of %d given pads agree with exact circuit algebra" % (checked,
                                                                                len(GIVEN)))
    ngspice = find_ngspice()
    if ngspice is None:
        return SKIP_CODE
    print("ok: %d figures agree with ngspice" % simulate(ngspice, reports))
    return 0


if __name__ == "__main__":
    sys.exit(main())
