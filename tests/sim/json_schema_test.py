#!/usr/bin/env python3
"""Validates velt's JSON reports against the JSON Schema committed with the manual.

Usage: json_schema_test.py VELT_BINARY SCHEMA_FILE CASCADE_SCHEMA_FILE STEP_SCHEMA_FILE

Runs `velt design`, `velt analyse` and `velt minloss` with `--format json` over cases that
reach every kind of value: exact, standard and two-part columns, links and open arms (at the
minimum loss), arms with no standard value (below it), powers, SPICE text, equal and unequal
impedances, every pad type, S-parameter sweeps, and given values with and without a loss to
meet. Every report must validate against the schema. Then a few reports altered the way a
fault would alter them (a null where a perfect match is "inf", a misspelt key, a number without
its unit in its name) must not validate, which shows that the schema checks what it claims.

The reports of `velt cascade` (CASCADE_CASES) and of `velt step` (STEP_CASES) validate against
schemas of their own, and altered ones must not.

Exits with 77 (reported as skipped) when the jsonschema module is not installed.
"""

import copy
import json
import subprocess
import sys

from sim_support import SKIP_CODE

CASES = [
    ["design", "1k", "600", "10", "--power", "30dBm", "--series", "E96", "--combine", "2"],
    ["design", "50", "50", "1", "--type", "t", "--series", "E24"],
    # A stock inline (one that builds no T-pad among them), joined series and values left out,
    # with the verdicts of ratings and of the yield limits.
    ["design", "50", "50", "10", "--type", "all", "--stock", "10,22,27,33,47,68,100,4k7",
     "--combine", "2", "--power", "1", "--faults", "open", "--mc", "200", "--spec-loss", "0.5"],
    ["design", "50", "50", "10", "--type", "t", "--stock", "100"],
    ["design", "50", "75", "10", "--series", "E24+E96", "--exclude", "27,26.1", "--power", "1"],
    ["design", "50", "75", "5.719475475333594", "--series", "E24", "--spice", "--power", "1"],
    ["design", "50", "75", "3", "--series", "E24", "--spice", "--power", "1W"],
    ["design", "50", "75", "10"],
    ["design", "1", "1e6", "60", "--type", "pi", "--spice"],
    ["design", "50", "75", "10000", "--spice", "--series", "E6", "--optimize", "match"],
    ["design", "50", "50", "1e-20", "--spice", "--series", "E12", "--power", "1"],
    ["design", "600", "600", "200", "--series", "E192", "--optimize", "loss", "--combine", "2"],
    # The other pad types, every type at once, and the S-parameter sweeps.
    ["design", "50", "50", "10", "--type", "all", "--series", "E24", "--combine", "2", "--power",
     "1", "--spice"],
    ["design", "50", "75", "10", "--type", "all", "--series", "E12"],
    ["design", "50", "75", "--type", "l", "--spice", "--sparams", "--freq", "1MHz:6GHz:21",
     "--log", "--parasitics", "chip0603"],
    ["design", "600", "600", "20", "--type", "h", "--series", "E24", "--combine", "2",
     "--power", "1", "--sparams", "--freq", "0:1M:5"],
    ["design", "8", "8", "6", "--type", "l", "--orient", "2", "--series", "E6"],
    ["design", "50", "75", "10", "--series", "E24", "--sparams", "--freq", "1e6:1e9:3",
     "--parasitics", "Cp=0.05p,Ls=0.4n"],
    # A board, a temperature, and a pad below the minimum loss (its noise figure "nan").
    ["design", "50", "75", "3", "--type", "all", "--sparams", "--freq", "0:1e9:3", "--board",
     "fr4-0.2mm", "--temperature", "77", "--spice"],
    # The tolerance, Monte Carlo and fault analyses: corners of two-part arms and of a link,
    # a perfect match (return loss "inf") at the nominal exact values, an open port ("inf" ohm).
    ["design", "50", "75", "10", "--series", "E24", "--combine", "2", "--mc", "500", "--seed",
     "7", "--spec-loss", "0.5", "--spec-rl", "30", "--power", "1", "--faults",
     "open,short,reverse,vswr=2", "--derate", "0.6", "--ratings", "0.25,1W,2"],
    ["design", "75", "50", "5.72", "--type", "t", "--series", "E24", "--analyse", "all",
     "--dist", "normal", "--mc", "100", "--power", "10dBm", "--source", "entering", "--faults",
     "open"],
    ["design", "50", "75", "10", "--tolerance", "1", "--power", "1", "--ratings", "0.1"],
    # Arrays of parts: the legs of a balanced arm, a stock's series arrays, --max-parts alone.
    ["design", "50", "50", "6", "--type", "o", "--power", "8", "--ratings", "1/2,1", "--faults",
     "open", "--tolerance", "1"],
    ["design", "50", "75", "10", "--type", "t", "--power", "4", "--stock", "12,15,18,22,27,33",
     "--ratings", "1/4,1/2", "--faults", "open,short,reverse", "--spice"],
    ["design", "50", "50", "10", "--power", "30", "--series", "E12", "--max-parts", "16"],
    # Arrays sized by the limits of packages: by the voltage, in series.
    ["design", "50", "50", "10", "--type", "pi", "--power", "1/2", "--series", "E6", "--faults",
     "open,short,reverse", "--ambient", "100", "--crest", "150"],
    ["design", "50", "75", "3", "--series", "E24", "--tolerance", "5", "--power", "1",
     "--faults", "short"],
    # The choice by yield: the yield of every set shown, two-part arms too.
    ["design", "50", "75", "10", "--type", "pi", "--series", "E12", "--combine", "2", "--mc", "200",
     "--spec-rl", "25", "--optimize", "yield"],
    # Both at once: a floating pad's tolerance corners, Monte Carlo run and fault cases.
    ["design", "600", "600", "20", "--type", "h", "--series", "E24", "--mc", "1000", "--faults",
     "open,short", "--power", "1"],
    # The values one has: pairs, links, open arms, no loss to meet or one, the analyses.
    ["analyse", "50", "75", "--type", "t", "13+5.1", "100||91", "510||47", "--power", "1",
     "--spice"],
    ["analyse", "50", "50", "--type", "bt", "open", "50", "20", "open", "--loss", "1.5",
     "--tolerance", "1", "--mc", "50", "--spec-loss", "0.5", "--power", "1", "--faults", "open",
     "--sparams", "--freq", "1M:2M:2"],
    ["analyse", "8", "8", "--type", "l", "0", "8.2", "--orient", "2", "--loss", "3"],
    # The limits of packages, the verdict's voltage apart, a package's parasitic preset.
    ["design", "50", "50", "10", "--type", "pi", "--series", "E24", "--power", "0.5", "--faults",
     "open", "--package", "0603", "--ambient", "85", "--crest", "3", "--sparams", "--freq",
     "1M:1G:2", "--parasitics", "package"],
    ["minloss", "300", "400"],
    ["minloss", "75", "75"],
]

