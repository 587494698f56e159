#!/usr/bin/env python3
"""Compares the sweep rows of two CSV reports number by number: the yardstick of the sweep
computes Velt's values in another way, so they agree to rounding, not bit for bit.

    sweep_compare.py VELT.csv FLOOR.csv

Prints the rows compared and the largest difference, in units of the larger of 1e-12 and each
value's size (so that a value that cancels to nearly 0, such as S11 of a matched pad at low
frequency, is held to 1e-12 of the scale of the other values); status 1 when a row or a field
differs in kind (count, name, a value not finite in one of them) or by more than 1e-6 of that."""
import math
import sys


def rows(path):
    with open(path) as f:
        return [line.rstrip("\n").split(",") for line in f if line.startswith("sweep,")]


def main():
    a, b = rows(sys.argv[1]), rows(sys.argv[2])
    if len(a) != len(b) or not a:
        print(f"rows: {len(a)} against {len(b)}")
        return 1
    worst = 0.0
    for ra, rb in zip(a, b):
        if ra[:3] != rb[:3] or len(ra) != len(rb):
            print("rows differ in kind:", ra[:4], rb[:4])
            return 1
        for x, y in zip(ra[3:], rb[3:]):
            u, v = float(x), float(y)
            if not (math.isfinite(u) and math.isfinite(v)):
                if x != y:
                    print("not finite in one of them:", x, y)
                    return 1
                continue
            worst = max(worst, abs(u - v) / max(1e-12, abs(u), abs(v)))
    print(f"{len(a)} rows, largest difference {worst:.2g} of each value")
    return 0 if worst <= 1e-6 else 1


sys.exit(main())
