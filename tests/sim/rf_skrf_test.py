#!/usr/bin/python3
"""Checks the S-parameter sweeps and their files against scikit-rf.

Usage: rf_skrf_test.py VELT PLOTTER

For each case `VELT design ... --sparams` designs a pad, sweeps it over a grid of frequencies
with the parasitic model given (each part R in series with Ls, that pair in parallel with Cp),
prints the design and the sweep as JSON (and again as text and as CSV), and writes a Touchstone
2.0 file, an SVG plot and a Smith chart. The column swept is the exact pad, or the chosen set of standard
values with --series. PLOTTER is "none" when the build has no plotter: then --plot must fail
with one line and exit status 1. Then:
  - scikit-rf builds the same pad from the printed part values of the column swept and the
    model: a ladder of
    series and shunt two-ports for T, Pi, L, H and O (the legs of a balanced pad are series
    elements in the return conductor, the same two-port as in the top one), and for the
    bridged-T the parallel connection of the T of R1, R4, R2 and the bridge R3, all
    renormalised to z0 = [Z1, Z2]; its S-parameters agree with the printed ones to 1e-12 at
    every point, and so do the port impedances it gives. With --board each node of the ladder
    has a shunt capacitance Cn and each shunt arm returns through a via Lv on a land of its own
    (which has Cn too); a balanced pad's plane, which no port touches, is no ladder, and is
    built as scikit-rf's Circuit of every element between floating ports;
  - a reader written here (scikit-rf 0.15 reads only version 1 files) reads the Touchstone
    file: version 2.0, the keywords in their order, [Reference] Z1 Z2, the frequencies and
    S-parameters of the JSON exactly;
  - the CSV holds the design table, then every point with the JSON's values (its rows read by
    the table each names), the text table the JSON's values to 6 digits at every Nth point and
    the last;
  - the SVG parses as XML and holds the three traces (return loss at port 1 and 2, insertion
    loss) with one vertex per point, x affine in the (log) frequency and y affine in the value,
    the insertion loss on a labelled axis of its own above the return losses, fine enough for
    0.01 dB to show; the first and last frequencies labelled, and a note where values are
    clipped to an edge;
  - the Smith chart parses as XML; its circles of constant resistance and arcs of constant
    reactance lie where z = r + jx maps to G = (z - 1) / (z + 1), each labelled with its value;
    the S11 and S22 traces, read back through the unit circle, are scikit-rf's reflection
    coefficients to the drawing's rounding (0.001 of a unit), at the centre for a matched pad of
    ideal parts off a board, with the markers at the first and last point named by their frequencies;
  - velt without its plotter beside it refuses --plot with one line and exit status 1, and
    writes no report.
Exits with 77 (skipped) when scikit-rf or numpy is missing.
"""

import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from sim_support import SKIP_CODE, csv_tables, fail

TOL = 1e-12
WORST = [0.0]  # the largest difference from scikit-rf seen, for the summary

# (type, Z1, Z2, DB, grid, log, parasitics, standard values)
CASES = [
    ("pi", "50", "75", "10", "1MHz:6GHz:601", True, "Cp=0.05p,Ls=0.4n", "E24"),
    ("pi", "50", "75", "10", "1e6:6e9:601", True, "Cp=5e-14,Ls=4e-10", None),
    ("t", "50", "75", "10", "1e6:6e9:61", True, "Cp=5e-14,Ls=4e-10", None),
    ("t", "50", "50", "20", "0:3e9:31", False, "none", None),
    ("bt", "50", "50", "10", "1e7:1e10:41", True, "Cp=1e-13,Ls=1e-9", None),
    ("bt", "50", "50", "10", "10MHz:10GHz:41", True, "chip0402", "E12"),
    ("h", "600", "600", "20", "1e3:1e8:26", True, "Cp=2e-12", None),
    ("o", "150", "600", "15", "1e3:1e8:26", True, "Ls=5e-9", None),
    ("o", "150", "600", "15", "1kHz:100MHz:26", True, "Ls=5n", "E6"),
    ("l", "50", "75", "-", "1e6:6e9:31", True, "chip0603", None),
    ("l", "8", "8", "6", "20:20000:30", False, "axial,Cp=1e-12", None),
    ("l", "8", "8", "6", "20Hz:20kHz:30", False, "axial,Cp=1p", "E12"),
    # On a board (--board): Cn from every node to ground, Lv in each shunt arm's return.
    ("pi", "50", "50", "10", "1MHz:6GHz:61", True, "chip0402", "E24", "Cn=0.1p,Lv=0.3n"),
    ("t", "50", "75", "10", "1e6:6e9:31", True, "Cp=5e-14,Ls=4e-10", None, "fr4-1.6mm"),
    ("bt", "50", "50", "10", "1e7:1e10:31", True, "none", None, "fr4-0.2mm"),
    ("l", "50", "75", "-", "1e6:6e9:31", False, "chip0603", None, "Cn=0.2p,Lv=1n"),
    ("l", "50", "50", "6", "1e6:6e9:31", True, "none", None, "Lv=0.5n"),
    ("h", "600", "150", "20", "1e3:1e9:26", True, "Cp=2e-12,Ls=1e-7", None, "Cn=1p,Lv=1n"),
    ("o", "150", "600", "15", "1kHz:1GHz:26", True, "none", "E6", "fr4-1.6mm"),
]