# The cascade: every type, both splits, standard values, every analysis, a sweep.
CASCADE_CASES = [
    ["cascade", "50", "50", "30", "--stages", "3"],
    ["cascade", "50", "200", "36", "--stages", "3", "--split", "dissipation", "--series", "E24",
     "--power", "5", "--faults", "open,short,reverse,vswr=2", "--spice"],
    ["cascade", "50", "75", "30", "--stages", "2", "--type", "h", "--series", "E24", "--power",
     "2", "--tolerance", "5", "--mc", "100", "--spec-loss", "0.5", "--spec-rl", "20",
     "--sparams", "--freq", "1M:1G:2", "--parasitics", "chip0603"],
    ["cascade", "50", "50", "20", "--stages", "2", "--type", "bt", "--series", "E6", "--mc",
     "50"],
    ["cascade", "600", "600", "40", "--stages", "1", "--type", "o", "--spice", "--sparams",
     "--freq", "0:1M:2"],
    ["cascade", "50", "50", "60", "--stages", "6", "--series", "E24", "--mc", "100"],
    ["cascade", "50", "50", "30", "--stages", "2", "--type", "pi", "--power", "1", "--faults",
     "open", "--ambient", "100", "--crest", "3", "--package", "0402", "--sparams", "--freq",
     "1M:1G:2", "--parasitics", "package"],
    ["cascade", "50", "50", "30", "--stages", "2", "--power", "3", "--crest", "8"],
]


# The step attenuator: every type, a through resistance, standard values, every analysis.
STEP_CASES = [
    ["step", "50", "--steps", "1,2,4,8,16"],
    ["step", "75", "--steps", "1,2,4,4", "--type", "pi", "--through", "0.2", "--series", "E24",
     "--power", "1", "--faults", "open", "--spice"],
    ["step", "50", "--steps", "3,6", "--type", "bt", "--series", "E12", "--tolerance", "5",
     "--mc", "50"],
    ["step", "100", "--steps", "2,4", "--type", "h", "--sparams", "--freq", "1M:1G:3",
     "--parasitics", "chip0402", "--spice", "--through", "0R5,Ls=2n,Cp=0.5p", "--state", "3"],
    ["step", "600", "--steps", "1,2,4,8,16,32,3", "--type", "o", "--tolerance", "1",
     "--mc", "20"],
    ["step", "50", "--steps", "1,2,4", "--type", "h", "--through", "0.5", "--series", "E24",
     "--power", "2", "--faults", "open,short", "--ambient", "90", "--crest", "6"],
]


