#!/usr/bin/env python3
"""Arrays of parts for power against exact circuit algebra, an enumeration and ngspice.

Where no rating offered carries an arm in one part, velt builds the arm from several parts in
parallel or in series. The test:
  - rebuilds every reported column from the parts the JSON report gives (its own node layout of
    each pad type) and solves it in Fractions for the matched, open, short and reverse cases: the
    power of every part in every case, its worst power and the rating it needs must agree;
  - enumerates, on small offers, every array of up to N parts of at most two values whose value
    rounds to the arm's (nearest by ratio) and whose every part has a rating, orders them as the
    manual says (fewest parts, most even share, nearest, parallel first, parts ascending) and holds
    velt's choice to the first;
  - simulates the printed SPICE card of each array column in ngspice and compares the power of
    every part with the algebra;
  - with the limits of packages, enumerates the arrays again from the package table and the
    derating curve stated here, every part's power and squared voltage exact: cases in which power
    at 25 degC, power at a derated ambient, the peak voltage (series arrays) or one package given
    decides, a stock value's own package, and an arm no array carries; the text, JSON and CSV say
    what sized each array;
  - checks the corners (each part of an array is varied on its own; past 16 parts a note and no
    corners, and CSV refuses), the Monte Carlo samples and the CSV table of the arrays;
  - and the refusals of bad --max-parts values: one line, status 2.
Without ngspice the simulation is left out and the rest runs.
"""
import json
import bisect
import math
import os
import re
import subprocess
import sys
import tempfile
from fractions import Fraction as F

from sim_support import csv_tables, fail, find_ngspice, run_ngspice, solve

DEFAULT_RATINGS = [F(1, 20), F(1, 16), F(1, 10), F(1, 8), F(1, 4), F(1, 2), F(1), F(2), F(3),
                   F(5)]
E6 = [10, 15, 22, 33, 47, 68]


def e6_values():
    return [F(m) * F(10) ** e for e in range(-1, 7) for m in E6]


# ---- exact algebra ------------------------------------------------------------------------------

# Where each arm goes, node pairs; balanced arms in both legs.
LAYOUT = {
    "pi": {"R1": [("p1", "com")], "R2": [("p2", "com")], "R3": [("p1", "p2")]},
    "t": {"R1": [("p1", "mid")], "R2": [("mid", "p2")], "R3": [("mid", "com")]},
    # O-pad: R1 across port 1, R2 across port 2, R3 each leg between the ports.
    "o": {"R1": [("p1p", "p1n")], "R2": [("p2p", "p2n")],
          "R3": [("p1p", "p2p"), ("p1n", "p2n")]},
}
LEG = {("p1p", "p2p"): "p", ("p1n", "p2n"): "n"}


def elements(kind, arms):
    """The parts (name, a, b, ohms) of a column as the JSON gives its arms."""
    out = []
    for arm in arms:
        name = arm["name"].upper()
        places = LAYOUT[kind][name]
        for a, b in places:
            base = name + (LEG.get((a, b), "") if len(places) > 1 else "")
            parts = [F(v) for v in arm["parts_ohm"]]
            if not arm.get("array"):
                if arm["join"] != "single":
                    fail("a two-part arm in an array case: %r" % arm)
                out.append((base, a, b, parts[0]))
                continue
            if arm["join"] == "parallel":
                out += [("%s_%d" % (base, k + 1), a, b, r) for k, r in enumerate(parts)]
            else:
                nodes = [a] + ["%s_m%d" % (base, k + 1) for k in range(len(parts) - 1)] + [b]
                out += [("%s_%d" % (base, k + 1), nodes[k], nodes[k + 1], r)
                        for k, r in enumerate(parts)]
    return out


def ports(kind):
    return (("p1", "com"), ("p2", "com")) if kind != "o" else (("p1p", "p1n"), ("p2p", "p2n"))


def solve_case(kind, elems, driven, emf, zs, load):
    """The voltage across every part with an EMF behind zs at port `driven` (0 or 1) and `load` on the
    other (None open, 0 short). The reference node is the negative terminal of port 1."""
    (a1, b1), (a2, b2) = ports(kind)
    src, other = ((a1, b1), (a2, b2)) if driven == 0 else ((a2, b2), (a1, b1))
    ground = b1
    merge = {}
    if load == 0:
        merge[other[0]] = other[1]
    ren = lambda n: merge.get(n, n)
    parts = [(name, ren(a), ren(b), r) for name, a, b, r in elems]
    nodes = sorted(({n for _, a, b, _ in parts for n in (a, b)} | {ren(src[0]), ren(src[1])})
                   - {ground})
    idx = {n: i for i, n in enumerate(nodes)}
    g = [[F(0)] * len(nodes) for _ in nodes]
    i = [F(0)] * len(nodes)

    def stamp(a, b, y):
        for p, q, s in ((a, a, 1), (b, b, 1), (a, b, -1), (b, a, -1)):
            if p in idx and q in idx:
                g[idx[p]][idx[q]] += s * y

    for _, a, b, r in parts:
        stamp(a, b, 1 / r)
    stamp(ren(src[0]), ren(src[1]), 1 / zs)
    if ren(src[0]) in idx:
        i[idx[ren(src[0])]] += emf / zs
    if ren(src[1]) in idx:
        i[idx[ren(src[1])]] -= emf / zs
    if load not in (None, 0):
        stamp(ren(other[0]), ren(other[1]), 1 / load)
    v = solve(g, i)
    volt = lambda n: F(0) if n == ground else v[idx[n]]
    return {name: volt(a) - volt(b) for name, a, b, r in parts}