# The colours velt-plot gives the traces, as cairo writes them.
TRACES = {"rl1": "rgb(0%,0%,100%)", "rl2": "rgb(80%,0%,0%)", "il": "rgb(0%,50%,0%)"}
# The colour of its notes of values drawn on an edge.
NOTE_COLOUR = "rgb(75%,35%,0%)"
CLIP_SEEN = {False: 0, True: 0}  # plots checked without and with a note, for the summary


def element_z(r, f, cp, ls):
    w = 2 * math.pi * f
    y = 1j * w * cp
    if r != math.inf:
        y += 1 / complex(r, w * ls)
    return 1 / y


def skrf_network(skrf, np, design, freqs, cp, ls, z1, z2, cn=0.0, lv=0.0):
    """The pad as scikit-rf's cascade of two-ports. On a board (cn, lv) each node of the ladder
    has a shunt capacitance cn, and each shunt arm returns through a via of inductance lv whose
    node has cn as well."""
    n = len(freqs)
    frequency = skrf.Frequency.from_f(np.array(freqs), unit="hz")

    def abcd(z, shunt):
        a = np.zeros((n, 2, 2), dtype=complex)
        a[:, 0, 0] = a[:, 1, 1] = 1
        if shunt:
            a[:, 1, 0] = 1 / z
        else:
            a[:, 0, 1] = z
        return a

    def via_z(f):
        if lv == 0:
            return 0
        w = 2 * math.pi * f
        return 1 / (1 / (1j * w * lv) + 1j * w * cn)

    def part(r, shunt):
        z = np.array([element_z(r, f, cp, ls) + (via_z(f) if shunt else 0) for f in freqs])
        return skrf.Network(frequency=frequency, s=skrf.network.a2s(abcd(z, shunt), 50),
                            z0=50)

    def node():
        """The board's capacitance of one node, a shunt two-port (a thru without a board)."""
        z = np.array([1 / (1j * 2 * math.pi * f * cn) if cn else math.inf for f in freqs])
        return skrf.Network(frequency=frequency, s=skrf.network.a2s(abcd(z, True), 50), z0=50)

    def ladder(elements):
        net = elements[0]
        for e in elements[1:]:
            net = skrf.network.cascade(net, e)
        return net

    r = [a["ohm"] for a in design["arms"]]
    kind = design["type"]
    if kind == "t":
        net = ladder([node(), part(r[0], False), node(), part(r[2], True), part(r[1], False),
                      node()])
    elif kind == "pi":
        net = ladder([node(), part(r[0], True), part(r[2], False), part(r[1], True), node()])
    elif kind in ("h", "o") and cn:
        return balanced_on_board(skrf, np, design, freqs, cp, ls, z1, z2, cn)
    elif kind == "h":
        net = ladder([part(r[0], False), part(r[0], False), part(r[2], True),
                      part(r[1], False), part(r[1], False)])
    elif kind == "o":
        net = ladder([part(r[0], True), part(r[2], False), part(r[2], False),
                      part(r[1], True)])
    elif kind == "l":
        if design["l_shunt_port"] == 1:
            net = ladder([node(), part(r[1], True), part(r[0], False), node()])
        else:
            net = ladder([node(), part(r[0], False), part(r[1], True), node()])
    elif kind == "bt":
        tee = ladder([part(r[0], False), node(), part(r[3], True), part(r[1], False)])
        bridge = part(r[2], False)
        net = ladder([node(), skrf.Network(frequency=frequency,
                                           s=skrf.network.y2s(tee.y + bridge.y, 50), z0=50),
                      node()])
    else:
        fail("no scikit-rf model of %r" % kind)
    net.renormalize([z1, z2])
    return net


def balanced_on_board(skrf, np, design, freqs, cp, ls, z1, z2, cn):
    """A balanced pad over a ground plane that no port touches, as scikit-rf's Circuit: every
    part and every capacitance cn from a node to the plane a two-port joined at the nodes, p1n
    the circuit's ground and the single-ended ports p1p, p2p and p2n. Taken between floating
    ports (port 2 from p2p to p2n), the impedance matrix of the three ports gives the two-port's:
    Z = T' Z3 T with T = [[1, 0], [0, 1], [0, -1]]."""
    frequency = skrf.Frequency.from_f(np.array(freqs), unit="hz")
    n = len(freqs)
    r = [a["ohm"] for a in design["arms"]]
    if design["type"] == "h":
        parts = [("R1p", "p1p", "mp", r[0]), ("R1n", "p1n", "mn", r[0]),
                 ("R2p", "mp", "p2p", r[1]), ("R2n", "mn", "p2n", r[1]), ("R3", "mp", "mn", r[2])]
    else:
        parts = [("R1", "p1p", "p1n", r[0]), ("R2", "p2p", "p2n", r[1]),
                 ("R3p", "p1p", "p2p", r[2]), ("R3n", "p1n", "p2n", r[2])]
    nodes = ["p1p", "p2p", "p2n"] + sorted({x for p in parts for x in p[1:3]} -
                                           {"p1p", "p2p", "p2n"})

    def two_port(name, z):
        a = np.zeros((n, 2, 2), dtype=complex)
        a[:, 0, 0] = a[:, 1, 1] = 1
        a[:, 0, 1] = z
        return skrf.Network(frequency=frequency, s=skrf.network.a2s(a, 50), z0=50, name=name)

    elements = [(two_port(name, np.array([element_z(ohm, f, cp, ls) for f in freqs])), a, b)
                for name, a, b, ohm in parts]
    elements += [(two_port("CN_" + x, np.array([1 / (2j * math.pi * f * cn) for f in freqs])),
                  x, "plane") for x in nodes]
    ends = {}
    for net, a, b in elements:
        ends.setdefault(a, []).append((net, 0))
        ends.setdefault(b, []).append((net, 1))
    outer = {x: skrf.Circuit.Port(frequency, "port_" + x, z0=50) for x in nodes[:3]}
    outer["p1n"] = skrf.Circuit.Ground(frequency, "ground", z0=50)
    connections = [([(outer[x], 0)] if x in outer else []) + ends[x] for x in nodes + ["plane"]]
    z3 = skrf.Circuit(connections).network.z
    t = np.array([[1, 0], [0, 1], [0, -1]])
    z = np.einsum("ji,fjk,kl->fil", t, z3, t)
    return skrf.Network(frequency=frequency, s=skrf.network.z2s(z, np.array([z1, z2])),
                        z0=[z1, z2])


