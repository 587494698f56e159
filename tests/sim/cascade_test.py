"""velt cascade against circuit algebra of the whole chain and against ngspice.

Usage: cascade_test.py VELT

1. Every case of CASES is run with --format json --spice. The chain's SPICE card is read back as
   a netlist and solved in exact rational arithmetic (Fractions), driven from a Z1 source with a
   Z2 load and the other way round: the loss, insertion loss and both return losses must equal
   the printed ones of the chain the card is of (the chosen one with --series, else the exact).
   With --series the chosen chain must score no worse than the chain of nearest values by the
   balanced objective, both computed here from their values.
2. The split: the chain of the stages' exact values is built here from the arms of the JSON
   report (T and Pi) and solved exactly. Under --split dissipation every stage dissipates the
   same power, under --split equal every stage loses DB / N, each to 1e-9 relative.
   The CSV report holds the JSON report's every number of the stages and the chain, and the
   text report the same to six significant digits.
3. Bad arguments: one line on standard error, nothing on standard output, status 2. The
   cascades that the warnings of `velt design` name for high losses run, and their chains lose
   that loss.
4. The analyses of one chain (ANALYSED): the power of every part in the matched case and under
   the faults, each part's worst case and rating, and the least and greatest loss and the worst
   return loss over the tolerance corners, all from exact algebra of its card.
5. ngspice: the same cards, simulated, agree with the printed figures, and the cards of ANALYSED
   and SWEPT (a bridged-T, balanced H and O chains) with their parasitic model, swept, with the
   Touchstone file and the noise figures of the JSON report. Exits 77 (skipped) after checks 1 to 4 when
   ngspice is not installed.
"""

import cmath
import itertools
import json
import math
import os
import re
import subprocess
import sys
import tempfile
from fractions import Fraction

from sim_support import (SKIP_CODE, ac_runs, card_ports, csv_tables, db10, fail, find_ngspice,
                         printed, read_card, rl, run_ngspice, solve_nodes, two_port)

# (Z1, Z2, DB, extra options): every type a cascade allows, both splits, Z1 = Z2 and Z1 != Z2
# in both directions, standard values, two-stage and long chains.
CASES = [
    ("50", "50", "30", ["--stages", "3", "--split", "dissipation"]),
    ("50", "50", "30", ["--stages", "3", "--split", "dissipation", "--series", "E24"]),
    ("50", "75", "40", ["--stages", "4", "--type", "pi", "--split", "dissipation"]),
    ("75", "50", "40", ["--stages", "4", "--type", "pi", "--series", "E12"]),
    ("50", "200", "36", ["--stages", "3", "--split", "dissipation", "--series", "E96"]),
    ("600", "150", "60", ["--stages", "5", "--type", "t"]),
    ("50", "50", "20", ["--stages", "2", "--type", "bt", "--series", "E24"]),
    ("100", "300", "30", ["--stages", "2", "--type", "h", "--split", "dissipation"]),
    ("100", "100", "45", ["--stages", "3", "--type", "o", "--series", "E48", "--optimize",
                          "loss"]),
    ("50", "50", "70", ["--stages", "10", "--type", "pi", "--split", "dissipation"]),
    ("50", "50", "6", ["--stages", "1", "--series", "E6"]),
]

# One chain with every analysis: power and faults, corners, Monte Carlo, a sweep of the parts
# with their parasitic model and its Touchstone file.
ANALYSED = ("50", "75", "30", ["--stages", "2", "--type", "pi", "--series", "E24", "--power", "2",
                               "--faults", "open,short", "--tolerance", "5", "--mc", "1000",
                               "--spec-loss", "0.5", "--sparams", "--freq", "1M:1G:3",
                               "--parasitics", "chip0603", "--temperature", "77"])
DEFAULT_RATINGS = [Fraction(1, 20), Fraction(1, 16), Fraction(1, 10), Fraction(1, 8),
                   Fraction(1, 4), Fraction(1, 2), 1, 2, 3, 5]

