"""The Monte Carlo draws of the command line, drawn again here from their stated rule: the
64-bit Mersenne Twister (written out below from its published definition), a uniform number
from the top 53 bits of one output, normal numbers by the polar method handed out in pairs
(u m first, then v m), limits at 3 sigma with draws beyond them drawn again, the parts of a
sample in circuit order. Every part value of the samples' file must be the one drawn here.

Usage: normal_draws_test.py VELT_BINARY"""

import csv
import json
import math
import os
import subprocess
import sys
import tempfile

MASK = (1 << 64) - 1


class MersenneTwister64:
    def __init__(self, seed):
        self.mt = [seed & MASK]
        for i in range(1, 312):
            prev = self.mt[-1]
            self.mt.append((6364136223846793005 * (prev ^ (prev >> 62)) + i) & MASK)
        self.index = 312

    def twist(self):
        upper, lower = MASK ^ ((1 << 31) - 1), (1 << 31) - 1
        for i in range(312):
            x = (self.mt[i] & upper) | (self.mt[(i + 1) % 312] & lower)
            xa = x >> 1
            if x & 1:
                xa ^= 0xB5026F5AA96619E9
            self.mt[i] = self.mt[(i + 156) % 312] ^ xa
        self.index = 0

    def next(self):
        if self.index >= 312:
            self.twist()
        y = self.mt[self.index]
        self.index += 1
        y ^= (y >> 29) & 0x5555555555555555
        y ^= (y << 17) & 0x71D67FFFEDA60000
        y ^= (y << 37) & 0xFFF7EEE000000000
        y ^= y >> 43
        return y & MASK


class Draws:
    def __init__(self, seed):
        self.mt = MersenneTwister64(seed)
        self.spare = None

    def uniform(self):
        return (self.mt.next() >> 11) * 2.0 ** -53

    def normal(self):
        if self.spare is not None:
            z, self.spare = self.spare, None
            return z
        while True:
            u = 2 * self.uniform() - 1
            v = 2 * self.uniform() - 1
            s = u * u + v * v
            if 0 < s < 1:
                break
        m = math.sqrt(-2 * math.log(s) / s)
        self.spare = v * m
        return u * m

    def part(self, dist, nominal, tolerance):
        if dist == "uniform":
            return nominal * (1 + tolerance * (2 * self.uniform() - 1))
        while True:
            z = self.normal()
            if -3 <= z <= 3:
                return nominal * (1 + tolerance * z / 3)


def velt(binary, args, cwd):
    proc = subprocess.run([binary] + args, capture_output=True, text=True, cwd=cwd)
    if proc.returncode != 0:
        sys.exit("FAIL velt %s: status %d: %s" % (" ".join(args), proc.returncode, proc.stderr))
    return proc.stdout


def main():
    binary = sys.argv[1]
    # The generator as the C++ standard fixes it: the 10000th output of the default seed.
    mt = MersenneTwister64(5489)
    for _ in range(9999):
        mt.next()
    if mt.next() != 9981545732273789042:
        sys.exit("FAIL the Mersenne Twister of this check is not the standard one")
    errors = []
    cases = [("pi", "normal", "7", "5"), ("t", "normal", "1", "10"), ("h", "normal", "123", "1"),
             ("bt", "uniform", "42", "2"), ("pi", "uniform", "18446744073709551615", "20")]
    compared = 0
    with tempfile.TemporaryDirectory() as tmp:
        for pad, dist, seed, pct in cases:
            name = "%s %s seed %s %s %%" % (pad, dist, seed, pct)
            common = ["design", "50", "50", "10", "--type", pad, "--tolerance", pct]
            exact = json.loads(velt(binary, common + ["--format", "json"], tmp))
            # The parts of the circuit: both legs of a balanced arm, in arm order.
            nominal = []
            for arm in exact["pads"][0]["topology"]["arms"]:
                nominal += [float(arm["ohm"])] * arm["legs"]
            velt(binary, common + ["--mc", "400", "--dist", dist, "--seed", seed, "--mc-dump",
                                   "samples.csv", "--analyse", "exact"], tmp)
            with open(os.path.join(tmp, "samples.csv"), newline="") as f:
                rows = list(csv.DictReader(f))
            parts = [k for k in rows[0] if k.endswith("_ohm") and not k.startswith("z_")]
            if len(parts) != len(nominal):
                errors.append("%s: %d parts in the file, %d in the pad" % (name, len(parts),
                                                                          len(nominal)))
                continue
            draws = Draws(int(seed))
            for i, row in enumerate(rows):
                for k, column in enumerate(parts):
                    want = draws.part(dist, nominal[k], float(pct) / 100)
                    got = float(row[column])
                    compared += 1
                    if abs(got - want) > 1e-13 * abs(want):
                        errors.append("%s: sample %d %s is %r, drawn here %r" %
                                      (name, i, column, got, want))
                if len(errors) > 10:
                    break
    for e in errors[:20]:
        print("FAIL " + e)
    if errors:
        return 1
    print("%d part values of %d runs drawn again, all equal" % (compared, len(cases)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
