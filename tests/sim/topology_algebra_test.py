#!/usr/bin/python3
"""Checks the closed forms of the pad topologies by exact circuit algebra.

Usage: topology_algebra_test.py VELT

`VELT design Z1 Z2 DB --type TYPE --spice --format json` prints each designed pad with its SPICE
subcircuit (DB left out for the L-pad between unequal ports). The subcircuit's resistors are read
back as exact fractions (the printed decimals), and the two-port is solved by nodal analysis in
rational arithmetic: its open-circuit impedance matrix and the port impedances with the other
port terminated. The checks:
  - every matched type (T, Pi, bridged-T, H, O, L between unequal ports) presents Z1 at port 1
    with Z2 at port 2 and Z2 at port 2 with Z1 at port 1, and loses the level it is made for;
  - the bridged-T has the impedance matrix of the T-pad of the same impedance and loss (its
    equivalent by the star-delta transformation), the H-pad that of the T-pad, the O-pad that
    of the Pi-pad (a floating two-port between p1p/p1n and p2p/p2n);
  - the L-pad between unequal ports is made at the least loss of any matched pad: T-pads a
    little above it have only positive arms, a little below it one arm negative;
  - the L-pad between equal ports is matched at the port it says, not at the other, and its
    loss between a Z0 source and a Z0 load is DB;
  - refusals: the bridged-T between unequal ports, the L-pad between unequal ports at another
    loss than the minimum, each one line and exit status 2;
  - --type all designs every type that exists and names the others with the reason.
The results of rational arithmetic are exact for the printed values, which are the doubles of
the design to the last digit, so a relative tolerance of 1e-13 leaves room only for the design's
own rounding.
"""

import json
import math
import subprocess
import sys
from fractions import Fraction

from sim_support import fail, solve

TOL = 1e-13


def run(exe, args, status):
    proc = subprocess.run([exe, *args], capture_output=True, text=True, timeout=60)
    if proc.returncode != status:
        fail("%s: status %d, expected %d: %s %s" % (args, proc.returncode, status, proc.stdout,
                                                    proc.stderr))
    return proc


def probe(exe, kind, z1, z2, level, *extra, status=0):
    """The report of one pad type as {"design": its topology and notes, "spice": its card}, or
    {"refusal": the message} when velt refuses it."""
    args = ["design", z1, z2] + ([] if level == "-" else [level]) + ["--type", kind, *extra]
    proc = run(exe, args + ["--spice", "--format", "json"], status)
    if status != 0:
        if proc.stdout or not proc.stderr.startswith("velt: ") or \
                proc.stderr.count("\n") != 1:
            fail("%s: refused with %r on stdout and %r on stderr" % (args, proc.stdout,
                                                                    proc.stderr))
        return {"refusal": proc.stderr}
    pads = json.loads(proc.stdout)["pads"]
    if len(pads) != 1 or pads[0]["type"] != kind:
        fail("%s: pads %r" % (args, [p["type"] for p in pads]))
    design = dict(pads[0]["topology"])
    design["summary"] = "\n".join(pads[0]["notes"])
    return {"design": design, "spice": pads[0]["spice"]}


def parse_card(card):
    """Ports and resistors [(node, node, Fraction)] of the one subcircuit in card."""
    ports, parts = None, []
    for line in card.splitlines():
        words = line.split()
        if not words or words[0].startswith("*"):
            continue
        if words[0].lower() == ".subckt":
            ports = words[2:]
        elif words[0].lower() == ".ends":
            break
        elif words[0][0] in "Rr" and len(words) == 4:
            parts.append((words[1], words[2], Fraction(words[3])))
        else:
            fail("unexpected line in a subcircuit of exact values: %r" % line)
    return ports, parts


