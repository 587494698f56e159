"""velt step against circuit algebra of every state's chain and against ngspice.

Usage: step_test.py VELT

1. Every case of CASES is run with --format json --spice. The test switches the sections itself:
   for every state it joins the cards of the sections switched in, with the through path
   (a wire, or the resistance of --through in the line or in each leg) in place of the others,
   and solves that chain in exact rational arithmetic (Fractions) between Z0 and Z0. The loss,
   the loss error against the sum of the steps switched in, and both return losses must equal
   the printed ones of every state; the CSV report holds the same numbers, and the text the
   same to six significant digits. The card of the through path holds what the report says it
   assumed: none for an ideal link, else its resistance in each leg, the switch's Ls in series
   and its Cp across each port.
2. The joint choice (CHOICES): every combination of the candidate sets the report lists for its
   sections is solved here in every state and ranked by the objective the manual states; the
   chosen values must be the best, and the candidates must begin with the nearest sets.
3. The worst power of each part over every state, and the corners of the worst state, from
   exact algebra of the cards.
4. Bad arguments: one line on standard error, nothing on standard output, status 2.
5. ngspice: every state of sets of every type (T and Pi of standard values, Pi and H with a
   through resistance, bridged-T, O), switched here in one netlist of the printed cards (the
   cards of the sections and of the through path), at DC from the reports of check 1, so that
   no search of standard values runs twice for its JSON. The balanced sections are switched
   between balanced ports: the source's port has its negative node at ground and the load
   floats across the other port. With a parasitic model and the switch's model of --through
   (CASES[1], from its report of check 1, and SWEPT), every state's S11, S21 and S22 at the stop
   frequency of --freq; the Touchstone files of one state (STATE_SWEEPS) at every frequency.
   Exits 77 (skipped) after checks 1 to 4 when ngspice is not installed.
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

from sim_support import (SKIP_CODE, ac_runs, card_ports, csv_tables, fail, find_ngspice, printed,
                         read_card, rl, run_ngspice, solve_nodes, two_port)

# (Z0, steps, extra options): every section type, repeated steps, a through resistance, standard
# values, one section and ten.
CASES = [
    ("50", "1,2,4,8,16", []),
    # Swept as well: its report serves the S-parameters' check in ngspice too.
    ("50", "1,2,4,8,16", ["--series", "E24", "--sparams", "--freq", "1M:2G:5",
                          "--parasitics", "chip0402"]),
    ("75", "0.5,1,2,4,4", ["--type", "pi", "--through", "0.2", "--series", "E12"]),
    ("50", "3,6,10", ["--type", "bt", "--series", "E24"]),
    ("100", "2,4,8", ["--type", "h", "--through", "0R5"]),
    ("600", "1,10,20", ["--type", "o", "--series", "E48"]),
    ("50", "20", ["--series", "E6"]),
    ("50", "0.25,0.5,1,2,4,8,16,32,3,5", ["--type", "pi"]),
]

# Small sets whose every combination of candidates the test ranks itself; the second keeps a
# return loss no combination reaches, so the greatest worst return loss decides.
CHOICES = [
    ("50", "1,2,4", ["--series", "E12"]),
    ("50", "1,2,2", ["--series", "E6", "--type", "pi", "--through", "0.1"]),
    ("50", "2,4,8", ["--series", "E6", "--min-rl", "60"]),
]

POWERED = ("50", "1,2,4", ["--series", "E24", "--power", "2", "--tolerance", "5"])
# Swept with a parasitic model besides CASES[1] (a T set of standard values): balanced H
# sections with a through resistance, bridged-T, and the through paths of switches.
SWEPT = [("100", "2,4,8", ["--type", "h", "--through", "0R5", "--sparams", "--freq",
                           "1M:200M:3", "--parasitics", "Cp=1p,Ls=20n"]),
         ("50", "3,6", ["--type", "bt", "--series", "E24", "--sparams", "--freq", "1M:3G:3",
                        "--parasitics", "chip0603"]),
         # The through path of a switch: its part with the parts' model, its own Ls and Cp;
         # an ideal link with Cp alone, across the legs of O sections.
         ("50", "1,2,4", ["--through", "0.5,Ls=1n,Cp=0.2p", "--sparams", "--freq", "1M:3G:3",
                          "--parasitics", "chip0402"]),
         ("75", "1,3", ["--type", "pi", "--series", "E24", "--through", "1,chip0603",
                        "--sparams", "--freq", "1M:3G:2"]),
         ("600", "6,10", ["--type", "o", "--through", "0,Cp=5p", "--sparams", "--freq",
                          "1k:50M:2"]),
         ("100", "2,4", ["--type", "h", "--through", "0,Ls=10n,Cp=1p", "--sparams", "--freq",
                         "1k:200M:2", "--parasitics", "Cp=1p,Ls=20n"])]

BAD = [
    ["50"],
    ["50", "--steps", "1,0,2"],
    ["50", "--steps", "1,-2"],
    ["50", "--steps", "1,,2"],
    ["50", "--steps", "1,2x"],
    ["50", "--steps", ""],
    ["50", "--steps", "1,2,3,4,5,6,7,8,9,10,11"],
    ["50", "--steps", "1,2", "--type", "l"],
    ["50", "--steps", "1,2", "--through", "-1"],
    ["50", "--steps", "1,2", "--through", "0.5,Lq=1n"],
    ["50", "--steps", "1,2", "--through", "0.5,Ls=-1n"],
    ["50", "--steps", "1,2", "--through", ",Cp=1p"],
    ["50", "--steps", "1,2", "--sparams", "--freq", "1M:2M:2", "--state", "4"],
    ["50", "--steps", "1,2", "--sparams", "--freq", "1M:2M:2", "--state", "-1"],
    ["50", "--steps", "1,2", "--state", "1"],
    ["50", "--steps", "1,2", "--sparams", "--freq", "1M:2M:2", "--touchstone", "x.s2p"],
    ["50", "--steps", "1,2,4,8,16", "--tolerance", "1"],  # 15 parts: too many corners
    ["0", "--steps", "1"],
]

NEAR_DB = 1e-9  # of the printed figures against exact algebra
SIM_DB = 1e-6  # against ngspice


def run(velt, args):
    return subprocess.run([velt, "step"] + args, capture_output=True, text=True, timeout=300)


SECTION_CARD = r"^\.subckt velt_step_\d+ .*?^\.ends \S+$"
THROUGH_CARD = r"^\.subckt velt_step_through .*?^\.ends \S+$"


def section_cards(card):
    """The subcircuits of the sections, in order: (parts, ports) of each."""
    return [read_card(c) for c in re.findall(SECTION_CARD, card, re.M | re.S)]


def check_through_card(what, r):
    """The card of the through path against what the report says it assumed: none for an ideal
    link; else at DC the resistance of --through in the line or in each leg, and the switch's
    Ls in series (LT) and Cp at each end (CT1 across port 1, CT2 across port 2)."""
    t = r["through"]
    cards = re.findall(THROUGH_CARD, r["spice"], re.M | re.S)
    if t["ohm"] == 0 and t["ls_henry"] == 0 and t["cp_farad"] == 0:
        if cards:
            fail("%s: a card of an ideal link" % what)
        return
    if len(cards) != 1:
        fail("%s: %d cards of the through path" % (what, len(cards)))
    parts, ports = read_card(cards[0])
    p1, p2 = card_ports(ports)
    legs = [(p1[0], p2[0])] + ([(p1[1], p2[1])] if r["type"] in ("h", "o") else [])
    want = sorted((a, b, Fraction(repr(t["ohm"]))) for a, b in legs if t["ohm"] != 0)
    elements = {l.split()[0]: l.split()[1:] for l in cards[0].splitlines()
                if l and l[0] in "LC" and not l.startswith(("L_", "C_"))}
    want_elements = {}
    for leg in ("p", "n") if len(legs) == 2 else ("",):
        if t["ls_henry"]:
            want_elements["LT" + leg] = t["ls_henry"]
    if t["cp_farad"]:
        want_elements.update({"CT1": t["cp_farad"], "CT2": t["cp_farad"]})
    got_elements = {k: float(v[2]) for k, v in elements.items()}
    raw = re.match(r"\.subckt \S+ (.*)", cards[0]).group(1).split()
    q1, q2 = card_ports(raw)
    ends = {"CT1": list(q1), "CT2": list(q2)}
    if sorted(parts) != want or got_elements != want_elements or \
            any(elements[k][:2] != ends[k] for k in ends if k in elements):
        fail("%s: the through path's card does not hold %r:\n%s" % (what, t, cards[0]))


def chain(sections, bits, through, balanced, arms=None):
    """The parts of one state's chain and its port pairs. sections: (parts, ports) of each pad;
    arms replaces the parts' ohms by name when given."""
    parts = []
    if balanced:
        at = ("ip", "in")
    else:
        at = ("i", "com")
    for k, (sparts, ports) in enumerate(sections):
        out = ("o%dp" % k, "o%dn" % k) if balanced else ("o%d" % k, "com")
        if not bits >> k & 1:
            if through == 0:
                continue
            parts.append((at[0], out[0], through))
            if balanced:
                parts.append((at[1], out[1], through))
            at = out
            continue
        p1, p2 = card_ports(ports)
        name = {p1[0]: at[0], p1[1]: at[1], p2[0]: out[0], p2[1]: out[1]}
        for a, b, x in sparts:
            parts.append((name.get(a, "s%d_%s" % (k, a)), name.get(b, "s%d_%s" % (k, b)), x))
        at = out
    start = ("ip", "in") if balanced else ("i", "com")
    # The nodes of the wires of ideal through paths are one.
    return parts, start, at


