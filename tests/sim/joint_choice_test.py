#!/usr/bin/env python3
"""Checks velt's choice of standard values against a brute-force search in exact arithmetic.

Usage: joint_choice_test.py VELT_BINARY

For a grid of pads (impedance pairs, levels, every E series, every objective, single and
two-part arms), `velt design ... --series S --optimize O --format json` prints the nearest set,
the chosen set and the next two. This test builds the same candidate sets on its own: the E
series from their published tables, the nearest value by ratio (x against the geometric mean of
the two values around it, compared exactly as x^2 against their product), the nearest value and
K values on each side of it for every arm, or with --combine 2 the 2K + 1 arms nearest to x by
ratio among single values and pairs in series or in parallel (each part within x / 100 and
100 x) and the nearest single value. Every combination is analysed by circuit algebra in exact rational arithmetic
(fractions.Fraction): port impedances, reflection coefficients, the power ratio. The objectives
are scored as the manual defines them, and the three best sets are found by enumeration.

The other pad types (bridged-T, H, O, L) are analysed by exact nodal analysis of their circuits
(the two-port solver of topology_algebra_test.py); an L-pad matched at one port only is held to
its insertion loss between a Z1 source and a Z2 load, and only the reflection of its matched port
counts in the objectives.

velt's chosen set must have the best score and its two alternatives the second and third best
(to 1e-9: sets that differ only by swapping R1 and R2 of a symmetric pad score the same, and
either may come first); its nearest set must be the nearest set found here, and every set it
shows must be one of the candidates. The arms below the default --min-r (a five-hundredth of
the smaller port impedance) are links. Where the grid holds a pad in E24 and in E48, the best
scores are compared: the manual's example of a finer series that gives a worse chosen pad must
be one.
"""

import functools
import itertools
import json
import math
import subprocess
import sys
from fractions import Fraction as F

from topology_algebra_test import TwoPort
from sim_support import fail

E24 = [10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30, 33, 36, 39, 43, 47, 51, 56, 62, 68, 75,
       82, 91]
E96 = [100, 102, 105, 107, 110, 113, 115, 118, 121, 124, 127, 130, 133, 137, 140, 143, 147, 150,
       154, 158, 162, 165, 169, 174, 178, 182, 187, 191, 196, 200, 205, 210, 215, 221, 226, 232,
       237, 243, 249, 255, 261, 267, 274, 280, 287, 294, 301, 309, 316, 324, 332, 340, 348, 357,
       365, 374, 383, 392, 402, 412, 422, 432, 442, 453, 464, 475, 487, 499, 511, 523, 536, 549,
       562, 576, 590, 604, 619, 634, 649, 665, 681, 698, 715, 732, 750, 768, 787, 806, 825, 845,
       866, 887, 909, 931, 953, 976]
# E192: the rounded geometric sequence, with its one published exception (920 for 919).
E192 = [920 if v == 919 else v for v in (round(100 * 10 ** (i / 192)) for i in range(192))]
DECADES = {
    "E3": [F(v, 10) for v in E24[::8]], "E6": [F(v, 10) for v in E24[::4]],
    "E12": [F(v, 10) for v in E24[::2]], "E24": [F(v, 10) for v in E24],
    "E48": [F(v, 100) for v in E96[::2]], "E96": [F(v, 100) for v in E96],
    "E192": [F(v, 100) for v in E192],
}

PAIRS = [("50", "50"), ("50", "75"), ("75", "50"), ("600", "600"), ("50", "600"),
         ("1000", "150")]
LEVELS = ["1", "3", "6", "10", "20", "40"]
OBJECTIVES = ["loss", "match", "balanced"]
# Two-part arms: the pairs make the candidate lists long, so fewer pads.
TWO_PART = [("50", "50", "1", "E24"), ("50", "75", "10", "E12"), ("600", "600", "20", "E6"),
            ("75", "50", "6", "E24"), ("1000", "150", "20", "E3")]
DEFAULTS = {"min_rl": 30, "max_loss_error": F(1, 10), "neighbours": 2}
TOLERANCE = 1e-9
# The other pad types: (Z1, Z2, DB or "-" for the minimum loss, series, two-part arms, the
# options that choose the type).
OTHER_TYPES = [("50", "50", "10", "E24", False, ["--type", "bt"]),
               ("600", "600", "20", "E12", False, ["--type", "h"]),
               ("150", "600", "15", "E24", False, ["--type", "o"]),
               ("8", "8", "6", "E12", False, ["--type", "l"]),
               ("8", "8", "6", "E24", False, ["--type", "l", "--orient", "2"]),
               ("50", "75", "-", "E24", False, ["--type", "l"]),
               ("75", "75", "3", "E6", True, ["--type", "bt"])]