class TwoPort:
    """A resistive network between two ports, each a (pos, neg) pair of nodes."""

    def __init__(self, ports, parts):
        if len(ports) == 3:  # p1 p2 com
            self.port = [(ports[0], ports[2]), (ports[1], ports[2])]
        else:  # p1p p1n p2p p2n
            self.port = [(ports[0], ports[1]), (ports[2], ports[3])]
        self.parts = parts
        self.ref = self.port[0][1]
        self.nodes = sorted({n for a, b, _ in parts for n in (a, b)} - {self.ref})

    def voltages(self, currents, loads=()):
        """Node voltages with the given currents into each port's pos node (out of its neg)
        and extra resistors loads = [(a, b, R)]."""
        index = {n: i for i, n in enumerate(self.nodes)}
        size = len(self.nodes)
        g = [[Fraction(0)] * size for _ in range(size)]
        rhs = [Fraction(0)] * size
        for a, b, r in list(self.parts) + list(loads):
            y = 1 / r
            for x, z in ((a, b), (b, a)):
                if x != self.ref:
                    g[index[x]][index[x]] += y
                    if z != self.ref:
                        g[index[x]][index[z]] -= y
        for (pos, neg), i in zip(self.port, currents):
            if pos != self.ref:
                rhs[index[pos]] += i
            if neg != self.ref:
                rhs[index[neg]] -= i
        v = solve(g, rhs)
        volts = {n: v[index[n]] for n in self.nodes}
        volts[self.ref] = Fraction(0)
        return volts

    def port_voltage(self, volts, k):
        return volts[self.port[k][0]] - volts[self.port[k][1]]

    def z_matrix(self):
        z = [[None, None], [None, None]]
        for j in range(2):
            volts = self.voltages([Fraction(int(j == 0)), Fraction(int(j == 1))])
            for i in range(2):
                z[i][j] = self.port_voltage(volts, i)
        return z

    def z_in(self, k, load):
        """Impedance at port k with the other port terminated in load."""
        other = self.port[1 - k]
        currents = [Fraction(0), Fraction(0)]
        currents[k] = Fraction(1)
        return self.port_voltage(self.voltages(currents, [(other[0], other[1], load)]), k)

    def power_ratio(self, load):
        """Power entering port 1 over power delivered into load at port 2."""
        other = self.port[1]
        volts = self.voltages([Fraction(1), Fraction(0)], [(other[0], other[1], load)])
        v1, v2 = self.port_voltage(volts, 0), self.port_voltage(volts, 1)
        return (v1 * 1) / (v2 * v2 / load)

    def transducer_ratio(self, zs, zl):
        """Available power of a source behind zs at port 1 over the power into zl at port 2."""
        # A Norton source of 1 A behind zs: EMF zs, available power zs / 4.
        p1, p2 = self.port
        volts = self.voltages([Fraction(1), Fraction(0)], [(p1[0], p1[1], zs),
                                                           (p2[0], p2[1], zl)])
        v2 = self.port_voltage(volts, 1)
        return (zs / 4) / (v2 * v2 / zl)


def close(got, want, tol=TOL):
    return abs(float(got) - float(want)) <= tol * abs(float(want))


def network(exe, kind, z1, z2, level, *extra):
    out = probe(exe, kind, z1, z2, level, *extra)
    ports, parts = parse_card(out["spice"])
    return out, TwoPort(ports, parts)


def db_ratio(level_db):
    return 10 ** (float(level_db) / 10)


def check_matched(exe, errors):
    cases = [("t", "50", "75", "10"), ("t", "600", "600", "20"), ("pi", "50", "75", "10"),
             ("pi", "75", "300", "30"), ("bt", "50", "50", "10"), ("bt", "600", "600", "3"),
             ("bt", "75", "75", "40"), ("h", "600", "600", "20"), ("h", "150", "600", "15"),
             ("o", "600", "600", "20"), ("o", "600", "150", "15"), ("l", "50", "75", "-"),
             ("l", "75", "50", "-"), ("l", "50", "600", "-"), ("l", "1000", "50", "-")]
    for kind, z1, z2, level in cases:
        out, net = network(exe, kind, z1, z2, level)
        z1f, z2f = Fraction(z1), Fraction(z2)
        made = out["design"]["level_db"]
        what = "%s %s/%s %s" % (kind, z1, z2, level)
        checks = [("Z at port 1", net.z_in(0, z2f), z1f),
                  ("Z at port 2", net.z_in(1, z1f), z2f),
                  ("power ratio", net.power_ratio(z2f), db_ratio(made))]
        for name, got, want in checks:
            if not close(got, want, 1e-12 if name == "power ratio" else TOL):
                errors.append("%s: %s is %r, expected %r" % (what, name, float(got),
                                                              float(want)))
        if out["design"]["matched_ports"] != [1, 2] or "matched at" in out["design"]["summary"]:
            errors.append("%s: says only %r is matched" % (what, out["design"]))
        if level != "-" and made != float(level):
            errors.append("%s: made for %r dB" % (what, made))


def check_equivalents(exe, errors):
    # (type, its equivalent single-ended type)
    cases = [("bt", "t", "50", "50", "10"), ("bt", "t", "600", "600", "0.5"),
             ("bt", "t", "75", "75", "60"), ("h", "t", "600", "600", "20"),
             ("h", "t", "50", "75", "12"), ("o", "pi", "600", "600", "20"),
             ("o", "pi", "300", "75", "25")]
    for kind, twin, z1, z2, level in cases:
        _, net = network(exe, kind, z1, z2, level)
        _, ref = network(exe, twin, z1, z2, level)
        got, want = net.z_matrix(), ref.z_matrix()
        for i in range(2):
            for j in range(2):
                if not close(got[i][j], want[i][j]):
                    errors.append("%s %s/%s %s: Z%d%d %r, its %s-pad has %r" % (
                        kind, z1, z2, level, i + 1, j + 1, float(got[i][j]), twin,
                        float(want[i][j])))


