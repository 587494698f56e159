#!/usr/bin/env python3
"""Checks the designs the velt program prints with the ngspice circuit simulator.

Usage: simulator_test.py VELT_BINARY

Velt designs a grid of pads, one design per line with the history cleared in between. The
resistor values are read from the printed report, and every pad is built as a netlist twice:
driven at port 1 with port 2 terminated in Z2, and driven at port 2 with port 1 terminated in
Z1. One batch run of ngspice solves all of them at the operating point. A 1 A DC source drives
each circuit, so the driven node's voltage is the resistance seen there, the power entering is
that voltage times 1 A, and the load's power is its voltage squared over its resistance. Both
resistances must come out as the terminating impedances and the power ratio as
N = 10^(-dB/10), within what the six printed digits allow.

Exits with 77 (reported as skipped) when ngspice is not installed.
"""

import math
import re
import subprocess
import sys

from sim_support import SKIP_CODE, find_ngspice, run_ngspice as run_netlist

# Impedance pairs as typed: equal ports, and unequal ones up to a ratio of 10^6 either way.
PAIRS = [
    ("1", "1"), ("50", "50"), ("600", "600"), ("1e6", "1e6"),
    ("50", "75"), ("75", "50"), ("300", "75"), ("1", "2"),
    ("1", "1e6"), ("1e6", "1"), ("1000", "1e5"),
]
LEVELS = ["0.01", "0.1", "1", "3", "6", "10", "20", "40", "60", "70", "100"]

# Levels this close to 10*log10 of the impedance ratio are left out: there 1 - c or 1 - d
# vanishes in the Pi-pad's arrangement. Levels at the minimum loss itself, where a resistor is
# zero or infinite, are left out too; the grid holds levels 0.1 dB and 1 dB to either side.
RATIO_MARGIN_DB = 0.5
MINIMUM_LOSS_MARGIN_DB = 0.05

# Each printed value is %g with six significant digits: the value d.ddddd * 10^e is within
# 0.5 * 10^(e-5) of the design, at most 5e-6 of itself as d >= 1.
PRINT_ERROR = 5e-6

# A result y(R1, R2, R3) moves by sum_i |dy/dR_i| * |dR_i| <= PRINT_ERROR * sum_i |S_i| * |y|
# to first order, where S_i = (R_i / y) * dy/dR_i is its sensitivity to resistor i. The
# sensitivities are taken by central differences of the circuit algebra below. The tolerance
# is twice that first-order bound, which covers the second-order terms while the bound is far
# below 1, plus SIMULATOR_ERROR for the simulator's own double precision solution of a small
# linear system (about 1e-16 times the condition of the network, which the sensitivities also
# measure; 1e-9 is far above it). Below the minimum loss, at small levels and a large impedance
# ratio, the resistors are large values of both signs that nearly cancel, and six digits pin
# down nothing: 1 and 10^6 ohms at 0.01 dB allow 70 times the value.
SIMULATOR_ERROR = 1e-9

# A tolerance above this would let a wrong design pass. Grid points whose designed values give
# a wider one are left out up front; printed values that give a wider one fail.
MAX_TOLERANCE = 1e-3

RESISTANCE, POWER_RATIO = "resistance", "power ratio"

RESISTOR_LINE = re.compile(
    r"Type of ATT : (T|Pi)\r?\n\tR1=(\S+) \[ohm\]  R2=(\S+) \[ohm\]  R3=(\S+) \[ohm\]")


def minimum_loss(z1, z2):
    r = max(z1, z2) / min(z1, z2)
    return 20 * math.log10(math.sqrt(r) + math.sqrt(r - 1))


def designed(z1, z2, n):
    """The resistors of both pads by the closed forms, to choose the grid."""
    t3 = 2 * math.sqrt(n * z1 * z2) / (1 - n)
    k = (1 + n) / (1 - n)
    pi = (z1 * (1 - n) / (1 + n - 2 * math.sqrt(n * z1 / z2)),
          z2 * (1 - n) / (1 + n - 2 * math.sqrt(n * z2 / z1)),
          (1 - n) / 2 * math.sqrt(z1 * z2 / n))
    return {"T": (z1 * k - t3, z2 * k - t3, t3), "Pi": pi}


