#!/usr/bin/python3
"""Checks the noise figures of the design table and of the sweeps against the available gain of
the printed circuit, worked out here.

Usage: noise_figure_test.py VELT

For each case `VELT design ... --spice --temperature T --format json` (and the same as text
and as CSV) prints every column of the pad with its noise figure at DC, its SPICE subcircuits
and a sweep of one column with the parts' model and the board. Each subcircuit is read back
into a circuit (resistors, inductors, capacitors, links) and solved by nodal analysis in
mpmath at 50 digits: driven from port 1 by a source of 1 V behind Z1, the open-circuit voltage
V at port 2 and, with the source's EMF at 0, the impedance Z seen into port 2 give the power
available at port 2, |V|^2 / (4 Re Z), over the source's 1 / (4 Z1): the available gain G_A
(by Thevenin, not from S-parameters). Then
    NF = 10 log10(1 + (T / 290 K) (1 / G_A - 1))
must be the printed one to 1e-10 relative, at DC for every column and at every point of the
sweep; at 290 K a pad matched at both ports has the noise figure of its loss; a pad with a
negative part has none (nan). The text shows the figure as a row of the table and a column of
the sweep, the CSV as the column noise_figure_db, both as the JSON has it.
Exits with 77 (skipped) when mpmath is missing.
"""

import json
import math
import re
import subprocess
import sys

from sim_support import SKIP_CODE, csv_tables, fail

try:
    import mpmath
except ImportError:
    print("skipped: mpmath is not installed (Debian: python3-mpmath)")
    sys.exit(SKIP_CODE)

mpmath.mp.dps = 50
TOL = 1e-10

# (type, Z1, Z2, DB or "-", temperature, series or None, sweep grid, parasitics, board)
CASES = [
    ("pi", "50", "75", "10", "290", "E24", "1MHz:6GHz:4", "chip0402", "fr4-0.2mm"),
    ("t", "50", "50", "20", "77", None, "1e6:6e9:3", "Cp=5e-14,Ls=4e-10", "Cn=0.1p,Lv=0.3n"),
    ("bt", "50", "50", "10", "1000K", "E12", "1e7:1e10:3", "chip0603", "fr4-1.6mm"),
    ("h", "600", "150", "20", "4.2", None, "1e3:1e9:3", "Cp=2e-12,Ls=1e-7", "Cn=1p"),
    ("o", "150", "600", "15", "300.5", "E6", "1e3:1e9:3", "none", "Cn=0.5p"),
    ("l", "50", "75", "-", "290", None, "1e6:6e9:3", "chip0603", "Lv=1n"),
    ("l", "50", "50", "6", "77", "E24", "1e6:6e9:3", "none", "Cn=0.2p"),
    # Below the minimum loss of 5.72 dB the exact pad has a negative arm.
    ("t", "50", "75", "3", "290", "E24", "1e6:1e9:2", "none", "none"),
]


def cards(spice):
    """{name: (ports, [(element, node a, node b, value)])} of every subcircuit."""
    out, name = {}, None
    for line in spice.splitlines():
        words = line.split()
        if not words or line.startswith("*"):
            continue
        if words[0] == ".subckt":
            name, ports, elements = words[1], words[2:], []
        elif words[0] == ".ends":
            out[name] = (ports, elements)
        else:
            if len(words) != 4:
                fail("element line %r" % line)
            elements.append((words[0], words[1], words[2], mpmath.mpf(words[3])))
    return out


def available_gain(card, z1, freq):
    """G_A of the subcircuit from a source of impedance z1 at port 1, at freq (0 for DC)."""
    ports, elements = card
    z1 = mpmath.mpf(z1)
    w = 2 * mpmath.pi * mpmath.mpf(freq)
    # Links (0 V sources), and at DC the inductors, join their nodes; at DC a capacitor is open.
    parent = {}

    def root(n):
        while parent.get(n, n) != n:
            n = parent[n]
        return n

    branches = []
    for name, a, b, value in elements:
        kind = name[0].upper()
        if kind == "V" or (kind == "L" and w == 0):
            parent[root(a)] = root(b)
        elif kind == "R":
            branches.append((a, b, 1 / value))
        elif kind == "C":
            if w != 0:
                branches.append((a, b, mpmath.mpc(0, w * value)))
        elif kind == "L":
            branches.append((a, b, 1 / mpmath.mpc(0, w * value)))
        else:
            fail("element %r" % name)
    p1, n1, p2, n2 = (ports[0], ports[1], ports[2], ports[3]) if len(ports) == 4 else \
        (ports[0], ports[2], ports[1], ports[2])
    reference = root(n1)
    # The nodes the branches touch: at DC the plane of a balanced pad on a board, which only
    # capacitors touch, drops out.
    nodes = sorted({root(n) for a, b, _ in branches for n in (a, b)} - {reference})
    index = {n: i for i, n in enumerate(nodes)}

    def solve(emf, into_port2):
        y = mpmath.matrix(len(nodes), len(nodes))
        i = mpmath.matrix(len(nodes), 1)

        def stamp(a, b, g):
            a, b = root(a), root(b)
            for m, k in ((a, a), (b, b)):
                if m != reference:
                    y[index[m], index[k]] += g
            if a != reference and b != reference:
                y[index[a], index[b]] -= g
                y[index[b], index[a]] -= g

        def inject(node, current):
            if root(node) != reference:
                i[index[root(node)], 0] += current

        for a, b, g in branches:
            stamp(a, b, g)
        stamp(p1, n1, 1 / z1)  # the source's impedance, its EMF as a Norton current
        inject(p1, emf / z1)
        inject(n1, -emf / z1)
        inject(p2, into_port2)
        inject(n2, -into_port2)
        v = mpmath.lu_solve(y, i)

        def volt(n):
            return 0 if root(n) == reference else v[index[root(n)]]

        return volt(p2) - volt(n2)

    v_open = solve(1, 0)
    z_out = solve(0, 1)
    return abs(v_open) ** 2 * z1 / mpmath.re(z_out)


