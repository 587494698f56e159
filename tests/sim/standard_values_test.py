#!/usr/bin/env python3
"""Checks every column of velt's command-line report with the ngspice circuit simulator.

Usage: standard_values_test.py VELT_BINARY

For each case of the table, `velt design Z1 Z2 DB --series S --power W --spice --format json`
(with the case's extra options) prints both pads with every column the report shows (exact,
nearest, chosen, its alternatives, two-part arms, L-pads with a link or an open arm), what the
pad of each column does, and a SPICE subcircuit of each. The printed SPICE text goes into the
netlist unchanged: each pad's text is wrapped in a subcircuit of its own (subcircuits defined
inside one are local to it, so the printed names need no renaming), together with test benches
that instantiate the printed subcircuits with X lines. Every subcircuit gets three benches:

  1: 1 A into port 1, port 2 terminated in Z2: the voltage at port 1 is the impedance seen
     there and the power entering; the power in every part and in the load scale linearly
     to the power entering: W (1 - |G1|^2) when W is available from a Z1 source (the
     default), W with --source entering;
  2: 1 A into port 2, port 1 terminated in Z1: the impedance seen at port 2;
  3: a 1 V source behind Z1 at port 1, Z2 at port 2: the insertion loss is the source's
     available power 1 / (4 Z1) over the power into Z2.

The same request with --format csv (and no --spice) prints the design table: one row for every
column, read here with a plain csv.DictReader over the whole report and kept by its `table`
cell. Each of its rows is checked against the simulator as its JSON column is, and it must name
the same columns with the same parts.

The balanced pads (H and O, ports p1p p1n p2p p2n) get the same benches floating: source and
load each between the two nodes of their port, and a 1 GOhm bleeder from p1n to ground the only
DC path. The loss error of a pad matched at one port only (the L-pad of equal ports) is that of
its insertion loss; the level is the one the pad is made for (the minimum loss for the L-pad of
unequal ports).

One batch run of ngspice solves all benches at the operating point. What the simulator shows
must agree with what velt printed to 1e-9 relative: port impedances, return losses (compared
as reflection coefficients), VSWR, loss, insertion loss and loss error (compared as power
ratios), the power in every part and in the load. The exact columns must be matched (the
printed return loss "inf").

A second netlist lifts the common terminal of the exact T- and Pi-pads to 0.5 V with the pad
driven by 1 V against node 0: the current into port 1 must be (1 - 0.5) / Z1. The same bench
with the subcircuit's third port renamed to `gnd` (which ngspice takes as the global ground)
must get it wrong, which shows that the bench tells the two apart.

Exits with 77 (reported as skipped) when ngspice is not installed.
"""

import csv
import io
import json
import math
import re
import subprocess
import sys

from sim_support import SKIP_CODE, fail, find_ngspice, run_ngspice as run_netlist

