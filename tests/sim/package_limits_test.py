#!/usr/bin/env python3
"""A table of packages read from a file, the parasitic preset of a package, the fault tables of
the CSV, and the limits of a cascade's and a step attenuator's parts.

The oracle solves every circuit itself: a nodal solver in Fractions over the part values the
report gives (each double read exactly), driven by the source of --power in every fault case, so
that each part's worst power and worst squared RMS voltage are exact. The package of each part
follows from the table the test states (the file's, or the built-in one of the manual), the
derating curve and the crest factor, as in part_limits_test.py. The CSV is read back and compared
with the JSON of the same run number for number; bad files and options are refused in one line.
"""
import csv
import io
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
from fractions import Fraction as F

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from part_limits_test import PACKAGES, choose, derating, expected  # noqa: E402

VELT = None
failures = []


def run(args, cwd=None):
    r = subprocess.run([VELT] + args, capture_output=True, text=True, cwd=cwd)
    if r.returncode != 0:
        raise RuntimeError("%s: status %d %s" % (args, r.returncode, r.stderr))
    return r.stdout


def check(ok, what):
    if not ok:
        failures.append(what)


# ---- The exact circuit -------------------------------------------------------------------------

def solve(parts, nodes, drive, zs, load_node, load):
    """Node voltages per volt of EMF: the source (EMF 1, impedance zs) at node `drive`, `load`
    ohms (None: open, 0: short) from `load_node` to ground (node 0). parts: (name, a, b, ohm)."""
    index = {n: i for i, n in enumerate(nodes)}
    size = len(nodes)
    g = [[F(0)] * (size + 1) for _ in range(size)]

    def stamp(a, b, y):
        for x, sign in ((a, 1), (b, -1)):
            if x == 0:
                continue
            for z, s2 in ((a, 1), (b, -1)):
                if z != 0:
                    g[index[x]][index[z]] += sign * s2 * y

    for _, a, b, ohm in parts:
        stamp(a, b, 1 / ohm)
    stamp(drive, 0, 1 / zs)
    g[index[drive]][size] += 1 / zs  # Norton: EMF / zs into the driven node
    if load == 0:
        row = index[load_node]
        g[row] = [F(0)] * (size + 1)
        g[row][row] = F(1)
    elif load is not None:
        stamp(load_node, 0, 1 / load)
    for c in range(size):  # Gauss-Jordan, exact
        pivot = next(r for r in range(c, size) if g[r][c] != 0)
        g[c], g[pivot] = g[pivot], g[c]
        for r in range(size):
            if r != c and g[r][c] != 0:
                k = g[r][c] / g[c][c]
                g[r] = [x - k * y for x, y in zip(g[r], g[c])]
    v = {n: g[index[n]][size] / g[index[n]][index[n]] for n in nodes}
    v[0] = F(0)
    return v


def case_stress(parts, nodes, p1, p2, z1, z2, power, faults):
    """(name, {part: (power W, squared RMS V)}) of every case, EMF from the power available."""
    emf_sq = 4 * power * z1
    cases = [("matched", p1, z1, p2, z2)]
    if "open" in faults:
        cases.append(("open", p1, z1, p2, None))
    if "short" in faults:
        cases.append(("short", p1, z1, p2, 0))
    if "reverse" in faults:  # the same power available from a Z2 source at port 2
        cases.append(("reverse", p2, z2, p1, z1))
    out = []
    for name, drive, zs, far, load in cases:
        scale = emf_sq if name != "reverse" else 4 * power * z2
        v = solve(parts, nodes, drive, zs, far, load)
        out.append((name, {n: ((v[a] - v[b]) ** 2 * scale / ohm, (v[a] - v[b]) ** 2 * scale)
                           for n, a, b, ohm in parts}))
    return out