def state_figures(sections, bits, through, balanced, z0):
    parts, p1, p2 = chain(sections, bits, through, balanced)
    if p1 == p2:
        return {"loss_db": 0.0, "return_loss1_db": math.inf, "return_loss2_db": math.inf}
    got = two_port(parts, p1, p2, z0, z0)
    return {k: got[k] for k in ("loss_db", "return_loss1_db", "return_loss2_db")}


def steps_of(text):
    return [Fraction(s) for s in text.split(",")]


def close(got, want, tol):
    # A reflection at the rounding of the values: a return loss past 150 dB either way.
    if min(got, want) > 150:
        return True
    if math.isinf(want) or math.isinf(got):
        return False
    return abs(got - want) <= tol


def algebra(velt):
    checked, reports = 0, []
    for z0s, steps, extra in CASES:
        what = " ".join([z0s, "--steps", steps] + extra)
        args = [z0s, "--steps", steps] + extra
        proc = run(velt, args + ["--format", "json", "--spice"])
        if proc.returncode != 0:
            fail("%s: status %d: %s" % (what, proc.returncode, proc.stderr))
        r = json.loads(proc.stdout)
        z0, through = Fraction(z0s), Fraction(r["through"]["ohm"])
        sections = section_cards(r["spice"])
        st = steps_of(steps)
        if len(sections) != len(st) or len(r["states"]) != 2 ** len(st):
            fail("%s: %d cards, %d states" % (what, len(sections), len(r["states"])))
        balanced = r["type"] in ("h", "o")
        check_through_card(what, r)
        for bits, row in enumerate(r["states"]):
            nominal = sum(s for k, s in enumerate(st) if bits >> k & 1)
            got = state_figures(sections, bits, through, balanced, z0)
            got["loss_error_db"] = got["loss_db"] - float(nominal)
            if row["state"] != bits or abs(printed(row["nominal_db"]) - float(nominal)) > 1e-12:
                fail("%s: state %d printed as %r" % (what, bits, row))
            for key, value in got.items():
                if not close(printed(row[key]), value, NEAR_DB * max(1, abs(value))):
                    fail("%s: state %d %s printed %s, circuit algebra %.15g"
                         % (what, bits, key, row[key], value))
                checked += 1
        worst = max(range(len(r["states"])),
                    key=lambda i: (abs(printed(r["states"][i]["loss_error_db"])), -i))
        if r["summary"]["worst_error_state"] != worst:
            fail("%s: the summary's worst state is %r, not %d" % (what, r["summary"], worst))
        # The joint choice starts from the nearest sets.
        for sec in r.get("sections", []) if "--series" in extra else []:
            if sec["candidates"][0] != [a["nearest"] for a in sec["arms"]]:
                fail("%s: section %d's first candidate is not its nearest set"
                     % (what, sec["section"]))
        reports.append((args, r))
    return reports, checked