# (Z1, Z2, level in dB, series, watts available from a Z1 source, or entering port 1 with
# --source entering, extra options), as typed. Equal and
# unequal ports (the minimum loss of 50/75 is 5.72 dB, of 300/75 11.44 dB, of 50/1000 18.92
# dB, of 1000/1e5 26.0 dB), levels from the minimum loss (an L-pad with a link or an open arm)
# to far above it, every series, every objective, two-part arms, powers as watts and dBm.
CASES = [
    ("50", "50", "0.5", "E24", "1", []),
    ("50", "50", "1", "E24", "1", ["--type", "t"]),
    ("50", "50", "3", "E12", "1", []),
    ("50", "50", "10", "E24", "1", ["--type", "t"]),
    ("50", "50", "20", "E6", "0.25", []),
    ("75", "75", "10", "E192", "1", ["--optimize", "loss"]),
    ("600", "600", "40", "E48", "2", ["--optimize", "match"]),
    ("50", "75", "6", "E24", "1", ["--source", "entering"]),
    ("50", "75", "10", "E96", "5", ["--combine", "2"]),
    ("75", "50", "20", "E12", "1", ["--combine", "2", "--optimize", "loss"]),
    ("300", "75", "12", "E192", "1", ["--source", "entering"]),
    ("75", "300", "30", "E6", "100", ["--optimize", "match", "--combine", "2"]),
    ("50", "1000", "20", "E48", "1", []),
    ("1000", "50", "60", "E24", "0.001", []),
    ("1000", "1e5", "27", "E96", "1", []),
    ("1e5", "1000", "40", "E192", "10", []),
    ("1k", "600", "10", "E96", "30dBm", ["--combine", "2"]),
    ("50", "75", "5.719475475333594", "E24", "1", []),
    ("75", "50", "5.72", "E96", "2", ["--combine", "2"]),
    ("300", "75", "11.44", "E3", "1", ["--neighbours", "3"]),
    # A low-impedance pad: its 20 mohm shunt arm is above the default --min-r (min(Z1, Z2) / 500).
    ("0.5", "2", "40", "E24", "1", ["--type", "t"]),
    # The other pad types: bridged-T, balanced H and O, L-pads of equal and unequal ports.
    ("50", "50", "10", "E24", "1", ["--type", "bt"]),
    ("600", "600", "20", "E24", "1", ["--type", "all", "--combine", "2"]),
    ("150", "600", "15", "E12", "2", ["--type", "o", "--optimize", "match"]),
    ("150", "600", "15", "E96", "1", ["--type", "h", "--combine", "2"]),
    ("8", "8", "6", "E12", "1", ["--type", "l", "--orient", "2"]),
    ("50", "75", "5.71948", "E24", "1", ["--type", "l", "--optimize", "loss"]),
    ("8", "8", "6", "E12", "1", ["--type", "l", "--orient", "2", "--source", "entering"]),
    ("600", "600", "20", "E24", "2", ["--type", "h", "--source", "entering"]),
]

# ngspice solves each bench in double precision and prints 16 significant digits (numdgt=15);
# velt solves in extended precision. The pads here are well conditioned (the sensitivities of
# their results to the resistor values stay within 1e3), so both agree to some 1e-13; 1e-9 is
# far above that and far below what one resistor a standard step off would change (the steps
# of E192, the finest series, are 1.2 %).
RELATIVE = 1e-9
DB_PER_RELATIVE_CHANGE = 10 / math.log(10)  # d(10 log10 x) = DB_PER_RELATIVE_CHANGE * dx / x
DB_TOLERANCE = DB_PER_RELATIVE_CHANGE * RELATIVE
MATCHED_GAMMA = 1e-9  # a reflection the simulator finds at a printed perfect match
TINY_OHM = 1e-9
# A part that takes no power in exact arithmetic (the series arm at port 2 of a bridged-T
# between matched ports) shows rounding noise of some 1e-33 W per watt entering; powers are
# compared relative to at least this fraction of the power entering, far below any part that
# takes power.
POWER_FLOOR = 1e-12

SUBCKT = re.compile(r"^\.subckt (\S+) (.*)$", re.M | re.I)
ENDS = re.compile(r"^\.ends\b.*$", re.M | re.I)


def velt_args(velt, case):
    z1, z2, level, series, watts, extra = case
    return [velt, "design", z1, z2, level, "--series", series, "--power", watts] + extra


def run_velt(velt, case):
    series = case[3]
    args = velt_args(velt, case) + ["--spice", "--format", "json"]
    proc = subprocess.run(args, capture_output=True, text=True, timeout=60)
    if proc.returncode != 0:
        fail("%s: velt ended with status %d: %s" % (" ".join(args[1:]), proc.returncode,
                                                      proc.stderr))
    try:
        report = json.loads(proc.stdout)
    except ValueError as e:
        fail("%s: velt printed no JSON (%s):\n%s" % (case, e, proc.stdout))
    if report.get("schema") != "velt.design/2" or report["standard"]["series"] != series:
        fail("%s: printed schema %r, standard %r" % (case, report.get("schema"),
                                                     report.get("standard")))
    return report