def check_minimum_loss(exe, errors):
    for z1, z2 in (("50", "75"), ("75", "50"), ("50", "600"), ("1000", "50")):
        out = probe(exe, "l", z1, z2, "-")
        least = out["design"]["level_db"]
        for delta, positive in ((0.01, True), (-0.01, False)):
            t = probe(exe, "t", z1, z2, repr(least + delta))
            arms = [a["ohm"] for a in t["design"]["arms"]]
            if all(r > 0 for r in arms) != positive:
                errors.append("L-pad %s/%s at %r dB: the T-pad %+g dB from it has arms %r" % (
                    z1, z2, least, delta, arms))
        # The least loss as printed to 6 digits is accepted, any other refused with status 2.
        probe(exe, "l", z1, z2, "%.6g" % least)
        refused = probe(exe, "l", z1, z2, "%.6g" % (least + 0.001), status=2)
        if "minimum loss" not in refused.get("refusal", ""):
            errors.append("L-pad %s/%s off the minimum loss: %r" % (z1, z2, refused))


def check_one_side_matched(exe, errors):
    for z0, level in (("50", "10"), ("8", "6"), ("600", "0.5"), ("75", "40")):
        for orient in (1, 2):
            out, net = network(exe, "l", z0, z0, level, "--orient", str(orient))
            z = Fraction(z0)
            what = "L-pad %s ohm %s dB, orient %d" % (z0, level, orient)
            summary = out["design"]["summary"]
            if out["design"]["matched_ports"] != [orient] or \
                    "matched at port %d only" % orient not in summary:
                errors.append("%s: says %r, %r" % (what, out["design"]["matched_ports"],
                                                   summary))
            at = [net.z_in(0, z), net.z_in(1, z)]
            if not close(at[orient - 1], z):
                errors.append("%s: the matched port sees %r" % (what, float(at[orient - 1])))
            if abs(float(at[2 - orient]) - float(z)) < 1e-3 * float(z):
                errors.append("%s: the other port is matched too (%r)" % (what,
                                                                          float(at[2 - orient])))
            if not close(net.transducer_ratio(z, z), db_ratio(level), 1e-12):
                errors.append("%s: transducer loss %r dB" % (
                    what, 10 * math.log10(float(net.transducer_ratio(z, z)))))


def check_refusals(exe, errors):
    # (arguments, words of the message)
    cases = [(("bt", "50", "75", "10"), "equal port impedances"),
             (("bt", "75", "50", "3"), "equal port impedances"),
             (("l", "50", "75", "10"), "minimum loss of 5.71948 dB"),
             (("bt", "50", "50", "0"), "'0' is not greater than 0"),
             (("l", "50", "50", "-"), "DB is required for the L-pad")]
    for args, words in cases:
        out = probe(exe, *args, status=2)
        if words not in out["refusal"]:
            errors.append("%s: refusal %r" % (args, out))


def check_all(exe, errors):
    # (Z1, Z2, DB, the types designed, the types left out)
    cases = [("50", "50", "10", ["t", "pi", "bt", "h", "o", "l"], []),
             ("50", "75", "10", ["t", "pi", "h", "o"], ["Bridged-T pad", "L-pad"]),
             ("50", "75", "5.71948", ["t", "pi", "h", "o", "l"], ["Bridged-T pad"])]
    for z1, z2, level, types, left in cases:
        report = json.loads(run(exe, ["design", z1, z2, level, "--type", "all", "--format",
                                      "json"], 0).stdout)
        got = [p["type"] for p in report["pads"]]
        named = [line.split(":")[0] for line in report["left_out"]]
        if got != types or named != ["no " + name for name in left]:
            errors.append("all %s/%s %s: pads %r, left out %r" % (z1, z2, level, got,
                                                                 report["left_out"]))
        text = run(exe, ["design", z1, z2, level, "--type", "all"], 0).stdout
        for name in left:
            if "Left out: no " + name not in text:
                errors.append("all %s/%s %s: the text does not leave out %s" % (z1, z2, level,
                                                                             name))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    exe = sys.argv[1]
    errors = []
    for check in (check_matched, check_equivalents, check_minimum_loss, check_one_side_matched,
                  check_refusals, check_all):
        check(exe, errors)
    if errors:
        fail("\n".join(errors))
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