def case_list(z1, z2, power):
    """The cases: name, driven port, the EMF squared (the source makes `power` available, the
    reversed one as much from Z2), source and load."""
    e1, e2 = 4 * power * z1, 4 * power * z2
    return (("matched", 0, e1, z1, z2), ("open", 0, e1, z1, None), ("short", 0, e1, z1, 0),
            ("reverse", 1, e2, z2, z1))


def fault_powers(kind, elems, z1, z2, power):
    """Each part's power in the matched, open, short and reverse cases."""
    ohms = {name: r for name, _, _, r in elems}
    cases = {}
    for name, driven, emf_sq, zs, load in case_list(z1, z2, power):
        # Powers go with the EMF squared: solve at 1 V and scale, exactly.
        cases[name] = {p: v * v / ohms[p] * emf_sq
                       for p, v in solve_case(kind, elems, driven, F(1), zs, load).items()}
    return cases


def close(a, b, rel=1e-9):
    return math.isclose(float(a), float(b), rel_tol=rel, abs_tol=1e-15)


# ---- the choice, enumerated ---------------------------------------------------------------------

def nearest(values, x):
    """The value nearest x by ratio (values ascending): below the geometric mean of two
    neighbours the lower."""
    at = bisect.bisect_left(values, x)
    if at == len(values):
        return values[-1]
    if values[at] == x or at == 0:
        return values[at]
    lo, hi = values[at - 1], values[at]
    return lo if x * x < lo * hi else hi


def rounds_to(values, v, x):
    """Whether x rounds to v: the nearest by ratio, within the cell of v, which where the values
    end (none within a factor of 4) is as wide by ratio as on its other side."""
    if nearest(values, x) != v:
        return False
    below = [u for u in values if v / 4 <= u < v]
    above = [u for u in values if v < u <= 4 * v]
    # Squares of the bounds, so that the geometric means stay exact.
    lo2 = below[-1] * v if below else None
    hi2 = above[0] * v if above else None
    if lo2 is None:
        lo2 = v ** 4 / hi2 if hi2 is not None else v * v
    if hi2 is None:
        hi2 = v ** 4 / lo2
    return lo2 <= x * x <= hi2


THEVENIN = {}


def arm_worst(kind, z1, z2, power, values_by_arm, arm):
    """The arm's worst power and worst squared RMS voltage over the four cases, every arm one part
    of the value given. Seen from the arm, each case is a source behind a resistance (V_th, R_th),
    found exactly from the arm's voltage at two values: V(R) = V_th R / (R + R_th), so 1 / V is
    linear in 1 / R."""
    key = (kind, z1, z2, power, arm,
           tuple(sorted((a, v) for a, v in values_by_arm.items() if a != arm)))
    if key not in THEVENIN:
        volts = []
        for r in (F(1), F(2)):
            vals = dict(values_by_arm)
            vals[arm] = r
            elems = [(n, a, b, vals[n]) for n in vals for a, b in LAYOUT[kind][n][:1]]
            volts.append([solve_case(kind, elems, driven, F(1), zs, load)[arm]
                          for _, driven, _, zs, load in case_list(z1, z2, power)])
        thev = []
        for (_, _, emf_sq, _, _), v1, v2 in zip(case_list(z1, z2, power), *volts):
            if v1 == 0:
                thev.append((emf_sq, F(0), F(0)))
                continue
            b = 2 * (1 / v1 - 1 / v2)
            vth = 1 / (1 / v1 - b)
            thev.append((emf_sq, vth, b * vth))
        THEVENIN[key] = thev
    r = values_by_arm[arm]
    vsq = [e * (vth * r / (r + rth)) ** 2 for e, vth, rth in THEVENIN[key]]
    return max(v / r for v in vsq), max(vsq)


def ratings_rule(ratings):
    """A part is carried when a rating of the list is at least its need; voltage is no limit."""
    return lambda need, volts_sq, power_only, ohms: need <= ratings[-1]


