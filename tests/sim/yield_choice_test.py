#!/usr/bin/env python3
"""Checks velt's choice of standard values by yield against an enumeration of its own.

Usage: yield_choice_test.py VELT_BINARY

For each pad of the table, `velt design ... --optimize yield --mc N --seed S --spec-...` chooses
a set. This test builds every candidate set of the joint choice on its own (the candidates of
joint_choice_test.py: the nearest standard value by ratio and K each side, or with --combine 2
the nearest single values and pairs), and runs each through `velt analyse` with the set's arms,
the same seed and the series' tolerance, writing its samples with --mc-dump. The yield of a set
is counted here from its dumped samples: insertion loss within +-DB of --spec-loss of the level
and return loss at least the DB of --spec-rl at both ports. For the T and Pi the dumped quantities are first checked
against circuit algebra in exact rational arithmetic on the dumped part values.

velt's chosen set must have the most samples within the limits of all candidate sets, and of the
sets with that count the least balanced score; the next sets it shows must have the second and
third counts; every count velt reports for a set (its set_yield, the Monte Carlo section of the
chosen column) must be the count found here. With --optimize balanced and the same yield limits,
the report must name the nearest set's count when it passes the chosen one, and the best count when
that passes both.
"""

import csv
import itertools
import json
import math
import os
import subprocess
import sys
import tempfile
from fractions import Fraction as F

from joint_choice_test import (analyse, candidates, default_min_r, performance, score, velt_arm,
                               DEFAULTS)
from sim_support import fail

# (Z1, Z2, DB, type, series, tolerance %, --combine 2, samples, seed, spec options)
CASES = [
    ("50", "75", "10", "pi", "E24", 5, False, 3000, 1, ["--spec-loss", "0.5", "--spec-rl", "30"]),
    ("50", "50", "20", "t", "E12", 10, False, 2000, 99, ["--spec-rl", "25"]),
    ("600", "600", "20", "h", "E12", 10, False, 1500, 7, ["--spec-loss", "0.3"]),
    ("50", "75", "10", "t", "E12", 10, True, 1500, 3, ["--spec-loss", "0.5", "--spec-rl", "25"]),
    ("75", "75", "6", "pi", "E24", 5, False, 2000, 5,
     ["--spec-loss", "0.2", "--dist", "normal"]),
]


def arm_text(arm):
    join, parts = arm
    text = [("%r" % float(p)) for p in parts]
    return {"single": lambda: text[0], "series": lambda: text[0] + "+" + text[1],
            "parallel": lambda: text[0] + "||" + text[1]}[join]()


def spec_of(opts):
    spec = {"loss": None, "rl": None}
    for i, o in enumerate(opts):
        if o == "--spec-loss":
            spec["loss"] = float(opts[i + 1])
        if o == "--spec-rl":
            spec["rl"] = float(opts[i + 1])
    return spec


def dumped_samples(velt, z1, z2, kind, arms, level, tol, n, seed, opts, tmp):
    path = os.path.join(tmp, "samples.csv")
    args = [velt, "analyse", z1, z2, "--type", kind] + [arm_text(a) for a in arms] + [
        "--loss", level, "--tolerance", str(tol), "--mc", str(n), "--seed", str(seed),
        "--mc-dump", path] + opts
    proc = subprocess.run(args, capture_output=True, text=True, timeout=60)
    if proc.returncode != 0:
        fail("%s: status %d: %s" % (" ".join(args), proc.returncode, proc.stderr))
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def check_algebra(kind, rows, arms, z1, z2, name):
    """The dumped quantities of a T or Pi against exact circuit algebra on its part values."""
    for row in rows[:200]:
        values = []
        for i, (join, parts) in enumerate(arms):
            r = "R%d" % (i + 1)
            if join == "single":
                values.append(("single", (F(row[r + "_ohm"]),)))
            else:
                values.append((join, (F(row[r + "a_ohm"]), F(row[r + "b_ohm"]))))
        zin1, zin2, ratio = analyse(kind, values, z1, z2)
        g1, g2 = abs((zin1 - z1) / (zin1 + z1)), abs((zin2 - z2) / (zin2 + z2))
        il = 10 * math.log10(ratio / (1 - g1 * g1))
        rl1, rl2 = -20 * math.log10(g1), -20 * math.log10(g2)
        for key, want in (("insertion_loss_db", il), ("return_loss1_db", rl1),
                          ("return_loss2_db", rl2)):
            got = float(row[key])
            if abs(got - want) > 1e-9 * max(1, abs(want)):
                fail("%s sample %s: %s %r, circuit algebra %r" % (name, row["sample"], key, got,
                                                                   want))


def passed_of(rows, level, spec):
    count = 0
    for row in rows:
        il, rl1, rl2 = (float(row[k]) for k in ("insertion_loss_db", "return_loss1_db",
                                                "return_loss2_db"))
        ok = spec["loss"] is None or abs(il - level) <= spec["loss"]
        ok = ok and (spec["rl"] is None or (rl1 >= spec["rl"] and rl2 >= spec["rl"]))
        count += ok
    return count