# Arguments refused with status 2.
BAD = [
    ["50", "50", "20", "--stages", "0"],
    ["50", "50", "20", "--stages", "11"],
    ["50", "50", "20", "--stages", "2.5"],
    ["50", "50", "20"],
    ["50", "200", "20", "--stages", "2"],  # each stage 10 dB, below the 11.44 dB minimum
    ["50", "200", "12", "--stages", "3", "--split", "dissipation"],
    ["50", "75", "20", "--stages", "2", "--type", "bt"],
    ["50", "50", "20", "--stages", "2", "--type", "l"],
    ["50", "50", "20", "--stages", "2", "--split", "even"],
    ["50", "50", "60", "--stages", "6", "--tolerance", "1"],  # 18 parts: too many corners (at most 12)
]

NEAR_DB = 1e-9  # of the printed figures against exact algebra
SIM_DB = 1e-6  # against ngspice


def run(velt, args):
    proc = subprocess.run([velt, "cascade"] + args, capture_output=True, text=True, timeout=120)
    return proc


def close(got, want, tol):
    if math.isinf(want):
        return got > 150 or math.isinf(got)
    return abs(got - want) <= tol


def balanced_score(perf, loss_db):
    """The balanced objective: |e| / 0.1 dB + G / 10^(-30/20), G the worse reflection."""
    worst = max(10 ** (-perf["return_loss1_db"] / 20), 10 ** (-perf["return_loss2_db"] / 20))
    return abs(perf["loss_db"] - loss_db) / 0.1 + worst / 10 ** (-30 / 20)


def algebra(velt):
    reports, checked = [], 0
    for z1s, z2s, dbs, extra in CASES:
        what = " ".join([z1s, z2s, dbs] + extra)
        proc = run(velt, [z1s, z2s, dbs] + extra + ["--format", "json", "--spice"])
        if proc.returncode != 0:
            fail("%s: status %d: %s" % (what, proc.returncode, proc.stderr))
        r = json.loads(proc.stdout)
        z1, z2 = Fraction(z1s), Fraction(z2s)
        parts, ports = read_card(r["spice"])
        p1, p2 = card_ports(ports)
        got = two_port(parts, p1, p2, z1, z2)
        shown = r["chain"][r["analysed"]]
        for key, value in got.items():
            if not close(value, printed(shown[key]), NEAR_DB * max(1, abs(value))):
                fail("%s: %s chain %s printed %s, circuit algebra %.15g"
                     % (what, r["analysed"], key, shown[key], value))
            checked += 1
        if "--series" in extra:
            # The card is of the chosen values.
            for st in r["stages"]:
                for arm in st["arms"]:
                    card = parse_card_part(r["spice"], arm["name"], st["stage"])[2]
                    if printed(arm["chosen"]["ohm"]) != card:
                        fail("%s: the card's %s of stage %d is %r, not the chosen value"
                             % (what, arm["name"], st["stage"], card))
            if balanced_score(got, float(dbs)) > balanced_score(
                    printed_perf(r["chain"]["nearest"]), float(dbs)) + 1e-12 and \
                    r["objective"] == "balanced":
                fail("%s: the chosen chain scores worse than the nearest one" % what)
        if abs(sum(st["loss_db"] for st in r["stages"]) - float(dbs)) > 1e-9 * float(dbs):
            fail("%s: the stage losses do not add up to %s dB" % (what, dbs))
        reports.append((what, r))
    return reports, checked


def parse_card_part(card, arm, stage):
    for l in card.splitlines():
        w = l.split()
        if w and w[0] in ("%s_%d" % (arm, stage), "%sp_%d" % (arm, stage)):
            return (w[1], w[2], float(w[3]))
        if w and w[0] in ("V_%s_%d" % (arm, stage), "V_%sp_%d" % (arm, stage)):
            return (w[1], w[2], 0.0)
    return (None, None, math.inf)


