#!/usr/bin/python3
"""The S-parameter sweep of the T and the Pi pad in scikit-rf, timed inside Python with the
import left out: each pad a cascade of its parts as two-ports (ABCD to S), then the columns of
Velt's sweep table (S-parameters, their dB and phases, return losses, VSWR, the port impedances,
the group delay of S21 and the noise figure at 290 K).

    sweep_skrf.py ROUNDS Z1 Z2 START STOP POINTS CP LS T1 T2 T3 P1 P2 P3

Prints the fastest and the median of ROUNDS runs, in seconds."""
import statistics
import sys
import time

import numpy as np

# Debian's scikit-rf 0.15 still uses the aliases numpy 1.24 removed (numpy.complex, ...).
for alias, builtin in (("complex", complex), ("float", float), ("int", int)):
    if not hasattr(np, alias):
        setattr(np, alias, builtin)

import skrf  # noqa: E402


def pad(frequency, w, arms, cp, ls, shunt_first):
    def part(r, shunt):
        z = 1 / (1 / (r + 1j * w * ls) + 1j * w * cp)
        a = np.zeros((len(w), 2, 2), dtype=complex)
        a[:, 0, 0] = a[:, 1, 1] = 1
        if shunt:
            a[:, 1, 0] = 1 / z
        else:
            a[:, 0, 1] = z
        return skrf.Network(frequency=frequency, s=skrf.network.a2s(a, 50), z0=50)

    r1, r2, r3 = arms
    # The T: R1 series, R3 shunt, R2 series; the Pi: R1 shunt, R3 series, R2 shunt.
    ladder = [part(r1, shunt_first), part(r3, not shunt_first), part(r2, shunt_first)]
    net = ladder[0]
    for e in ladder[1:]:
        net = skrf.network.cascade(net, e)
    return net


def sweep(z1, z2, freqs, cp, ls, arms, shunt_first):
    frequency = skrf.Frequency.from_f(freqs, unit="hz")
    w = 2 * np.pi * freqs
    net = pad(frequency, w, arms, cp, ls, shunt_first)
    # Port 1 referred to Z1, port 2 to Z2.
    z0 = np.array([z1, z2])
    net = skrf.Network(frequency=frequency, s=skrf.network.z2s(net.z, z0), z0=z0)
    s = net.s
    columns = [freqs, s_db := net.s_db, net.s_deg, net.s_vswr]
    return_loss = -s_db[:, [0, 1], [0, 1]]
    z_port = [z1 * (1 + s[:, 0, 0]) / (1 - s[:, 0, 0]), z2 * (1 + s[:, 1, 1]) / (1 - s[:, 1, 1])]
    delay = net.s21.group_delay
    gain = np.abs(s[:, 1, 0]) ** 2 / (1 - np.abs(s[:, 1, 1]) ** 2)
    nf = 10 * np.log10(1 + (1 / gain - 1))
    return columns, return_loss, z_port, delay, nf


def main():
    a = sys.argv[1:]
    rounds = int(a[0])
    z1, z2, start, stop = map(float, a[1:5])
    points = int(a[5])
    cp, ls = float(a[6]), float(a[7])
    t_arms = list(map(float, a[8:11]))
    pi_arms = list(map(float, a[11:14]))
    times = []
    for _ in range(rounds):
        begin = time.perf_counter()
        freqs = np.linspace(start, stop, points)
        sweep(z1, z2, freqs, cp, ls, t_arms, False)
        sweep(z1, z2, freqs, cp, ls, pi_arms, True)
        times.append(time.perf_counter() - begin)
    print(f"{min(times):.4f} {statistics.median(times):.4f}")


main()