def enumerate_choice(kind, z1, z2, power, values, ratings, max_parts, nearest_arms, counts=None,
                     carried=None):
    """The arrays of the nearest column by the manual's rule: each arm chosen with the others as
    built, the arms taken again in order until none changes (at most 4 rounds); {arm: (join,
    parts, sized by)} for the arms that one part cannot make. `carried(need, volts_sq,
    power_only, ohms)` says whether a part of `ohms` needing `need` W at 50 % derating with the
    squared worst RMS voltage volts_sq is carried (by power alone); default the ratings."""
    sized = "rating" if carried is None else None
    carried = carried or ratings_rule(ratings)
    chosen = {}

    def built():
        return {a: (chosen[a][2] if a in chosen else v) for a, v in nearest_arms.items()}

    def fits(parts, shares, join, w, vsq, power_only=False):
        # Parts in parallel take the arm's voltage, in series their share of it.
        return all(carried(s * w * 2, vsq * (s * s if join == "series" else 1), power_only, x)
                   for x, s in zip(parts, shares))

    def choose(arm):
        v = nearest_arms[arm]
        w, vsq = arm_worst(kind, z1, z2, power, built(), arm)
        if fits([v], [F(1)], "single", w, vsq):
            return None
        power_parts = 1 if fits([v], [F(1)], "single", w, vsq, True) else None
        use = {}
        for other in nearest_arms:
            if other != arm:
                for x in chosen[other][1] if other in chosen else [nearest_arms[other]]:
                    use[x] = use.get(x, 0) + 1
        for n in range(2, max_parts + 1):
            found = []
            pool = [x for x in values if v / (100 * n) <= x <= 100 * n * v]
            for ia, a in enumerate(pool):
                for b in pool[ia:]:
                    for k in range(1, n + 1) if b != a else [n]:
                        parts = [a] * k + [b] * (n - k)
                        if counts is not None and any(parts.count(x) + use.get(x, 0) >
                                                      counts.get(x, 0) for x in set(parts)):
                            continue
                        for join in ("parallel", "series"):
                            total = (1 / sum(1 / x for x in parts) if join == "parallel"
                                     else sum(parts))
                            if not rounds_to(values, v, total):
                                continue
                            shares = [total / x if join == "parallel" else x / total
                                      for x in parts]
                            trial = built()
                            trial[arm] = total
                            w, vsq = arm_worst(kind, z1, z2, power, trial, arm)
                            if power_parts is None and fits(parts, shares, join, w, vsq, True):
                                power_parts = n
                            if not fits(parts, shares, join, w, vsq):
                                continue
                            far = max(total / v, v / total)
                            found.append((max(shares), far, join != "parallel", parts, join,
                                          total))
            if found:
                best = min(found)
                by = sized or ("voltage" if power_parts < n else "power")
                return (best[4], best[3], best[5], by)
        return None

    for _ in range(4):
        moved = False
        for arm in ["R1", "R2", "R3"]:
            pick = choose(arm)
            if pick != chosen.get(arm):
                moved = True
                if pick is None:
                    del chosen[arm]
                else:
                    chosen[arm] = pick
        if not moved:
            break
    return {a: (j, p, by) for a, (j, p, _, by) in chosen.items()}


# ---- the limits of packages ---------------------------------------------------------------------

# The packages built in, as the manual's table gives them: name, power rating [W] and the peak
# limit squared [V^2] (an RMS limit enters as sqrt(2) times it, its square twice).
PACKAGES = [("0402", F(1, 16), F(50) ** 2), ("0603", F(1, 10), F(75) ** 2),
            ("0805", F(1, 8), F(150) ** 2), ("1206", F(1, 4), F(200) ** 2),
            ("axial-1/4W", F(1, 4), 2 * F(250) ** 2), ("2512", F(1), F(200) ** 2),
            ("axial-1W", F(1), 2 * F(500) ** 2)]


def package_rule(package, ambient, crest, own=None):
    """A part is carried when a package (a stock value's own of `own`, else the one given, else
    any of the table) has a rating, full up to 70 degC and falling linearly to none at 155 degC,
    at least its need and a peak limit of at least the crest factor times its worst RMS
    voltage."""
    factor = F(1) if ambient <= 70 else F(155 - ambient, 155 - 70)

    def carried(need, volts_sq, power_only, ohms):
        name = (own or {}).get(ohms) or package
        return any(need <= w * factor and (power_only or crest * crest * volts_sq <= peak_sq)
                   for p, w, peak_sq in PACKAGES if name in (None, p))
    return carried


def exact_choice(kind, arms, z1, z2, power, carried, max_parts):
    """The exact column's arrays, n equal exact parts: the fewest, parallel before series; {arm:
    (join, n, sized by)}. Every part of n takes 1/n of the arm's worst power; in parallel the
    arm's voltage, in series 1/n of it. The arm's value, and so its power, is the same as one
    part."""
    one = [(a["name"].upper(), *LAYOUT[kind][a["name"].upper()][0], F(a["exact_ohm"]))
           for a in arms]
    cases = []
    for _, driven, emf_sq, zs, load in case_list(z1, z2, power):
        volts = solve_case(kind, one, driven, F(1), zs, load)
        cases.append({n: v * v * emf_sq for n, v in volts.items()})
    out = {}
    for name, _, _, r in one:
        vsq = max(c[name] for c in cases)
        w = max(c[name] / r for c in cases)
        if carried(w * 2, vsq, False, None):
            continue
        power_parts = next((n for n in range(1, max_parts + 1)
                            if carried(w * 2 / n, vsq, True, None)), None)
        for n in range(2, max_parts + 1):
            join = next((j for j, u in (("parallel", vsq), ("series", vsq / n ** 2))
                         if carried(w * 2 / n, u, False, None)), None)
            if join:
                out[name] = (join, n, "voltage" if power_parts < n else "power")
                break
    return out