def csv_design_rows(velt, case):
    """The rows of the design table of the CSV report: {(type, title): row}."""
    args = velt_args(velt, case) + ["--format", "csv"]
    proc = subprocess.run(args, capture_output=True, text=True, timeout=60)
    if proc.returncode != 0:
        fail("%s: velt ended with status %d: %s" % (" ".join(args[1:]), proc.returncode,
                                                      proc.stderr))
    rows = {}
    for row in csv.DictReader(io.StringIO(proc.stdout)):
        if row["table"] == "design":
            rows[(row["type"], row["title"])] = row
        elif row["table"] not in ("table", "sweep", "corners", "samples"):
            fail("%s: a CSV row of no table: %r" % (case, row))
    return rows


def column_of_csv(row, col, legs):
    """A design row of the CSV as the JSON column it stands for: its figures and the powers of
    its arms (the row gives the parts of one leg; both legs of a balanced arm take the same)."""
    out = {"title": row["title"], "spice_name": col["spice_name"], "arms": []}
    for key in ("z_port1_ohm", "z_port2_ohm", "return_loss1_db", "return_loss2_db", "vswr1",
                "vswr2", "loss_db", "insertion_loss_db", "loss_error_db", "load_power_w"):
        out[key] = "inf" if row[key] == "inf" else float(row[key])
    for arm in col["arms"]:
        r = arm["name"].upper()
        parts = [row[r + "_part1_ohm"], row[r + "_part2_ohm"]]
        parts = [float(v) for v in parts if v != ""]
        powers = [row[r + "_part1_power_w"], row[r + "_part2_power_w"]]
        powers = [float(v) for v in powers if v != ""]
        if row[r + "_kind"] != arm["kind"] or float(row[r + "_ohm"]) != float(arm["ohm"]) or \
                (arm["kind"] == "resistor" and parts != arm["parts_ohm"]):
            fail("%s: CSV arm %s %r, JSON %r" % (row["title"], r, row, arm))
        out["arms"].append({"name": arm["name"], "kind": arm["kind"],
                            "power_w": float(row[r + "_power_w"]),
                            "parts_power_w": powers * legs[arm["name"]]})
    return out


def parse_subcircuits(text, name):
    """The elements of each .subckt in text: name -> [(element, node, node, value)]."""
    found = {}
    for m in SUBCKT.finditer(text):
        sub, ports = m.group(1), m.group(2).split()
        if ports not in (["p1", "p2", "com"], ["p1p", "p1n", "p2p", "p2n"]):
            fail("%s: subcircuit %s has ports %r" % (name, sub, ports))
        end = ENDS.search(text, m.end())
        if end is None:
            fail("%s: subcircuit %s has no .ends" % (name, sub))
        elements = []
        for line in text[m.end():end.start()].splitlines():
            words = line.split()
            if not words or words[0].startswith("*"):
                continue
            if len(words) != 4 or words[0][0] not in "RrVv":
                fail("%s: subcircuit %s: line %r is not a resistor or a link" % (name, sub, line))
            value = float(words[3])
            if words[0][0] in "Vv" and value != 0:
                fail("%s: subcircuit %s: link %r is not 0 V" % (name, sub, line))
            elements.append((words[0].lower(), words[1], words[2], value))
        found[sub] = elements
    return found