def printed_perf(p):
    return {k: printed(v) for k, v in p.items()}


def text_of(v):
    """A number as the text report writes it: six significant digits."""
    v = printed(v)
    return "Inf" if math.isinf(v) else "%g" % v


CHAIN_ROWS = [("loss [dB]", "loss_db"), ("loss error [dB]", "loss_error_db"),
              ("insertion loss [dB]", "insertion_loss_db"), ("Z port 1 [ohm]", "z_port1_ohm"),
              ("Z port 2 [ohm]", "z_port2_ohm"), ("return loss 1 [dB]", "return_loss1_db"),
              ("return loss 2 [dB]", "return_loss2_db")]


def faces(velt, reports):
    """The CSV and text reports of every case against its JSON report."""
    checked = 0
    for (z1s, z2s, dbs, extra), (what, r) in zip(CASES, reports):
        cols = [c for c in ("exact", "nearest", "chosen") if c in r["chain"]]
        proc = run(velt, [z1s, z2s, dbs] + extra + ["--format", "csv"])
        tables = csv_tables(proc.stdout)
        for row in tables["chain"]:
            for key, value in r["chain"][row["column"]].items():
                if printed(row[key]) != printed(value):
                    fail("%s: CSV chain %s %s %s, JSON %s" % (what, row["column"], key, row[key],
                                                           value))
                checked += 1
        rows = {(int(t["stage"]), t["arm"]): t for t in tables["stages"]}
        for st in r["stages"]:
            for arm in st["arms"]:
                t = rows[(st["stage"], arm["name"])]
                want = {"exact": arm["exact_ohm"]}
                want.update({c: arm[c]["ohm"] for c in cols if c != "exact"})
                for c, v in want.items():
                    if printed(t[c + "_ohm"]) != printed(v):
                        fail("%s: CSV stage %d %s %s %s, JSON %s"
                             % (what, st["stage"], arm["name"], c, t[c + "_ohm"], v))
                    checked += 1
        text = run(velt, [z1s, z2s, dbs] + extra).stdout
        for label, key in CHAIN_ROWS:
            line = next(l for l in text.splitlines() if l.startswith("  " + label + " "))
            want = [text_of(r["chain"][c][key]) for c in cols]
            if line[24:].split() != want:
                fail("%s: text %r, JSON %r" % (what, line, want))
            checked += 1
    return checked


def stage_split(reports):
    """Each stage's dissipation or loss from the exact arms of the JSON report, exactly."""
    checked = 0
    for what, r in reports:
        if r["type"] not in ("t", "pi"):
            continue
        parts, port = [], "p1"
        for st in r["stages"]:
            k = st["stage"]
            ohm = [Fraction(a["exact_ohm"]) for a in st["arms"]]
            out = "p2" if k == len(r["stages"]) else "j%d" % k
            if r["type"] == "t":
                mid = "m%d" % k
                parts += [(port, mid, ohm[0], k), (mid, out, ohm[1], k), (mid, "com", ohm[2], k)]
            else:
                parts += [(port, "com", ohm[0], k), (out, "com", ohm[1], k),
                          (port, out, ohm[2], k)]
            port = out
        z1, z2 = Fraction(r["z1_ohm"]), Fraction(r["z2_ohm"])
        net = [p[:3] for p in parts] + [("p2", "com", z2), ("p1", "com", z1)]
        v = solve_nodes(net, "com", {"p1": 1 / z1})
        n = len(r["stages"])
        lost = [sum((v[a] - v[b]) ** 2 / x for a, b, x, k in parts if k == s)
                for s in range(1, n + 1)]
        load = v["p2"] ** 2 / z2
        if r["split"] == "dissipation":
            for s in range(1, n):
                if abs(lost[s] - lost[0]) > Fraction(1, 10 ** 9) * lost[0]:
                    fail("%s: stage %d dissipates %.15g, stage 1 %.15g" % (
                        what, s + 1, float(lost[s]), float(lost[0])))
        else:
            per = float(r["loss_db"]) / n
            for s in range(n):
                entering = load + sum(lost[s:])
                loss = db10(entering / (entering - lost[s]))
                if abs(loss - per) > 1e-9 * per:
                    fail("%s: stage %d loses %.15g dB, not %.15g" % (what, s + 1, loss, per))
        checked += n
    return checked


