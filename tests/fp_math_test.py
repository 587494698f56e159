#!/usr/bin/python3
"""Checks the routines of src/engine/fp_math.h against mpmath.

Usage: fp_math_test.py DUMP TABLE_SCRIPT TABLE_FILE [COUNT]

DUMP is the fp_math_dump program: it prints the arguments and results of every routine for a
table of edge cases and COUNT random arguments per routine (200000 when not given). For each
line with finite arguments this computes the exact result with mpmath at 100 bits or more and
  - for the real functions, the error in ulps of the exact result (the spacing of doubles at its
    magnitude, 2^-1074 below 2^-1022), which must stay within the routine's stated bound, and
    where the exact result is a double (or within 2^-90 of one, so that it is the correctly
    rounded result whatever the last bits of the reference) the routine must give exactly it;
  - for the complex products and quotients, the normwise relative error |got - exact| / |exact|
    in units of 2^-53, within the stated bound where the exact result is in the normal range.
Special values (infinite or NaN arguments, logarithms of zero and of negative numbers, pow at 0)
are the unit tests' concern and are only counted here. It prints, per routine, the number
checked, the largest error and the worst arguments, and fails when any bound is exceeded.

It also regenerates fp_math's tables with TABLE_SCRIPT and compares them with TABLE_FILE.
Needs Debian's python3-mpmath (python3-gmpy2 makes it faster); fails when it is missing.
"""

import heapq
import math
import multiprocessing
import os
import subprocess
import sys

try:
    import mpmath
    from mpmath import mpf
except ImportError:
    sys.exit("FAIL mpmath is not installed: the accuracy check needs it (Debian: python3-mpmath)")

# The stated bounds: ulps for the real functions, units of 2^-53 (normwise) for the complex ones.
BOUNDS = {
    "log": 0.5 + 2**-13,
    "log10": 0.5 + 2**-13,
    "exp": 0.5 + 2**-13,
    "exp10": 0.5 + 2**-13,
    "pow": 0.5 + 2**-5,
    "atan2": 0.5 + 2**-13,
    "hypot": 0.5 + 2**-13,
    "cabs": 0.5 + 2**-13,
    "cmul": 1 + math.sqrt(2),
    "cdiv": 7.5,
}
PREC = 100
WORST = 5  # worst cases printed per routine
CHUNK = 20000


def nearest_double(v):
    """The double nearest to the mpf v (ties to even), inf beyond the range; and the exponent q
    of the spacing 2^q of doubles at the magnitude of v."""
    sign, man, exp, bc = v._mpf_
    if man == 0:
        return 0.0, -1074
    top = exp + bc - 1
    if top >= 1024:
        return (-math.inf if sign else math.inf), top - 52
    if top < -1076:
        return (-0.0 if sign else 0.0), -1074
    q = max(top, -1022) - 52
    shift = q - exp
    if shift <= 0:
        n = man << -shift
    else:
        n = man >> shift
        rem = man - (n << shift)
        half = 1 << (shift - 1)
        if rem > half or (rem == half and n & 1):
            n += 1
    try:
        f = math.ldexp(n, q)
    except OverflowError:
        f = math.inf
    return (-f if sign else f), q


def is_odd_integer(y):
    return y == math.floor(y) and abs(y) < 2**53 and int(y) % 2 == 1


def reference(name, args):
    """The exact result of the routine at args as an mpf (or mpc), or None where the arguments
    are special values."""
    if not all(math.isfinite(a) for a in args):
        return None
    x = [mpf(a) for a in args]
    if name in ("log", "log10"):
        if args[0] <= 0:
            return None
        return mpmath.log(x[0]) if name == "log" else mpmath.log10(x[0])
    if name == "exp":
        return mpmath.exp(x[0])
    if name == "exp10":
        return mpmath.power(10, x[0])
    if name == "pow":
        a, y = args
        if a == 0:
            return None
        if a < 0:
            if y != math.floor(y):
                return None
            r = mpmath.power(-x[0], x[1])
            return -r if is_odd_integer(y) else r
        return mpmath.power(x[0], x[1])
    if name == "atan2":
        if args[0] == 0:
            return None  # the signed zeros and pi of atan2(+-0, x)
        return mpmath.atan2(x[0], x[1])
    if name in ("hypot", "cabs"):
        return mpmath.sqrt(x[0] * x[0] + x[1] * x[1])
    a = mpmath.mpc(x[0], x[1])
    b = mpmath.mpc(x[2], x[3])
    if name == "cmul":
        return a * b
    if b == 0:
        return None
    return a / b