def netlist(pads):
    """Each pad's printed text inside a subcircuit of its own, with three benches per column.

    Bench <c>_<n> of column c: node <c>_<n>a is port 1, <c>_<n>b port 2.
    """
    lines = ["* velt pads of every column"]
    probes = []
    for k, pad in enumerate(pads):
        lines.append(".subckt pad%d" % k)
        lines += pad["spice"].splitlines()
        for c, col in enumerate(pad["columns"]):
            sub = col["spice_name"]
            for bench in (1, 2, 3):
                name = "c%d_%d" % (c, bench)
                a, b = name + "a", name + "b"
                # The other node of each port: ground, or of a balanced pad a node of its own.
                an, bn = (a + "n", b + "n") if pad["balanced"] else ("0", "0")
                if pad["balanced"]:
                    lines += ["X%s %s %s %s %s %s" % (name, a, an, b, bn, sub),
                              "RB%s %s 0 1e9" % (name, an)]
                else:
                    lines.append("X%s %s %s 0 %s" % (name, a, b, sub))
                if bench == 1:
                    lines += ["I%s %s %s DC 1" % (name, an, a),
                              "RL%s %s %s %s" % (name, b, bn, pad["z2"])]
                    for element, *_ in pad["elements"][sub]:
                        if element[0] == "r":
                            probes.append("@r.xpad%d.r.x%s.%s[p]" % (k, name, element))
                    probes.append("@r.xpad%d.rl%s[p]" % (k, name))
                elif bench == 2:
                    lines += ["I%s %s %s DC 1" % (name, bn, b),
                              "RL%s %s %s %s" % (name, a, an, pad["z1"])]
                else:
                    lines += ["V%s %ss %s DC 1" % (name, name, an),
                              "RS%s %ss %s %s" % (name, name, a, pad["z1"]),
                              "RL%s %s %s %s" % (name, b, bn, pad["z2"])]
        lines += [".ends pad%d" % k, "Xpad%d pad%d" % (k, k)]
    lines += [".control", "set numdgt=15", "op", "print all"]
    lines += ["print %s" % p for p in probes]
    lines += ["quit 0", ".endc", ".end", ""]
    return "\n".join(lines)


def run_ngspice(ngspice, text):
    proc = run_netlist(ngspice, text, timeout=120)
    values = {}
    for line in proc.stdout.splitlines():
        m = re.fullmatch(r"(\S+) = (\S+)", line.strip())
        if m:
            values[m.group(1).lower()] = float(m.group(2))
    if proc.returncode != 0:
        fail("ngspice ended with status %d:\n%s\n%s" % (proc.returncode, proc.stdout[-2000:],
                                                        proc.stderr[-2000:]))
    return values


def value(values, key):
    if key not in values:
        fail("ngspice gave no value for %s" % key)
    return values[key]


def printed_number(x, what):
    """A printed JSON number, "inf" as infinity; anything else fails."""
    if x == "inf":
        return math.inf
    if not isinstance(x, (int, float)):
        fail("%s: printed %r" % (what, x))
    return float(x)