def refusals(velt):
    for args in BAD:
        proc = run(velt, args)
        lines = proc.stderr.splitlines()
        if proc.returncode != 2 or proc.stdout or len(lines) != 1 or \
                not lines[0].startswith("velt: "):
            fail("cascade %s: status %d, stdout %r, stderr %r" % (" ".join(args), proc.returncode,
                                                                 proc.stdout, proc.stderr))
    return len(BAD)


# Designs whose parts are out of range at a high loss: their warnings name a cascade.
HIGH_LOSSES = [["50", "50", "120", "--series", "E24"],
               ["50", "5000", "90", "--series", "E24", "--type", "all"]]


def suggested(velt):
    count = 0
    for args in HIGH_LOSSES:
        proc = subprocess.run([velt, "design"] + args, capture_output=True, text=True,
                              timeout=60)
        commands = sorted(set(re.findall(r"'velt cascade ([^']*)'", proc.stdout)))
        if proc.returncode != 0 or not commands:
            fail("design %s names no cascade:\n%s" % (" ".join(args), proc.stdout))
        for c in commands:
            words = c.split()
            r = run(velt, words + ["--format", "json", "--spice"])
            if r.returncode != 0:
                fail("the suggested 'velt cascade %s' fails: %s" % (c, r.stderr))
            j = json.loads(r.stdout)
            parts, ports = read_card(j["spice"])
            p1, p2 = card_ports(ports)
            got = two_port(parts, p1, p2, Fraction(words[0]), Fraction(words[1]))["loss_db"]
            if abs(got - float(words[2])) > 1e-9 * float(words[2]):
                fail("the suggested 'velt cascade %s' loses %.15g dB" % (c, got))
            count += 1
    return count


def simulate(ngspice, reports):
    lines = ["* cascades of velt"]
    cases = []
    for k, (what, r) in enumerate(reports):
        card = r["spice"].replace("velt_cascade", "cas%d" % k)
        lines += card.splitlines()
        ports = re.search(r"^\.subckt \S+ (.*)$", card, re.M).group(1).split()
        z1, z2 = r["z1_ohm"], r["z2_ohm"]
        for d, (zs, zl) in enumerate(((z1, z2), (z2, z1))):
            n = lambda s: "c%d_%d_%s" % (k, d, s)
            src, load = ("in", "out") if d == 0 else ("out", "in")
            if len(ports) == 3:
                inst = [n("in"), n("out"), "0"]
            else:
                inst = [n("in"), "0" if d == 0 else n("inn"), n("out"), "0" if d else n("outn")]
            lines.append("X%d_%d %s cas%d" % (k, d, " ".join(inst), k))
            neg = {"in": inst[1] if len(ports) == 4 else "0",
                   "out": inst[3] if len(ports) == 4 else "0"}
            lines += ["V%d_%d %s %s DC 1" % (k, d, n("s"), neg[src]),
                      "RS%d_%d %s %s %r" % (k, d, n("s"), n(src), zs),
                      "RL%d_%d %s %s %r" % (k, d, n(load), neg[load], zl)]
        cases.append((what, r, k))
    lines += [".control", "set numdgt=15", "op", "print all", "quit 0", ".endc", ".end", ""]
    proc = run_ngspice(ngspice, "\n".join(lines), timeout=120)
    v = {}
    for line in proc.stdout.splitlines():
        m = re.fullmatch(r"(\S+) = (\S+)", line.strip())
        if m:
            v[m.group(1).lower()] = float(m.group(2))
    checked = 0
    for what, r, k in cases:
        z1, z2 = r["z1_ohm"], r["z2_ohm"]

        def volt(d, s):
            return v.get("c%d_%d_%s" % (k, d, s), 0.0)

        if "c%d_0_in" % k not in v:
            fail("ngspice gave no result for %s:\n%s\n%s" % (what, proc.stdout[-1500:],
                                                           proc.stderr[-1500:]))
        v1 = volt(0, "in") - volt(0, "inn")
        v2 = volt(0, "out") - volt(0, "outn")
        i1 = (1 - v1) / z1
        got = {"loss_db": db10(v1 * i1 / (v2 * v2 / z2)),
               "insertion_loss_db": -20 * math.log10(2 * v2 * math.sqrt(z1 / z2)),
               "return_loss1_db": rl(v1 / i1, z1)}
        u2 = volt(1, "out") - volt(1, "outn")
        got["return_loss2_db"] = rl(u2 / ((1 - u2) / z2), z2)
        shown = r["chain"][r["analysed"]]
        for key, value in got.items():
            want = printed(shown[key])
            # A perfect match reads as a reflection at the simulator's resolution.
            if math.isinf(want):
                ok = value > 100
            else:
                ok = abs(value - want) <= SIM_DB * max(1, abs(want))
            if not ok:
                fail("%s: ngspice %s %.12g, printed %s" % (what, key, value, shown[key]))
            checked += 1
    return checked