def faces(velt, reports):
    """The CSV and text states against the JSON report."""
    checked = 0
    for args, r in reports:
        tables = csv_tables(run(velt, args + ["--format", "csv"]).stdout)
        keys = ("nominal_db", "loss_db", "loss_error_db", "return_loss1_db", "return_loss2_db")
        if len(tables["states"]) != len(r["states"]):
            fail("%s: %d CSV states" % (args, len(tables["states"])))
        for row, want in zip(tables["states"], r["states"]):
            for key in keys:
                if printed(row[key]) != printed(want[key]):
                    fail("%s: CSV state %s %s %s, JSON %s" % (args, row["state"], key, row[key],
                                                            want[key]))
                checked += 1
        text = run(velt, args).stdout
        lines = {}
        for l in text.splitlines():
            m = re.match(r"^ +(\d+)  (none|[\d+]+) +(.*)$", l)
            if m:
                lines[int(m.group(1))] = m.group(3).split()
        shown = r["states"] if len(r["states"]) <= 64 else []
        for want in shown:
            row = ["Inf" if math.isinf(printed(want[k])) else "%g" % printed(want[k])
                   for k in keys]
            if lines.get(want["state"], [])[:len(row)] != row:
                fail("%s: text state %d %r, JSON %r" % (args, want["state"],
                                                       lines.get(want["state"]), row))
            checked += 1
        if len(r["states"]) > 64 and len(lines) != 16:
            fail("%s: %d states in the text of %d" % (args, len(lines), len(r["states"])))
    return checked