def checks_of_column(values, k, c, pad, col):
    """(what, simulated, printed, error, tolerance) of one column of pad k."""
    z1, z2, watts = pad["z1_ohm"], pad["z2_ohm"], pad["watts"]
    level = pad["level"]

    def node(name):
        """The voltage of a port's node: against ground, or against the port's other node."""
        v = value(values, "xpad%d.%s" % (k, name))
        return v - value(values, "xpad%d.%sn" % (k, name)) if pad["balanced"] else v

    zin1, zin2 = node("c%d_1a" % c), node("c%d_2b" % c)
    v2 = node("c%d_1b" % c)
    # 1 A in: zin1 watts enter. A Z1 source that makes `watts` available puts in what the
    # mismatch at port 1 does not reflect.
    if pad["source"] == "available":
        gamma1 = (zin1 - z1) / (zin1 + z1)
        watts *= 1 - gamma1 * gamma1
    elif pad["source"] != "entering":
        fail("%s: power source %r" % (pad["name"], pad["source"]))
    scale = watts / zin1
    out = []
    where = "%s, %s" % (pad["name"], col["title"])

    def relative(what, got, printed, floor=0.0):
        """Relative to the printed value, or to `floor` where that is larger: a value that is
        0 in exact arithmetic comes out as rounding noise, in velt and in ngspice alike."""
        p = printed_number(printed, where + " " + what)
        scale = max(abs(p), floor)
        out.append((what, got, p, abs(got - p) / scale if scale else abs(got), RELATIVE))

    def power_ratio_db(what, got_db, printed):
        p = printed_number(printed, where + " " + what)
        out.append((what, got_db, p, abs(got_db - p), DB_TOLERANCE))

    relative("z_port1_ohm", zin1, col["z_port1_ohm"])
    relative("z_port2_ohm", zin2, col["z_port2_ohm"])
    for port, zin, z in ((1, zin1, z1), (2, zin2, z2)):
        gamma = abs((zin - z) / (zin + z))
        rl = printed_number(col["return_loss%d_db" % port], where)
        if rl == math.inf or 10 ** (-rl / 20) < MATCHED_GAMMA:
            # Matched, exactly or within rounding (a set of parts that meets the port).
            out.append(("return_loss%d_db (matched) as |G|" % port, gamma, 0.0, gamma,
                        MATCHED_GAMMA))
        else:
            relative("return_loss%d_db as |G|" % port, gamma, 10 ** (-rl / 20))
        relative("vswr%d" % port, (1 + gamma) / (1 - gamma), col["vswr%d" % port])
    loss = 10 * math.log10(zin1 / (v2 * v2 / z2))
    v3 = node("c%d_3b" % c)
    insertion_loss = 10 * math.log10((1 / (4 * z1)) / (v3 * v3 / z2))
    power_ratio_db("loss_db", loss, col["loss_db"])
    held = loss if pad["matched_ports"] == [1, 2] else insertion_loss
    power_ratio_db("loss_error_db", held - level, col["loss_error_db"])
    power_ratio_db("insertion_loss_db", insertion_loss, col["insertion_loss_db"])
    relative("load_power_w", value(values, "@r.xpad%d.rlc%d_1[p]" % (k, c)) * scale,
             col["load_power_w"])
    # The parts of each arm: R1, or R1a and R1b, and both legs of a balanced arm (R1p, R1n,
    # R1pa, ...), in the order of the subcircuit.
    for arm in col["arms"]:
        name = arm["name"]
        powers = arm["parts_power_w"]
        if arm["kind"] in ("link", "open"):
            out.append((name + " power (%s)" % arm["kind"], abs(powers[0]), 0.0, abs(powers[0]),
                        RELATIVE * watts))
            continue
        elements = [e for e, *_ in pad["elements"][col["spice_name"]]
                    if re.fullmatch(name + "[pn]?[ab]?", e)]
        if len(elements) != len(powers):
            fail("%s: %s has parts %s in the subcircuit, %s printed" % (where, name, elements,
                                                                       powers))
        for e, p in zip(elements, powers):
            relative("power in " + e, value(values, "@r.xpad%d.r.xc%d_1.%s[p]" % (k, c, e)) * scale,
                     p, POWER_FLOOR * watts)
        relative(name + " power", sum(value(values, "@r.xpad%d.r.xc%d_1.%s[p]" % (k, c, e))
                                      for e in elements) * scale, arm["power_w"],
                 POWER_FLOOR * watts)
    return out


def collect_pads(velt):
    pads = []
    kinds = set()
    for case in CASES:
        report = run_velt(velt, case)
        rows = csv_design_rows(velt, case)
        titles = {(p["type"], c["title"]) for p in report["pads"] for c in p["columns"]}
        if sorted(rows) != sorted(titles):
            fail("%s: CSV columns %s, JSON %s" % (case, sorted(rows), sorted(titles)))
        for p in report["pads"]:
            name = "%s %s-pad" % (" ".join(case[:5] + tuple(case[5])), p["type"])
            legs = {a["name"].lower(): a["legs"] for a in p["topology"]["arms"]}
            subs = parse_subcircuits(p["spice"] or "", name)
            columns = [c for c in p["columns"] if c["buildable"]]
            names = [c["spice_name"] for c in columns]
            if sorted(subs) != sorted(names):
                fail("%s: printed subcircuits %s, columns %s" % (name, sorted(subs), names))
            # An exact arm of some 1e-16 ohm (at the minimum loss) makes ngspice's matrix
            # singular; that exact column is left out, its standard columns (a link) are not.
            columns = [c for c in columns
                       if not any(abs(v) < TINY_OHM for *_, v in subs[c["spice_name"]]
                                  if v != 0)]
            for c in columns:
                # The subcircuit holds the values the printed figures were worked out for.
                for arm in c["arms"]:
                    kinds.add(arm["kind"] + ":" + arm.get("join", ""))
                    if arm["kind"] == "resistor":
                        elements = [v for e, _, _, v in subs[c["spice_name"]]
                                    if re.fullmatch(arm["name"] + "[pn]?[ab]?", e)]
                        if elements != arm["parts_ohm"] * legs[arm["name"]]:
                            fail("%s %s: subcircuit %s, printed %s" % (name, c["title"], elements,
                                                                       arm["parts_ohm"]))
            csv_columns = [column_of_csv(rows[(p["type"], c["title"])], c, legs) for c in columns]
            pads.append({"name": name, "z1_ohm": report["z1_ohm"], "z2_ohm": report["z2_ohm"],
                         "z1": repr(report["z1_ohm"]), "z2": repr(report["z2_ohm"]),
                         "level": p["topology"]["level_db"], "watts": report["power_in_w"],
                         "balanced": p["type"] in ("h", "o"),
                         "matched_ports": p["topology"]["matched_ports"],
                         "source": report["power_source"],
                         "spice": p["spice"], "columns": columns, "csv_columns": csv_columns,
                         "elements": subs})
    # The table must reach every kind of arm.
    for kind in ("resistor:single", "resistor:series", "resistor:parallel", "link:", "open:"):
        if kind not in kinds:
            fail("no case has an arm of kind %s" % kind)
    return pads