def read_touchstone2(path):
    """A small reader of 2-port Touchstone 2.0 files with RI data: keywords, z0, data."""
    keywords, option, data, order = [], None, [], []
    ended = False
    with open(path, encoding="ascii") as f:
        lines = f.read().splitlines()
    for raw in lines:
        line = raw.split("!", 1)[0].strip()
        if not line:
            continue
        if ended:
            fail("%s: text after [End]: %r" % (path, raw))
        m = re.fullmatch(r"\[([^\]]+)\]\s*(.*)", line)
        if m:
            key = m.group(1).lower()
            keywords.append(key)
            order.append((key, m.group(2)))
            ended = key == "end"
            continue
        if line.startswith("#"):
            if option is not None:
                fail("%s: second option line" % path)
            option = line[1:].split()
            keywords.append("#")
            continue
        if "network data" not in keywords:
            fail("%s: data before [Network Data]: %r" % (path, raw))
        data.append([float(x) for x in line.split()])
    want = ["version", "#", "number of ports", "two-port data order", "number of frequencies",
            "reference", "network data", "end"]
    if keywords != want:
        fail("%s: keywords %r, expected %r" % (path, keywords, want))
    values = dict(order)
    if values["version"] != "2.0" or values["number of ports"] != "2":
        fail("%s: version %r, ports %r" % (path, values["version"], values["number of ports"]))
    if [w.lower() for w in option[:3]] != ["hz", "s", "ri"] or option[3].lower() != "r":
        fail("%s: option line %r" % (path, option))
    if values["two-port data order"] not in ("12_21", "21_12"):
        fail("%s: two-port data order %r" % (path, values["two-port data order"]))
    z0 = [float(x) for x in values["reference"].split()]
    if int(values["number of frequencies"]) != len(data):
        fail("%s: [Number of Frequencies] %s but %d lines" % (
            path, values["number of frequencies"], len(data)))
    freqs, s = [], []
    for row in data:
        if len(row) != 9:
            fail("%s: data line of %d numbers" % (path, len(row)))
        freqs.append(row[0])
        v = [complex(row[k], row[k + 1]) for k in (1, 3, 5, 7)]
        if values["two-port data order"] == "21_12":
            s.append([[v[0], v[2]], [v[1], v[3]]])
        else:
            s.append([[v[0], v[1]], [v[2], v[3]]])
    return z0, freqs, s


def velt_run(args, status=0):
    proc = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if proc.returncode != status:
        fail("%s: status %d: %s" % (" ".join(args), proc.returncode, proc.stderr))
    return proc


def number_of(text):
    """A frequency of the grid as velt reads it: a decimal or 1MHz, 20kHz, 10GHz."""
    m = re.fullmatch(r"([0-9.e+-]+)([kMG]?)(Hz)?", text)
    return float(m.group(1)) * {"": 1, "k": 1e3, "M": 1e6, "G": 1e9}[m.group(2)]


