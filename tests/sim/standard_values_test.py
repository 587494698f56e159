#!/usr/bin/env python3
"""Checks the standard-value pads of velt's command line with the ngspice circuit simulator.

Usage: standard_values_test.py VELT_BINARY

For each case of the table, `velt design Z1 Z2 DB --series S --power W --spice --format json`
prints both pads with their exact and their nearest standard resistor values, what the pads
built from them do, and SPICE subcircuits of both. The printed SPICE text goes into the netlist
unchanged: each pad's text is wrapped in a subcircuit of its own (subcircuits defined inside one
are local to it, so the printed names need no renaming), together with test benches that
instantiate the printed subcircuits with X lines. Every subcircuit is driven by 1 A at port 1
with port 2 terminated in Z2, and at port 2 with port 1 terminated in Z1. One batch run of
ngspice solves all benches at the operating point.

With 1 A driven in, the driven node's voltage is the resistance seen there and the power
entering; the simulator reports the power in every resistor and in the load, and as the circuit
is linear, W / (power entering) scales them to W watts entering. What the simulator shows for
the standard-value subcircuit must agree with what velt printed for the standard-value pad
(impedances, return losses, loss, loss error, power in each part), and the exact-value
subcircuit must present Z1 and Z2 and lose DB.

Exits with 77 (reported as skipped) when ngspice is not installed.
"""

import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP_CODE = 77

# (Z1, Z2, level in dB, series, watts entering port 1), as typed. Equal and unequal ports (the
# minimum loss of 50/75 is 5.72 dB, of 300/75 11.44 dB, of 50/1000 18.92 dB, of 1000/1e5 26.0
# dB), levels from just above the minimum loss to far above it, every series, several powers.
CASES = [
    ("50", "50", "0.5", "E24", "1"),
    ("50", "50", "3", "E12", "1"),
    ("50", "50", "20", "E6", "0.25"),
    ("75", "75", "10", "E192", "1"),
    ("600", "600", "40", "E48", "2"),
    ("50", "75", "6", "E24", "1"),
    ("50", "75", "10", "E96", "5"),
    ("75", "50", "20", "E12", "1"),
    ("300", "75", "12", "E192", "1"),
    ("75", "300", "30", "E6", "100"),
    ("50", "1000", "20", "E48", "1"),
    ("1000", "50", "60", "E24", "0.001"),
    ("1000", "1e5", "27", "E96", "1"),
    ("1e5", "1000", "40", "E192", "10"),
]

PADS = ("t", "pi")
PARTS = ("r1", "r2", "r3", "load")

# Both programs evaluate the same network in floating point: velt by circuit algebra in
# extended precision, ngspice by solving three or four nodal equations in double precision and
# printing 16 significant digits (numdgt=15). Either result is off by a few units of 1e-16
# times its sensitivity to the element values; the sensitivities are taken below by central
# differences, and a case where one exceeds MAX_SENSITIVITY is refused, which keeps that error
# under 1e-12. SIMULATOR_ERROR = 1e-9 is far above it and far below what one resistor a
# standard step off would change (the steps of E192, the finest series, are 1.2 %).
SIMULATOR_ERROR = 1e-9
MAX_SENSITIVITY = 1e3

# A printed subcircuit value may differ from the JSON value by its rounding to 10 significant
# digits (exact values) or not at all (standard values, which have at most three). A result y
# then moves by at most rounding * sum_i |S_i| * |y| to first order, S_i = (R_i / y) dy/dR_i;
# twice that covers the higher orders. The widest tolerance must stay below MAX_TOLERANCE, or a
# wrong figure could pass.
SPICE_ROUNDING = 5e-10
MAX_TOLERANCE = 1e-6

DB_PER_RELATIVE_CHANGE = 10 / math.log(10)  # d(10 log10 x) = DB_PER_RELATIVE_CHANGE * dx / x

SUBCKT = re.compile(r"^\.subckt (\S+) (.*)$", re.M | re.I)


def fail(message):
    sys.exit("FAIL " + message)


def run_velt(velt, case):
    z1, z2, level, series, watts = case
    args = [velt, "design", z1, z2, level, "--series", series, "--power", watts, "--spice",
            "--format", "json"]
    proc = subprocess.run(args, capture_output=True, text=True, timeout=60)
    if proc.returncode != 0:
        fail("%s: velt ended with status %d: %s" % (" ".join(args[1:]), proc.returncode,
                                                      proc.stderr))
    try:
        report = json.loads(proc.stdout)
    except ValueError as e:
        fail("%s: velt printed no JSON (%s):\n%s" % (case, e, proc.stdout))
    if report.get("series") != series or report.get("power_in_w") != float(watts):
        fail("%s: printed series %r and power %r" % (case, report.get("series"),
                                                     report.get("power_in_w")))
    if [p.get("type") for p in report.get("pads", [])] != list(PADS):
        fail("%s: printed pads %r" % (case, report.get("pads")))
    return report


