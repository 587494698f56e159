#!/usr/bin/python3
"""The printed S-parameter sweeps against the exact circuit, solved in mpmath at 60 digits.

Usage: sweep_accuracy_test.py VELT [EARLIER_VELT]
       sweep_accuracy_test.py EARLIER_VELT --record FILE

For each case, `VELT design ... --spice --format json` gives the SPICE card of the column swept
(each part R in series with L_R, the pair in parallel with C_R; the board's CN_ and LV_
elements), and `VELT design ... --format csv` the sweep's rows. The card's values are the
doubles Velt computes with, so the circuit it describes is the one Velt solves; the test builds
its nodal equations from the card alone and solves them in mpmath for every printed frequency:
both drives of the S-parameters (a unit EMF behind the port's reference, the other port loaded
by its own), the derivative of the solution for the group delay, each port's impedance with the
other port terminated (driven by a current), and from those every column of the row. At 0 Hz a
node that only capacitors touch (a balanced pad's floating plane) takes the limit of its
equation as the frequency falls to 0: the capacitors' currents, divided by w, sum to zero.

Each printed value's relative error |v - e| / |e| against the exact e (the S-parameters and port
impedances as complex numbers) is taken; its largest over each case's points, column by column,
must stay within FACTOR times that of the build before one factorisation of a point's matrix
served all its solves (recorded in sweep_accuracy_earlier.json by --record with that build; an
error below a unit in the last place counts as one). Reflections whose exact magnitude is below
1e-12 (a matched pad of ideal parts) are rounding noise of both builds and are left out with
the figures derived from them. With EARLIER_VELT given, that build is measured instead of the
file. The table printed gives, per column, the largest error of either build over all cases and
the largest ratio of a case's error now to its error earlier.
"""

import csv
import io
import json
import os
import subprocess
import sys

from sim_support import SKIP_CODE, fail

try:
    import mpmath
    from mpmath import mp, mpc, mpf
except ImportError:
    print("skipped: mpmath is not installed (Debian: python3-mpmath)")
    sys.exit(SKIP_CODE)

mp.dps = 60

# The new build may be up to this many times as far from the exact values as the earlier one,
# column by column: the port impedances now come from the drives' solution where that is well
# conditioned (a quotient of two refined values instead of one refined value).
FACTOR = 4

# The largest relative error of each column of each case, of the build before one
# factorisation served all the solves of a point (written by --record with that build).
EARLIER_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sweep_accuracy_earlier.json")

# A case's error that was below a unit in the last place counts as one.
ULP = 2.0 ** -52

# Each case: the arguments after "design"; every pad type, the parasitic presets and custom
# parts, both board presets and custom boards, standard values with arms of two parts, links
# and open arms, DC, very low and very high frequencies, linear and logarithmic grids.
CASES = [
    ["50", "50", "10", "--type", "t", "--freq", "1MHz:6GHz:7", "--parasitics", "chip0603"],
    ["50", "50", "10", "--type", "pi", "--freq", "1MHz:6GHz:7", "--parasitics", "chip0603"],
    ["50", "50", "10", "--type", "bt", "--freq", "0:1e10:5", "--parasitics", "chip0402"],
    ["600", "600", "20", "--type", "h", "--freq", "0:1e9:5", "--parasitics", "chip1206",
     "--board", "fr4-0.2mm"],
    ["150", "600", "15", "--type", "o", "--freq", "1e3:1e9:5", "--log", "--parasitics",
     "axial", "--board", "fr4-1.6mm"],
    ["50", "75", "-", "--type", "l", "--freq", "1e6:6e9:5", "--parasitics", "chip0603",
     "--board", "fr4-0.2mm"],
    ["50", "50", "6", "--type", "l", "--freq", "1e6:6e9:4", "--parasitics", "none"],
    ["75", "50", "3", "--type", "o", "--freq", "1e6:1e9:3", "--parasitics", "Cp=1e-13,Ls=1e-9"],
    ["50", "75", "3", "--type", "t", "--freq", "0:1e6:3", "--parasitics", "none"],
    ["50", "75", "3", "--type", "pi", "--freq", "1e3:1e9:4", "--parasitics", "Ls=2n"],
    ["50", "50", "0.1", "--type", "pi", "--freq", "0:6e9:4", "--parasitics", "chip0402",
     "--board", "fr4-1.6mm"],
    ["50", "50", "0.1", "--type", "t", "--freq", "1e-3:1e15:7", "--log", "--parasitics",
     "chip0603", "--board", "Cn=0.1p,Lv=0.3n"],
    ["50", "50", "40", "--type", "bt", "--freq", "1e-3:1e15:7", "--log", "--parasitics",
     "Ls=1n"],
    ["50", "50", "40", "--type", "pi", "--freq", "1e-3:1e15:7", "--log", "--parasitics",
     "Cp=0.3p"],
    ["600", "150", "20", "--type", "h", "--freq", "0:1e12:4", "--parasitics", "Cp=2e-12,Ls=1e-7",
     "--board", "Cn=1p,Lv=1n"],
    ["50", "50", "10", "--type", "pi", "--series", "E24", "--combine", "2", "--freq",
     "1e6:6e9:4", "--parasitics", "chip0603", "--board", "fr4-0.2mm"],
    ["50", "50", "0.1", "--type", "pi", "--series", "E24", "--min-r", "1", "--freq",
     "0:6e9:4", "--parasitics", "none", "--board", "fr4-0.2mm"],
    ["50", "50", "0.5", "--type", "t", "--series", "E12", "--max-r", "1000", "--freq",
     "0:6e9:4", "--parasitics", "chip0402", "--board", "fr4-1.6mm"],
    ["50", "50", "20", "--type", "o", "--series", "E96", "--combine", "2", "--freq",
     "0:3e9:4", "--parasitics", "chip0603", "--board", "Cn=0.2p"],
    ["50", "50", "10", "--type", "t", "--freq", "1e5:1e11:4", "--log", "--parasitics",
     "axial", "--temperature", "400"],
    # Above 1e14 Hz this one's S21 comes out 0 (its exact magnitude is below 1e-20, beside
    # port impedances of 1e15 ohm) in both builds; its other columns and points still count.
    ["50", "75", "10", "--type", "h", "--freq", "1e-3:1e15:31", "--log", "--parasitics", "Ls=2n",
     "--board", "fr4-0.2mm"],
]