def broken_steps(reports):
    """Step reports altered as a fault would alter them."""
    out = []
    full = reports[1]
    b = copy.deepcopy(full)
    b["states"][1]["return_loss1_db"] = None
    out.append(("a null return loss of a state", b))
    b = copy.deepcopy(full)
    b["states"][1]["loss"] = b["states"][1].pop("loss_db")
    out.append(("a state's loss without its unit", b))
    b = copy.deepcopy(full)
    del b["search"]
    out.append(("standard values without their search", b))
    b = copy.deepcopy(reports[0])
    b["analysed"] = "chosen"
    out.append(("chosen values without a series", b))
    b = copy.deepcopy(full)
    b["power"]["parts"][0]["name"] = "R1"
    out.append(("a part without its section", b))
    b = copy.deepcopy(reports[3])
    del b["states"][0]["sparams"]["s21_deg"]
    out.append(("an S-parameter without its phase", b))
    b = copy.deepcopy(reports[3])
    b["state_sweep"]["state"] = 1024
    out.append(("a swept state beyond the last", b))
    b = copy.deepcopy(reports[3])
    del b["state_sweep"]["sparams"]["points"][0]["s12"]
    out.append(("a swept point without S12", b))
    b = copy.deepcopy(reports[3])
    b["through"]["ls_henry"] = -1e-9
    out.append(("a negative inductance of the through path", b))
    b = copy.deepcopy(reports[5])
    del b["power"]["limits"]["parts"][0]["within_voltage"]
    out.append(("a part's limits without its voltage", b))
    return out