# The parts of each type: (node, node, arm index); the ports as TwoPort takes them.
CIRCUITS = {
    "bt": (["p1", "p2", "com"], [("p1", "mid", 0), ("mid", "p2", 1), ("p1", "p2", 2),
                                  ("mid", "com", 3)]),
    "h": (["p1p", "p1n", "p2p", "p2n"], [("p1p", "mp", 0), ("p1n", "mn", 0), ("mp", "p2p", 1),
                                          ("mn", "p2n", 1), ("mp", "mn", 2)]),
    "o": (["p1p", "p1n", "p2p", "p2n"], [("p1p", "p1n", 0), ("p2p", "p2n", 1),
                                          ("p1p", "p2p", 2), ("p1n", "p2n", 2)]),
    "l1": (["p1", "p2", "com"], [("p1", "p2", 0), ("p1", "com", 1)]),
    "l2": (["p1", "p2", "com"], [("p1", "p2", 0), ("p2", "com", 1)]),
}


def values_between(series, lo, hi):
    """The standard values from lo to hi, ascending, exactly."""
    out = []
    e = math.floor(math.log10(lo)) - 1
    while True:
        scale = F(10) ** e
        for v in DECADES[series]:
            if v * scale > hi:
                return out
            if v * scale >= lo:
                out.append(v * scale)
        e += 1


@functools.lru_cache(maxsize=None)
def nearest(series, x):
    around = values_between(series, x / 100, x * 100)
    for i, v in enumerate(around):
        if v > x:
            return around[i - 1] if x * x < around[i - 1] * v else v
    fail("no value above %s" % x)


def ratio_distance(v, x):
    """|ln(v / x)| as an exact order: max(v / x, x / v)."""
    return max(v / x, x / v)


def default_min_r(z1, z2):
    """The default --min-r: a five-hundredth of the smaller port impedance."""
    return min(z1, z2) / 500


@functools.lru_cache(maxsize=None)
def candidates(series, x, k, two_parts, min_r):
    """The candidate arms of exact value x: (join, parts) with join 'single', 'series', 'parallel'."""
    if abs(x) < min_r:
        return [("link", ())]
    if abs(x) > 10 ** 8:
        return [("open", ())]
    if x < 0:
        return []
    if not two_parts:
        around = values_between(series, x / 100, x * 100)
        n = around.index(nearest(series, x))
        return [("single", (v,)) for v in around[n - k:n + k + 1]]
    allowed = values_between(series, x / 100, x * 100)
    # (distance, value, a pair?, unevenness, join rank, parts, arm): the 2K + 1 distinct values
    # nearest by ratio, each made by a single part, else by the pair sharing the power most
    # evenly, in series before in parallel, else by the smaller parts.
    found = [(ratio_distance(v, x), v, 0, 1, 0, v, 0, ("single", (v,))) for v in allowed]
    for i, a in enumerate(allowed):
        for b in allowed[:i + 1]:
            s, p = a + b, a * b / (a + b)
            found.append((ratio_distance(s, x), s, 1, a / b, 1, a, b, ("series", (a, b))))
            found.append((ratio_distance(p, x), p, 1, a / b, 2, a, b, ("parallel", (a, b))))
    found.sort(key=lambda t: t[:7])
    chosen, values = [], set()
    for t in found:
        if len(values) == 2 * k + 1:
            break
        if t[1] not in values:
            values.add(t[1])
            chosen.append(t[7])
    near = ("single", (nearest(series, x),))
    return chosen if near in chosen else chosen + [near]


def arm_value(arm):
    join, parts = arm
    if join == "link":
        return F(0)
    if join == "open":
        return None
    if join == "single":
        return parts[0]
    if join == "series":
        return parts[0] + parts[1]
    return parts[0] * parts[1] / (parts[0] + parts[1])


def par(a, b):
    """a in parallel with b; None is an open arm."""
    if a is None:
        return b
    if b is None:
        return a
    return a * b / (a + b)


def analyse(kind, arms, z1, z2):
    """Exact port impedances and the power ratio (entering port 1 over delivered into Z2)."""
    r1, r2, r3 = (arm_value(a) for a in arms)
    if kind == "t":
        shunt = par(r3, r2 + z2)
        zin1 = r1 + shunt
        zin2 = r2 + par(r3, r1 + z1)
        k = shunt / (r1 + shunt) * z2 / (r2 + z2)
    else:
        rest = par(r2, z2)
        zin1 = par(r1, r3 + rest)
        zin2 = par(r2, r3 + par(r1, z1))
        k = rest / (r3 + rest)
    ratio = (z2 / zin1) / (k * k)
    return zin1, zin2, ratio


