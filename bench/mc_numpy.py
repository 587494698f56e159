#!/usr/bin/python3
"""The Monte Carlo run of the tolerance analysis in numpy: the peer that bench/run.sh measures
Velt against.

The same computation as `velt design 50 75 10 --type pi --tolerance 5 --mc N --analyse exact`:
N samples of the exact 10 dB Pi-pad from 50 to 75 ohm with every part uniform within 5 %, the
loss, insertion loss and both return losses of each sample in closed form, and the nearest-rank
1st, 50th and 99th percentiles of each (numpy's "inverted_cdf"). numpy draws from its own
generator, so the figures agree with Velt's to the sampling error, not to the digit. The time is
taken inside Python from the first draw to the last percentile: the interpreter's start-up and
the import of numpy are left out.

    mc_numpy.py SAMPLES [SEED]   prints the percentiles, then "ns NANOSECONDS" on standard error
"""
import sys
import time

import numpy as np


def main():
    n = int(sys.argv[1])
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    nominal = np.array([77.10731456951713, 207.4348773340987, 87.1421252896669])
    t, z1, z2 = 0.05, 50.0, 75.0
    start = time.perf_counter_ns()
    rng = np.random.Generator(np.random.MT19937(seed))
    r = nominal[:, None] * (1 + t * (2 * rng.random((3, n)) - 1))
    r1, r2, r3 = r
    rp2 = r2 * z2 / (r2 + z2)
    rp1 = r1 * z1 / (r1 + z1)
    zin1 = r1 * (r3 + rp2) / (r1 + r3 + rp2)
    zin2 = r2 * (r3 + rp1) / (r2 + r3 + rp1)
    through = rp2 / (r3 + rp2)
    quantities = [
        10 * np.log10(z2 / zin1 / (through * through)),
        -20 * np.log10(2 * zin1 / (z1 + zin1) * through * np.sqrt(z1 / z2)),
        -20 * np.log10(np.abs((zin1 - z1) / (zin1 + z1))),
        -20 * np.log10(np.abs((zin2 - z2) / (zin2 + z2))),
    ]
    rows = [np.percentile(q, [1, 50, 99], method="inverted_cdf") for q in quantities]
    elapsed = time.perf_counter_ns() - start
    labels = ["loss [dB]", "insertion loss [dB]", "return loss 1 [dB]", "return loss 2 [dB]"]
    for label, (p1, p50, p99) in zip(labels, rows):
        print(f"  {label:<22} {p1:<12.6g} {p50:<12.6g} {p99:.6g}")
    print(f"ns {elapsed}", file=sys.stderr)


main()