def is_passive(card):
    """No resistor of the subcircuit is negative."""
    return all(value >= 0 for name, _, _, value in card[1] if name[0] == "R")


def shown_number(value):
    """A number of the JSON as the text shows it: 6 digits, or nan."""
    return value if value == "nan" else "%.6g" % value


def noise_figure_db(gain, kelvin):
    return float(10 * mpmath.log10(1 + kelvin / 290 * (1 / gain - 1)))


def velt(args):
    proc = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if proc.returncode != 0:
        fail("%s: status %d: %s" % (" ".join(args), proc.returncode, proc.stderr))
    return proc.stdout


def check(want, got, what, errors):
    if math.isnan(want) or got == "nan":
        if not (math.isnan(want) and got == "nan"):
            errors.append("%s: %r, expected %r" % (what, got, want))
    elif abs(float(got) - want) > TOL * abs(want):
        errors.append("%s: %r, expected %r" % (what, got, want))


def check_case(exe, case, errors):
    kind, z1, z2, level, temperature, series, grid, model, board = case
    name = " ".join(c for c in case if c)
    kelvin = mpmath.mpf(temperature.rstrip("K"))
    args = [exe, "design", z1, z2] + ([] if level == "-" else [level]) + [
        "--type", kind, "--temperature", temperature, "--sparams", "--freq", grid,
        "--parasitics", model, "--board", board] + (["--series", series] if series else [])
    report = json.loads(velt(args + ["--spice", "--format", "json"]))
    if report["temperature_k"] != float(kelvin) or \
            report["sweeps"][0]["temperature_k"] != float(kelvin):
        errors.append("%s: temperature %r" % (name, report["temperature_k"]))
    pad = report["pads"][0]
    subcircuits = cards(pad["spice"])
    compared = 0
    for column in pad["columns"]:
        if not column["buildable"]:
            continue
        card = subcircuits[column["spice_name"]]
        passive = is_passive(card)
        want = noise_figure_db(available_gain(card, z1, 0), kelvin) if passive else math.nan
        got = column["noise_figure_db"]
        check(want, got, "%s, %s at DC" % (name, column["column"]), errors)
        compared += 1
        matched = pad["topology"]["matched_ports"] == [1, 2]
        if column["column"] == "exact" and matched and kelvin == 290 and passive and \
                abs(got - column["loss_db"]) > 1e-12 * column["loss_db"]:
            errors.append("%s: the matched pad's noise figure %r at 290 K, loss %r" % (
                name, got, column["loss_db"]))
    sweep = report["sweeps"][0]
    swept = next(c for c in pad["columns"] if c["column"] == sweep["column"])
    card = subcircuits[swept["spice_name"]]
    for p in sweep["points"]:
        want = noise_figure_db(available_gain(card, z1, p["freq_hz"]), kelvin) \
            if is_passive(card) else math.nan
        check(want, p["noise_figure_db"], "%s at %g Hz" % (name, p["freq_hz"]), errors)
        compared += 1

    # The text's row and sweep column, and the CSV's column, are the JSON's.
    text = velt(args)
    row = next((line for line in text.splitlines() if line.startswith("  noise figure [dB]")),
               "")
    cells = row.split()[3:]
    table = [c for c in pad["columns"] if c["column"] != "alternative"]
    shown = [shown_number(c["noise_figure_db"]) if c["buildable"] else "n/a" for c in table]
    if [c.lower() for c in cells] != [c.lower() for c in shown]:
        errors.append("%s: the text's row %r, the JSON's %r" % (name, row, shown))
    head = next(i for i, line in enumerate(text.splitlines()) if line.endswith("NF dB"))
    column = [line.split()[-1] for line in text.splitlines()[head + 1:head + 1 +
                                                             len(sweep["points"])]]
    if [c.lower() for c in column] != [shown_number(p["noise_figure_db"]) for p in
                                       sweep["points"]]:
        errors.append("%s: the sweep's NF column %r" % (name, column))
    rows = csv_tables(velt(args + ["--format", "csv"]))
    csv_nf = [r["noise_figure_db"] for r in rows["design"] if r["type"] == kind]
    json_nf = [c["noise_figure_db"] for c in pad["columns"]]
    def same(cell, value, buildable):
        if not buildable:
            return cell == ""
        a, b = float(cell), float(value)
        return a == b or (math.isnan(a) and math.isnan(b))

    if len(csv_nf) != len(json_nf) or not all(
            same(a, b, c["buildable"]) for a, b, c in zip(csv_nf, json_nf, pad["columns"])):
        errors.append("%s: CSV noise figures %r, JSON %r" % (name, csv_nf, json_nf))
    return compared


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    errors = []
    compared = sum(check_case(sys.argv[1], case, errors) for case in CASES)
    # A temperature of 0 K or below, or one that is not a number, is refused.
    for bad in ("0", "-3", "x", "290C"):
        proc = subprocess.run([sys.argv[1], "design", "50", "50", "10", "--temperature", bad],
                              capture_output=True, text=True, timeout=60)
        if proc.returncode != 2 or proc.stdout or "--temperature" not in proc.stderr:
            errors.append("--temperature %s: status %d, %r" % (bad, proc.returncode,
                                                               proc.stderr))
    if errors:
        fail("\n".join(errors))
    print("ok: %d noise figures agree with the available gain of the printed circuits" %
          compared)
    return 0


if __name__ == "__main__":
    sys.exit(main())