def check_case(skrf, np, velt, plotter, case, tmp, errors):
    kind, z1, z2, level, grid, log, model, series = case[:8]
    board = case[8] if len(case) > 8 else None
    name = "%s %s/%s %s %s%s %s %s%s" % (kind, z1, z2, level, grid, " log" if log else "", model,
                                         series or "exact", " board " + board if board else "")
    ts, svg, smith = (os.path.join(tmp, "pad" + e) for e in (".s2p", ".svg", "-smith.svg"))
    args = [velt, "design", z1, z2] + ([] if level == "-" else [level]) + [
        "--type", kind, "--sparams", "--freq", grid, "--parasitics", model]
    if board:
        args += ["--board", board]
    if log:
        args.append("--log")
    if series:
        args += ["--series", series]
    files = ["--touchstone", ts, "--smith", smith] + ([] if plotter == "none" else
                                                      ["--plot", svg])
    report = json.loads(velt_run(args + files + ["--format", "json"]).stdout)
    text = velt_run(args).stdout
    table = velt_run(args + ["--format", "csv"]).stdout
    sweep = report["sweeps"][0]
    # The values of the column swept: the chosen set with --series, else the exact pad.
    want_column = "chosen" if series else "exact"
    if len(report["sweeps"]) != 1 or sweep["column"] != want_column:
        errors.append("%s: swept %r" % (name, [(s["type"], s["column"]) for s in
                                               report["sweeps"]]))
    column = next(c for c in report["pads"][0]["columns"] if c["column"] == sweep["column"])
    design = dict(report["pads"][0]["topology"])
    design["arms"] = column["arms"]
    if "%s %s values" % (series or "", want_column) not in sweep["title"] and series:
        errors.append("%s: title %r" % (name, sweep["title"]))
    for arm in column["arms"]:
        # Each part of the arm by name (R1, or R1p and R1n for the legs of a balanced pad).
        shown = re.compile(r"\b%s[pn]? = %s\b" % (arm["name"].upper(),
                                                   re.escape("%.6g" % arm["ohm"])))
        if not shown.search(sweep["title"]) or not shown.search(" ".join(text.split())):
            errors.append("%s: the title %r and the text do not show %s" % (
                name, sweep["title"], arm))
    points = sweep["points"]
    freqs = [p["freq_hz"] for p in points]
    cp, ls = sweep["parasitics"]["cp_farad"], sweep["parasitics"]["ls_henry"]
    cn, lv = sweep["board"]["cn_farad"], sweep["board"]["lv_henry"]
    if bool(board) != bool(cn or lv) or (board and "board: Cn = " not in sweep["title"]):
        errors.append("%s: board %r, title %r" % (name, sweep["board"], sweep["title"]))
    zf1, zf2 = float(z1), float(z2)
    if sweep["z_ref_ohm"] != [zf1, zf2]:
        errors.append("%s: z_ref %r" % (name, sweep["z_ref_ohm"]))
    start, stop, count = grid.split(":")
    if len(points) != int(count) or not math.isclose(freqs[0], number_of(start), rel_tol=1e-15) \
            or not math.isclose(freqs[-1], number_of(stop), rel_tol=1e-15):
        errors.append("%s: frequencies %r .. %r, %d points" % (name, freqs[0], freqs[-1],
                                                             len(points)))
    steps = [math.log(b / a) if log else b - a for a, b in zip(freqs, freqs[1:])]
    if max(steps) - min(steps) > 1e-9 * max(abs(x) for x in steps):
        errors.append("%s: the frequencies are not evenly spaced" % name)

    net = skrf_network(skrf, np, design, freqs, cp, ls, zf1, zf2, cn, lv)
    worst = 0.0
    for k, p in enumerate(points):
        for i in range(2):
            for j in range(2):
                got = complex(*p["s%d%d" % (i + 1, j + 1)])
                worst = max(worst, abs(got - net.s[k, i, j]))
        # Port impedances from scikit-rf's reflection coefficients (real references).
        for i, zr in ((0, zf1), (1, zf2)):
            g = net.s[k, i, i]
            want = zr * (1 + g) / (1 - g)
            got = complex(*p["z_port%d_ohm" % (i + 1)])
            if abs(got - want) > 1e-9 * abs(want):
                errors.append("%s at %g Hz: Z at port %d %r, scikit-rf %r" % (name, freqs[k],
                                                                           i + 1, got, want))
    if worst > TOL:
        errors.append("%s: S-parameters differ from scikit-rf's by up to %g" % (name, worst))
    WORST[0] = max(WORST[0], worst)

    # Phases against scikit-rf's network (0 for a reflection below 1e-15), and the group delay
    # of S21 against a central difference of scikit-rf's phase at f (1 +- 1e-6).
    for k, p in enumerate(points):
        for i in range(2):
            for j in range(2):
                key = "s%d%d_deg" % (i + 1, j + 1)
                sv = net.s[k, i, j]
                want = 0.0 if i == j and abs(sv) < 1e-15 else float(np.angle(sv, deg=True))
                diff = abs((p[key] - want + 180) % 360 - 180)
                # S agrees to TOL absolutely, so its angle to TOL / |S| radians.
                allowed = math.degrees(1e-12 + 2 * TOL / max(abs(sv), 1e-300))
                if diff > allowed and not (i == j and abs(sv) < 1e-12):
                    errors.append("%s at %g Hz: %s %r, scikit-rf %r" % (name, freqs[k], key,
                                                                       p[key], want))
    h = [f * 1e-6 if f > 0 else 1.0 for f in freqs]
    above = skrf_network(skrf, np, design, [f + d for f, d in zip(freqs, h)], cp, ls, zf1, zf2,
                         cn, lv)
    below = skrf_network(skrf, np, design, [f - d for f, d in zip(freqs, h)], cp, ls, zf1, zf2,
                         cn, lv)
    for k, p in enumerate(points):
        dphi = float(np.angle(above.s[k, 1, 0] / below.s[k, 1, 0]))
        want = -dphi / (2 * math.pi * 2 * h[k])
        got = float(p["group_delay_s"])
        if abs(got - want) > 1e-5 * abs(want) + 1e-22:
            errors.append("%s at %g Hz: group delay %r, scikit-rf's phase gives %r" % (
                name, freqs[k], got, want))

    z0, ts_freqs, ts_s = read_touchstone2(ts)
    if z0 != [zf1, zf2]:
        errors.append("%s: Touchstone [Reference] %r" % (name, z0))
    if ts_freqs != freqs:
        errors.append("%s: Touchstone frequencies differ from the JSON's" % name)
    for k, p in enumerate(points):
        for i in range(2):
            for j in range(2):
                if ts_s[k][i][j] != complex(*p["s%d%d" % (i + 1, j + 1)]):
                    errors.append("%s at %g Hz: Touchstone S%d%d %r" % (name, freqs[k], i + 1,
                                                                      j + 1, ts_s[k][i][j]))
    back = skrf.Network(frequency=skrf.Frequency.from_f(np.array(ts_freqs), unit="hz"),
                        s=np.array(ts_s), z0=z0)
    if not np.allclose(back.z0, [[zf1, zf2]] * len(freqs), rtol=0, atol=0) or \
            np.max(np.abs(back.s - net.s)) > TOL:
        errors.append("%s: the Touchstone data in scikit-rf differs from its own model" % name)

    check_smith(smith, net, freqs, model == "none" and not board, name, errors)
    check_csv(table, points, kind, want_column, name, errors)
    check_text(text, points, name, errors)
    if plotter == "none":
        check_no_plotter(velt, args, svg, name, errors)
    else:
        check_svg(svg, points, log, name, errors)
    if model != "none" and kind == "pi":
        # Parts with parasitics: the match falls away with frequency (the exact pad from its
        # perfect match, the standard values from what they give at low frequencies).
        fall = 3 if series else 20
        if not (points[-1]["return_loss1_db"] < points[0]["return_loss1_db"] - fall and
                points[-1]["return_loss2_db"] < points[0]["return_loss2_db"] - fall):
            errors.append("%s: return loss %r at the start, %r at the end" % (
                name, points[0]["return_loss1_db"], points[-1]["return_loss1_db"]))


