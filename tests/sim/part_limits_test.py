#!/usr/bin/env python3
"""The package, heat and peak limits of every part against exact circuit algebra.

Each case analyses a T or Pi pad of given values with the fault cases matched, open, short and
reverse. The test solves the pad itself in Fractions for every part's worst power and worst RMS
voltage, and chooses the package from the table stated in the manual (power rating, voltage
limit as DC/peak, an RMS limit entering as sqrt(2) times it), the derating curve (full rating up
to the knee, linear to zero at the maximum) and the crest factor. Squares are compared so that
the whole choice stays exact. Bad input is refused in one line with status 2.
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
from fractions import Fraction as F

# name, power rating [W], voltage limit [V], the limit is RMS
PACKAGES = [("0402", F(1, 16), 50, False), ("0603", F(1, 10), 75, False),
            ("0805", F(1, 8), 150, False), ("1206", F(1, 4), 200, False),
            ("axial-1/4W", F(1, 4), 250, True), ("2512", F(1), 200, False),
            ("axial-1W", F(1), 500, True)]


def peak_sq(pkg):
    return pkg[2] ** 2 * (2 if pkg[3] else 1)


def legs(kind, r1, r2, r3, zs, load):
    """Squared RMS voltage per volt of EMF across R1, R2, R3, source zs at port 1, load at 2."""
    if kind == "pi":  # R1 shunt at port 1, R2 shunt at port 2, R3 series
        zb = r2 if load is None else (F(0) if load == 0 else r2 * load / (r2 + load))
        zin = r1 * (r3 + zb) / (r1 + r3 + zb)
        va = zin / (zs + zin)
        return [va ** 2, (va * zb / (r3 + zb)) ** 2, (va * r3 / (r3 + zb)) ** 2]
    # T: R1 series at port 1, R2 series at port 2, R3 shunt
    far = r2 if load == 0 else (None if load is None else r2 + load)
    zc = r3 if far is None else r3 * far / (r3 + far)
    i1 = 1 / (zs + r1 + zc)
    vc = i1 * zc
    v2 = F(0) if load is None else vc * r2 / (r2 + load)
    return [(i1 * r1) ** 2, v2 ** 2, vc ** 2]


def worst(kind, z, arms, power):
    """Worst power and worst squared RMS voltage of each part over the four cases."""
    r = arms
    emf_sq = 4 * power * z
    cases = [legs(kind, *r, z, z), legs(kind, *r, z, None), legs(kind, *r, z, 0)]
    back = legs(kind, r[1], r[0], r[2], z, z)  # driven at port 2: the arms mirrored
    cases.append([back[1], back[0], back[2]])
    volts = [max(c[k] for c in cases) * emf_sq for k in range(3)]
    watts = [max(c[k] / r[k] for c in cases) * emf_sq for k in range(3)]
    return watts, volts


def derating(ambient, curve):
    knee, top = curve
    return F(1) if ambient <= knee else (top - ambient) / (top - knee)


def choose(need, peak2, factor, package, packages=None):
    """The package of a part needing `need` W (before the ambient) with a squared peak `peak2`:
    (name, deciding limit, within power, within voltage, peak2, its derated rating)."""
    packages = packages or PACKAGES
    fits_p = lambda p: need <= p[1] * factor
    fits_v = lambda p: peak2 <= peak_sq(p)
    if package:
        p = next(p for p in packages if p[0].lower() == package.lower())
        decides = "voltage" if peak2 / peak_sq(p) > (need / (p[1] * factor)) ** 2 else "power"
        return (p[0], decides, fits_p(p), fits_v(p), peak2, p[1] * factor)
    by_power = next((p for p in packages if fits_p(p)), None)
    both = next((p for p in packages if fits_p(p) and fits_v(p)), None)
    decides = "power" if by_power is None or both == by_power else "voltage"
    return (both and both[0], decides, both is not None, both is not None, peak2,
            both and both[1] * factor)


def expected(kind, arms, power, crest_sq, ambient, curve, package, packages=None):
    factor = derating(ambient, curve)
    watts, volts = worst(kind, F(50), arms, power)
    # derating 0.5: each part needs twice its worst power
    return [choose(w * 2, v * crest_sq, factor, package, packages) for w, v in zip(watts, volts)]


# kind, arms, power, --crest (None: a sine), --ambient, --derating-curve, --package
CASES = [
    ("pi", (100, 100, 68), F(1, 50), None, None, None, None),    # power decides, small parts
    ("pi", (100, 100, 68), F(1, 50), F(60), None, None, None),   # the peak takes a larger one
    ("t", (27, 27, 33), F(1, 5), F(160), None, None, None),      # up to an RMS-rated package
    ("pi", (100, 100, 68), F(1, 50), None, F(130), None, None),  # heat takes a larger one
    ("t", (27, 27, 33), F(1, 10), None, F(60), (F(40), F(125)), None),
    ("pi", (100, 100, 68), F(1, 50), F(30), None, None, "0402"),  # over its voltage limit
    ("t", (27, 27, 33), F(1, 5), None, None, None, "0805"),       # over its power rating
]


def main():
    velt = sys.argv[1]
    failures = []
    seen = set()
    for kind, arms, power, crest, ambient, curve, package in CASES:
        args = [velt, "analyse", "50", "50", "--type", kind] + [str(a) for a in arms]
        args += ["--power", str(float(power)), "--faults", "open,short,reverse", "--format", "json"]
        if crest is not None:
            args += ["--crest", str(crest)]
        else:
            args += ["--crest", str(math.sqrt(2))]
        if ambient is not None:
            args += ["--ambient", str(ambient)]
        if curve is not None:
            args += ["--derating-curve", "%s,%s" % curve]
        if package:
            args += ["--package", package]
        col = json.loads(subprocess.run(args, check=True, capture_output=True,
                                        text=True).stdout)["pads"][0]["columns"][0]
        crest_sq = F(2) if crest is None else crest ** 2
        want = expected(kind, [F(a) for a in arms], power, crest_sq,
                        ambient if ambient is not None else F(25), curve or (F(70), F(155)),
                        package)
        within_p = within_v = True
        for name, w in zip(["R1", "R2", "R3"], want):
            got = col["faults"]["parts"][name]["limits"]
            pkg, decides, ok_p, ok_v, peak2, rated = w
            within_p, within_v = within_p and ok_p, within_v and ok_v
            seen.add((decides, pkg))
            if (got["package"], got["decides"], got["within_power"], got["within_voltage"]) != \
                    (pkg, decides, ok_p, ok_v):
                failures.append("%s: %s got %s, want %s" % (" ".join(args[2:]), name, got, w))
            if not math.isclose(got["peak_v"] ** 2, float(peak2), rel_tol=1e-9):
                failures.append("%s: %s peak %r, want %r" % (args, name, got["peak_v"],
                                                             math.sqrt(peak2)))
            if pkg and not math.isclose(got["package_power_w"], float(rated), rel_tol=1e-12):
                failures.append("%s: %s rated %r, want %r" % (args, name, got["package_power_w"],
                                                              float(rated)))
        # The verdict says the power ratings and the voltage limits apart.
        if (col["verdict"]["within_ratings"], col["verdict"]["within_voltage"]) != (within_p,
                                                                                  within_v):
            failures.append("%s: verdict %s, want within ratings %s, voltage %s"
                            % (args, col["verdict"], within_p, within_v))
    # The table must move the deciding limit and the package chosen.
    if {d for d, _ in seen} != {"power", "voltage"} or len({p for _, p in seen}) < 4:
        failures.append("the cases do not change the deciding limit: %s" % sorted(seen, key=str))

    # A stock's packages give each part its limits (one part an arm, --max-parts 1): 100 ohm in 0402
    # rated 1/4 W, 68 ohm in axial-1W of the package's rating, both derated by the ambient.
    scratch = tempfile.mkdtemp()
    stock = os.path.join(scratch, "stock.csv")
    with open(stock, "w") as f:
        f.write("value,rating,package\n100,1/4,0402\n68,,axial-1W\n")
    own = {100: (F(1, 4), 50 ** 2), 68: (F(1), 2 * 500 ** 2)}
    for power, crest, ambient in ((F(1, 20), 25, 25), (F(1, 20), 40, 25), (F(1, 5), 2, 140)):
        args = [velt, "design", "50", "50", "10", "--type", "pi", "--stock", stock, "--power",
                str(float(power)), "--faults", "open,short,reverse", "--crest", str(crest),
                "--ambient", str(ambient), "--max-parts", "1", "--format", "json"]
        col = json.loads(subprocess.run(args, check=True, capture_output=True,
                                        text=True).stdout)["pads"][0]["columns"][1]
        arms = [F(a["ohm"]) for a in col["arms"]]
        watts, volts = worst("pi", F(50), arms, power)
        factor = F(1) if ambient <= 70 else (155 - F(ambient)) / (155 - 70)
        over_v = [n for n, r, v in zip(["R1", "R2", "R3"], arms, volts)
                  if v * crest ** 2 > own[int(r)][1]]
        over_p = [n for n, r, w in zip(["R1", "R2", "R3"], arms, watts)
                  if 2 * w > own[int(r)][0] * factor]
        text = col["verdict"]["text"]
        got_v = [n for n in ("R1", "R2", "R3") if n + " peaks at" in text]
        got_p = [n for n in ("R1", "R2", "R3") if n + " needs" in text]
        if (got_v, got_p, col["verdict"]["within_ratings"],
                col["verdict"]["within_voltage"]) != (over_v, over_p, not over_p, not over_v):
            failures.append("%s: verdict %r, want over voltage %s, over power %s"
                            % (args, text, over_v, over_p))
        seen.add(("stock", bool(over_v), bool(over_p)))
    shutil.rmtree(scratch)
    if not {("stock", True, False), ("stock", False, True), ("stock", False, False)} <= seen:
        failures.append("the stock cases do not reach each verdict: %s" % sorted(seen, key=str))

    for bad in (["--crest", "0.5"], ["--crest", "-2"], ["--ambient", "155"],
                ["--ambient", "200", "--derating-curve", "70,180"], ["--package", "0403"],
                ["--derating-curve", "155,70"]):
        r = subprocess.run([velt, "analyse", "50", "50", "--type", "pi", "100", "100", "68",
                            "--power", "1"] + bad, capture_output=True, text=True)
        if r.returncode != 2 or r.stdout or len(r.stderr.splitlines()) != 1:
            failures.append("%s: status %d, %r" % (bad, r.returncode, r.stderr))
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