# A stock whose 220 ohm parts are 0402 and 390 ohm 0603, the rest of no package.
STOCK_PACKAGES = {F(x): None for x in (56, 68, 82, 100, 120, 150, 180, 270, 330, 470)}
STOCK_PACKAGES.update({F(220): "0402", F(390): "0603"})

# Cases in which the limit that sizes the arrays changes; the fault cases matched, open, short and
# reverse. Each: where, arguments, type, package, ambient, crest, --max-parts, what sized R1 of the
# exact column (None: no array carries it), and the offer of the nearest column enumerated
# ("E6", a stock of packages, or None: not enumerated).
LIMIT_CASES = [
    # The package ratings at 25 degC: 2512 at 1 W for the 5 W pad.
    ("pi power at 25 degC", ["50", "50", "10", "--type", "pi", "--power", "5"], "pi", None, 25,
     "1.5", 8, "power", None),
    # At 85 degC every rating is 14/17 of itself: more parts.
    ("pi power at 85 degC", ["50", "50", "10", "--type", "pi", "--power", "5"], "pi", None, 85,
     "3", 8, "power", None),
    # A high crest factor: the peak past every package in one part, series arrays.
    ("pi voltage", ["50", "50", "10", "--type", "pi", "--power", "1/2"], "pi", None, 25,
     "150", 8, "voltage", "E6"),
    ("t voltage at 100 degC", ["50", "75", "10", "--type", "t", "--power", "1/2"], "t", None,
     100, "400", 8, "voltage", "E6"),
    # Every part in one package: 0402 (1/16 W, 50 V) at a high crest, 1206 at a low one.
    ("pi 0402 voltage", ["50", "50", "10", "--type", "pi", "--power", "1/20"], "pi", "0402", 25,
     "100", 8, "voltage", None),
    ("pi 1206 power", ["50", "50", "10", "--type", "pi", "--power", "1"], "pi", "1206", 25,
     "2", 16, "power", "E6"),
    # A stock value's own package holds its parts: no 220 ohm part in 0402 carries R1's share.
    ("pi stock packages", ["50", "50", "10", "--type", "pi", "--power", "1.2"], "pi", None, 25,
     "2", 8, "power", STOCK_PACKAGES),
    # No array of up to 4 parts of 0402 carries 5 W: one part, a note.
    ("pi 0402 none", ["50", "50", "10", "--type", "pi", "--power", "5"], "pi", "0402", 25, "2",
     4, None, None),
]