def run(velt, args):
    proc = subprocess.run([velt, "design"] + args, capture_output=True, text=True, timeout=60)
    if proc.returncode != 0:
        fail("velt design %s: status %d: %s" % (" ".join(args), proc.returncode, proc.stderr))
    return proc.stdout


def case_args(case):
    level = [] if case[2] == "-" else [case[2]]
    return case[:2] + level + case[3:] + ["--sparams"]


def card_of(velt, case):
    """The card of the column swept: (ports, elements [(kind, a, b, value)]), and the column."""
    report = json.loads(run(velt, case_args(case) + ["--spice", "--format", "json"]))
    sweep = report["sweeps"][0]
    pad = report["pads"][0]
    name = next(c["spice_name"] for c in pad["columns"] if c["column"] == sweep["column"])
    lines = pad["spice"].splitlines()
    first = next(i for i, line in enumerate(lines) if line.split()[:2] == [".subckt", name])
    last = next(i for i, line in enumerate(lines) if line.split() == [".ends", name])
    ports = lines[first].split()[2:]
    elements = []
    for line in lines[first + 1:last]:
        if not line or line[0] in "*.":
            continue
        fields = line.split()
        if len(fields) != 4 or fields[0][0] not in "RLCV":
            fail("%r: a line of the card that is no element: %r" % (case, line))
        elements.append((fields[0][0], fields[1], fields[2], mpf(fields[3])))
    return ports, elements, (sweep["type"], sweep["column"])