def set_parts(kind, arms):
    """The parts of a T or Pi section (p1 p2 com) of the arms given (JSON arm objects)."""
    x = [printed(a["ohm"]) for a in arms]
    if kind == "t":
        parts = [("p1", "m", x[0]), ("m", "p2", x[1]), ("m", "com", x[2])]
    else:
        parts = [("p1", "com", x[0]), ("p2", "com", x[1]), ("p1", "p2", x[2])]
    alias = {}
    for a, b, v in parts:
        if v == 0:
            alias[a] = b
    find = lambda n: find(alias[n]) if n in alias else n
    parts = [(find(a), find(b), v) for a, b, v in parts if v != 0 and not math.isinf(v)]
    return parts, [find("p1"), find("p2"), find("com")]


def rank(sections, through, z0, min_rl):
    """The key the manual ranks a combination by: (no state below min_rl? then the worst
    |error|, else the worst reflection), in floating point."""
    worst_e, worst_g = 0.0, 0.0
    for bits in range(2 ** len(sections)):
        nominal = sum(s for k, (_, _, s) in enumerate(sections) if bits >> k & 1)
        g = state_figures([(p, q) for p, q, _ in sections], bits, through, False, z0)
        worst_e = max(worst_e, abs(g["loss_db"] - nominal))
        worst_g = max(worst_g, 10 ** (-g["return_loss1_db"] / 20),
                      10 ** (-g["return_loss2_db"] / 20))
    kept = worst_g <= 10 ** (-min_rl / 20)
    return (0, worst_e, worst_g) if kept else (1, worst_g, worst_e)


def joint_choice(velt):
    checked = 0
    for z0s, steps, extra in CHOICES:
        args = [z0s, "--steps", steps] + extra
        proc = run(velt, args + ["--format", "json"])
        if proc.returncode != 0:
            fail("%s: status %d: %s" % (args, proc.returncode, proc.stderr))
        r = json.loads(proc.stdout)
        st = [float(s) for s in steps.split(",")]
        cands = [sec["candidates"] for sec in r["sections"]]
        z0, through, min_rl = float(z0s), float(r["through"]["ohm"]), r["min_rl_db"]
        best, count = None, 0
        for combo in itertools.product(*cands):
            secs = [set_parts(r["type"], arms) + (s,) for arms, s in zip(combo, st)]
            key = rank(secs, through, z0, min_rl)
            if best is None or key < best:
                best = key
            count += 1
        if count != r["search"]["combinations_scored"]:
            fail("%s: %d combinations here, %d scored" % (args, count,
                                                         r["search"]["combinations_scored"]))
        chosen = [set_parts(r["type"], [a["chosen"] for a in sec["arms"]]) + (s,)
                  for sec, s in zip(r["sections"], st)]
        key = rank(chosen, through, z0, min_rl)
        if key[0] != best[0] or key[1] > best[1] * (1 + 1e-9) + 1e-12:
            fail("%s: the chosen values rank %r, the best combination %r" % (args, key, best))
        if r["search"]["min_rl_kept"] != (key[0] == 0):
            fail("%s: min_rl_kept %r, the chosen values rank %r" % (args,
                                                                   r["search"]["min_rl_kept"],
                                                                   key))
        checked += count
    return checked