def check_limit_cases(velt):
    seen = set()
    scratch = tempfile.mkdtemp()
    stock = os.path.join(scratch, "stock.csv")
    with open(stock, "w") as f:
        f.write("value,package\n" + "".join("%s,%s\n" % (v, p or "")
                                             for v, p in sorted(STOCK_PACKAGES.items())))
    for where, args, kind, package, ambient, crest, most, r1_sized, offer in LIMIT_CASES:
        own = offer if isinstance(offer, dict) else {}
        full = args + ["--faults", "open,short,reverse", "--ambient", str(ambient), "--crest",
                       crest, "--max-parts", str(most)] + \
            (["--package", package] if package else []) + \
            (["--series", "E6"] if offer == "E6" else ["--stock", stock] if own else [])
        pad = design_json(velt, full)["pads"][0]
        z1, z2, power = F(args[0]), F(args[1]), F(args[6])
        carried = package_rule(package, ambient, F(crest), own)
        exact = pad["columns"][0]
        want = exact_choice(kind, exact["arms"], z1, z2, power, carried, most)
        got = {}
        for arm in exact["arms"]:
            if arm.get("array"):
                n = len(arm["parts_ohm"])
                v = F(arm["exact_ohm"])
                each = v * n if arm["join"] == "parallel" else v / n
                if not all(close(x, each) for x in arm["parts_ohm"]):
                    fail("%s %s: parts %s, want %d x %s" % (where, arm["name"], arm["parts_ohm"],
                                                           n, float(each)))
                got[arm["name"].upper()] = (arm["join"], n, arm["sized_by"])
        if got != want:
            fail("%s exact: arrays %s, the enumeration %s" % (where, got, want))
        seen.add(want["R1"][2] if "R1" in want else None)
        if (want["R1"][2] if "R1" in want else None) != r1_sized:
            fail("%s: R1 sized by %s, the case is of %s" % (where, want.get("R1"), r1_sized))
        columns = [] if own else [exact]  # with a stock, the exact column has no verdict
        if offer:
            values = sorted(own) or e6_values()
            col = next(c for c in pad["columns"] if c["column"] == "nearest")
            near = {a["name"].upper(): nearest(values, F(a["exact_ohm"])) for a in col["arms"]}
            want = enumerate_choice(kind, z1, z2, power, values, None, most, near,
                                    carried=carried)
            got = {a["name"].upper(): (a["join"], [F(x) for x in a["parts_ohm"]], a["sized_by"])
                   for a in col["arms"] if a.get("array")}
            if got != want or not got:
                fail("%s nearest: arrays %s, the enumeration %s" % (where, got, want))
            columns.append(col)
        # Where every arm that needs one has an array, the verdict holds every part within both
        # limits; where none carries, the arm stays one part over its rating and a note says so.
        for col in columns:
            verdict = col["verdict"]
            ok = r1_sized is not None
            if verdict["within_ratings"] != ok or ok and verdict["within_voltage"] is not True:
                fail("%s %s: verdict %s" % (where, col["column"], verdict))
        if r1_sized is None and not any("(--max-parts) carries it" in n and "package 0402" in n
                                        for n in pad["notes"]):
            fail("%s: notes %s" % (where, pad["notes"]))
    os.remove(stock)
    os.rmdir(scratch)
    if seen != {"power", "voltage", None}:
        fail("the limit cases do not reach power, voltage and none: %s" % seen)
    # The text and the CSV say what sized each array, as JSON does.
    args = ["design", "50", "50", "10", "--type", "pi", "--power", "1/2", "--faults",
            "open,short,reverse", "--crest", "150", "--series", "E6"]
    pad = design_json(velt, args[1:])["pads"][0]
    want = [(c["column"], a["name"].upper(), a["sized_by"]) for c in pad["columns"]
            for a in c["arms"] if a.get("array")]
    # An array's lines wrap 6 columns in: joined, each array is one line.
    text = run(velt, args).stdout.replace("\n      ", " ")
    said = [(c, a, by) for t, a, by in re.findall(r"^  (exact|E6 nearest|E6 chosen) (R\d): .*?"
                                                  r", sized by (\w+)", text, re.M)
            for c in [{"exact": "exact", "E6 nearest": "nearest", "E6 chosen": "chosen"}[t]]]
    rows = csv_tables(run(velt, args + ["--format", "csv"]).stdout)["array"]
    sized = sorted({(r["column"], r["arm"], r["sized_by"]) for r in rows})
    if said != want or sized != sorted(want) or "voltage" not in {w[2] for w in want}:
        fail("sized by: text %s, CSV %s, JSON %s" % (said, sized, want))


# ---- the program --------------------------------------------------------------------------------

def run(velt, args, status=0):
    p = subprocess.run([velt] + args, capture_output=True, text=True)
    if p.returncode != status:
        fail("%s: status %d, want %d: %s" % (" ".join(args), p.returncode, status, p.stderr))
    return p


def design_json(velt, args):
    return json.loads(run(velt, ["design"] + args + ["--format", "json"]).stdout)


def check_column_algebra(where, kind, col, z1, z2, power):
    """Every part's power in every case, its worst and the matched powers of the arms."""
    elems = elements(kind, col["arms"])
    cases = fault_powers(kind, elems, z1, z2, power)
    got = {c["name"]: c["parts"] for c in col["faults"]["cases"]}
    names = [e[0] for e in elems]
    if sorted(col["faults"]["parts"]) != sorted(names):
        fail("%s: parts %s, the arms give %s" % (where, sorted(col["faults"]["parts"]), names))
    for case, powers in cases.items():
        for name, w in powers.items():
            if not close(got[case][name]["power_w"], w):
                fail("%s %s %s: %r W, algebra %s" % (where, case, name,
                                                      got[case][name]["power_w"], float(w)))
    for name in names:
        worst = max(c[name] for c in cases.values())
        part = col["faults"]["parts"][name]
        if not close(part["worst_power_w"], worst):
            fail("%s %s: worst %r W, algebra %s" % (where, name, part["worst_power_w"],
                                                    float(worst)))
    for arm in col["arms"]:
        if arm.get("array"):
            mine = [cases["matched"][n] for n, *_ in elems
                    if n.startswith(arm["name"].upper() + "_")]
            if not all(close(a, b) for a, b in zip(arm["parts_power_w"], mine)):
                fail("%s %s: matched powers %s, algebra %s" % (where, arm["name"],
                                                                arm["parts_power_w"],
                                                                [float(m) for m in mine]))
    return cases


def spice_powers(ngspice, card, kind, name, z1, z2, emf):
    """Each part's power in ngspice, the printed subcircuit between an EMF behind Z1 and Z2."""
    bench = ["* array bench", card,
             "V1 s 0 DC %r" % emf, "RS s a %r" % float(z1)]
    if kind == "o":
        bench += ["X1 a 0 b bn %s" % name, "RL b bn %r" % float(z2), "RB bn 0 1e12"]
    else:
        bench += ["X1 a b 0 %s" % name, "RL b 0 %r" % float(z2)]
    elems = re.findall(r"^(R\S+) ", card, re.M)
    bench += [".control", "set numdgt=15", "op"] + \
             ["print @r.x1.%s[p]" % e.lower() for e in elems] + ["quit 0", ".endc", ".end", ""]
    proc = run_ngspice(ngspice, "\n".join(bench), timeout=120)
    values = {}
    for line in proc.stdout.splitlines():
        m = re.fullmatch(r"@r\.x1\.(\S+)\[p\] = (\S+)", line.strip())
        if m:
            values[m.group(1)] = float(m.group(2))
    if proc.returncode != 0 or len(values) != len(elems):
        fail("ngspice: status %d, %d of %d values\n%s" % (proc.returncode, len(values),
                                                          len(elems), proc.stdout[-1500:]))
    return {e: values[e.lower()] for e in elems}