def part_powers(parts, p1, p2, z1, z2, load, emf_squared):
    """Each part's power (by its index) with the EMF behind z1 at port 1 and port 2 loaded in
    `load` (None: open, 0: shorted)."""
    net = [(a, b, r) for a, b, r in parts]
    if load == 0:
        net = [(p2[1] if a == p2[0] else a, p2[1] if b == p2[0] else b, r) for a, b, r in net]
    elif load is not None:
        net.append((p2[0], p2[1], load))
    net.append((p1[0], p1[1], z1))
    v = solve_nodes([x for x in net if x[0] != x[1]], p1[1], {p1[0]: 1 / z1, p1[1]: -1 / z1})
    out = []
    for a, b, r in net[:len(parts)]:
        out.append((v[a] - v[b]) ** 2 / r * emf_squared)
    return out


def analyses(velt):
    """Check 4: the power, faults and corners of ANALYSED against exact algebra of its card."""
    z1s, z2s, dbs, extra = ANALYSED
    proc = run(velt, [z1s, z2s, dbs] + extra + ["--format", "json", "--spice"])
    if proc.returncode != 0:
        fail("analysed chain: status %d: %s" % (proc.returncode, proc.stderr))
    r = json.loads(proc.stdout)
    z1, z2 = Fraction(z1s), Fraction(z2s)
    card_lines = [l.split() for l in r["spice"].splitlines()]
    names = [w[0] for w in card_lines if w and w[0].startswith("R")]
    parts, ports = read_card(r["spice"])
    p1, p2 = card_ports(ports)
    emf2 = 4 * z1 * Fraction(2)  # 2 W available from the Z1 source
    cases = {"matched": part_powers(parts, p1, p2, z1, z2, z2, emf2),
             "open": part_powers(parts, p1, p2, z1, z2, None, emf2),
             "short": part_powers(parts, p1, p2, z1, z2, 0, emf2)}
    checked = 0
    for case in r["power"]["cases"]:
        for i, name in enumerate(names):
            got = float(case["parts"][name]["power_w"])
            want = float(cases[case["name"]][i])
            if abs(got - want) > 1e-9 * max(want, 1e-12):
                fail("%s in the %s case: printed %r W, circuit algebra %.15g W"
                     % (name, case["name"], got, want))
            checked += 1
    for i, name in enumerate(names):
        worst = max(c[i] for c in cases.values())
        rating = next((w for w in DEFAULT_RATINGS if w >= worst / Fraction(1, 2)), None)
        shown = r["power"]["parts"][name]
        if abs(float(shown["worst_power_w"]) - float(worst)) > 1e-9 * float(worst) or \
                (rating is None) != (shown["standard_rating_w"] is None) or \
                (rating is not None and float(rating) != shown["standard_rating_w"]):
            fail("%s: worst %r W rated %r, circuit algebra %.15g W rated %r"
                 % (name, shown["worst_power_w"], shown["standard_rating_w"], float(worst),
                    rating))
        checked += 1
    # Every corner of +-5 %.
    losses, worst_rl = [], math.inf
    for signs in itertools.product((-1, 1), repeat=len(parts)):
        varied = [(a, b, x * (1 + Fraction(5 * sgn, 100))) for (a, b, x), sgn in
                  zip(parts, signs)]
        q = two_port(varied, p1, p2, z1, z2)
        losses.append(q["loss_db"])
        worst_rl = min(worst_rl, q["return_loss1_db"], q["return_loss2_db"])
    span = r["tolerance"]["span"]
    for got, want, what in ((span["loss_db"]["min"], min(losses), "least loss"),
                            (span["loss_db"]["max"], max(losses), "greatest loss"),
                            (r["tolerance"]["worst_return_loss"]["db"], worst_rl,
                             "worst return loss")):
        if abs(float(got) - want) > 1e-9:
            fail("corners: %s printed %r dB, circuit algebra %.15g dB" % (what, got, want))
        checked += 1
    for key in ("loss_db", "insertion_loss_db"):
        p = r["monte_carlo"]["percentiles"][key]
        if not min(losses) - 0.01 <= p["min"] <= p["p50"] <= p["max"] <= max(losses) + 0.01:
            fail("Monte Carlo %s outside the corners: %r" % (key, p))
    return r, checked