class Circuit:
    """Nodal equations of the card: node voltages, then a current for each inductor and each
    wire (a link, written as a source of 0 V); the stamps of w and of d/dw kept apart, so that A(w) = G + w B."""

    def __init__(self, ports, elements):
        if ports == ["p1", "p2", "com"]:
            self.port = [("p1", "com"), ("p2", "com")]
            ground = "com"
        elif ports == ["p1p", "p1n", "p2p", "p2n"]:
            self.port = [("p1p", "p1n"), ("p2p", "p2n")]
            ground = "p1n"  # the pad floats: any node will do as the reference
        else:
            fail("a card with ports %r" % ports)
        names = sorted({n for e in elements for n in e[1:3]} | {n for p in self.port for n in p})
        self.node = {n: i for i, n in enumerate(x for x in names if x != ground)}
        self.node[ground] = None
        self.negative = any(e[0] == "R" and e[3] < 0 for e in elements)
        branches = [e for e in elements if e[0] in "LV" or (e[0] == "R" and e[3] == 0)]
        self.n = len(self.node) - 1 + len(branches)
        self.g = mp.zeros(self.n, self.n)  # the part of A that does not depend on w
        self.b = mp.zeros(self.n, self.n)  # d A / d w
        k = len(self.node) - 1
        for kind, a, b, value in elements:
            if kind == "R" and value != 0:
                self.stamp(self.g, a, b, 1 / value)
            elif kind == "C":
                self.stamp(self.b, a, b, mpc(0, value))
            else:
                for node, sign in ((a, 1), (b, -1)):
                    i = self.node[node]
                    if i is not None:
                        self.g[i, k] += sign
                        self.g[k, i] += sign
                if kind == "L":
                    self.b[k, k] -= mpc(0, value)
                k += 1

    def stamp(self, m, a, b, y):
        i, j = self.node[a], self.node[b]
        if i is not None:
            m[i, i] += y
        if j is not None:
            m[j, j] += y
        if i is not None and j is not None:
            m[i, j] -= y
            m[j, i] -= y

    def system(self, w, loads):
        """A(w) with the admittances {port: y} across the ports, and the rows at DC that only
        capacitors touch (solved by their derivative's equation)."""
        a = self.g + self.b * w
        for port, y in loads.items():
            self.stamp(a, self.port[port][0], self.port[port][1], y)
        scaled = []
        if w == 0:
            for r in range(len(self.node) - 1):
                if all(a[r, c] == 0 for c in range(self.n)):
                    if any(self.b[r, c] != 0 for c in range(self.n)):
                        for c in range(self.n):
                            a[r, c] = self.b[r, c]
                        scaled.append(r)
                    else:
                        a[r, r] = 1
        return a, scaled

    def voltage(self, x, port):
        pos, neg = (self.node[n] for n in self.port[port])
        return (x[pos] if pos is not None else 0) - (x[neg] if neg is not None else 0)

    def injection(self, port, current):
        rhs = mp.zeros(self.n, 1)
        pos, neg = (self.node[n] for n in self.port[port])
        if pos is not None:
            rhs[pos] += current
        if neg is not None:
            rhs[neg] -= current
        return rhs