def performance(kind, arms, z1, z2, level, topology=None):
    matched = [1, 2]
    if kind in ("t", "pi"):
        zin1, zin2, ratio = analyse(kind, arms, z1, z2)
    else:
        # By nodal analysis of the circuit; these cases have no link and no open arm.
        matched = topology["matched_ports"]
        ports, places = CIRCUITS[kind + (str(topology["l_shunt_port"]) if kind == "l" else "")]
        values = [arm_value(a) for a in arms]
        if any(v is None or v == 0 for v in values):
            fail("%s: a link or an open arm in %s" % (kind, arms))
        net = TwoPort(ports, [(a, b, values[i]) for a, b, i in places])
        zin1, zin2 = net.z_in(0, z2), net.z_in(1, z1)
        ratio = net.power_ratio(z2) if matched == [1, 2] else net.transducer_ratio(z1, z2)
    g1, g2 = abs((zin1 - z1) / (zin1 + z1)), abs((zin2 - z2) / (zin2 + z2))
    # Only a matched port's reflection counts.
    return {"g1": g1 if 1 in matched else 0, "g2": g2 if 2 in matched else 0,
            "error": 10 * math.log10(ratio) - level}


def score(objective, p, near, opt):
    """The documented objectives; None when the set breaks the objective's limit."""
    limit = 10 ** (-opt["min_rl"] / 20)
    error, worst = abs(p["error"]), float(max(p["g1"], p["g2"]))
    if objective == "loss":
        if p["g1"] > max(limit, near["g1"]) or p["g2"] > max(limit, near["g2"]):
            return None
        return error
    if objective == "match":
        if error > max(float(opt["max_loss_error"]), abs(near["error"])):
            return None
        return worst
    return error / float(opt["max_loss_error"]) + worst / limit


def velt_arm(arm):
    if arm["kind"] in ("link", "open"):
        return (arm["kind"], ())
    # Standard values print as their short decimals (2.2, not the binary double near it).
    return (arm["join"], tuple(F(repr(v)) for v in arm["parts_ohm"]))


def run_velt(velt, args):
    proc = subprocess.run([velt, "design"] + args + ["--format", "json"], capture_output=True,
                          text=True, timeout=60)
    if proc.returncode != 0:
        fail("velt design %s: status %d: %s" % (" ".join(args), proc.returncode, proc.stderr))
    return json.loads(proc.stdout)


def close(a, b):
    return abs(a - b) <= TOLERANCE * max(1.0, abs(a), abs(b))