def part_power(parts, p1, p2, z0, watts):
    """Each part's power, by index, with `watts` available from a Z0 source into a Z0 load."""
    emf2 = 4 * z0 * watts
    v = solve_nodes(parts + [(p2[0], p2[1], z0), (p1[0], p1[1], z0)], p1[1],
                    {p1[0]: 1 / z0, p1[1]: -1 / z0})
    return [(v[a] - v[b]) ** 2 / x * emf2 for a, b, x in parts]


def power_and_corners(velt):
    z0s, steps, extra = POWERED
    proc = run(velt, [z0s, "--steps", steps] + extra + ["--format", "json", "--spice"])
    if proc.returncode != 0:
        fail("powered set: status %d: %s" % (proc.returncode, proc.stderr))
    r = json.loads(proc.stdout)
    z0 = Fraction(z0s)
    sections = section_cards(r["spice"])
    names = [[l.split()[0] for l in c.splitlines() if l.startswith("R")]
             for c in re.findall(SECTION_CARD, r["spice"], re.M | re.S)]
    worst = {}
    for bits in range(1, 2 ** len(sections)):
        parts, p1, p2 = chain(sections, bits, 0, False)
        w = part_power(parts, p1, p2, z0, Fraction(2))
        i = 0
        for k in range(len(sections)):
            if bits >> k & 1:
                for n in names[k]:
                    key = "%s_%d" % (n, k + 1)
                    if w[i] > worst.get(key, (-1, 0))[0]:
                        worst[key] = (w[i], bits)
                    i += 1
    checked = 0
    shown = {p["name"]: p for p in r["power"]["parts"]}
    if set(shown) != set(worst):
        fail("power: parts %r, expected %r" % (sorted(shown), sorted(worst)))
    for key, (w, bits) in worst.items():
        if abs(float(shown[key]["worst_w"]) - float(w)) > 1e-9 * float(w):
            fail("power of %s: printed %r W, circuit algebra %.15g W" % (key, shown[key], w))
        checked += 1
    # The corners of the worst state with a section switched in, +-5 %.
    errors = [abs(printed(s["loss_error_db"])) for s in r["states"]]
    state = max(range(1, len(errors)), key=lambda i: (errors[i], -i))
    tol = r["tolerance_of_state"]
    if tol["state"] != state:
        fail("tolerance of state %r, the worst is %d" % (tol["state"], state))
    parts, p1, p2 = chain(sections, state, 0, False)
    losses, worst_rl = [], math.inf
    for signs in itertools.product((-1, 1), repeat=len(parts)):
        varied = [(a, b, float(x) * (1 + 0.05 * s)) for (a, b, x), s in zip(parts, signs)]
        q = two_port(varied, p1, p2, float(z0), float(z0))
        losses.append(q["loss_db"])
        worst_rl = min(worst_rl, q["return_loss1_db"], q["return_loss2_db"])
    span = tol["tolerance"]["span"]
    for got, want, what in ((span["loss_db"]["min"], min(losses), "least loss"),
                            (span["loss_db"]["max"], max(losses), "greatest loss"),
                            (tol["tolerance"]["worst_return_loss"]["db"], worst_rl,
                             "worst return loss")):
        if abs(float(got) - want) > 1e-9:
            fail("corners of state %d: %s printed %r dB, circuit algebra %.15g dB"
                 % (state, what, got, want))
        checked += 1
    # The CSV report's corners are those of the same state.
    tables = csv_tables(run(velt, [z0s, "--steps", steps] + extra + ["--format", "csv"]).stdout)
    loss = [float(c["loss_db"]) for c in tables.get("corners", [])]
    if len(loss) != len(losses) or abs(min(loss) - min(losses)) > 1e-9 or \
            abs(max(loss) - max(losses)) > 1e-9:
        fail("CSV corners of state %d: %d corners, loss %r to %r; circuit algebra %d, %.15g to "
             "%.15g" % (state, len(loss), min(loss, default=None), max(loss, default=None),
                        len(losses), min(losses), max(losses)))
    return checked + 1


