#!/usr/bin/env python3
"""Checks that the Monte Carlo figures are those of every sample of the run, sorted.

Usage: mc_percentiles_test.py VELT_BINARY

Velt does not keep its samples: it finds the percentiles from the stream of samples. Here every
sample of a run is read back from the file of --mc-dump (the shortest decimal forms, so exactly
the doubles Velt computed), sorted in Python, and the nearest-rank 1st, 50th and 99th percentiles
(the ceil(p N / 100)-th smallest value), the least and greatest value of each quantity, the worst
return loss of the ports that count and the count of the samples within the yield's limits
must be exactly what the JSON report prints. The runs are long enough for the stream to matter
(tens of thousands of samples), on every pad type, uniform and normal draws, both yields and
the one-port yield of an L-pad, a few samples, and a tolerance so small that many samples are
equal.
"""

import csv
import json
import math
import os
import subprocess
import sys
import tempfile

KEYS = ("loss_db", "insertion_loss_db", "return_loss1_db", "return_loss2_db")

# (design arguments, samples, seed, distribution, spec loss or None, spec rl or None)
RUNS = [
    (["50", "75", "10", "--type", "pi", "--tolerance", "5"], 60000, 3, "uniform", 0.2, 35),
    (["50", "75", "10", "--type", "t", "--series", "E24", "--analyse", "nearest"], 40000, 11,
     "normal", None, 40),
    (["50", "50", "20", "--type", "bt", "--tolerance", "10", "--analyse", "exact"], 25000, 5,
     "uniform", 0.5, None),
    (["50", "75", "10", "--type", "h", "--tolerance", "2", "--analyse", "exact"], 30000, 8,
     "normal", 0.05, 40),
    (["50", "75", "10", "--type", "o", "--series", "E24", "--combine", "2", "--analyse",
      "two_part"], 30000, 2, "uniform", None, 40),
    (["50", "50", "10", "--type", "l", "--series", "E12", "--analyse", "nearest"], 20000, 4,
     "uniform", 0.4, 20),
    (["50", "75", "10", "--type", "pi", "--tolerance", "0.00000000000001", "--analyse", "exact"],
     30000, 1, "uniform", 0.001, 200),
    (["50", "75", "6", "--type", "pi", "--tolerance", "1", "--analyse", "exact"], 1, 9,
     "uniform", 0.1, 30),
    (["50", "75", "6", "--type", "t", "--tolerance", "1", "--analyse", "exact"], 7, 9,
     "normal", None, 45),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    velt = sys.argv[1]
    failures = checks = 0

    def check(ok, message):
        nonlocal failures, checks
        checks += 1
        if not ok:
            failures += 1
            print("FAIL: " + message)

    with tempfile.TemporaryDirectory() as tmp:
        dump = os.path.join(tmp, "samples.csv")
        for design, n, seed, dist, spec_loss, spec_rl in RUNS:
            args = [velt, "design"] + design + ["--mc", str(n), "--seed", str(seed), "--dist",
                                                dist, "--format", "json", "--mc-dump", dump]
            if spec_loss is not None:
                args += ["--spec-loss", str(spec_loss)]
            if spec_rl is not None:
                args += ["--spec-rl", str(spec_rl)]
            name = " ".join(args[2:])
            run = subprocess.run(args, capture_output=True, text=True, check=False)
            if run.returncode != 0:
                check(False, "%s: status %d: %s" % (name, run.returncode, run.stderr))
                continue
            report = json.loads(run.stdout)
            columns = [(p, c) for p in report["pads"] for c in p["columns"] if "monte_carlo" in c]
            check(len(columns) == 1, "%s: %d columns with a Monte Carlo run" % (name, len(columns)))
            mc = columns[0][1]["monte_carlo"]
            with open(dump, encoding="ascii") as f:
                rows = list(csv.DictReader(f))
            check(len(rows) == n == mc["samples"], "%s: %d samples" % (name, len(rows)))
            values = {k: sorted(float(r[k]) for r in rows) for k in KEYS}
            for k in KEYS:
                v = values[k]
                figures = mc["percentiles"][k]
                for p in (1, 50, 99):
                    want = v[max(1, math.ceil(p * len(v) / 100)) - 1]
                    got = figures["p%d" % p]
                    check(got == want or (math.isinf(want) and got == str(want).lower()),
                          "%s: %s p%d is %r, sorting gives %r" % (name, k, p, got, want))
                for end, want in (("min", v[0]), ("max", v[-1])):
                    got = figures[end]
                    check(got == want or (math.isinf(want) and got == str(want).lower()),
                          "%s: %s %s is %r, sorting gives %r" % (name, k, end, got, want))
            ports = mc["return_loss_ports"]
            rl_keys = ["return_loss%d_db" % p for p in ports]
            worst = min(values[k][0] for k in rl_keys)
            got = mc["worst_return_loss_db"]
            check(got == worst or (math.isinf(worst) and got == "inf"),
                  "%s: worst return loss %r, the samples' %r" % (name, got, worst))
            if spec_loss is None and spec_rl is None:
                check(mc["yield"] is None, "%s: a yield without limits" % name)
                continue
            target = report["loss_db"]
            inside = sum(1 for r in rows
                         if (spec_loss is None or
                             abs(float(r["insertion_loss_db"]) - target) <= spec_loss) and
                         (spec_rl is None or all(float(r[k]) >= spec_rl for k in rl_keys)))
            check(mc["yield"]["passed"] == inside, "%s: yield %d, counted %d"
                  % (name, mc["yield"]["passed"], inside))
            check(0 < inside < n or n < 100 or "0.00000000000001" in design,
                  "%s: the limits pass %d of %d samples, not a test of them" % (name, inside, n))
    print("%d runs, %d checks, %d failed" % (len(RUNS), checks, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