def section(kind, k, ohms, a, b, parts):
    """The parts of stage/section k (1-based) of a T or Pi between nodes a and b."""
    r = [ohms["R%d_%d" % (i, k)] for i in (1, 2, 3)]
    if kind == "pi":
        parts += [("R1_%d" % k, a, 0, r[0]), ("R2_%d" % k, b, 0, r[1]), ("R3_%d" % k, a, b, r[2])]
    else:
        mid = "m%d" % k
        parts += [("R1_%d" % k, a, mid, r[0]), ("R2_%d" % k, mid, b, r[1]),
                  ("R3_%d" % k, mid, 0, r[2])]
        return [mid]
    return []


def worst_of(stress_sets):
    """Per part: the worst power and the worst squared voltage over every case of every set."""
    watts, volts = {}, {}
    for cases in stress_sets:
        for _, per in cases:
            for n, (w, v2) in per.items():
                watts[n] = max(watts.get(n, w), w)
                volts[n] = max(volts.get(n, v2), v2)
    return watts, volts


def compare_limits(label, got, want):
    """got: the JSON limits of a part; want: choose()'s tuple."""
    pkg, decides, ok_p, ok_v, peak2, rated = want
    check((got["package"], got["decides"], got["within_power"], got["within_voltage"]) ==
          (pkg, decides, ok_p, ok_v), "%s: got %s, want %s" % (label, got, want))
    check(math.isclose(got["peak_v"] ** 2, float(peak2), rel_tol=1e-9),
          "%s: peak %r, want %r" % (label, got["peak_v"], math.sqrt(peak2)))
    if pkg:
        check(math.isclose(got["package_power_w"], float(rated), rel_tol=1e-12),
              "%s: rated %r, want %r" % (label, got["package_power_w"], float(rated)))


# ---- The table of a file -----------------------------------------------------------------------

# name, power rating, voltage limit, the limit is RMS; the file's own order is not the table's.
OWN = [("big-2W", F(2), 400, False), ("tiny", F(1, 20), 5, True), ("mid", F(1, 2), 100, False),
       ("0402", F(1, 8), 10, False)]
OWN_FILE = ("# packages of the bench\nname,power,voltage,limit,parasitics\n"
            "big-2W,2W,400,dc,axial\ntiny,50mW,5V,rms,chip0402\nmid,1/2,100,peak,\n"
            "0402,0.125,10,DC,none\n")


def sorted_table(rows):
    return sorted(rows, key=lambda p: (p[1], p[2] ** 2 * (2 if p[3] else 1)))


def table_cases(scratch):
    own = os.path.join(scratch, "own.csv")
    with open(own, "w") as f:
        f.write(OWN_FILE)
    merged = os.path.join(scratch, "merged.csv")
    with open(merged, "w") as f:
        f.write(OWN_FILE + "builtin\n")
    only_own = sorted_table(OWN)
    # The file's 0402 takes the place of the built-in one.
    with_builtin = sorted_table([p for p in PACKAGES if p[0] != "0402"] + OWN)
    seen = set()
    # kind, arms, power, crest, ambient, file, its table, --package
    for kind, arms, power, crest, ambient, path, table, package in [
            ("pi", (100, 100, 68), F(1, 100), F(9), F(25), own, only_own, None),  # RMS limit
            ("pi", (100, 100, 68), F(1, 100), F(12), F(25), own, only_own, None),  # voltage
            ("pi", (100, 100, 68), F(1, 5), F(30), F(25), own, only_own, None),
            ("t", (27, 27, 33), F(1, 5), F(3), F(100), own, only_own, None),  # heat
            ("pi", (100, 100, 68), F(1, 100), F(12), F(25), merged, with_builtin, None),
            ("t", (27, 27, 33), F(1, 5), F(2), F(25), merged, with_builtin, None),
            ("pi", (100, 100, 68), F(1, 10), F(2), F(25), own, only_own, "MID")]:
        args = ["analyse", "50", "50", "--type", kind] + [str(a) for a in arms]
        args += ["--power", str(float(power)), "--faults", "open,short,reverse", "--crest",
                 str(crest), "--ambient", str(ambient), "--packages", path, "--format", "json"]
        if package:
            args += ["--package", package]
        col = json.loads(run(args))["pads"][0]["columns"][0]
        want = expected(kind, [F(a) for a in arms], power, crest ** 2, ambient,
                        (F(70), F(155)), package, table)
        for name, w in zip(["R1", "R2", "R3"], want):
            compare_limits(" ".join(args) + " " + name, col["faults"]["parts"][name]["limits"], w)
            seen.add(w[:2])
    # The file's packages, the built-in ones beside them, and the file's 0402 in its place.
    check({("tiny", "power"), ("0402", "voltage"), ("big-2W", "voltage"), ("mid", "power"),
           ("0603", "voltage"), ("1206", "power")} <= seen,
          "the file's cases reach too few packages: %s" % sorted(seen, key=str))
    return own


