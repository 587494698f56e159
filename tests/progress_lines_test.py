"""--progress: standard output is the same bytes as without it, and standard error holds, for each
Monte Carlo run (one for each pad and column analysed), the lines "progress DRAWN/N" after every
hundredth of the N samples (ceil(N / 100) of them) and after the last, and nothing else.

Usage: progress_lines_test.py VELT_BINARY"""

import subprocess
import sys

velt = sys.argv[1]
failures = 0


def run(*args):
    return subprocess.run([velt, *args], capture_output=True)


def wanted_lines(n, runs):
    step = -(-n // 100)
    one = ["progress %d/%d" % (d, n) for d in range(step, n, step)] + ["progress %d/%d" % (n, n)]
    return one * runs


cases = [
    # (words, samples, runs)
    (["design", "50", "75", "10", "--type", "t", "--tolerance", "1"], 1, 1),
    (["design", "50", "75", "10", "--type", "t", "--tolerance", "1"], 99, 1),
    (["design", "50", "75", "10", "--type", "t", "--tolerance", "1"], 100, 1),
    (["design", "50", "75", "10", "--type", "t", "--tolerance", "1"], 1234, 1),
    (["design", "50", "50", "10", "--series", "E24", "--analyse", "exact,chosen"], 20001, 4),
    (["analyse", "50", "50", "--type", "pi", "100", "1k", "100", "--tolerance", "5", "--spec-rl", "20"], 3000, 1),
    # Parts eighteen decades apart.
    (["analyse", "50", "50", "--type", "t", "1e-9", "1e-9", "1e9", "--tolerance", "50"], 777, 1),
]
for words, n, runs in cases:
    words = words + ["--mc", str(n)]
    plain = run(*words, "--format", "json")
    shown = run(*words, "--format", "json", "--progress")
    what = " ".join(words)
    if plain.returncode != 0 or shown.returncode != 0 or plain.stdout != shown.stdout:
        failures += 1
        print("FAIL %s: status %d/%d, or the output differs with --progress" % (what, plain.returncode, shown.returncode))
        continue
    lines = shown.stderr.decode().splitlines()
    if plain.stderr or lines != wanted_lines(n, runs):
        failures += 1
        print("FAIL %s: stderr %r..." % (what, lines[:5]))

r = run("design", "50", "75", "10", "--progress")
if r.returncode != 2 or "option '--progress' needs --mc" not in r.stderr.decode():
    failures += 1
    print("FAIL --progress without --mc: status %d %s" % (r.returncode, r.stderr.decode()))

if failures:
    sys.exit(1)
print("progress lines: all cases passed")