def refusals(velt):
    for args in BAD:
        proc = run(velt, args)
        lines = proc.stderr.splitlines()
        if proc.returncode != 2 or proc.stdout or len(lines) != 1 or \
                not lines[0].startswith("velt: "):
            fail("step %s: status %d, stdout %r, stderr %r" % (" ".join(args), proc.returncode,
                                                              proc.stdout, proc.stderr))
    return len(BAD)


def netlist_state(lines, tag, cards_of, bits, through, n, ac, z0, balanced):
    """One state switched in the netlist: section instances, or in place of each section
    switched out the card of its through path (through: its name), or a wire in the line (in
    each leg of a balanced chain) where there is no card; a source at port 1 or 2 (both runs),
    loads of Z0. A balanced chain has no common terminal: the source's port has its negative
    node at ground, and the load floats between the two nodes of the other port, so that every
    current returns through its leg."""
    for d in (0, 1):
        def node(k, d=d):
            pos = "%s_%d_n%d" % (tag, d, k)
            if not balanced:
                return pos, "0"
            grounded = k == (0 if d == 0 else n)
            return pos, "0" if grounded else pos + "n"
        for k in range(n):
            a, b = node(k), node(k + 1)
            pins = [a[0], b[0], "0"] if not balanced else [a[0], a[1], b[0], b[1]]
            if bits >> k & 1 or through:
                card = cards_of[k] if bits >> k & 1 else through
                lines.append("X%s_%d_%d %s %s" % (tag, d, k, " ".join(pins), card))
                continue
            for x, y, leg in [(a[0], b[0], "")] + ([(a[1], b[1], "n")] if balanced else []):
                lines.append("V%s_%d_t%d%s %s %s 0" % (tag, d, k, leg, x, y))  # a wire
        src, load = (node(0), node(n)) if d == 0 else (node(n), node(0))
        lines += ["V%s_%d %s_%d_s %s %s 1" % (tag, d, tag, d, src[1], "AC" if ac else "DC"),
                  "RS%s_%d %s_%d_s %s %r" % (tag, d, tag, d, src[0], z0),
                  "RL%s_%d %s %s %r" % (tag, d, load[0], load[1], z0)]
    return node