def number(text):
    return float(text)


def check_csv(table, points, kind, column, name, errors):
    tables = csv_tables(table)
    if sorted(tables) != ["design", "sweep"]:
        errors.append("%s: CSV tables %r, want the design table and the sweep" % (name,
                                                                                 sorted(tables)))
    rows = tables.get("sweep", [])
    if any(row["type"] != kind or row["column"] != column for row in rows):
        errors.append("%s: CSV rows of another pad or column" % name)
    if len(rows) != len(points):
        errors.append("%s: CSV of %d rows" % (name, len(rows)))
        return
    for row, p in zip(rows, points):
        for key, value in p.items():
            if isinstance(value, list):
                # s11 -> s11_re, s11_im; z_port1_ohm -> z_port1_re_ohm, z_port1_im_ohm
                stem, unit = (key[:-4], "_ohm") if key.endswith("_ohm") else (key, "")
                pairs = [(stem + "_re" + unit, value[0]), (stem + "_im" + unit, value[1])]
            else:
                pairs = [(key, value)]
            for column, want in pairs:
                if column not in row or number(row[column]) != float(want):
                    errors.append("%s: CSV %s %r, JSON %r" % (name, column, row.get(column),
                                                              want))
                    return


def check_text(text, points, name, errors):
    lines = text.splitlines()
    if any(len(line) > 80 for line in lines):
        errors.append("%s: text wider than 80 columns" % name)
    head = next((i for i, line in enumerate(lines) if line.split()[:2] == ["freq", "[Hz]"]),
                None)
    if head is None:
        errors.append("%s: no table in the text:\n%s" % (name, text))
        return
    # Three tables, each a header and its rows, an empty line between them: the levels, the
    # phases and delay, the port impedances.
    tables, block = [], []
    for line in lines[head:]:
        if not line.strip():
            if block:
                tables.append(block)
            block = []
        else:
            block.append(line.split())
    if block:
        tables.append(block)
    if len(tables) != 3:
        errors.append("%s: %d tables in the sweep text, expected 3" % (name, len(tables)))
        return
    rows = tables[0][1:]
    n = len(points)
    step = max(1, math.ceil((n - 1) / 20)) if n > 21 else 1
    want = list(range(0, n, step))
    if want[-1] != n - 1:
        want.append(n - 1)
    if len(rows) != len(want):
        errors.append("%s: %d rows in the text table, expected %d" % (name, len(rows),
                                                                      len(want)))
        return
    for row, k in zip(rows, want):
        p = points[k]
        expected = [p["freq_hz"], p["s11_db"], p["s22_db"], p["s21_db"], p["return_loss1_db"],
                    p["return_loss2_db"], p["vswr1"], p["vswr2"]]
        for got, value in zip(row, expected):
            if got.lower() != ("%.6g" % float(value)).lower():
                errors.append("%s: text row %d shows %r for %r" % (name, k, got, value))
                return
    for table, keys in ((tables[1], lambda p: [p["freq_hz"], p["s11_deg"], p["s22_deg"],
                                               p["s21_deg"], p["group_delay_s"]]),
                        (tables[2], lambda p: [p["freq_hz"], p["z_port1_ohm"][0],
                                               p["z_port1_ohm"][1], p["z_port2_ohm"][0],
                                               p["z_port2_ohm"][1]])):
        if len(table) - 1 != len(want):
            errors.append("%s: %d rows in a text table, expected %d" % (name, len(table) - 1,
                                                                        len(want)))
            return
        for row, k in zip(table[1:], want):
            expected = keys(points[k])
            if len(row) != len(expected):
                errors.append("%s: text row %d has %d columns" % (name, k, len(row)))
                return
            for got, value in zip(row, expected):
                if got.lower() != ("%.6g" % float(value)).lower():
                    errors.append("%s: text row %d shows %r for %r" % (name, k, got, value))
                    return