def exact_row(circ, f, z, temperature):
    """Every column of the sweep's row at f, exactly: {column: value}, complex for the
    S-parameters and the port impedances."""
    w = 2 * mp.pi * f
    a, scaled = circ.system(w, {0: 1 / z[0], 1: 1 / z[1]})
    s = [[None, None], [None, None]]
    delay = None
    for j in range(2):
        x = mp.lu_solve(a, circ.injection(j, 1 / z[j]))
        v = [circ.voltage(x, 0), circ.voltage(x, 1)]
        i = [(1 - v[j]) / z[j] if k == j else -v[k] / z[k] for k in range(2)]
        for k in range(2):
            s[k][j] = (v[k] - z[k] * i[k]) * mp.sqrt(z[j] / z[k])
        if j == 0:
            r = -(circ.b * x)
            for row in scaled:
                r[row] = 0
            dx = mp.lu_solve(a, r)
            delay = -mpmath.im(circ.voltage(dx, 1) / v[1])
    z_port = []
    for j in range(2):
        aj, _ = circ.system(w, {1 - j: 1 / z[1 - j]})
        try:
            z_port.append(circ.voltage(mp.lu_solve(aj, circ.injection(j, 1)), j))
        except ZeroDivisionError:
            z_port.append(mpf("inf"))
    row = {}
    names = ("s11", "s12", "s21", "s22")
    for k, name in enumerate(names):
        sij = s[k // 2][k % 2]
        row[name] = sij
        row[name + "_db"] = 20 * mp.log10(abs(sij))
        row[name + "_deg"] = mp.degrees(mp.atan2(mpmath.im(sij), mpmath.re(sij)))
    for k in range(2):
        g = abs(s[k][k])
        row["return_loss%d_db" % (k + 1)] = -20 * mp.log10(g)
        row["vswr%d" % (k + 1)] = (1 + g) / (1 - g)
        row["z_port%d" % (k + 1)] = z_port[k]
    row["group_delay_s"] = delay
    # A negative part is not passive: the noise figure has no meaning, and Velt prints NaN.
    gain = abs(s[1][0]) ** 2 / (1 - abs(s[1][1]) ** 2)
    row["noise_figure_db"] = mpf("nan") if circ.negative else \
        10 * mp.log10(1 + temperature / 290 * (1 / gain - 1))
    return row


REFLECTION_OF = {"s11": 0, "s11_db": 0, "s11_deg": 0, "return_loss1_db": 0, "vswr1": 0,
                 "s22": 1, "s22_db": 1, "s22_deg": 1, "return_loss2_db": 1, "vswr2": 1}


def printed_row(cells):
    row = {}
    for key, text in cells.items():
        if key.endswith("_re") or key.endswith("_re_ohm"):
            name = key[:key.index("_re")]
            im = cells[name + ("_im_ohm" if key.endswith("_ohm") else "_im")]
            row[name] = complex(float(text), float(im))
        elif not (key.endswith("_im") or key.endswith("_im_ohm")) and key not in (
                "table", "type", "column"):
            row[key] = float(text)
    return row


def relative_error(v, e):
    if mpmath.isnan(e):
        return 0.0 if v != v else float("inf")
    if mpmath.isinf(e) or (isinstance(v, float) and v != v):
        return 0.0 if v == e else float("inf")
    if e == 0:
        return 0.0 if v == 0 else float("inf")
    return float(abs(mpc(v) - e) / abs(e))


def worst_errors(velt, cards):
    """{case: {column: (largest relative error, frequency)}} of velt's printed sweeps."""
    worst = {}
    for case, (circ, swept) in zip(CASES, cards):
        args = case_args(case)
        z = [mpf(case[0]), mpf(case[1])]
        temperature = mpf(case[case.index("--temperature") + 1]) if "--temperature" in case \
            else mpf(290)
        text = run(velt, args + ["--format", "csv"])
        rows = [r for r in csv.DictReader(io.StringIO(text[text.index("table,type,column,freq"):]))
                if r["table"] == "sweep"]
        if not rows or any((r["type"], r["column"]) != swept for r in rows):
            fail("%r: no sweep rows of %r in the CSV" % (case, swept))
        mine = worst.setdefault(" ".join(case), {})
        for cells in rows:
            printed = printed_row(cells)
            exact = exact_row(circ, mpf(printed["freq_hz"]), z, temperature)
            for name, e in exact.items():
                port = REFLECTION_OF.get(name)
                if port is not None and abs(exact["s%d%d" % (port + 1, port + 1)]) < 1e-12:
                    continue
                err = relative_error(printed[name], e)
                if name not in mine or err > mine[name][0]:
                    mine[name] = (err, cells["freq_hz"])
    return worst


def main():
    args = sys.argv[1:]
    record = None
    if len(args) == 3 and args[1] == "--record":
        record = args[2]
        args = args[:1]
    if len(args) not in (1, 2):
        sys.exit(__doc__)
    velt = args[0]
    cards = []
    for case in CASES:
        ports, elements, swept = card_of(velt, case)
        cards.append((Circuit(ports, elements), swept))
    now = worst_errors(velt, cards)
    if record:
        with open(record, "w") as f:
            json.dump({k: {c: v[0] for c, v in cols.items()} for k, cols in now.items()}, f,
                      indent=1, sort_keys=True)
            f.write("\n")
        print("recorded the errors of %s over %d cases in %s" % (velt, len(CASES), record))
        return 0
    if len(args) == 2:
        earlier = {k: {c: v[0] for c, v in cols.items()}
                   for k, cols in worst_errors(args[1], cards).items()}
    else:
        with open(EARLIER_FILE) as f:
            earlier = json.load(f)
    errors = []
    # Per column: the largest error over the cases, earlier and now, and the largest ratio of
    # a case's error now to its error earlier.
    summary = {}
    for key, cols in now.items():
        if key not in earlier:
            fail("no earlier errors of the case %r in %s" % (key, EARLIER_FILE))
        for name, (err, freq) in cols.items():
            before = earlier[key].get(name)
            bound = None if before is None else FACTOR * max(before, ULP)
            if bound is None or not err <= bound:
                errors.append("%s at %s Hz of %s: relative error %.3g, the earlier build's %s" % (
                    name, freq, key, err, before))
            e0, e1, q = summary.get(name, (0.0, 0.0, 0.0))
            ratio = err / max(before, ULP) if before is not None else float("inf")
            summary[name] = (max(e0, before or 0.0), max(e1, err), max(q, ratio))
    print("%-18s %12s %12s %14s" % ("column", "earlier max", "now max", "worst ratio"))
    for name in sorted(summary):
        e0, e1, q = summary[name]
        print("%-18s %12.3g %12.3g %14.3g" % (name, e0, e1, q))
    if errors:
        fail("%d value(s) further from the exact ones than %d times the earlier build:\n%s"
             % (len(errors), FACTOR, "\n".join(errors)))
    print("ok: %d cases, every column of each within %d times the earlier build's error" % (
        len(CASES), FACTOR))
    return 0


sys.exit(main())