def run_design(velt, args):
    proc = subprocess.run([velt, "design"] + args, capture_output=True, text=True, timeout=120)
    if proc.returncode != 0:
        fail("velt design %s: status %d: %s" % (" ".join(args), proc.returncode, proc.stderr))
    return proc.stdout


def check_case(velt, case, tmp):
    z1s, z2s, level_s, kind, series, tol, two, n, seed, opts = case
    name = "%s %s %s %s %s%s" % (kind, z1s, z2s, level_s, series, " x2" if two else "")
    z1, z2, level = F(z1s), F(z2s), F(level_s)
    spec = spec_of(opts)
    base = [z1s, z2s, level_s, "--type", kind, "--series", series, "--mc", str(n), "--seed",
            str(seed)] + opts + (["--combine", "2"] if two else [])
    report = json.loads(run_design(velt, base + ["--optimize", "yield", "--format", "json"]))
    pad = report["pads"][0]
    cols = pad["columns"]
    exact = [F(repr(a["exact_ohm"])) for a in cols[0]["arms"]]
    cands = [candidates(series, x, DEFAULTS["neighbours"], two, default_min_r(z1, z2))
             for x in exact]
    counts, scores = {}, {}
    near_set = tuple(velt_arm(a) for a in next(c for c in cols if c["column"] == "nearest")["arms"])
    near_perf = performance(kind, near_set, z1, z2, level, pad["topology"])
    checked_algebra = False
    for arms in itertools.product(*cands):
        rows = dumped_samples(velt, z1s, z2s, kind, arms, level_s, tol, n, seed, opts, tmp)
        if len(rows) != n:
            fail("%s %s: %d samples dumped, want %d" % (name, arms, len(rows), n))
        if kind in ("t", "pi") and not checked_algebra:
            check_algebra(kind, rows, arms, z1, z2, name)
            checked_algebra = True
        counts[arms] = passed_of(rows, float(level), spec)
        scores[arms] = score("balanced", performance(kind, arms, z1, z2, level, pad["topology"]),
                             near_perf, DEFAULTS)
    ranked = sorted(counts.values(), reverse=True)
    top = ranked[0]
    shown = [c for c in cols if c["column"] == ("two_part" if two else "chosen")]
    shown += [c for c in cols if c["column"] == "alternative"] if not two else []
    if not shown:
        fail("%s: no chosen set" % name)
    for place, col in enumerate(shown):
        arms = tuple(velt_arm(a) for a in col["arms"])
        if arms not in counts:
            fail("%s: the set %s is not a candidate" % (name, arms))
        got = col["set_yield"]["passed"]
        if got != counts[arms]:
            fail("%s: %s reports %d samples within the limits, its dump %d"
                 % (name, arms, got, counts[arms]))
        if got != ranked[place]:
            fail("%s: set %d yields %d samples, the enumeration's %d-th best %d"
                 % (name, place + 1, got, place + 1, ranked[place]))
    chosen = tuple(velt_arm(a) for a in shown[0]["arms"])
    least = min(scores[a] for a in counts if counts[a] == top)
    if abs(scores[chosen] - least) > 1e-9 * max(1, least):
        fail("%s: the chosen set's balanced score %r, the least of the best yield %r"
             % (name, scores[chosen], least))
    if shown[0]["monte_carlo"]["yield"]["passed"] != top:
        fail("%s: the chosen column's Monte Carlo passes %d samples, the enumeration %d"
             % (name, shown[0]["monte_carlo"]["yield"]["passed"], top))
    print("%s: %d candidate sets of %d samples, best %d, chosen %s" % (name, len(counts), n, top,
                                                                       chosen))
    if two:
        return
    # Another objective: the note names the nearest set's and the best set's counts when they
    # pass the chosen set's.
    text = run_design(velt, base + ["--optimize", "balanced"])
    balanced = json.loads(run_design(velt, base + ["--optimize", "balanced", "--format", "json"]))
    b_chosen = tuple(velt_arm(a) for a in next(
        c for c in balanced["pads"][0]["columns"] if c["column"] == "chosen")["arms"])
    flat = " ".join(text.split())
    for what, count in (("the nearest set", counts[near_set]), ("the set", top)):
        said = ("%s " % what) in flat and ("(%d of %d samples)" % (count, n)) in flat
        want = count > counts[b_chosen] and (what == "the nearest set" or top > counts[near_set])
        if said != want:
            fail("%s, --optimize balanced: %s of %d samples said %s, want %s"
                 % (name, what, count, said, want))


def main():
    if len(sys.argv) != 2:
        fail("usage: yield_choice_test.py VELT_BINARY")
    velt = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        for case in CASES:
            check_case(velt, case, tmp)
    print("yield choice: %d pads, every candidate set enumerated" % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