def cards(spice):
    """The printed subcircuits by name."""
    return {m.group(1): m.group(0) for m in
            re.finditer(r"^\.subckt (\S+) .*?^\.ends \1$", spice, re.M | re.S)}


# The arrays cases: arguments, z1, z2, power, the columns with arrays, and how to enumerate.
STOCK_SMALL = "12,15,18,22,27,33,39,47"  # only values below the arms: series arrays
STOCK_TIE = "7.5,15,30,75,150,300"
STOCK_WIDE = "10,12,15,18,22,27,33,39,47,56,68,82,100,120,150,180,220,270,330,390,470"
CASES = [
    # The exact column: equal exact parts, the fewest that the default ratings carry.
    ("pi 50 50 10, exact", ["50", "50", "10", "--type", "pi", "--power", "5"], "pi", 50, 50, 5,
     None),
    # E6 with --ratings: every column, the nearest enumerated.
    ("pi 50 50 10, E6", ["50", "50", "10", "--type", "pi", "--power", "5", "--series", "E6",
                         "--ratings", "1/2,1", "--max-parts", "6"], "pi", 50, 50, 5,
     ("E6", [F(1, 2), F(1)], 6)),
    # A stock of small values only: the arms become series arrays.
    ("t 50 75 10, small stock", ["50", "75", "10", "--type", "t", "--power", "4", "--stock",
                                 STOCK_SMALL, "--ratings", "1/4,1/2", "--max-parts", "8"],
     "t", 50, 75, 4, ("small", [F(1, 4), F(1, 2)], 8)),
    # Arrays of two values: 4 x 120 and 1 x 150 ohm for 27 ohm.
    ("t 50 50 10, wide stock", ["50", "50", "10", "--type", "t", "--power", "2", "--stock",
                                STOCK_WIDE, "--ratings", "1/4,1/2", "--max-parts", "5"],
     "t", 50, 50, 2, ("wide", [F(1, 4), F(1, 2)], 5)),
    # A balanced pad: the legs of R3 each an array.
    # Parallel and series arrays of the same value and share: parallel first.
    ("t 50 50 2.844, a tie", ["50", "50", "2.844", "--type", "t", "--power", "1", "--stock",
                              STOCK_TIE, "--ratings", "1", "--max-parts", "4"], "t", 50, 50, 1,
     ("tie", [F(1)], 4)),
    # The end of a stock: 7.5 is the least value, and no array goes far below it.
    ("t 50 50 2.844, a stock's end", ["50", "50", "2.844", "--type", "t", "--power", "3",
                                      "--stock", STOCK_TIE, "--ratings", "1", "--max-parts", "4"],
     "t", 50, 50, 3, ("tie", [F(1)], 4)),
    ("o 50 50 6, exact", ["50", "50", "6", "--type", "o", "--power", "8", "--ratings",
                          "1/2,1"], "o", 50, 50, 8, None),
]


def stock_values(text):
    out = []
    for v in text.split(","):
        out.append(F(v[:-1]) * 1000 if v.endswith("k") else F(v))
    return out