def parallel(x, y):
    return x * y / (x + y)


def network(kind, near, far, mid, load):
    """Resistance seen at the driven port and the power ratio into the load, by circuit algebra.

    near and far are the arms at the driven and at the loaded port, mid the third arm.
    """
    if kind == "T":
        arm = far + load
        zin = near + parallel(mid, arm)
        i_load = mid / (mid + arm)
        return zin, i_load * i_load * load / zin
    node = parallel(far, load)
    zin = parallel(near, mid + node)
    v_load = zin * node / (mid + node)
    return zin, v_load * v_load / (load * zin)


def relative_tolerance(f, r):
    """Tolerance of f(r) when each of r is known to PRINT_ERROR."""
    y = f(r)
    h = 1e-6
    total = 0.0
    for i in range(3):
        up, down = list(r), list(r)
        up[i] *= 1 + h
        down[i] *= 1 - h
        total += abs((f(up) - f(down)) / (2 * h * y))
    return 2 * PRINT_ERROR * total + SIMULATOR_ERROR


def expectations(kind, r, z1, z2, n):
    """What one pad must show: (driven port, what, wanted value, relative tolerance)."""
    def driven_at_1(rr):
        return network(kind, rr[0], rr[1], rr[2], z2)

    def driven_at_2(rr):
        return network(kind, rr[1], rr[0], rr[2], z1)

    return [
        (1, RESISTANCE, z1, relative_tolerance(lambda rr: driven_at_1(rr)[0], r)),
        (1, POWER_RATIO, n, relative_tolerance(lambda rr: driven_at_1(rr)[1], r)),
        (2, RESISTANCE, z2, relative_tolerance(lambda rr: driven_at_2(rr)[0], r)),
    ]


def grid():
    """The designs to check, as (Z1, Z2, level) strings."""
    designs = []
    for z1s, z2s in PAIRS:
        z1, z2 = float(z1s), float(z2s)
        levels = list(LEVELS)
        if z1 != z2:
            lmin = minimum_loss(z1, z2)
            levels += ["%.4f" % (lmin + d) for d in (-1, -0.1, 0.1, 1)]
            ratio_db = abs(10 * math.log10(z1 / z2))
            levels = [l for l in levels
                      if abs(float(l) - lmin) >= MINIMUM_LOSS_MARGIN_DB and
                      abs(float(l) - ratio_db) >= RATIO_MARGIN_DB]
        for level in levels:
            n = 10 ** (-float(level) / 10)
            widest = max(tol for kind, r in designed(z1, z2, n).items()
                         for *_, tol in expectations(kind, r, z1, z2, n))
            if widest <= MAX_TOLERANCE:
                designs.append((z1s, z2s, level))
    return designs


def run_velt(velt, designs):
    script = "".join("design [%s][%s][%s]\nreset\n" % d for d in designs) + "bye\n"
    proc = subprocess.run([velt], input=script.encode("ascii"), capture_output=True, timeout=120)
    if proc.returncode != 0:
        sys.exit("velt ended with status %d" % proc.returncode)
    # Report lines are ASCII; the other bytes are Shift_JIS and pass through latin-1 unchanged.
    found = RESISTOR_LINE.findall(proc.stdout.decode("latin-1"))
    if len(found) != 2 * len(designs):
        sys.exit("velt printed %d pads for %d designs" % (len(found), len(designs)))
    pads = []
    for k, design in enumerate(designs):
        for kind, (got_kind, *values) in zip(("T", "Pi"), found[2 * k:2 * k + 2]):
            if got_kind != kind:
                sys.exit("design %s: expected the %s-pad, found %s" % (design, kind, got_kind))
            pads.append((design, kind, values))
    return pads