def real_error(got, exact):
    """The error of got in ulps of exact, and whether exact being (nearly) a double was missed."""
    d, q = nearest_double(exact)
    if math.isnan(got):
        return math.inf, False
    if math.isinf(d) or math.isinf(got):
        return (0.0 if got == d else math.inf), False
    err = float(mpmath.ldexp(abs(mpf(got) - exact), -q))
    near = d != 0 and abs(exact - d) <= mpmath.ldexp(abs(mpf(d)), -90)
    return err, near and got != d


def complex_error(got, exact):
    """The normwise relative error in units of 2^-53, or None where the exact quotient or
    product is not in the normal range."""
    size = abs(exact)
    if size < mpmath.ldexp(1, -969) or max(abs(exact.real), abs(exact.imag)) > mpf(sys.float_info.max):
        return None
    if any(math.isnan(v) or math.isinf(v) for v in got):
        return math.inf
    diff = mpmath.mpc(got[0], got[1]) - exact
    return float(abs(diff) / size * mpmath.ldexp(1, 53))


def check_chunk(job):
    name, lines = job
    mpmath.mp.prec = 200 if name in ("cmul", "cdiv") else PREC
    n_in = {"cmul": 4, "cdiv": 4}.get(name, 1 if name in ("log", "log10", "exp", "exp10") else 2)
    checked = skipped = 0
    errors = []
    missed = []
    for text in lines:
        fields = text.split()
        values = [float.fromhex(f) for f in fields[1:]]
        args, got = values[:n_in], values[n_in:]
        exact = reference(name, args)
        if exact is None:
            skipped += 1
            continue
        if name in ("cmul", "cdiv"):
            err = complex_error(got, exact)
            if err is None:
                skipped += 1
                continue
            miss = False
        else:
            err, miss = real_error(got[0], exact)
        checked += 1
        if miss:
            missed.append(text)
        errors.append((err, text))
    return name, checked, skipped, heapq.nlargest(WORST, errors), missed


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    dump, table_script, table_file = sys.argv[1:4]
    count = sys.argv[4] if len(sys.argv) == 5 else "200000"
    failures = []

    generated = subprocess.run([sys.executable, table_script], capture_output=True, text=True,
                               check=True).stdout
    with open(table_file, encoding="ascii") as f:
        if f.read() != generated:
            failures.append(f"{table_file} differs from the output of {table_script}")

    out = subprocess.run([dump, count], capture_output=True, text=True, check=True).stdout
    by_name = {}
    for text in out.splitlines():
        by_name.setdefault(text.split(" ", 1)[0], []).append(text)
    unknown = set(by_name) - set(BOUNDS)
    if unknown or set(BOUNDS) - set(by_name):
        failures.append(f"the dump's routines {sorted(by_name)} are not those checked")
    jobs = [(name, lines[i:i + CHUNK]) for name, lines in sorted(by_name.items()) if name in BOUNDS
            for i in range(0, len(lines), CHUNK)]
    workers = max(1, min(4, len(os.sched_getaffinity(0))))
    with multiprocessing.Pool(workers) as pool:
        results = pool.map(check_chunk, jobs)

    totals = {}
    for name, checked, skipped, worst, missed in results:
        t = totals.setdefault(name, [0, 0, [], []])
        t[0] += checked
        t[1] += skipped
        t[2] = heapq.nlargest(WORST, t[2] + worst)
        t[3] += missed
    for name in sorted(totals):
        checked, skipped, worst, missed = totals[name]
        unit = "x 2^-53 normwise" if name in ("cmul", "cdiv") else "ulp"
        top = worst[0][0] if worst else 0.0
        bound = BOUNDS[name]
        verdict = "ok" if top <= bound and not missed else "FAIL"
        print(f"{name}: {checked} checked, {skipped} special, largest error {top:.9f} {unit} "
              f"(bound {bound:.6f}) {verdict}")
        for err, text in worst[:3]:
            print(f"    {err:.9f}  {text}")
        if top > bound:
            failures.append(f"{name}: error {top} above the bound {bound}")
        for text in missed[:5]:
            print(f"    not the exact double: {text}")
        if missed:
            failures.append(f"{name}: {len(missed)} results miss an exact double")
        if checked < 1000:
            failures.append(f"{name}: only {checked} results checked")
    if failures:
        for f in failures:
            print("FAIL", f)
        sys.exit(1)
    print("all routines within their bounds")


if __name__ == "__main__":
    main()