def check_no_plotter(velt, args, svg, name, errors):
    """--plot of a velt that has no plotter: one line and exit status 1, no report, no file."""
    proc = subprocess.run(args[:1] + args[1:] + ["--plot", svg], capture_output=True, text=True,
                          timeout=60)
    if proc.returncode != 1 or proc.stdout or proc.stderr.count("\n") != 1 or \
            "plot" not in proc.stderr or os.path.exists(svg):
        errors.append("%s: --plot without a plotter: status %d, %r, %r" % (
            name, proc.returncode, proc.stdout[:80], proc.stderr))


def engineering(value, unit):
    """Six significant digits with the prefix that leaves 1 <= |mantissa| < 1000."""
    if value == 0:
        return "0 " + unit
    for scale, prefix in ((1e12, "T"), (1e9, "G"), (1e6, "M"), (1e3, "k"), (1, ""),
                          (1e-3, "m"), (1e-6, "u"), (1e-9, "n"), (1e-12, "p"), (1e-15, "f")):
        if abs(float("%.6g" % value)) >= scale:
            return "%.6g %s%s" % (value / scale, prefix, unit)
    return "%.6g %s" % (value, unit)


def check_smith(path, net, freqs, ideal, name, errors):
    """The Smith chart's grid where the bilinear map puts it, and its traces on scikit-rf's
    reflection coefficients."""
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        errors.append("%s: the Smith chart is not well-formed: %s" % (name, e))
        return
    ns = "{http://www.w3.org/2000/svg}"
    els = list(root.iter())
    cls = lambda el: (el.get("class") or "").split()
    units = [el for el in els if el.tag == ns + "circle" and cls(el) == ["unit"]]
    if len(units) != 1:
        errors.append("%s: Smith chart with %d unit circles" % (name, len(units)))
        return
    cx, cy, rad = (float(units[0].get(k)) for k in ("cx", "cy", "r"))

    def at(g):
        return complex(cx + rad * g.real, cy - rad * g.imag)

    def gamma(x, y):
        return complex((x - cx) / rad, -(y - cy) / rad)

    near = lambda a, b: abs(a - b) < 2e-3  # the drawing's rounding, in its own units
    grid_values = [0.2, 0.5, 1, 2, 5]
    circles = {float(el.get("data-r")): el for el in els
               if el.tag == ns + "circle" and "resistance" in cls(el)}
    arcs = {float(el.get("data-x")): el for el in els
            if el.tag == ns + "path" and "reactance" in cls(el)}
    labels = [(el.get("class"), el.get("data-r") or el.get("data-x"), el.text) for el in els
              if el.tag == ns + "text" and el.get("class", "").endswith("-label")]
    if sorted(circles) != grid_values or sorted(arcs) != sorted(
            grid_values + [-v for v in grid_values]):
        errors.append("%s: Smith chart grid r %r, x %r" % (name, sorted(circles), sorted(arcs)))
        return
    for r, el in circles.items():
        # Through z = r and z = r + j (G = (z - 1) / (z + 1)), centred on the real axis.
        centre = complex(float(el.get("cx")), float(el.get("cy")))
        radius = float(el.get("r"))
        for z in (r, r + 1j):
            if not near(abs(at((z - 1) / (z + 1)) - centre), radius) or not near(
                    centre.imag, cy):
                errors.append("%s: the circle r = %g does not pass through z = %s" % (
                    name, r, z))
        if ("resistance-label", "%g" % r, "%g" % r) not in labels:
            errors.append("%s: the circle r = %g has no label" % (name, r))
    for x, el in arcs.items():
        m = re.fullmatch(r"M (\S+) (\S+) A (\S+) (\S+) 0 0 ([01]) (\S+) (\S+)", el.get("d"))
        if not m:
            errors.append("%s: arc x = %g is %r" % (name, x, el.get("d")))
            continue
        start, end = (complex(float(m.group(i)), float(m.group(i + 1))) for i in (1, 6))
        radius, sweep = float(m.group(3)), m.group(5)
        # From z = infinity (G = 1) to z = jx on the unit circle, on the circle through both
        # and z = 1 + jx; SVG's sweep flag 1 turns with the angle as drawn (y down).
        centre = at(1 + 1j / x)
        turn = ((start - centre).conjugate() * (end - centre)).imag
        if not (near(start, at(1)) and near(end, at((1j * x - 1) / (1j * x + 1))) and
                near(radius, rad / abs(x)) and near(abs(at((1 + 1j * x - 1) / (2 + 1j * x)) -
                                                         centre), radius)) or \
                sweep != ("1" if turn > 0 else "0"):
            errors.append("%s: arc x = %g is %r" % (name, x, el.get("d")))
        want = "%sj%g" % ("+" if x > 0 else "-", abs(x))
        if ("reactance-label", "%g" % x, want) not in labels:
            errors.append("%s: the arc x = %g has no label %r" % (name, x, want))
    for port, key in ((0, "s11"), (1, "s22")):
        lines = [el for el in els if el.tag == ns + "polyline" and cls(el) == ["trace", key]]
        if len(lines) != 1:
            errors.append("%s: Smith chart with %d %s traces" % (name, len(lines), key))
            continue
        pts = [gamma(*map(float, p.split(","))) for p in lines[0].get("points").split()]
        if len(pts) != len(freqs):
            errors.append("%s: %s trace of %d points, %d frequencies" % (name, key, len(pts),
                                                                       len(freqs)))
            continue
        # 0.0005 of a unit each way is sqrt(2) 0.0005 / radius of G.
        worst = max(abs(g - net.s[k, port, port]) for k, g in enumerate(pts))
        if worst > 1e-3 / rad:
            errors.append("%s: %s trace off scikit-rf's by %g" % (name, key, worst))
        if ideal and max(abs(g) for g in pts) > 1e-3 / rad:
            errors.append("%s: the matched pad's %s is not at the centre" % (name, key))
        for which, k, tag in (("start", 0, "circle"), ("stop", -1, "rect")):
            mark = [el for el in els if el.tag == ns + tag and cls(el) == ["marker", which, key]]
            text = [el.text for el in els if el.tag == ns + "text" and
                    cls(el) == ["marker-label", which, key]]
            if tag == "circle" and mark:
                c = complex(float(mark[0].get("cx")), float(mark[0].get("cy")))
            elif mark:
                c = complex(float(mark[0].get("x")) + float(mark[0].get("width")) / 2,
                            float(mark[0].get("y")) + float(mark[0].get("height")) / 2)
            if len(mark) != 1 or not near(c, at(pts[k])) or \
                    text != [engineering(freqs[k], "Hz")]:
                errors.append("%s: %s %s marker %r, label %r" % (name, key, which, mark, text))


