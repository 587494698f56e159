"""What the checks against the simulator and circuit algebra share: the skip status, failing,
running ngspice in batch mode and reading what it printed, exact linear solving, and reading
velt's SPICE cards back as networks that exact algebra solves."""

import csv
import io
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
from fractions import Fraction

# The exit status of a check that cannot run here (ctest's SKIP_RETURN_CODE).
SKIP_CODE = 77


def fail(message):
    sys.exit("FAIL " + message)


def find_ngspice():
    """The path of ngspice, or None after saying that the check is skipped."""
    ngspice = shutil.which("ngspice")
    if ngspice is None:
        print("skipped: ngspice is not installed")
    return ngspice


def run_ngspice(ngspice, text, timeout):
    """Runs the netlist text in batch mode in a scratch folder; the finished process, its
    output as text."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "pads.cir")
        with open(path, "w", encoding="ascii") as f:
            f.write(text)
        return subprocess.run([ngspice, "-b", path], capture_output=True, text=True,
                              timeout=timeout, cwd=tmp)


def ac_runs(stdout):
    """The complex vectors ngspice printed (`print v(a) v(b) ...` after each `ac` run of one
    point), one dict a run, keyed by the vector's name in lower case ("v(a)"): a run ends where
    a name comes again."""
    runs = []
    for line in stdout.splitlines():
        m = re.fullmatch(r"(v\(\S+\)) = (\S+),(\S+)", line.strip().lower())
        if m:
            if not runs or m.group(1) in runs[-1]:
                runs.append({})
            runs[-1][m.group(1)] = complex(float(m.group(2)), float(m.group(3)))
    return runs


def solve(matrix, rhs):
    """Exact Gaussian elimination: the x of matrix x = rhs, for entries that are Fractions."""
    n = len(rhs)
    a = [row[:] + [rhs[i]] for i, row in enumerate(matrix)]
    for col in range(n):
        pivot = next(r for r in range(col, n) if a[r][col] != 0)
        a[col], a[pivot] = a[pivot], a[col]
        for r in range(n):
            if r != col and a[r][col] != 0:
                f = a[r][col] / a[col][col]
                a[r] = [x - f * y for x, y in zip(a[r], a[col])]
    return [a[i][n] / a[i][i] for i in range(n)]


def csv_tables(text):
    """The tables of velt's CSV report by name, each a list of rows {column: cell}: a line whose
    first cell is "table" is the header of the lines after it, every other line names its table
    in that cell."""
    tables, keys = {}, None
    for cells in csv.reader(io.StringIO(text)):
        if not cells:
            continue
        if cells[0] == "table":
            keys = cells
            continue
        if keys is None or len(cells) != len(keys):
            fail("a CSV line of %d cells under a header of %r" % (len(cells), keys))
        tables.setdefault(cells[0], []).append(dict(zip(keys, cells)))
    return tables


def read_card(card):
    """The parts of a card: (a, b, ohms) with links merged; the port nodes."""
    lines = card.splitlines()
    head = next(l for l in lines if l.startswith(".subckt"))
    ports = head.split()[2:]
    alias = {}

    def find(n):
        while n in alias:
            n = alias[n]
        return n

    parts = []
    for l in lines:
        w = l.split()
        if not w or w[0].startswith("*") or w[0].startswith("."):
            continue
        if w[0].startswith("C"):
            continue  # a capacitance (a part's, a switch's): open at DC
        if w[0].startswith(("V_", "L")):  # a link; an inductance at DC
            a, b = find(w[1]), find(w[2])
            if a != b:
                alias[a] = b
        elif w[0].startswith("R"):
            parts.append((w[1], w[2], Fraction(w[3])))
        else:
            fail("unexpected card line " + l)
    parts = [(find(a), find(b), r) for a, b, r in parts]
    ports = [find(p) for p in ports]
    return parts, ports


def solve_nodes(parts, ref, inject):
    """Exact nodal voltages (ref at 0) of resistors and conductances, with currents injected:
    parts are (a, b, ohms) or (a, b, None, siemens)."""
    nodes = sorted({n for p in parts for n in p[:2]} - {ref})
    at = {n: i for i, n in enumerate(nodes)}
    size = len(nodes)
    g = [[Fraction(0)] * size for _ in range(size)]
    rhs = [Fraction(0)] * size
    for p in parts:
        a, b = p[0], p[1]
        y = 1 / p[2] if p[2] is not None else p[3]
        for x, s in ((a, 1), (b, -1)):
            if x == ref:
                continue
            for z, t in ((a, 1), (b, -1)):
                if z != ref:
                    g[at[x]][at[z]] += s * t * y
    for n, i in inject.items():
        if n != ref:
            rhs[at[n]] += i
    v = solve(g, rhs)
    volts = {n: v[at[n]] for n in nodes}
    volts[ref] = Fraction(0)
    return volts


def db10(x):
    return 10 * math.log10(x)


def rl(z, ref):
    g = abs((z - ref) / (z + ref))
    return math.inf if g == 0 else -20 * math.log10(g)


def two_port(parts, p1, p2, z1, z2):
    """Loss, insertion loss, both return losses and the port impedances of the network between
    the port pairs p1 = (pos, neg) and p2, from a source of EMF 1 V behind z1 into z2."""
    ref = p1[1]
    load = parts + [(p2[0], p2[1], z2)]
    v = solve_nodes(load + [(p1[0], p1[1], z1)], ref, {p1[0]: 1 / z1, p1[1]: -1 / z1})
    v1, v2 = v[p1[0]] - v[p1[1]], v[p2[0]] - v[p2[1]]
    i1 = (1 - v1) / z1
    zin1 = v1 / i1
    pin, pload = v1 * i1, v2 * v2 / z2
    il = -20 * math.log10(float(2 * v2) * math.sqrt(float(z1 / z2)))
    w = solve_nodes(parts + [(p1[0], p1[1], z1), (p2[0], p2[1], z2)], ref,
                    {p2[0]: 1 / z2, p2[1]: -1 / z2})
    u2 = w[p2[0]] - w[p2[1]]
    zin2 = u2 / ((1 - u2) / z2)
    return {"loss_db": db10(pin / pload), "insertion_loss_db": il,
            "return_loss1_db": rl(zin1, z1), "return_loss2_db": rl(zin2, z2),
            "z_port1_ohm": float(zin1), "z_port2_ohm": float(zin2)}


def printed(v):
    return math.inf if v == "inf" else float(v)


def card_ports(ports):
    if len(ports) == 3:  # p1 p2 com
        return (ports[0], ports[2]), (ports[1], ports[2])
    return (ports[0], ports[1]), (ports[2], ports[3])