def main():
    velt = sys.argv[1]
    ngspice = find_ngspice()
    seen_joins, two_values = set(), False
    for where, args, kind, z1, z2, power, enum in CASES:
        z1, z2, power = F(z1), F(z2), F(power)
        full = args + ["--faults", "open,short,reverse", "--spice"]
        report = design_json(velt, full)
        pad = report["pads"][0]
        subckts = cards(pad["spice"])
        arrays_seen = 0
        for col in pad["columns"]:
            if col["column"] == "alternative":
                continue
            label = "%s, %s" % (where, col["title"])
            cases = check_column_algebra(label, kind, col, z1, z2, power)
            ratings = DEFAULT_RATINGS if enum is None else enum[1]
            for arm in col["arms"]:
                if not arm.get("array"):
                    continue
                arrays_seen += 1
                seen_joins.add(arm["join"])
                two_values = two_values or len(set(arm["parts_ohm"])) == 2
                n = len(arm["parts_ohm"])
                # Every part within a rating offered, and one part fewer would not do.
                names = [p for p in col["faults"]["parts"] if p.startswith(arm["name"].upper()
                                                                             + "_")]
                for p in names:
                    need = F(col["faults"]["parts"][p]["worst_power_w"]) * 2
                    if need > ratings[-1]:
                        fail("%s %s: needs %s W, more than %s" % (label, p, float(need),
                                                                 float(ratings[-1])))
                if col["column"] == "exact":
                    exact = F(arm["exact_ohm"])
                    want = exact * n if arm["join"] == "parallel" else exact / n
                    if arm["join"] != "parallel" or not all(close(x, want)
                                                             for x in arm["parts_ohm"]):
                        fail("%s %s: %s %s, want %d x %s in parallel" % (
                            label, arm["name"], arm["join"], arm["parts_ohm"], n, float(want)))
                    # The worst power of the arm as one exact part, shared by n - 1 parts, would
                    # need more than the greatest rating.
                    one = [(nm, a, b, F(x["exact_ohm"])) for x in col["arms"]
                           for nm, (a, b) in [(x["name"].upper(),
                                               LAYOUT[kind][x["name"].upper()][0])]]
                    if kind != "o":
                        w = max(c[arm["name"].upper()] for c in
                                fault_powers(kind, one, z1, z2, power).values())
                        if not (w * 2 / (n - 1) > ratings[-1] >= w * 2 / n):
                            fail("%s %s: %d parts for %s W" % (label, arm["name"], n, float(w)))
            # ngspice on the printed card, matched at the available power.
            if ngspice and any(a.get("array") for a in col["arms"]):
                sim = spice_powers(ngspice, subckts[col["spice_name"]], kind, col["spice_name"],
                                   z1, z2, math.sqrt(4 * float(power) * float(z1)))
                for name, w in cases["matched"].items():
                    if not close(sim[name], w, 1e-9):
                        fail("%s %s: ngspice %r W, algebra %s" % (label, name, sim[name],
                                                                  float(w)))
        if not arrays_seen:
            fail("%s: no array was built" % where)
        if enum:
            offer, ratings, most = enum
            values = e6_values() if offer == "E6" else stock_values(
                {"small": STOCK_SMALL, "wide": STOCK_WIDE, "tie": STOCK_TIE}[offer])
            col = next(c for c in pad["columns"] if c["column"] == "nearest")
            near = {a["name"].upper(): nearest(values, F(a["exact_ohm"])) for a in col["arms"]}
            want = enumerate_choice(kind, z1, z2, power, values, ratings, most, near)
            got = {a["name"].upper(): (a["join"], [F(x) for x in a["parts_ohm"]],
                                       a["sized_by"]) for a in col["arms"] if a.get("array")}
            if got != want:
                fail("%s nearest: arrays %s, the enumeration %s" % (where, got, want))
    if seen_joins != {"parallel", "series"} or not two_values:
        fail("the cases do not reach both joins and two values: %s" % seen_joins)

    # A stock's counts: two 220s and four 470s, the rest plenty; the arrays use no more.
    scratch = tempfile.mkdtemp()
    stock = os.path.join(scratch, "stock.csv")
    with open(stock, "w") as f:
        f.write("value,count\n100,3\n220,2\n200,4\n470,6\n68,2\n150,4\n1k,9\n")
    counts = {F(100): 3, F(220): 2, F(200): 4, F(470): 6, F(68): 2, F(150): 4, F(1000): 9}
    args = ["50", "50", "10", "--type", "pi", "--power", "5", "--stock", stock, "--ratings",
            "1,2", "--faults", "open,short,reverse"]
    pad = design_json(velt, args)["pads"][0]
    col = next(c for c in pad["columns"] if c["column"] == "nearest")
    near = {a["name"].upper(): nearest(sorted(counts), F(a["exact_ohm"])) for a in col["arms"]}
    want = enumerate_choice("pi", F(50), F(50), F(5), sorted(counts), [F(1), F(2)], 8, near,
                            counts)
    got = {a["name"].upper(): (a["join"], [F(x) for x in a["parts_ohm"]], a["sized_by"])
           for a in col["arms"] if a.get("array")}
    if got != want or not got:
        fail("stock with counts: arrays %s, the enumeration %s" % (got, want))
    if col["verdict"]["in_stock"] is not True:
        fail("stock with counts: verdict %s" % col["verdict"])

    # Corners: each part of an array varied on its own; past 16 parts none, and a note.
    base = ["50", "50", "10", "--type", "pi", "--power", "5", "--tolerance", "1"]
    col = design_json(velt, base + ["--faults", "open"])["pads"][0]["columns"][0]
    parts = sum(len(a["parts_ohm"]) for a in col["arms"])
    if col["tolerance"]["corner_count"] != 2 ** parts or \
            len(col["tolerance"]["varied_parts"]) != parts:
        fail("corners of %d parts: %s" % (parts, col["tolerance"]["corner_count"]))
    many = design_json(velt, base + ["--ratings", "1/4,1/2,1", "--faults", "open,short,reverse",
                                     "--mc", "50"])["pads"][0]
    col = many["columns"][0]
    parts = sum(len(a["parts_ohm"]) for a in col["arms"])
    if parts <= 16 or "tolerance" in col or "monte_carlo" not in col or \
            not any("%d varied parts" % parts in n for n in many["notes"]):
        fail("past 16 parts: %d parts, keys %s, notes %s" % (parts, sorted(col), many["notes"]))
    bad = run(velt, ["design", "50", "50", "10", "--type", "pi", "--power", "50", "--max-parts",
                     "16", "--tolerance", "1", "--format", "csv"], 2)
    if bad.stdout or len(bad.stderr.splitlines()) != 1 or "--max-parts" not in bad.stderr:
        fail("CSV past 16 parts: %r" % bad.stderr)
    # Monte Carlo: the parts of an array drawn apart.
    dump = os.path.join(scratch, "mc.csv")
    run(velt, ["design"] + base + ["--faults", "open", "--mc", "20", "--mc-dump", dump])
    with open(dump) as f:
        samples = csv_tables(f.read())["samples"]
    if all(s["R1_1_ohm"] == s["R1_2_ohm"] for s in samples):
        fail("the parts of an array are drawn as one: %s" % samples[:2])

    # CSV: the table of the arrays holds every part, its share and its power.
    text = run(velt, ["design", "50", "50", "10", "--type", "pi", "--power", "30", "--series",
                      "E6", "--max-parts", "6", "--format", "csv"]).stdout
    tables = csv_tables(text)
    pad = design_json(velt, ["50", "50", "10", "--type", "pi", "--power", "30", "--series", "E6",
                             "--max-parts", "6"])["pads"][0]
    rows = [(r["column"], r["arm"], float(r["ohm"]), float(r["power_w"]))
            for r in tables["array"]]
    want = [(c["column"], a["name"].upper(), x, w) for c in pad["columns"]
            for a in c["arms"] if a.get("array") for x, w in zip(a["parts_ohm"],
                                                                  a["parts_power_w"])]
    if rows != want or not rows:
        fail("CSV arrays %s, JSON %s" % (rows, want))
    for c in pad["columns"]:
        for a in c["arms"]:
            if a.get("array"):
                shares = [F(r["share"]) for r in tables["array"]
                          if r["column"] == c["column"] and r["arm"] == a["name"].upper()]
                if not math.isclose(float(sum(shares)), 1, rel_tol=1e-12):
                    fail("shares of %s %s: %s" % (c["column"], a["name"], shares))
    os.remove(dump)
    os.remove(stock)
    os.rmdir(scratch)

    # The sweep of the chosen column is of its arrays: |S21| at DC from the algebra of the
    # arrays as built, with the load as a part of its own.
    report = design_json(velt, ["50", "50", "10", "--type", "pi", "--power", "30", "--series",
                                "E12", "--max-parts", "16", "--sparams", "--freq", "0:1MHz:2"])
    col = next(c for c in report["pads"][0]["columns"] if c["column"] == "chosen")
    if not any(a.get("array") for a in col["arms"]):
        fail("the swept column has no array: %s" % col["arms"])
    elems = elements("pi", col["arms"]) + [("LOAD", "p2", "com", F(50))]
    v = solve_case("pi", elems, 0, F(1), F(50), None)["LOAD"]
    s21_sq = (2 * v) ** 2  # 2 V2 / E sqrt(Z1 / Z2), Z1 = Z2, E = 1
    got = report["sweeps"][0]["points"][0]["s21_db"]
    if not math.isclose(got, 10 * math.log10(s21_sq), rel_tol=1e-9):
        fail("sweep at DC: S21 %r dB, algebra %r dB" % (got, 10 * math.log10(s21_sq)))
    load = v * v / 50 * 4 * 30 * 50  # the load's power at the EMF of 30 W available
    if not close(col["load_power_w"], load):
        fail("power into Z2 %r W, algebra %s" % (col["load_power_w"], float(load)))

    # Bad --max-parts: one line on standard error, status 2, nothing on standard output.
    for value in ("0", "-1", "2.5", "17", "x", ""):
        p = run(velt, ["design", "50", "50", "10", "--power", "5", "--max-parts", value], 2)
        if p.stdout or len(p.stderr.splitlines()) != 1:
            fail("--max-parts %r: %r" % (value, p.stderr))
    p = run(velt, ["design", "50", "50", "10", "--max-parts", "4"], 2)
    if "--power" not in p.stderr or len(p.stderr.splitlines()) != 1:
        fail("--max-parts without --power: %r" % p.stderr)
    # --max-parts 1: no arrays, R1's rating is none.
    col = design_json(velt, ["50", "50", "10", "--type", "pi", "--power", "5", "--faults",
                             "open", "--max-parts", "1"])["pads"][0]["columns"][0]
    if any(a.get("array") for a in col["arms"]) or \
            col["faults"]["parts"]["R1"]["standard_rating_w"] is not None:
        fail("--max-parts 1: %s" % col["arms"])
    check_limit_cases(velt)
    print("part arrays: %d cases, %d cases of package limits, the stock counts, corners, samples,"
          " CSV and refusals checked%s" % (len(CASES), len(LIMIT_CASES),
                                           "" if ngspice else " (ngspice skipped)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