def svg_traces(path):
    tree = ET.parse(path)
    found = {}
    for el in tree.iter():
        if not el.tag.endswith("path"):
            continue
        style = el.get("style", "")
        for key, colour in TRACES.items():
            if "stroke:" + colour in style.replace(" ", ""):
                nums = [float(x) for x in re.findall(r"-?[0-9.]+(?:e-?[0-9]+)?", el.get("d"))]
                found.setdefault(key, []).append(list(zip(nums[0::2], nums[1::2])))
    return found


def interpolate(polyline, x):
    """y of the polyline at x (cairo leaves out the inner vertices of straight runs)."""
    for (xa, ya), (xb, yb) in zip(polyline, polyline[1:]):
        if xa - 1e-6 <= x <= xb + 1e-6:
            return ya if xb == xa else ya + (yb - ya) * (x - xa) / (xb - xa)
    return math.nan


def svg_text_runs(path):
    """The runs of text cairo drew, one group of glyphs each: (fill, [(x, y) of the glyphs])."""
    runs = []
    for el in ET.parse(path).iter():
        if not el.tag.endswith("}g") or el.get("transform"):
            continue  # text turned along an axis is drawn under a transform
        fill = re.search(r"fill:([^;]+)", el.get("style", ""))
        uses = [u for u in el if u.tag.endswith("}use")]
        if fill and uses:
            runs.append((fill.group(1), [(float(u.get("x")), float(u.get("y"))) for u in uses]))
    return runs