def simulate(ngspice, r, ac):
    """Every state of the report r (run with --format json --spice) switched in ngspice."""
    n = len(r["sections"])
    balanced = r["type"] in ("h", "o")
    check_through_card("%s %s" % (r["type"], r["through"]), r)
    cards = re.findall(SECTION_CARD, r["spice"], re.M | re.S)
    names = [re.match(r"\.subckt (\S+)", c).group(1) for c in cards]
    through = "velt_step_through" if re.search(THROUGH_CARD, r["spice"], re.M | re.S) else None
    lines = ["* every state of a step attenuator"] + r["spice"].splitlines()
    nodes = {}
    for bits in range(2 ** n):
        nodes[bits] = netlist_state(lines, "s%d" % bits, names, bits, through, n, ac,
                                    r["z0_ohm"], balanced)
    f = r["states"][0]["sparams"]["freq_hz"] if ac else 0
    run_line = "ac lin 1 %r %r" % (f, f) if ac else "op"
    lines += [".control", "set numdgt=15", run_line, "print all", "quit 0", ".endc", ".end", ""]
    out = run_ngspice(ngspice, "\n".join(lines), timeout=300)
    v = {"0": 0}
    for line in out.stdout.splitlines():
        m = re.fullmatch(r"(\S+) = (\S+?)(?:,(\S+))?", line.strip())
        if m:
            v[m.group(1).lower()] = complex(float(m.group(2)), float(m.group(3) or 0))
    checked = 0
    z0 = float(r["z0_ohm"])
    for bits, row in enumerate(r["states"]):
        node = nodes[bits]
        if "s%d_0_n0" % bits not in v:
            fail("ngspice gave no result for state %d:\n%s\n%s" % (bits, out.stdout[-1500:],
                                                                  out.stderr[-1500:]))
        across = lambda pair: v[pair[0]] - v[pair[1]]
        a1, b1 = across(node(0, 0)), across(node(n, 0))
        b2 = across(node(n, 1))
        z1in = a1 / ((1 - a1) / z0)
        z2in = b2 / ((1 - b2) / z0)
        s11, s21, s22 = (z1in - z0) / (z1in + z0), 2 * b1, (z2in - z0) / (z2in + z0)
        if ac:
            p = row["sparams"]
            db20 = lambda x: 20 * math.log10(abs(x)) if x != 0 else -math.inf
            got = {"s11_db": db20(s11), "s21_db": db20(s21), "s22_db": db20(s22),
                   "s21_deg": math.degrees(cmath.phase(s21))}
            for k, g in got.items():
                want = printed(p[k])
                # A reflection below the resolution of either reads as no reflection.
                ok = (g < -150 if math.isinf(want) else
                      (g < -150 and want < -150) or abs(g - want) <= 1e-5 * max(1, abs(want)))
                if not ok:
                    fail("%s %s: state %d at %r Hz: ngspice %s %.12g, printed %s"
                         % (r["type"], r["steps_db"], bits, p["freq_hz"], k, g, p[k]))
                checked += 1
            continue
        a1, b1, b2 = a1.real, b1.real, b2.real
        got = {"loss_db": 10 * math.log10(a1 * (1 - a1) / z0 / (b1 * b1 / z0)),
               "return_loss1_db": rl(z1in.real, z0), "return_loss2_db": rl(z2in.real, z0)}
        for k, g in got.items():
            want = printed(row[k])
            # A reflection at the rounding of the values: a return loss past 150 dB either way.
            ok = (g > 100 if math.isinf(want) else
                  (g > 150 and want > 150) or abs(g - want) <= SIM_DB * max(1, abs(want)))
            if not ok:
                fail("%s %s: state %d: ngspice %s %.12g, printed %s" % (r["type"], r["steps_db"],
                                                                       bits, k, g, row[k]))
            checked += 1
    return checked


def swept(velt, case):
    z0s, steps, extra = case
    proc = run(velt, [z0s, "--steps", steps] + extra + ["--format", "json", "--spice"])
    if proc.returncode != 0:
        fail("%s: status %d: %s" % (case, proc.returncode, proc.stderr))
    return json.loads(proc.stdout)


# One state swept over all of --freq (--state) with its Touchstone file: standard values with
# a switch's through model, and balanced O sections in a file of version 1 referred to 75 ohm.
STATE_SWEEPS = [("50", "1,2,4", ["--series", "E24", "--through", "0.5,Ls=1n,Cp=0.2p",
                                 "--parasitics", "chip0402", "--freq", "1M:3G:4", "--state", "5"]),
                ("100", "2,4", ["--type", "o", "--through", "0,Cp=2p", "--parasitics",
                                "Cp=1p,Ls=20n", "--freq", "1k:100M:3", "--state", "2",
                                "--touchstone-version", "1", "--touchstone-ref", "75"])]


def touchstone_rows(path):
    """The data rows of a Touchstone file: frequency and S11, S21, S12, S22 as complex."""
    rows = []
    with open(path, encoding="ascii") as f:
        for line in f:
            if line[:1].isdigit():
                x = [float(w) for w in line.split()]
                rows.append((x[0], [complex(x[i], x[i + 1]) for i in (1, 3, 5, 7)]))
    return rows