# Chains swept with a parasitic model besides ANALYSED: bridged-T, and balanced H and O chains
# between balanced ports.
SWEPT = [("50", "50", "20", ["--stages", "2", "--type", "bt", "--series", "E24", "--sparams",
                             "--freq", "1M:3G:3", "--parasitics", "chip0402"]),
         ("100", "300", "30", ["--stages", "2", "--type", "h", "--sparams", "--freq",
                               "1k:200M:3", "--parasitics", "Cp=1p,Ls=20n"]),
         ("600", "600", "40", ["--stages", "3", "--type", "o", "--series", "E12", "--sparams",
                               "--freq", "1k:50M:3", "--parasitics", "Cp=2p,Ls=50n"])]


def swept(ngspice, velt, case):
    """The card of a chain with its parasitic model in ngspice's ac analysis, against the
    Touchstone file of the same run. A balanced card is driven between balanced ports: the
    source's port has its negative node at ground, the load floats across the other port."""
    z1s, z2s, dbs, extra = case
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "chain.s2p")
        proc = run(velt, [z1s, z2s, dbs] + extra + ["--spice", "--touchstone", path, "--format",
                                                     "json"])
        if proc.returncode != 0:
            fail("%s: status %d: %s" % (case, proc.returncode, proc.stderr))
        with open(path, encoding="ascii") as f:
            rows = [l.split() for l in f if l[0].isdigit()]
    report = json.loads(proc.stdout)
    card = report["spice"]
    temperature = float(extra[extra.index("--temperature") + 1]) \
        if "--temperature" in extra else 290.0
    z1, z2 = float(z1s), float(z2s)
    balanced = report["type"] in ("h", "o")
    lines = ["* swept cascade"] + card.splitlines()
    if balanced:
        lines += ["V1 s1 0 AC 1", "RS1 s1 a1 %r" % z1, "X1 a1 0 b1 b1n velt_cascade",
                  "RL1 b1 b1n %r" % z2, "V2 s2 0 AC 1", "RS2 s2 b2 %r" % z2,
                  "X2 a2 a2n b2 0 velt_cascade", "RL2 a2 a2n %r" % z1]
        probes = ["v(a1)", "v(b1)", "v(b1n)", "v(b2)"]
    else:
        lines += ["V1 s1 0 AC 1", "RS1 s1 a1 %r" % z1, "X1 a1 b1 0 velt_cascade",
                  "RL1 b1 0 %r" % z2, "V2 s2 0 AC 1", "RS2 s2 b2 %r" % z2,
                  "X2 a2 b2 0 velt_cascade", "RL2 a2 0 %r" % z1]
        probes = ["v(a1)", "v(b1)", "v(b2)"]
    control = [".control", "set numdgt=15"]
    for row in rows:
        control += ["ac lin 1 %s %s" % (row[0], row[0]), "print " + " ".join(probes)]
    proc = run_ngspice(ngspice, "\n".join(lines + control + ["quit 0", ".endc", ".end", ""]),
                       timeout=120)
    runs = [{k[2:-1]: x for k, x in run.items()} for run in ac_runs(proc.stdout)]
    if len(runs) != len(rows):
        fail("ngspice gave %d of %d sweep points:\n%s" % (len(runs), len(rows), proc.stdout))
    checked = 0
    for row, v in zip(rows, runs):
        b1 = v["b1"] - v.get("b1n", 0)
        zin1 = v["a1"] / ((1 - v["a1"]) / z1)
        zin2 = v["b2"] / ((1 - v["b2"]) / z2)
        want = [(zin1 - z1) / (zin1 + z1), 2 * b1 * math.sqrt(z1 / z2),
                (zin2 - z2) / (zin2 + z2)]
        got = [complex(float(row[1]), float(row[2])), complex(float(row[3]), float(row[4])),
               complex(float(row[7]), float(row[8]))]
        for name, g, w in zip(("S11", "S21", "S22"), got, want):
            if abs(g - w) > 1e-7:
                fail("%s: Touchstone %s at %s Hz: %r, ngspice %r" % (case, name, row[0], g, w))
            checked += 1
        # The noise figure of the chain at its temperature, from its available gain.
        gain = abs(want[1]) ** 2 / (1 - abs(want[2]) ** 2)
        nf = db10(1 + temperature / 290 * (1 / gain - 1))
        point = next(p for p in report["sparams"]["points"] if p["freq_hz"] == float(row[0]))
        if abs(point["noise_figure_db"] - nf) > 1e-6:
            fail("%s: noise figure at %s Hz: %r dB, from ngspice %.12g dB"
                 % (case, row[0], point["noise_figure_db"], nf))
        checked += 1
    return checked


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    velt = sys.argv[1]
    reports, checked = algebra(velt)
    print("ok: %d chain figures of %d cascades agree with exact circuit algebra"
          % (checked, len(reports)))
    print("ok: %d stages dissipate or lose what their split says" % stage_split(reports))
    print("ok: %d numbers of the CSV and text reports are those of the JSON" % faces(velt, reports))
    print("ok: %d bad arguments refused with one line and status 2" % refusals(velt))
    print("ok: %d cascades named by the warnings of design run and lose their loss"
          % suggested(velt))
    analysed, checked = analyses(velt)
    print("ok: %d powers, ratings and corner extremes agree with exact circuit algebra" % checked)
    ngspice = find_ngspice()
    if ngspice is None:
        return SKIP_CODE
    print("ok: %d chain figures agree with ngspice" % simulate(ngspice, reports + [
        ("analysed chain", analysed)]))
    print("ok: %d S-parameters of the Touchstone files and noise figures agree with ngspice"
          % sum(swept(ngspice, velt, case) for case in [ANALYSED] + SWEPT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