def parse_subcircuits(text):
    """The resistors of each .subckt in text: name -> [(element, node, node, value)]."""
    found = {}
    for m in SUBCKT.finditer(text):
        name, ports = m.group(1), m.group(2).split()
        if ports != ["p1", "p2", "gnd"]:
            fail("subcircuit %s has ports %r" % (name, ports))
        end = re.compile(r"^\.ends\b.*$", re.M | re.I).search(text, m.end())
        if end is None:
            fail("subcircuit %s has no .ends" % name)
        elements = []
        for line in text[m.end():end.start()].splitlines():
            words = line.split()
            if not words or words[0].startswith("*"):
                continue
            if len(words) != 4 or words[0][0] not in "Rr":
                fail("subcircuit %s: line %r is not a resistor" % (name, line))
            try:
                elements.append((words[0].lower(), words[1], words[2], float(words[3])))
            except ValueError:
                fail("subcircuit %s: value %r" % (name, words[3]))
        found[name] = elements
    return found


def solve(elements, driven, loaded, load):
    """Node voltages of a bench by nodal analysis: 1 A into `driven`, `load` ohms on `loaded`."""
    nodes = sorted({n for _, a, b, _ in elements for n in (a, b)} - {"gnd"})
    index = {n: i for i, n in enumerate(nodes)}
    size = len(nodes)
    g = [[0.0] * (size + 1) for _ in range(size)]
    for a, b, r in [(a, b, r) for _, a, b, r in elements] + [(loaded, "gnd", load)]:
        for x, y in ((a, b), (b, a)):
            if x != "gnd":
                g[index[x]][index[x]] += 1 / r
                if y != "gnd":
                    g[index[x]][index[y]] -= 1 / r
    g[index[driven]][size] = 1.0
    for col in range(size):
        pivot = max(range(col, size), key=lambda i: abs(g[i][col]))
        g[col], g[pivot] = g[pivot], g[col]
        for row in range(col + 1, size):
            f = g[row][col] / g[col][col]
            g[row] = [x - f * y for x, y in zip(g[row], g[col])]
    v = [0.0] * size
    for row in reversed(range(size)):
        v[row] = (g[row][size] - sum(g[row][c] * v[c] for c in range(row + 1, size))) / g[row][row]
    volts = {n: v[index[n]] for n in nodes}
    volts["gnd"] = 0.0
    return volts


def quantities(elements, z1, z2, watts):
    """The checked results of one pad by nodal analysis, only to size the tolerances."""
    at1 = solve(elements, "p1", "p2", z2)
    at2 = solve(elements, "p2", "p1", z1)
    scale = watts / at1["p1"]
    q = {"z_port1": at1["p1"], "z_port2": at2["p2"],
         "power ratio": at1["p2"] ** 2 / z2 / at1["p1"],
         "load": scale * at1["p2"] ** 2 / z2}
    for name, a, b, r in elements:
        q[name] = scale * (at1[a] - at1[b]) ** 2 / r
    return q


def sensitivities(elements, z1, z2, watts):
    """sum_i |S_i| of each result over the pad's resistors, by central differences."""
    base = quantities(elements, z1, z2, watts)
    total = dict.fromkeys(base, 0.0)
    h = 1e-6
    for i in range(len(elements)):
        up, down = list(elements), list(elements)
        name, a, b, r = elements[i]
        up[i], down[i] = (name, a, b, r * (1 + h)), (name, a, b, r * (1 - h))
        qu, qd = quantities(up, z1, z2, watts), quantities(down, z1, z2, watts)
        for k in total:
            total[k] += abs((qu[k] - qd[k]) / (2 * h * base[k]))
    return total