def netlist(circuits):
    """One netlist holding every circuit, each with its own nodes a<k> (driven), b<k>, m<k>."""
    lines = ["* pads designed by velt"]
    for k, (kind, near, far, mid, load) in enumerate(circuits):
        a, b, m = "a%d" % k, "b%d" % k, "m%d" % k
        lines.append("I%d 0 %s DC 1" % (k, a))
        if kind == "T":
            lines += ["RN%d %s %s %s" % (k, a, m, near), "RF%d %s %s %s" % (k, m, b, far),
                      "RM%d %s 0 %s" % (k, m, mid)]
        else:
            lines += ["RN%d %s 0 %s" % (k, a, near), "RF%d %s 0 %s" % (k, b, far),
                      "RM%d %s %s %s" % (k, a, b, mid)]
        lines.append("RL%d %s 0 %s" % (k, b, load))
    lines += [".control", "set numdgt=15", "op", "print all", "quit 0", ".endc", ".end", ""]
    return "\n".join(lines)


def run_ngspice(ngspice, circuits):
    proc = run_netlist(ngspice, netlist(circuits), timeout=120)
    voltages = {}
    for line in proc.stdout.splitlines():
        m = re.fullmatch(r"(\w+) = (\S+)", line.strip())
        if m:
            voltages[m.group(1)] = float(m.group(2))
    missing = [k for k in range(len(circuits))
               if "a%d" % k not in voltages or "b%d" % k not in voltages]
    if proc.returncode != 0 or missing:
        sys.exit("ngspice failed (status %d, %d circuits without results):\n%s\n%s"
                 % (proc.returncode, len(missing), proc.stdout[-2000:], proc.stderr[-2000:]))
    return voltages


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    ngspice = find_ngspice()
    if ngspice is None:
        return SKIP_CODE

    designs = grid()
    pads = run_velt(sys.argv[1], designs)

    # Each pad twice: driven at port 1 with the Z2 load, driven at port 2 with the Z1 load.
    circuits, checks = [], []
    below = negative = 0
    for (z1s, z2s, level), kind, values in pads:
        z1, z2, n = float(z1s), float(z2s), 10 ** (-float(level) / 10)
        r = [float(v) for v in values]
        name = "[%s][%s][%s] %s-pad" % (z1s, z2s, level, kind)
        if not all(math.isfinite(v) for v in r):
            sys.exit("%s: printed %s" % (name, values))
        below += kind == "T" and z1 != z2 and float(level) < minimum_loss(z1, z2)
        negative += min(r) < 0
        first = len(circuits)
        circuits.append((kind, values[0], values[1], values[2], z2s))
        circuits.append((kind, values[1], values[0], values[2], z1s))
        for port, what, want, tol in expectations(kind, r, z1, z2, n):
            checks.append((name, port, what, first + port - 1, want, tol))
    # Negative resistors must be simulated as they are, not refused or taken by magnitude.
    if below == 0:
        sys.exit("the grid holds no design below the minimum loss")
    if negative == 0:
        sys.exit("no pad below the minimum loss has a negative resistor")

    voltages = run_ngspice(ngspice, circuits)

    failures = 0
    widest = 0.0
    for name, port, what, k, want, tol in checks:
        # 1 A enters the driven node: its voltage is the resistance there and the power
        # entering; the load takes v^2 / R.
        v_in, v_load, load = voltages["a%d" % k], voltages["b%d" % k], float(circuits[k][4])
        got = v_in if what == RESISTANCE else v_load * v_load / load / v_in
        error = abs(got - want) / want
        widest = max(widest, tol)
        if tol > MAX_TOLERANCE or error > tol:
            failures += 1
            print("FAIL %s driven at port %d: %s %.10g, want %.10g (relative error %.3g,"
                  " tolerance %.3g)" % (name, port, what, got, want, error, tol))
    print("%d designs (%d below the minimum loss), %d pads (%d with a negative resistor),"
          " %d circuits in one ngspice run, %d checks, widest tolerance %.3g: %d failed"
          % (len(designs), below, len(pads), negative, len(circuits), len(checks), widest,
             failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