# ---- The parasitic preset of a package ---------------------------------------------------------

def preset_cases(own):
    sweep = ["--sparams", "--freq", "100MHz:3GHz:5", "--format", "json"]
    # One part an arm: a package's limits would build arrays that the run with the preset alone
    # does not.
    base = ["design", "50", "50", "10", "--type", "pi", "--power", "0.1", "--max-parts", "1"]
    for package, packages, preset in (("0603", [], "chip0603"), ("tiny", ["--packages", own],
                                                                  "chip0402"),
                                      ("big-2W", ["--packages", own], "axial")):
        tied = json.loads(run(base + ["--package", package, "--parasitics", "package"] +
                              packages + sweep))["sweeps"][0]
        named = json.loads(run(base + ["--parasitics", preset] + sweep))["sweeps"][0]
        check(tied["points"] == named["points"] and
              tied["parasitics"]["cp_farad"] == named["parasitics"]["cp_farad"],
              "--parasitics package of %s is not %s" % (package, preset))
        check(tied["parasitics"].get("source") == "preset %s of package %s" % (preset, package),
              "the source of the model of %s: %r" % (package, tied["parasitics"]))
        check("source" not in named["parasitics"], "a model given has a source")
    # A change after the preset applies to the package's preset.
    changed = json.loads(run(base + ["--package", "0603", "--parasitics", "package,Cp=0.2p"] +
                             sweep))["sweeps"][0]["parasitics"]
    check(changed["cp_farad"] == 0.2e-12 and changed["ls_henry"] == 0.4e-9,
          "package,Cp=0.2p: %r" % changed)
    text = run(base + ["--package", "0402", "--parasitics", "package", "--sparams", "--freq",
                       "1GHz:1GHz:1"])
    check("Parts: R + Ls = 300 pH, Cp = 30 fF across (preset chip0402 of package 0402)" in text,
          "the text does not say what was assumed")


# ---- The fault tables of the CSV against the JSON ----------------------------------------------

def csv_tables(text):
    tables = {}
    for block in text.strip("\n").split("\n\n"):
        rows = list(csv.reader(io.StringIO(block)))
        header = rows[0]
        for r in rows[1:]:
            tables.setdefault(r[0], []).append(dict(zip(header, r)))
    return tables


def same(cell, value):
    """A CSV cell against a JSON value: the very double, "inf" for an infinite one, or empty for
    null."""
    if value is None:
        return cell == ""
    if isinstance(value, bool):
        return cell == ("true" if value else "false")
    if isinstance(value, str):
        return cell == value
    return float(cell) == float(value)