def check(velt, z1s, z2s, level_s, series, objectives, two_parts, counts, extra=()):
    z1, z2 = F(z1s), F(z2s)
    enumerated = {}
    for objective in objectives:
        args = [z1s, z2s] + ([] if level_s == "-" else [level_s]) + [
            "--series", series, "--optimize", objective] + list(extra)
        if two_parts:
            args += ["--combine", "2"]
        report = run_velt(velt, args)
        # The least loss of a matched pad: 20 log10(sqrt(r) + sqrt(r - 1)), r the larger
        # impedance over the smaller; 0 for equal ones, as `velt minloss` says.
        r = max(z1, z2) / min(z1, z2)
        least = 20 * math.log10(math.sqrt(r) + math.sqrt(r - 1))
        if not close(report["min_loss_db"], least):
            fail("%s: min_loss_db %s, want %s" % (args, report["min_loss_db"], least))
        for pad in report["pads"]:
            name = "%s %s-pad %s" % (" ".join(args), pad["type"], objective)
            # The loss the pad is made for: DB, or the minimum loss of the matched L-pad.
            level = pad["topology"]["level_db"]
            if level_s != "-" and level != float(level_s):
                fail("%s: made for %r dB" % (name, level))
            topo = pad["topology"]
            exact = [F(a["exact_ohm"]) for a in pad["columns"][0]["arms"]]
            if report["standard"]["min_r_ohm"] != float(default_min_r(z1, z2)):
                fail("%s: min_r_ohm %r, want min(Z1, Z2) / 500" % (name,
                                                                  report["standard"]["min_r_ohm"]))
            cand = [candidates(series, x, DEFAULTS["neighbours"], two_parts,
                               default_min_r(z1, z2)) for x in exact]
            columns = {c["column"]: c for c in pad["columns"] if c["column"] != "alternative"}
            shown = [c for c in pad["columns"] if c["column"] in ("chosen", "alternative")]
            if two_parts:
                shown = [columns["two_part"]]
            if not all(cand):
                # An arm is negative: no set can be built, and velt says so.
                if any(c["buildable"] for c in pad["columns"][1:]):
                    fail("%s: an arm has no passive part, yet velt built %s" % (name, shown))
                counts["not buildable"] += 1
                continue
            near_arms = [c[0] if c[0][0] in ("link", "open") else ("single", (nearest(series, x),))
                         for c, x in zip(cand, exact)]
            # Each arm's deviation from its exact value, in per cent.
            for column in [columns["nearest"]] + shown:
                for arm, x in zip(column["arms"], exact):
                    if arm["kind"] == "resistor":
                        want = float((arm_value(velt_arm(arm)) / x - 1) * 100)
                        if not close(arm["deviation_pct"], want):
                            fail("%s: %s %s deviation %s %%, want %s %%"
                                 % (name, column["title"], arm["name"], arm["deviation_pct"],
                                    want))
            got_near = [velt_arm(a) for a in columns["nearest"]["arms"]]
            if got_near != near_arms:
                fail("%s: nearest %s, want %s" % (name, got_near, near_arms))
            key = (pad["type"], tuple(exact))
            if key not in enumerated:
                # Every combination of the arms' candidates.
                enumerated[key] = [(arms, performance(pad["type"], arms, z1, z2, level, topo))
                                   for arms in itertools.product(*cand)]
            sets = enumerated[key]
            near = performance(pad["type"], near_arms, z1, z2, level, topo)
            scored = sorted(s for s in (score(objective, p, near, DEFAULTS) for _, p in sets)
                            if s is not None)
            by_arms = {arms: p for arms, p in sets}
            want = scored[:len(shown)]
            if len(shown) != min(len(scored), 1 if two_parts else 3):
                fail("%s: velt shows %d sets, %d qualify" % (name, len(shown), len(scored)))
            for place, (column, best) in enumerate(zip(shown, want)):
                arms = tuple(velt_arm(a) for a in column["arms"])
                if arms not in by_arms:
                    fail("%s: %s %s is not a candidate set" % (name, column["title"], arms))
                got = score(objective, by_arms[arms], near, DEFAULTS)
                if got is None or not close(got, best):
                    fail("%s: %s %s scores %s, place %d of the enumeration scores %s"
                         % (name, column["title"], arms, got, place + 1, best))
                if not close(got, column["score"]):
                    fail("%s: %s printed score %s, exact %s" % (name, column["title"],
                                                                column["score"], got))
            counts["pads"] += 1
            counts["sets"] += len(sets)
            best = counts["best"].setdefault((z1s, z2s, level_s, pad["type"], objective,
                                              two_parts, tuple(extra)), {})
            best[series] = (want[0], arms_text(shown[0]))


def arms_text(column):
    return ", ".join("%s %s" % (a["name"].upper(), "%g" % a["ohm"] if a["kind"] == "resistor"
                                else a["kind"]) for a in column["arms"])


def finer_series_worse(counts):
    """A finer series can give a worse chosen pad than a coarser one, as the manual says with
    its example: the three-digit E48 does not hold the two-digit values of E24 (43 and 82 ohm
    among them), and the best set of its candidates is worse than E24's for the T-pad from 50
    to 75 ohm at 6 dB under the default objective. The pads of the grid where E48's best score
    is worse than E24's are counted."""
    worse = sorted(key for key, by in counts["best"].items()
                   if "E24" in by and "E48" in by and by["E48"][0] > by["E24"][0] + TOLERANCE)
    example = ("50", "75", "6", "t", "balanced", False, ())
    if example not in worse:
        fail("the manual's example: E48 scores %r, E24 %r" % (counts["best"][example]["E48"],
                                                              counts["best"][example]["E24"]))
    by = counts["best"][example]
    return "E48 worse than E24 in %d of %d pads and objectives (50 to 75 ohm 6 dB T, balanced: " \
           "E24 %s, score %.4g; E48 %s, score %.4g)" % (
               len(worse), sum(1 for b in counts["best"].values() if "E24" in b and "E48" in b),
               by["E24"][1], by["E24"][0], by["E48"][1], by["E48"][0])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    counts = {"pads": 0, "sets": 0, "not buildable": 0, "best": {}}
    for z1, z2 in PAIRS:
        for level in LEVELS:
            for series in DECADES:
                check(sys.argv[1], z1, z2, level, series, OBJECTIVES, False, counts)
    for z1, z2, level, series in TWO_PART:
        check(sys.argv[1], z1, z2, level, series, OBJECTIVES, True, counts)
    for z1, z2, level, series, two_parts, extra in OTHER_TYPES:
        check(sys.argv[1], z1, z2, level, series, OBJECTIVES, two_parts, counts, extra)
    print("%d pads and objectives agree with the enumeration of %d candidate sets; %d pads "
          "below the minimum loss have no set" % (counts["pads"], counts["sets"],
                                                  counts["not buildable"]))
    print(finer_series_worse(counts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