def netlist(pads):
    """Each pad's printed text inside a subcircuit of its own, with two benches per subcircuit.

    Bench <v><port> (v: e exact, s standard) drives node <v><port>a, the given port, and
    terminates node <v><port>b, the other port.
    """
    lines = ["* velt pads with standard values"]
    probes = []
    for k, pad in enumerate(pads):
        lines.append(".subckt pad%d" % k)
        lines += pad["spice"].splitlines()
        for v, sub in (("e", pad["exact_name"]), ("s", pad["standard_name"])):
            for port, load in ((1, pad["z2"]), (2, pad["z1"])):
                bench = "%s%d" % (v, port)
                a, b = bench + "a", bench + "b"
                ports = (a, b) if port == 1 else (b, a)
                lines += ["I%s 0 %s DC 1" % (bench, a),
                          "X%s %s %s 0 %s" % (bench, ports[0], ports[1], sub),
                          "RL%s %s 0 %s" % (bench, b, load)]
                if port == 1:
                    for name, *_ in pad["elements"][v]:
                        probes.append("@r.xpad%d.r.x%s.%s[p]" % (k, bench, name))
                    probes.append("@r.xpad%d.rl%s[p]" % (k, bench))
        lines += [".ends pad%d" % k, "Xpad%d pad%d" % (k, k)]
    lines += [".control", "set numdgt=15", "op", "print all"]
    lines += ["print %s" % p for p in probes]
    lines += ["quit 0", ".endc", ".end", ""]
    return "\n".join(lines), probes


def run_ngspice(ngspice, pads):
    text, probes = netlist(pads)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "pads.cir")
        with open(path, "w", encoding="ascii") as f:
            f.write(text)
        proc = subprocess.run([ngspice, "-b", path], capture_output=True, text=True, timeout=120,
                              cwd=tmp)
    values = {}
    for line in proc.stdout.splitlines():
        m = re.fullmatch(r"(\S+) = (\S+)", line.strip())
        if m:
            values[m.group(1).lower()] = float(m.group(2))
    wanted = probes + ["xpad%d.%s%da" % (k, v, port) for k in range(len(pads))
                       for v in "es" for port in (1, 2)]
    wanted += ["xpad%d.%s1b" % (k, v) for k in range(len(pads)) for v in "es"]
    missing = [w for w in wanted if w not in values]
    if proc.returncode != 0 or missing:
        fail("ngspice (status %d) gave no value for %d of %d results, e.g. %s:\n%s\n%s"
             % (proc.returncode, len(missing), len(wanted), missing[:3], proc.stdout[-2000:],
                proc.stderr[-2000:]))
    return values


def simulated(values, k, v, pad):
    """What bench pair <v> of pad k shows, in the terms of velt's report."""
    z1, z2, watts = float(pad["z1"]), float(pad["z2"]), pad["watts"]
    v1, v2 = values["xpad%d.%s1a" % (k, v)], values["xpad%d.%s1b" % (k, v)]
    got = {"z_port1": v1, "z_port2": values["xpad%d.%s2a" % (k, v)],
           "power ratio": v2 * v2 / z2 / v1,
           "load": values["@r.xpad%d.rl%s1[p]" % (k, v)] * watts / v1}
    for name, *_ in pad["elements"][v]:
        got[name] = values["@r.xpad%d.r.x%s1.%s[p]" % (k, v, name)] * watts / v1
    return got


def reflection(zin, z):
    return abs((zin - z) / (zin + z))