def compare_faults(label, tables, faults, lead):
    """The tables of one analysis against its JSON."""
    ok = True
    cases = [r for r in tables.get("fault_cases", []) if (r["type"], r["column"]) == lead]
    ok &= [r["case"] for r in cases] == [c["name"] for c in faults["cases"]]
    for r, c in zip(cases, faults["cases"]):
        for key, cell in (("driven_port", "driven_port"), ("load_ohm", "load_ohm"),
                          ("solved", "solved"), ("total_w", "total_w"), ("load_w", "load_w"),
                          ("entering_w", "entering_w")):
            ok &= same(r[cell], c[key])
    # The JSON's parts are keyed by name; the CSV's lines are in the order of the circuit.
    stress = {(r["case"], r["part"]): r for r in tables.get("fault_parts", [])
              if (r["type"], r["column"]) == lead}
    want = {(c["name"], n): q for c in faults["cases"] for n, q in c["parts"].items()}
    ok &= stress.keys() == want.keys()
    for key, q in want.items():
        ok &= all(same(stress[key][k], q[k]) for k in ("power_w", "voltage_v", "current_a"))
    ratings = {r["part"]: r for r in tables.get("part_ratings", [])
               if (r["type"], r["column"]) == lead}
    ok &= ratings.keys() == faults["parts"].keys()
    for name, p in faults["parts"].items():
        r = ratings[name]
        ok &= all(same(r[k], v) for k, v in p.items() if k != "limits")
        if "limits" in p:
            lim = p["limits"]
            ok &= all(same(r[k], lim[k]) for k in ("peak_v", "within_power", "within_voltage",
                                                   "decides", "package", "package_power_w",
                                                   "package_peak_v"))
            ok &= same(r["ambient_c"], faults["limits"]["ambient_c"])
            ok &= same(r["power_factor"], faults["limits"]["power_factor"])
            ok &= same(r["crest"], faults["limits"]["crest"])
        else:
            ok &= "package" not in r
    check(ok and ratings, "%s %s: the CSV's fault tables differ from the JSON" % (label, lead))


def csv_cases():
    for args, leads in [
            (["design", "50", "50", "10", "--type", "pi", "--power", "5W", "--ambient", "85"],
             [("pi", "exact")]),
            # Every pad and column the analyses run on share the tables.
            (["design", "50", "75", "10", "--series", "E24", "--power", "2", "--faults",
              "open,short,reverse,vswr=2", "--package", "1206", "--crest", "2"],
             [(t, c) for t in ("t", "pi") for c in ("exact", "nearest", "chosen")]),
            (["analyse", "50", "75", "--type", "t", "16", "51", "43", "--power", "1", "--faults",
              "open", "--tolerance", "1"], [("t", "given")])]:
        doc = json.loads(run(args + ["--format", "json"]))
        tables = csv_tables(run(args + ["--format", "csv"]))
        for pad in doc["pads"]:
            for col in pad["columns"]:
                if "faults" in col:
                    leads.remove((pad["type"], col["column"]))
                    compare_faults(" ".join(args), tables, col["faults"],
                                   (pad["type"], col["column"]))
        check(not leads, "%s: no faults in the JSON of %s" % (args, leads))
        check("corners" in tables or "--tolerance" not in args, "%s: no corners" % args)
    # A cascade's tables follow each other without an empty line: split them at each header.
    args = ["cascade", "50", "50", "20", "--stages", "2", "--type", "pi", "--power", "1",
            "--faults", "open,reverse", "--ambient", "90"]
    doc = json.loads(run(args + ["--format", "json"]))
    text = run(args + ["--format", "csv"]).replace("\ntable,", "\n\ntable,")
    compare_faults(" ".join(args), csv_tables(text), doc["power"], ("pi", "exact"))


# ---- Cascade and step ---------------------------------------------------------------------------

