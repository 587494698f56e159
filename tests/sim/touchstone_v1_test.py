"""Touchstone files of version 1 (--touchstone-version 1): Debian's scikit-rf loads them with
the stated reference impedance, and their S-parameters are the renormalisation, done here from
the power-wave definition, of the version 2.0 file of the same sweep (each port referred to its
own impedance).

Usage: touchstone_v1_test.py VELT_BINARY"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rf_skrf_test import read_touchstone2  # noqa: E402
from sim_support import SKIP_CODE  # noqa: E402

CASES = [
    # Z1, Z2, DB, the velt options, the reference of the version 1 file (None: Z1 = Z2 gives it)
    ("50", "75", "10", ["--type", "pi", "--series", "E24", "--parasitics", "chip0603"], "50"),
    ("50", "75", "10", ["--type", "t"], "75"),
    ("600", "150", "20", ["--type", "h", "--parasitics", "axial"], "300"),
    ("50", "50", "6", ["--type", "bt", "--series", "E96", "--parasitics", "chip0402"], None),
    ("75", "75", "3", ["--type", "o", "--parasitics", "Cp=0.2p,Ls=2n"], None),
    # On a board: the vias and the lands' capacitance are renormalised with the rest.
    ("50", "75", "10", ["--type", "pi", "--board", "fr4-0.2mm"], "50"),
    ("600", "150", "20", ["--type", "h", "--board", "Cn=1p"], "300"),
]


def renormalised(np, s, z_old, r):
    """S of power waves referred to z_old (real, one per port) referred to r at every port:
    through Z = (I - M)^-1 (I + M) Zr with M = F^-1 S F, F = diag(1 / (2 sqrt(z)))."""
    n = len(z_old)
    f = np.diag([1 / (2 * np.sqrt(z)) for z in z_old])
    zr = np.diag(z_old)
    m = np.linalg.inv(f) @ s @ f
    z = np.linalg.inv(np.eye(n) - m) @ (np.eye(n) + m) @ zr
    f2 = np.diag([1 / (2 * np.sqrt(r))] * n)
    zr2 = np.diag([r] * n)
    return f2 @ (z - zr2) @ np.linalg.inv(z + zr2) @ np.linalg.inv(f2)


def main():
    try:
        import numpy as np
        import skrf
    except ImportError as e:
        print("skipped: %s (Debian: python3-scikit-rf)" % e)
        return SKIP_CODE
    velt = sys.argv[1]
    errors = []
    with tempfile.TemporaryDirectory() as tmp:
        for z1, z2, db, options, ref in CASES:
            name = "%s %s %s %s" % (z1, z2, db, " ".join(options))
            common = ["design", z1, z2, db, "--sparams", "--freq", "1MHz:6GHz:13"] + options
            v2, v1 = os.path.join(tmp, "v2.s2p"), os.path.join(tmp, "v1.s2p")
            args = [["--touchstone", v2],
                    ["--touchstone", v1, "--touchstone-version", "1"] +
                    (["--touchstone-ref", ref] if ref else [])]
            for extra in args:
                proc = subprocess.run([velt] + common + extra, capture_output=True, text=True)
                if proc.returncode != 0:
                    errors.append("%s: status %d: %s" % (name, proc.returncode, proc.stderr))
            if errors:
                continue
            z0, freqs, s2 = read_touchstone2(v2)
            r = float(ref) if ref else float(z1)
            net = skrf.Network(v1)
            if not np.allclose(net.z0, r, rtol=0, atol=0):
                errors.append("%s: scikit-rf reads the reference %r, not %r" % (
                    name, net.z0[0], r))
            if not np.allclose(net.f, freqs, rtol=1e-15, atol=0):
                errors.append("%s: the frequencies differ" % name)
            with open(v1) as f:
                if sum(1 for line in f if line.startswith("[")):
                    errors.append("%s: a version 1 file holds a keyword line" % name)
            for k, f in enumerate(freqs):
                want = renormalised(np, np.array(s2[k]), z0, r)
                got = net.s[k]
                err = np.max(np.abs(got - want))
                if err > 1e-12:
                    errors.append("%s at %g Hz: |S - renormalised| %.3g" % (name, f, err))
                    break
    for e in errors:
        print("FAIL " + e)
    if errors:
        return 1
    print("%d version 1 files read by scikit-rf %s, each the renormalisation of its version 2.0"
          " file" % (len(CASES), skrf.__version__))
    return 0


if __name__ == "__main__":
    sys.exit(main())
