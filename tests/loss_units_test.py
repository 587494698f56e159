"""The loss with its unit: a number alone and one followed by dB are the same loss, one followed
by Np is nepers, whose loss in dB must be the product of the number read and the double nearest
20 / ln 10, rounded once; both design's DB and analyse's --loss read it so. Checked against exact
arithmetic (fractions, and mpmath for 20 / ln 10); a space before the unit is refused.

Usage: loss_units_test.py VELT_BINARY"""

import json
import subprocess
import sys
from fractions import Fraction

import mpmath

velt = sys.argv[1]
mpmath.mp.dps = 60
DB_PER_NP = Fraction(float(mpmath.mpf(20) / mpmath.log(10)))
failures = 0


def run(*args):
    return subprocess.run([velt, *args], capture_output=True)


def check(ok, what):
    global failures
    if not ok:
        failures += 1
        print("FAIL " + what)


def loss_of(words):
    r = run(*words, "--format", "json")
    check(r.returncode == 0, "%s: status %d %s" % (words, r.returncode, r.stderr.decode()))
    return json.loads(r.stdout)["loss_db"] if r.returncode == 0 else None


def design(loss):
    return ["design", "50", "75", loss, "--type", "pi"]


def analyse(loss):
    return ["analyse", "50", "50", "--type", "t", "26", "26", "35", "--loss", loss]


for number in ["1", "1.2", "0.5", "2.302585", "3.7e-3", "11.5129254649702", "0.1151292546497023", "7"]:
    wanted = float(Fraction(float(number)) * DB_PER_NP)
    for unit in ["Np", "np", "NP"]:
        for words in (design(number + unit), analyse(number + unit)):
            got = loss_of(words)
            check(got == wanted, "%s: loss %r dB, wanted %r" % (words, got, wanted))

# In dB, or without a unit, the loss is the decimal as read, and the report the same bytes.
for number in ["10", "6.5", "0.25", "1e1", "33.333333333333336"]:
    plain = run(*design(number))
    check(plain.returncode == 0 and json.loads(run(*design(number), "--format", "json").stdout)["loss_db"]
          == float(number), "%s: the loss is not the decimal read" % number)
    for unit in ["dB", "db", "DB"]:
        r = run(*design(number + unit))
        check(r.returncode == 0 and r.stdout == plain.stdout, "%s%s: report differs from %s's" % (number, unit, number))

# Refused with the command line's message and status 2.
for text, message in [("10 dB", "is not a decimal number"), ("1.2 Np", "is not a decimal number"),
                      ("dB", "is not a decimal number"), ("10dBm", "is not a decimal number"),
                      ("10Npx", "is not a decimal number"), ("0Np", "is not greater than 0"),
                      ("-1dB", "is not greater than 0"), ("1e308Np", "is not finite")]:
    r = run(*design(text))
    check(r.returncode == 2 and ("DB '%s' %s" % (text, message)) in r.stderr.decode(),
          "%r: status %d, %s" % (text, r.returncode, r.stderr.decode().strip()))

if failures:
    sys.exit(1)
print("loss units: all cases passed")