def chain_cases():
    seen = set()
    faults = "open,short,reverse"
    for kind, stages, db, power, crest, ambient, package in [
            ("pi", 2, 20, F(1), F(2), F(25), None),
            ("t", 3, 30, F(2), F(3), F(110), None),
            ("pi", 2, 12, F(1, 2), F(5), F(25), "0805"),
            ("pi", 2, 20, F(1, 20), F(30), F(25), None)]:
        args = ["cascade", "50", "50", str(db), "--stages", str(stages), "--type", kind,
                "--power", str(float(power)), "--faults", faults, "--crest", str(crest),
                "--ambient", str(ambient), "--format", "json"]
        if package:
            args += ["--package", package]
        doc = json.loads(run(args))
        ohms = {p["name"]: F(p["ohm"]) for p in doc["parts"]}
        parts, nodes = [], []
        for k in range(1, stages + 1):
            a, b = "j%d" % (k - 1), "j%d" % k
            nodes += ([a] if k == 1 else []) + [b] + section(kind, k, ohms, a, b, parts)
        watts, volts = worst_of([case_stress(parts, nodes, "j0", "j%d" % stages, F(50), F(50),
                                             power, faults)])
        factor = derating(ambient, (F(70), F(155)))
        for name in ohms:
            want = choose(2 * watts[name], volts[name] * crest ** 2, factor, package)
            compare_limits(" ".join(args) + " " + name,
                           doc["power"]["parts"][name]["limits"], want)
            seen.add(want[1])
    # velt step: the worst of every state, the through path a link or a part of its own.
    for kind, steps, through, power, crest, ambient, package in [
            ("pi", [1, 2, 4], "0", F(1, 2), F(2), F(25), None),
            ("t", [3, 6], "0.5", F(1), F(4), F(100), None),
            ("pi", [2, 10], "0", F(1, 5), F(2), F(25), "0402"),
            ("t", [1, 2], "0", F(1, 50), F(30), F(25), None)]:
        args = ["step", "50", "--steps", ",".join(map(str, steps)), "--type", kind,
                "--through", through, "--power", str(float(power)), "--faults", faults,
                "--crest", str(crest), "--ambient", str(ambient), "--format", "json"]
        if package:
            args += ["--package", package]
        doc = json.loads(run(args))
        ohms = {p["name"]: F(p["ohm"]) for p in doc["power"]["parts"]}
        sets = []
        for state in range(2 ** len(steps)):
            parts, nodes, at = [], ["n0"], "n0"
            for k in range(1, len(steps) + 1):
                if state >> (k - 1) & 1:
                    b = "n%d" % k
                    nodes += [b] + section(kind, k, ohms, at, b, parts)
                    at = b
                elif F(through) != 0:
                    b = "n%d" % k
                    parts.append(("RT_%d" % k, at, b, ohms["RT_%d" % k]))
                    nodes.append(b)
                    at = b
            if not parts:
                continue  # the all-through state of links: a wire, no part
            sets.append(case_stress(parts, nodes, "n0", at, F(50), F(50), power, faults))
        watts, volts = worst_of(sets)
        factor = derating(ambient, (F(70), F(155)))
        got = {p["name"]: p for p in doc["power"]["limits"]["parts"]}
        check(set(got) == set(ohms), "%s: the limits' parts %s" % (args, sorted(got)))
        for name in ohms:
            want = choose(2 * watts[name], volts[name] * crest ** 2, factor, package)
            compare_limits(" ".join(args) + " " + name, got[name], want)
            check(math.isclose(got[name]["worst_power_w"], float(watts[name]), rel_tol=1e-9),
                  "%s %s: worst power %r, want %r" % (args, name, got[name]["worst_power_w"],
                                                      float(watts[name])))
            seen.add(want[1])
        # The CSV's table of limits is the JSON's, number for number.
        lines = run([a if a != "json" else "csv" for a in args]).splitlines()
        header = next(i for i, l in enumerate(lines) if l.startswith("table,part,ohm,worst_power_w,"
                                                                     "power_state"))
        rows = list(csv.DictReader(io.StringIO("\n".join(
            [lines[header]] + [l for l in lines[header + 1:] if l.startswith("limits,")]))))
        check([r["part"] for r in rows] == [p["name"] for p in doc["power"]["limits"]["parts"]]
              and all(same(r[k], got[r["part"]][k]) for r in rows for k in got[r["part"]]
                      if k != "name"),
              "%s: the CSV's limits differ from the JSON" % args)
    check(seen == {"power", "voltage"}, "the chains do not change the deciding limit: %s" % seen)