def state_sweeps(ngspice, velt):
    """Each file of STATE_SWEEPS against ngspice's ac analysis of that state switched from the
    printed cards, between the file's reference impedance at both ports."""
    checked = 0
    for z0s, steps, extra in STATE_SWEEPS:
        what = " ".join([z0s, "--steps", steps] + extra)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "state.s2p")
            proc = run(velt, [z0s, "--steps", steps, "--sparams", "--spice", "--format", "json",
                              "--touchstone", path] + extra)
            if proc.returncode != 0:
                fail("%s: status %d: %s" % (what, proc.returncode, proc.stderr))
            rows = touchstone_rows(path)
        r = json.loads(proc.stdout)
        bits = int(extra[extra.index("--state") + 1])
        ref = float(extra[extra.index("--touchstone-ref") + 1]) \
            if "--touchstone-ref" in extra else r["z0_ohm"]
        n = len(r["sections"])
        sweep = r["state_sweep"]
        if sweep["state"] != bits or len(rows) != len(sweep["sparams"]["points"]):
            fail("%s: the sweep of state %r, %d rows in the file" % (what, sweep["state"],
                                                                     len(rows)))
        names = [re.match(r"\.subckt (\S+)", c).group(1)
                 for c in re.findall(SECTION_CARD, r["spice"], re.M | re.S)]
        through = "velt_step_through" if re.search(THROUGH_CARD, r["spice"], re.M | re.S) \
            else None
        lines = ["* one state of a step attenuator"] + r["spice"].splitlines()
        node = netlist_state(lines, "t", names, bits, through, n, True, ref,
                             r["type"] in ("h", "o"))
        pairs = [node(0, 0), node(n, 0), node(0, 1), node(n, 1)]
        probes = sorted({"v(%s)" % x for pair in pairs for x in pair if x != "0"})
        control = [".control", "set numdgt=15"]
        for f, _ in rows:
            control += ["ac lin 1 %r %r" % (f, f), "print " + " ".join(probes)]
        out = run_ngspice(ngspice, "\n".join(lines + control + ["quit 0", ".endc", ".end", ""]),
                          timeout=120)
        runs = ac_runs(out.stdout)
        if len(runs) != len(rows):
            fail("%s: ngspice gave %d of %d points:\n%s\n%s" % (what, len(runs), len(rows),
                                                              out.stdout[-1500:],
                                                              out.stderr[-1500:]))
        for (f, got), v in zip(rows, runs):
            across = lambda pair: v.get("v(%s)" % pair[0], 0) - v.get("v(%s)" % pair[1], 0)
            a1, b1, a2, b2 = (across(p) for p in pairs)
            # A source of 1 V behind the reference: V1 = (1 + S11) / 2, V2 = S21 / 2.
            want = [2 * a1 - 1, 2 * b1, 2 * a2, 2 * b2 - 1]
            for name, g, w in zip(("S11", "S21", "S12", "S22"), got, want):
                if abs(g - w) > 1e-7:
                    fail("%s: Touchstone %s at %r Hz: %r, ngspice %r" % (what, name, f, g, w))
                checked += 1
        # The sweep's last point is the state's stop frequency of the states' table.
        last, stop = sweep["sparams"]["points"][-1], r["states"][bits]["sparams"]
        if printed(last["s21_db"]) != printed(stop["s21_db"]):
            fail("%s: S21 at the stop %r dB in the sweep, %r dB in the states"
                 % (what, last["s21_db"], stop["s21_db"]))
    return checked


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    velt = sys.argv[1]
    reports, checked = algebra(velt)
    print("ok: %d figures of every state of %d step sets agree with exact circuit algebra"
          % (checked, len(reports)))
    print("ok: %d numbers of the CSV and text states are those of the JSON"
          % faces(velt, reports))
    print("ok: the chosen values are the best of %d combinations ranked here"
          % joint_choice(velt))
    print("ok: %d worst powers and corner extremes agree with exact circuit algebra"
          % power_and_corners(velt))
    print("ok: %d bad arguments refused with one line and status 2" % refusals(velt))
    ngspice = find_ngspice()
    if ngspice is None:
        return SKIP_CODE
    # Every type of section, from the reports already read (a search of standard values runs
    # once for each case): T and Pi of standard values, Pi and H with a through resistance,
    # bridged-T and O.
    print("ok: %d figures of every state of every type, switched in ngspice, agree" %
          sum(simulate(ngspice, reports[k][1], False) for k in (1, 2, 3, 4, 5)))
    print("ok: %d S-parameters of every state at the stop frequency agree with ngspice" %
          (simulate(ngspice, reports[1][1], True) +
           sum(simulate(ngspice, swept(velt, case), True) for case in SWEPT)))
    print("ok: %d S-parameters of the Touchstone files of one state agree with ngspice"
          % state_sweeps(ngspice, velt))
    return 0


if __name__ == "__main__":
    sys.exit(main())