def check_svg(path, points, log, name, errors):
    """Each trace is one polyline through the points of its quantity, the return losses on one
    axis and the insertion loss on one of its own above it, fine enough that 0.01 dB shows. Levels
    of return loss up to 100 dB are always inside the axis; higher ones may be drawn along its
    top and are not checked, but a note in a colour of its own says so. The insertion loss axis is
    labelled over the height of its trace; the first and the last frequency are labelled at the
    ends of the frequency axis."""
    try:
        traces = svg_traces(path)
        runs = svg_text_runs(path)
    except ET.ParseError as e:
        errors.append("%s: the SVG is not well-formed: %s" % (name, e))
        return
    # A return loss past the resolution of the arithmetic is the string "inf" in the JSON.
    values = {"rl1": [float(p["return_loss1_db"]) for p in points],
              "rl2": [float(p["return_loss2_db"]) for p in points],
              "il": [-float(p["s21_db"]) for p in points]}
    xs = [math.log10(p["freq_hz"]) if log else p["freq_hz"] for p in points]
    lines = {}
    for key in TRACES:
        paths = traces.get(key, [])
        if len(paths) != 1 or len(paths[0]) < 2:
            errors.append("%s: trace %s: %d paths" % (name, key, len(paths)))
            return
        lines[key] = paths[0]
        if any(b[0] < a[0] for a, b in zip(paths[0], paths[0][1:])):
            errors.append("%s: trace %s goes back in frequency" % (name, key))
    x0, x1 = lines["il"][0][0], lines["il"][-1][0]
    if any(abs(l[0][0] - x0) > 1e-3 or abs(l[-1][0] - x1) > 1e-3 for l in lines.values()):
        errors.append("%s: the traces do not span the same frequencies" % name)

    def drawn_at(key, k):
        return interpolate(lines[key], x0 + (xs[k] - xs[0]) / (xs[-1] - xs[0]) * (x1 - x0))

    def check_affine(keys, slope, la, ya):
        for key in keys:
            for k, level in enumerate(values[key]):
                if not level <= 100:
                    continue
                vy = drawn_at(key, k)
                if not abs(vy - (ya + (level - la) * slope)) < 0.05:
                    errors.append("%s: trace %s at %r dB drawn at %r dB" % (
                        name, key, level, la + (vy - ya) / slope))
                    break

    # The return loss scale from the end points of its traces that lie inside the axis.
    ends = sorted((values[k][i], lines[k][j][1]) for k in ("rl1", "rl2")
                  for i, j in ((0, 0), (-1, -1)) if values[k][i] <= 100)
    if ends and ends[-1][0] - ends[0][0] >= 1:
        (la, ya), (lb, yb) = ends[0], ends[-1]
        check_affine(("rl1", "rl2"), (yb - ya) / (lb - la), la, ya)
    # The insertion loss scale from its first point and the one farthest from it in level.
    il = values["il"]
    far = max(range(len(il)), key=lambda k: abs(il[k] - il[0]))
    span = abs(il[far] - il[0])
    il_ys = [y for _, y in lines["il"]]
    if span >= 1e-3:  # at least a unit of the drawing at the axis' finest
        slope = (drawn_at("il", far) - drawn_at("il", 0)) / (il[far] - il[0])
        check_affine(("il",), slope, il[0], drawn_at("il", 0))
        # 0.01 dB at least 5 units of the drawing across a flat pad, a trace of 50 otherwise.
        if span < 0.1 and abs(slope) < 500 or span >= 0.1 and max(il_ys) - min(il_ys) < 50:
            errors.append("%s: %g dB of insertion loss drawn %g high" % (
                name, span, max(il_ys) - min(il_ys)))
    elif max(il_ys) - min(il_ys) > 0.05 + 2000 * span:
        errors.append("%s: a flat insertion loss is not drawn flat" % name)
    rl_ys = [y for k in ("rl1", "rl2") for _, y in lines[k]]
    if not max(il_ys) < min(rl_ys):
        errors.append("%s: the insertion loss is not on an axis of its own above the return "
                      "loss" % name)

    black = [glyphs for fill, glyphs in runs if fill == "rgb(0%,0%,0%)"]
    # The insertion loss axis' labels, at the left of the axis, above and below its trace (a
    # label stands 4 units under its grid line).
    left = [g[0][1] for g in black if max(x for x, _ in g) < x0]
    if not (any(y <= min(il_ys) + 4.01 for y in left) and
            any(max(il_ys) + 3.99 <= y < min(rl_ys) for y in left)):
        errors.append("%s: the insertion loss axis is not labelled around its trace" % name)
    # The frequency axis' labels under the lowest trace: one starting at the start, one ending
    # at the stop.
    under = [g for g in black if g[0][1] > max(rl_ys) + 10]
    if not any(abs(g[0][0] - x0) < 3 for g in under) or \
            not any(x1 - 15 < g[-1][0] < x1 and g[0][0] > x1 - 90 for g in under):
        errors.append("%s: the start and stop frequencies are not labelled" % name)
    clipped = any(not v <= 100 for k in ("rl1", "rl2") for v in values[k]) or \
        any(not math.isfinite(v) for v in il)
    notes = [g for fill, g in runs if fill == NOTE_COLOUR]
    if bool(notes) != clipped:
        errors.append("%s: %d notes of clipping, clipped %r" % (name, len(notes), clipped))
    CLIP_SEEN[clipped] += 1


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        import numpy as np
        import skrf
    except ImportError as e:
        print("skipped: scikit-rf is not installed (%s)" % e)
        return SKIP_CODE
    # Debian's scikit-rf 0.15 still uses the aliases numpy 1.24 removed (numpy.complex, ...).
    for alias, builtin in (("complex", complex), ("float", float), ("int", int)):
        if not hasattr(np, alias):
            setattr(np, alias, builtin)
    errors = []
    with tempfile.TemporaryDirectory() as tmp:
        for case in CASES:
            check_case(skrf, np, sys.argv[1], sys.argv[2], case, tmp, errors)
        if sys.argv[2] != "none":
            # The same program without its plotter beside it (as a build without cairo).
            lonely = os.path.join(tmp, "velt")
            shutil.copy(sys.argv[1], lonely)
            case = CASES[0]
            args = [lonely, "design", case[1], case[2], case[3], "--type", case[0], "--sparams",
                    "--freq", case[4]]
            check_no_plotter(lonely, args, os.path.join(tmp, "lonely.svg"), "no plotter",
                             errors)
    if errors:
        fail("\n".join(errors))
    print("ok: %d sweeps agree with scikit-rf, |S - S_skrf| at most %.3g; plots with and "
          "without a note of clipping: %d, %d" % (len(CASES), WORST[0], CLIP_SEEN[True],
                                                  CLIP_SEEN[False]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