# ---- Refusals -----------------------------------------------------------------------------------

def refusals(scratch, own):
    def write(name, text):
        path = os.path.join(scratch, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    head = "name,power,voltage,limit,parasitics\n"
    base = ["analyse", "50", "50", "--type", "pi", "100", "100", "68", "--power", "1"]
    rows = [
        (["--packages", write("h.csv", "name,power,volts\nx,1,2,dc\n")],
         "h.csv: line 1: the header is not name,power,voltage,limit[,parasitics]"),
        (["--packages", write("p.csv", "# c\n" + head + "a,1/4,50,dc\nb,abc,50,dc\n")],
         "p.csv: line 4: field power: 'abc' is not a power rating above 0"),
        (["--packages", write("v.csv", head + "a,1,-5,dc\n")],
         "v.csv: line 2: field voltage: '-5' is not a voltage above 0"),
        (["--packages", write("k.csv", head + "a,1,5,avg\n")],
         "k.csv: line 2: field limit: 'avg' is none of dc, peak, rms"),
        # The file is data: a path or a command is no preset and no name.
        (["--packages", write("m.csv", head + "a,1,5,dc,/etc/passwd\n")],
         "m.csv: line 2: field parasitics: '/etc/passwd' is no parasitic preset"),
        (["--packages", write("n.csv", head + "$(reboot),1,5,dc\n")],
         "n.csv: line 2: field name: '$(reboot)' is not a name"),
        (["--packages", write("l.csv", head + "axial-1/4W-x,1,5,dc\n")],
         "l.csv: line 2: field name: 'axial-1/4W-x' is not a name of letters, digits and - / . _ "
         "(at most 10)"),
        (["--packages", write("d.csv", head + "a,1,5,dc\nA,2,5,dc\n")],
         "d.csv: line 3: field name: 'A' is listed on an earlier line"),
        (["--packages", write("f.csv", head + "a,1,5,dc,,x\n")],
         "f.csv: line 2: 6 fields where the header names 5"),
        (["--packages", write("e.csv", "# nothing\n")], "e.csv: empty"),
        (["--packages", write("o.csv", head)], "o.csv: no packages below the header"),
        (["--packages", os.path.join(scratch, "absent.csv")], "--packages: cannot read"),
        (["--packages", scratch], "is a directory, not a package file"),
        (["--packages", own, "--package", "0603"],
         "unknown package '0603' (tiny, 0402, mid, big-2W)"),
        (["--package", "0805", "--sparams", "--freq", "1G:1G:1", "--parasitics", "package"],
         "package 0805 has no parasitic preset"),
        (["--sparams", "--freq", "1G:1G:1", "--parasitics", "package,Cp=1p"],
         "needs --package NAME"),
    ]
    for extra, want in rows:
        r = subprocess.run([VELT] + base + extra, capture_output=True, text=True)
        check(r.returncode == 2 and not r.stdout and len(r.stderr.splitlines()) == 1 and
              want in r.stderr, "%s: status %d, %r; want %r" % (extra, r.returncode, r.stderr,
                                                                want))
    r = subprocess.run([VELT, "step", "50", "--steps", "1", "--packages", own],
                       capture_output=True, text=True)
    check(r.returncode == 2 and "option '--packages' needs --power" in r.stderr,
          "--packages without --power: %r" % r.stderr)


def main():
    global VELT
    VELT = sys.argv[1]
    scratch = tempfile.mkdtemp()
    try:
        own = table_cases(scratch)
        preset_cases(own)
        csv_cases()
        chain_cases()
        refusals(scratch, own)
    finally:
        shutil.rmtree(scratch)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