def step_reports(velt, schema_file):
    """The failures of the step attenuator's reports and of the altered ones."""
    import jsonschema
    with open(schema_file, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures, reports = 0, []
    for args in STEP_CASES:
        proc = subprocess.run([velt] + args + ["--format", "json"], capture_output=True,
                              text=True, timeout=120)
        if proc.returncode != 0:
            print("FAIL %s: status %d: %s" % (" ".join(args), proc.returncode, proc.stderr))
            failures += 1
            continue
        report = json.loads(proc.stdout)
        reports.append(report)
        errors = list(validator.iter_errors(report))
        for e in errors[:3]:
            print("FAIL %s: %s at %s" % (" ".join(args), e.message, list(e.absolute_path)))
        failures += bool(errors)
    broken = broken_steps(reports) if len(reports) == len(STEP_CASES) else []
    for what, report in broken:
        if validator.is_valid(report):
            print("FAIL the step schema accepts a report with %s" % what)
            failures += 1
    print("%d step reports validated, %d faulty ones refused: %d failed"
          % (len(reports), len(broken), failures))
    return failures


def broken_cascades(reports):
    """Cascade reports altered as a fault would alter them."""
    out = []
    full = next(r for r in reports if "monte_carlo" in r)
    b = copy.deepcopy(full)
    b["chain"]["chosen"]["return_loss1_db"] = None
    out.append(("a null return loss of the chain", b))
    b = copy.deepcopy(full)
    b["stages"][0]["loss"] = b["stages"][0].pop("loss_db")
    out.append(("a stage loss without its unit", b))
    b = copy.deepcopy(full)
    b["parts"][0]["name"] = "R1"
    out.append(("a part without its stage", b))
    b = copy.deepcopy(full)
    del b["chain"]["nearest"]
    out.append(("standard values without the nearest chain", b))
    b = copy.deepcopy(full)
    b["split"] = "power"
    out.append(("an unknown split", b))
    b = copy.deepcopy(full)
    b["sparams"]["points"][0]["s21"] = [0.5]
    out.append(("an S-parameter of one number", b))
    b = copy.deepcopy(reports[0])
    b["analysed"] = "chosen"
    out.append(("a chosen chain without standard values", b))
    b = copy.deepcopy(reports[-1])
    b["power"]["parts"]["R1_1"]["limits"]["package"] = 402
    out.append(("a package that is no name", b))
    return out


def cascade_reports(velt, schema_file):
    """The failures of the cascade's reports and of the altered ones."""
    import jsonschema
    with open(schema_file, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures, reports = 0, []
    for args in CASCADE_CASES:
        proc = subprocess.run([velt] + args + ["--format", "json"], capture_output=True,
                              text=True, timeout=60)
        if proc.returncode != 0:
            print("FAIL %s: status %d: %s" % (" ".join(args), proc.returncode, proc.stderr))
            failures += 1
            continue
        report = json.loads(proc.stdout)
        reports.append(report)
        errors = list(validator.iter_errors(report))
        for e in errors[:3]:
            print("FAIL %s: %s at %s" % (" ".join(args), e.message, list(e.absolute_path)))
        failures += bool(errors)
    broken = broken_cascades(reports) if len(reports) == len(CASCADE_CASES) else []
    for what, report in broken:
        if validator.is_valid(report):
            print("FAIL the cascade schema accepts a report with %s" % what)
            failures += 1
    print("%d cascade reports validated, %d faulty ones refused: %d failed"
          % (len(reports), len(broken), failures))
    return failures


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    try:
        import jsonschema
    except ImportError:
        print("skipped: the jsonschema module is not installed (Debian: python3-jsonschema)")
        return SKIP_CODE
    with open(sys.argv[2], encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft202012Validator(schema)
    jsonschema.Draft202012Validator.check_schema(schema)
    failures = 0
    reports = []
    for args in CASES:
        proc = subprocess.run([sys.argv[1]] + args + ["--format", "json"], capture_output=True,
                              text=True, timeout=60)
        if proc.returncode != 0:
            print("FAIL %s: status %d: %s" % (" ".join(args), proc.returncode, proc.stderr))
            failures += 1
            continue
        report = json.loads(proc.stdout)
        reports.append(report)
        errors = list(validator.iter_errors(report))
        for e in errors[:3]:
            print("FAIL %s: %s at %s" % (" ".join(args), e.message, list(e.absolute_path)))
        failures += bool(errors)

    # Faults the schema must catch.
    design = reports[0]
    broken = []
    b = copy.deepcopy(design)
    b["pads"][0]["columns"][0]["return_loss1_db"] = None  # a perfect match as null
    b["pads"][0]["columns"][0]["buildable"] = True
    broken.append(("null return loss of a buildable column", b))
    b = copy.deepcopy(design)
    b["z1"] = b.pop("z1_ohm")
    broken.append(("impedance without its unit", b))
    b = copy.deepcopy(design)
    b["pads"][0]["columns"][1]["arms"][0]["kind"] = "short"
    broken.append(("unknown arm kind", b))
    b = copy.deepcopy(design)
    b["pads"][0]["columns"][1]["loss_db"] = "NaN"
    broken.append(("NaN spelt otherwise", b))
    b = copy.deepcopy(design)
    b["schema"] = "velt.design/1"
    broken.append(("another schema", b))
    swept = next(r for r in reports if r.get("sweeps"))
    b = copy.deepcopy(swept)
    b["sweeps"][0]["points"][0]["s21"] = [0.5]  # a complex value without its imaginary part
    broken.append(("an S-parameter of one number", b))
    b = copy.deepcopy(swept)
    b["sweeps"][0]["z_ref_ohm"] = [50]  # one reference for both ports
    broken.append(("a single reference impedance", b))
    b = copy.deepcopy(swept)
    b["pads"][0]["type"] = "x"
    broken.append(("an unknown pad type", b))
    analysed = next(r for r in reports if r.get("analysis"))
    b = copy.deepcopy(analysed)
    b["pads"][0]["columns"][0]["tolerance"]["worst_return_loss"]["db"] = None
    broken.append(("a null worst return loss", b))
    b = copy.deepcopy(analysed)
    b["pads"][0]["columns"][0]["monte_carlo"]["percentiles"]["loss"] = \
        b["pads"][0]["columns"][0]["monte_carlo"]["percentiles"].pop("loss_db")
    broken.append(("a percentile without its unit", b))
    b = copy.deepcopy(analysed)
    b["pads"][0]["columns"][0]["faults"]["cases"][1]["name"] = "shorted"
    broken.append(("an unknown fault case", b))
    b = copy.deepcopy(analysed)
    b["pads"][0]["columns"][0]["faults"]["parts"]["R1"]["worst_power_w"] = "inf"
    broken.append(("an infinite worst power", b))
    b = copy.deepcopy(design)
    b["loss_db"] = None
    broken.append(("a design without its loss", b))
    b = copy.deepcopy(design)
    b["pads"][0]["columns"][1]["loss_error_db"] = None
    broken.append(("a standard column without its loss error", b))
    given = next(r for r in reports if r["schema"] == "velt.analyse/1")
    b = copy.deepcopy(given)
    b["pads"][0]["columns"].append(copy.deepcopy(b["pads"][0]["columns"][0]))
    broken.append(("two given columns", b))
    b = copy.deepcopy(given)
    b["pads"][0]["columns"][0]["column"] = "chosen"
    broken.append(("a chosen column of given values", b))
    for what, report in broken:
        if validator.is_valid(report):
            print("FAIL the schema accepts a report with %s" % what)
            failures += 1
    print("%d reports validated, %d faulty reports refused: %d failed"
          % (len(reports), len(broken), failures))
    failures += cascade_reports(sys.argv[1], sys.argv[3])
    failures += step_reports(sys.argv[1], sys.argv[4])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