def comparisons(got, printed, tol, pad):
    """(what, simulated, printed, tolerance, error) for one standard-value pad.

    Impedances and powers compare relatively; losses in dB absolutely, a relative tolerance t
    of the power ratio allowing DB_PER_RELATIVE_CHANGE * t dB; return losses as the magnitude of
    the reflection coefficient |G| = 10^(-RL/20), which moves by 2 Z Zin / (Zin + Z)^2 times
    the relative change of Zin and is 0 for a printed null (a perfect match).
    """
    z = {1: float(pad["z1"]), 2: float(pad["z2"])}
    level = float(pad["level"])
    out = []

    def relative(what, g, p, t):
        out.append((what, g, p, t, (g - p) / p if p else math.inf))

    for port in (1, 2):
        key = "z_port%d" % port
        relative(key, got[key], printed[key], tol[key])
    loss = -10 * math.log10(got["power ratio"])
    db_tol = DB_PER_RELATIVE_CHANGE * tol["power ratio"]
    out.append(("loss_db", loss, printed["loss_db"], db_tol, loss - printed["loss_db"]))
    out.append(("loss_error_db", loss - level, printed["loss_error_db"], db_tol,
                loss - level - printed["loss_error_db"]))
    for port in (1, 2):
        key = "return_loss%d_db" % port
        zin = got["z_port%d" % port]
        rl = printed[key]
        g_printed = 0.0 if rl is None else 10 ** (-rl / 20)
        g_tol = 2 * z[port] * zin / (zin + z[port]) ** 2 * tol["z_port%d" % port]
        g = reflection(zin, z[port])
        out.append((key + " as |G|", g, g_printed, g_tol, g - g_printed))
    for part in PARTS:
        relative("power_w." + part, got[part], printed["power_w"][part], tol[part])
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    ngspice = shutil.which("ngspice")
    if ngspice is None:
        print("skipped: ngspice is not installed")
        return SKIP_CODE

    pads = []
    for case in CASES:
        z1, z2, level, series, watts = case
        report = run_velt(sys.argv[1], case)
        for p in report["pads"]:
            name = "%s %s-pad" % (" ".join(case), p["type"])
            exact_name = "velt_" + p["type"]
            standard_name = exact_name + "_" + series.lower()
            subs = parse_subcircuits(p["spice"] or "")
            if sorted(subs) != sorted([exact_name, standard_name]):
                fail("%s: printed subcircuits %s, want %s and %s"
                     % (name, sorted(subs), exact_name, standard_name))
            pad = {"name": name, "z1": z1, "z2": z2, "level": level, "watts": float(watts),
                   "spice": p["spice"], "exact_name": exact_name, "standard_name": standard_name,
                   "elements": {"e": subs[exact_name], "s": subs[standard_name]},
                   "printed": {"e": p["exact"], "s": p["standard"]}, "tolerance": {}}
            for v in "es":
                elements, printed = pad["elements"][v], pad["printed"][v]
                numbers = [printed.get(k) for k in ("r1", "r2", "r3", "z_port1", "z_port2",
                                                    "loss_db", "loss_error_db")]
                numbers += [(printed.get("power_w") or {}).get(part) for part in PARTS]
                if not all(isinstance(x, (int, float)) for x in numbers):
                    fail("%s: printed %s" % (name, printed))
                values = [r for *_, r in elements]
                json_values = [printed["r%d" % (i + 1)] for i in range(3)]
                if [e[0] for e in elements] != ["r1", "r2", "r3"] or min(values) <= 0:
                    fail("%s: subcircuit resistors %s" % (name, elements))
                # The subcircuit must hold the values the printed figures were worked out for.
                rounding = max(abs(s - j) / j for s, j in zip(values, json_values))
                if rounding > SPICE_ROUNDING:
                    fail("%s: subcircuit values %s, JSON values %s" % (name, values, json_values))
                sens = sensitivities(elements, float(z1), float(z2), float(watts))
                if max(sens.values()) > MAX_SENSITIVITY:
                    fail("%s: sensitivities %s are too large for the tolerances" % (name, sens))
                tol = {k: 2 * rounding * s + SIMULATOR_ERROR for k, s in sens.items()}
                if max(tol.values()) > MAX_TOLERANCE:
                    fail("%s: tolerances %s are too wide" % (name, tol))
                pad["tolerance"][v] = tol
            pads.append(pad)

    values = run_ngspice(ngspice, pads)

    failures = checks = 0
    widest = worst = 0.0
    for k, pad in enumerate(pads):
        z1, z2, level = float(pad["z1"]), float(pad["z2"]), float(pad["level"])

        # The exact-value subcircuit presents Z1 and Z2 and loses the level asked for.
        got, tol = simulated(values, k, "e", pad), pad["tolerance"]["e"]
        loss = -10 * math.log10(got["power ratio"])
        db_tol = DB_PER_RELATIVE_CHANGE * tol["power ratio"]
        exact = [("z_port1", got["z_port1"], z1, tol["z_port1"], got["z_port1"] / z1 - 1),
                 ("z_port2", got["z_port2"], z2, tol["z_port2"], got["z_port2"] / z2 - 1),
                 ("loss_db", loss, level, db_tol, loss - level)]

        # The standard-value subcircuit does what velt printed for the standard-value pad.
        got, tol = simulated(values, k, "s", pad), pad["tolerance"]["s"]
        standard = comparisons(got, pad["printed"]["s"], tol, pad)
        for block, rows in (("exact", exact), ("standard", standard)):
            for what, g, p, t, error in rows:
                checks += 1
                widest = max(widest, t)
                worst = max(worst, abs(error) / t)
                if not abs(error) <= t:
                    failures += 1
                    print("FAIL %s, %s values: %s simulated %.15g, want %.15g (error %.3g,"
                          " tolerance %.3g)" % (pad["name"], block, what, g, p, error, t))

    print("%d cases, %d pads, %d benches in one ngspice run, %d checks, widest tolerance %.3g,"
          " largest error %.3g of its tolerance: %d failed"
          % (len(CASES), len(pads), 4 * len(pads), checks, widest, worst, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