def lifted_common(ngspice, velt):
    """The exact pads with their common terminal at 0.5 V: printed cards and `gnd` cards."""
    report = run_velt(velt, ("50", "75", "10", "E24", "1", ["--type", "both"]))
    lines = ["* lifted common terminal"]
    benches = []
    for p in report["pads"]:
        exact = p["spice"].split(".ends velt_%s\n" % p["type"])[0] + ".ends velt_%s\n" % p["type"]
        old = re.sub(r"\bcom\b", "gnd", exact).replace("velt_", "old_")
        for card, sub in ((exact, "velt_" + p["type"]), (old, "old_" + p["type"])):
            lines += card.splitlines()
            name = sub
            lines += ["Vd%s %s1 0 DC 1" % (name, name), "Vc%s %sc 0 DC 0.5" % (name, name),
                      "X%s %s1 %s2 %sc %s" % (name, name, name, name, sub),
                      "RL%s %s2 %sc 75" % (name, name, name)]
            benches.append(name)
    lines += [".control", "set numdgt=15", "op", "print all", "quit 0", ".endc", ".end", ""]
    values = run_ngspice(ngspice, "\n".join(lines))
    failures = 0
    for name in benches:
        current = -value(values, "vd%s#branch" % name)
        want = 0.5 / 50
        wrong = abs(current / want - 1) > RELATIVE
        printed_card = name.startswith("velt_")
        if wrong == printed_card:
            failures += 1
            print("FAIL lifted common, %s card %s: %.15g A into port 1, (1 - 0.5) / 50 = %g A"
                  % ("printed" if printed_card else "old gnd", name, current, want))
        else:
            print("lifted common, %s card %s: %.10g A into port 1"
                  % ("printed" if printed_card else "old gnd", name, current))
    return failures


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    ngspice = find_ngspice()
    if ngspice is None:
        return SKIP_CODE

    pads = collect_pads(sys.argv[1])
    values = run_ngspice(ngspice, netlist(pads))
    failures = checks = columns = 0
    worst = 0.0
    for k, pad in enumerate(pads):
        for c, col in enumerate(pad["columns"]):
            columns += 1
            for report, printed_col in (("JSON", col), ("CSV", pad["csv_columns"][c])):
                for what, got, printed, error, tolerance in checks_of_column(values, k, c, pad,
                                                                             printed_col):
                    checks += 1
                    worst = max(worst, error / tolerance)
                    if not error <= tolerance:
                        failures += 1
                        print("FAIL %s, %s (%s): %s simulated %.15g, printed %.15g (error %.3g,"
                              " tolerance %.3g)" % (pad["name"], col["title"], report, what, got,
                                                    printed, error, tolerance))
    print("%d cases, %d pads, %d columns, %d benches in one ngspice run, %d checks, largest "
          "error %.3g of its tolerance: %d failed"
          % (len(CASES), len(pads), columns, 3 * columns, checks, worst, failures))
    failures += lifted_common(ngspice, sys.argv[1])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
