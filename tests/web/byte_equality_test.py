#!/usr/bin/env python3
"""The WebAssembly module against the native program, byte for byte.

Draws random runs of the command line across every pad type and option, adds a fixed table of
hard cases, and runs each one natively and in the module under node (through the shim's batch
runner). Standard output, standard error, the exit status and every file written must be the
same bytes; nothing is compared with a tolerance. The seed is fresh each run unless given, and is
printed, so that a failure can be drawn again:

    byte_equality_test.py --native VELT --runner velt-node.mjs --module velt.wasm
                          [--node NODE] [--seed S] [--cases N] [--jobs J]

Exit status 0 when every run agrees, 1 at the first disagreement (named with its words), 77 when
the native program or node is not there (the test is skipped with the reason).
"""

import argparse
import base64
import collections
import concurrent.futures
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
TYPES = ["t", "pi", "bt", "h", "o", "l", "both", "all"]
SERIES = ["E3", "E6", "E12", "E24", "E48", "E96", "E192"]
PRESETS = ["none", "chip0402", "chip0603", "chip1206", "axial"]
# Impedances as engineers write them, ordinary and far out.
OHMS = ["50", "75", "50", "600", "100", "1k", "4k7", "0R5", "25", "300", "2.2M", "1e-3", "150",
        "93", "1e9", "12.5"]
# A folder every run finds beside it, for a file name that names a folder.
FOLDER = "adir"
# Stock files every run finds beside it: one to choose from, with counts, ratings and
# tolerances, one that builds no pad, and one with a line that does not read.
STOCK_FILES = {
    "stock.csv": b"value,count,rating,tolerance,package\n10,4,1/4,1,0603\n22,2,1/8,,0805\n27,2,1,2,\n"
                 b"47,3,,5,\n68,1,1/2,1,\n100,6,1/4,1,0603\n150,1,,,\n220,2,1,0.5,\n470,2,,,\n"
                 b"1k,4,1/4,1,\n4k7,1,,,\n",
    "one.csv": b"value,count\n100,1\n",
    "bad.csv": b"value,count\n100,2\n47,none\n",
}
STOCK_LISTS = ["10,22,47,100", "27,36,4k7,0R5,150,1k", "91", "50,75,100,150,200,300"]
# Tables of packages every run finds beside it: the built-in packages with two of the bench's
# (one in place of a built-in one), the bench's alone, and one with a line that does not read.
PACKAGE_FILES = {
    "packages.csv": b"# bench\nname,power,voltage,limit,parasitics\nbuiltin\n0402,1/16,25,dc,chip0402\n"
                    b"bench-1W,1W,350,rms,axial\n",
    "own.csv": b"name,power,voltage,limit\ntiny,50mW,10,rms\nbench-1W,1,300,peak\n",
    "badpkg.csv": b"name,power,voltage,limit\nx,1/4,200,dc\ny,1/4,-3,dc\n",
}
INPUT_FILES = {**STOCK_FILES, **PACKAGE_FILES}
BUILTIN_PACKAGES = ["0402", "0603", "1206", "axial-1/4W", "2512", "AXIAL-1W"]
# The packages of each table (a name of another table now and then, which is refused).
PACKAGES = {None: BUILTIN_PACKAGES, "packages.csv": BUILTIN_PACKAGES + ["bench-1W"],
            "own.csv": ["tiny", "bench-1W"], "badpkg.csv": ["x"]}


def tie_package(d, tag):
    """--parasitics package: the preset of --package, most often a package that has one."""
    d.words[-1] = d.pick(["package", "package", "package,Ls=1n"])
    d.tags.add(tag)
    at = d.words.index("--package") + 1
    if d.chance(0.8) and "own.csv" not in d.words and "badpkg.csv" not in d.words:
        d.words[at] = d.pick(["0402", "0603", "1206", "axial-1/4W"] +
                             (["bench-1W"] if "packages.csv" in d.words else []))


def draw_limits(d, prefix, p):
    """The limits of packages, each with chance p: a table of a file, a package of it, the
    ambient and the crest factor."""
    table = None
    if d.chance(p):
        table = d.pick(["packages.csv", "packages.csv", "own.csv", "badpkg.csv"])
        d.add(prefix + "packages", "--packages", table)
    if d.chance(p):
        names = PACKAGES[table] if d.chance(0.9) else PACKAGES["own.csv"]
        d.add(prefix + "package", "--package", d.pick(names))
    if d.chance(p):
        d.add(prefix + "ambient", "--ambient", d.pick(["85", "120", "-20", "150"]))
        if d.chance(0.4):
            d.add(prefix + "derating-curve", "--derating-curve", d.pick(["40,125", "25,70.5"]))
    if d.chance(p):
        d.add(prefix + "crest", "--crest", d.pick(["1", "3.5", "10", "1.41421356"]))


def fmt(x):
    """A number as a short decimal word."""
    return ("%.4f" % x).rstrip("0").rstrip(".")


class Draw:
    """Random words of one run, and what they ask for (for the count of what was covered)."""

    def __init__(self, rng):
        self.rng = rng
        self.words = []
        self.tags = set()

    def chance(self, p):
        return self.rng.random() < p

    def pick(self, seq):
        return self.rng.choice(seq)

    def add(self, tag, *words):
        self.tags.add(tag)
        self.words.extend(words)


def draw_level(d):
    kind = d.rng.random()
    if kind < 0.1:
        return d.pick(["0.001", "0.5", "120", "200", "3.0103"])
    return fmt(d.rng.uniform(0.5, 60))


def draw_design(d):
    z1 = d.pick(OHMS)
    z2 = z1 if d.chance(0.4) else d.pick(OHMS)
    pad_type = d.pick(TYPES)
    d.add("design", "design", z1, z2)
    if pad_type == "l" and z1 != z2 and d.chance(0.5):
        d.tags.add("minimum loss")  # DB left out: the L-pad at the minimum loss
    else:
        d.words.append(draw_level(d))
    if pad_type != "both" or d.chance(0.3):
        d.add("type " + pad_type, "--type", pad_type)
    if pad_type == "l" and z1 == z2 and d.chance(0.4):
        d.add("orient", "--orient", d.pick(["1", "2"]))
    series = d.chance(0.65)
    if series and d.chance(0.3):
        if d.chance(0.5):
            d.add("stock file", "--stock", d.pick(list(STOCK_FILES)))
        else:
            d.add("stock inline", "--stock", d.pick(STOCK_LISTS))
    elif series:
        if d.chance(0.2):
            d.add("series joined", "--series", "+".join(d.rng.sample(SERIES, 2)))
        else:
            d.add("series", "--series", d.pick(SERIES))
    if series and d.chance(0.15):
        d.add("exclude", "--exclude", d.pick(["27", "10,100", "4k7,47,470"]))
    if series:
        if d.chance(0.5):
            goal = d.pick(["loss", "match", "balanced"])
            d.add("optimize " + goal, "--optimize", goal)
        if d.chance(0.2):
            d.add("neighbours", "--neighbours", str(d.rng.randint(2, 4)))
        if d.chance(0.2):
            d.add("min-rl", "--min-rl", d.pick(["20", "30", "40"]))
        if d.chance(0.2):
            d.add("max-loss-error", "--max-loss-error", d.pick(["0.05", "0.1", "0.5"]))
        if d.chance(0.25):
            d.add("combine 2", "--combine", "2")
        if d.chance(0.1):
            d.add("min-r", "--min-r", d.pick(["0.1", "1", "0"]))
        if d.chance(0.1):
            d.add("max-r", "--max-r", d.pick(["10k", "1M"]))
    one_pad = pad_type not in ("both", "all")
    fmt_choice = d.pick(["text", "text", "json", "csv"])
    analyses = d.chance(0.45)
    if analyses:
        tolerance = not series or d.chance(0.5)
        if tolerance:
            d.add("tolerance", "--tolerance", d.pick(["1", "2%", "5", "0.5"]))
        if d.chance(0.6):
            d.add("mc", "--mc", str(d.pick([1, 10, 500, 2000, 20000])))
            if d.chance(0.7):
                d.add("seed", "--seed", str(d.rng.randrange(2**64)))
            if d.chance(0.4):
                dist = d.pick(["uniform", "normal"])
                d.add("dist " + dist, "--dist", dist)
            if d.chance(0.4):
                d.add("spec-loss", "--spec-loss", d.pick(["0.1", "0.5"]))
            if d.chance(0.4):
                d.add("spec-rl", "--spec-rl", d.pick(["20", "30"]))
            if d.chance(0.3):
                d.add("progress", "--progress")
            spec = "spec-loss" in d.tags or "spec-rl" in d.tags
            chosen_by = any(t.startswith("optimize ") for t in d.tags)
            if series and spec and not chosen_by and d.chance(0.5):
                d.add("optimize yield", "--optimize", "yield")
            if one_pad and d.chance(0.35):
                column = "chosen" if series else "exact"
                d.add("mc-dump", "--analyse", column, "--mc-dump", "samples.csv")
        elif series and d.chance(0.3):
            d.add("analyse", "--analyse", d.pick(["exact", "nearest", "chosen", "all"]))
    if d.chance(0.3):
        d.add("faults", "--faults", d.pick(["open", "short", "open,short,reverse", "vswr=2", "open,vswr=1.5"]))
        d.add("power", "--power", d.pick(["1", "250mW", "30dBm", "2W"]))
        if fmt_choice == "csv":
            d.tags.add("faults csv")
        if d.chance(0.4):
            d.add("derate", "--derate", d.pick(["0.5", "0.8", "1"]))
        if d.chance(0.3):
            d.add("ratings", "--ratings", d.pick(["0.125,0.25,1", "1/8,1/4", "0.5"]))
        draw_limits(d, "", 0.4)
        if d.chance(0.3):
            d.add("source", "--source", d.pick(["available", "entering"]))
        if d.chance(0.3):
            d.add("max-parts", "--max-parts", d.pick(["1", "2", "4", "16"]))
    elif d.chance(0.1):
        d.add("power", "--power", d.pick(["1", "100mW", "20W"]))
        if d.chance(0.5):
            d.add("max-parts", "--max-parts", d.pick(["3", "8"]))
    if d.chance(0.35):
        start = d.pick(["0", "1MHz", "10k", "100MHz"])
        stop = d.pick(["1GHz", "6GHz", "3G"])
        d.add("sparams", "--sparams", "--freq", f"{start}:{stop}:{d.rng.randint(1, 101)}")
        if d.chance(0.3) and start != "0":
            d.add("log", "--log")
        preset = d.pick(PRESETS + ["Cp=0.05p,Ls=0.4n", "chip0603,Cp=0.1p", "axial,Ls=5n"])
        d.add("parasitics " + preset.split(",")[0], "--parasitics", preset)
        if "--package" in d.words and d.chance(0.8):
            d.tags.discard("parasitics " + preset.split(",")[0])
            tie_package(d, "parasitics package")
        if one_pad and d.chance(0.6):
            if z1 == z2 or d.chance(0.3):
                version = d.pick(["1", "2"])
            else:
                version = "2"
            d.add("touchstone v" + version, "--touchstone", "pad.s2p", "--touchstone-version", version)
            if version == "1" and (z1 != z2 or d.chance(0.3)):
                d.add("touchstone-ref", "--touchstone-ref", d.pick(["50", z1]))
        if d.chance(0.35):
            board = d.pick(["fr4-0.2mm", "fr4-1.6mm", "Cn=0.1p", "Lv=0.3n", "fr4-0.2mm,Lv=0"])
            d.add("board", "--board", board)
        if one_pad and d.chance(0.3):
            d.add("smith", "--smith", "pad-smith.svg")
    if d.chance(0.15):
        d.add("temperature", "--temperature", d.pick(["77", "4.2K", "290", "1000"]))
    if d.chance(0.2) and fmt_choice != "csv":
        d.add("spice", "--spice")
    if fmt_choice != "text" or d.chance(0.2):
        d.add("format " + fmt_choice, "--format", fmt_choice)


# The arms of every pad type for analyse: values, two parts, links and open arms.
ARMS = {"t": 3, "pi": 3, "bt": 4, "h": 3, "o": 3, "l": 2}


def draw_analyse(d):
    z1 = d.pick(OHMS)
    z2 = z1 if d.chance(0.5) else d.pick(OHMS)
    pad_type = d.pick(sorted(ARMS))
    d.add("analyse command", "analyse", z1, z2, "--type", pad_type)
    for _ in range(ARMS[pad_type]):
        d.words.append(d.pick(["10", "47", "100", "220", "4k7", "390+200", "12k||620", "0R5", "0",
                               "open", fmt(d.rng.uniform(1, 1000))]))
    if d.chance(0.5):
        d.add("loss", "--loss", draw_level(d))
    if d.chance(0.4):
        d.add("tolerance", "--tolerance", d.pick(["1", "5"]))
        if d.chance(0.6):
            d.add("mc", "--mc", str(d.pick([10, 500, 2000])), "--seed", str(d.rng.randrange(2**32)))
    if d.chance(0.3):
        d.add("faults", "--power", "1", "--faults", "open,short")
    if d.chance(0.3):
        d.add("sparams", "--sparams", "--freq", "1MHz:6GHz:%d" % d.rng.randint(1, 31),
              "--parasitics", d.pick(PRESETS), "--board", d.pick(["none", "fr4-0.2mm"]))
    if d.chance(0.5):
        fmt_choice = d.pick(["json", "csv"])
        d.add("format " + fmt_choice, "--format", fmt_choice)


def draw_minloss(d):
    z1, z2 = d.pick(OHMS), d.pick(OHMS)
    d.add("minloss", "minloss", z1, z2)
    if d.chance(0.4):
        d.add("format json", "--format", "json")


# The cascade: every type it takes, both splits, standard values, every analysis and a sweep.
def draw_cascade(d):
    z1 = d.pick(OHMS)
    z2 = z1 if d.chance(0.5) else d.pick(OHMS)
    stages = d.pick(["1", "2", "3", "3", "4", "6", "10"])
    level = fmt(d.rng.uniform(10, 120)) if d.chance(0.8) else draw_level(d)
    d.add("cascade command", "cascade", z1, z2, level, "--stages", stages)
    if d.chance(0.7):
        pad_type = d.pick(["t", "pi", "bt", "h", "o"])
        if pad_type == "bt" and d.chance(0.9):
            d.words[2] = z1  # the bridged-T is of equal ports only
        d.add("cascade type " + pad_type, "--type", pad_type)
    if d.chance(0.6):
        split = d.pick(["equal", "dissipation"])
        d.add("split " + split, "--split", split)
    series = d.chance(0.5) and int(stages) <= 6
    if series:
        d.add("cascade series", "--series", d.pick(SERIES))
        if d.chance(0.4):
            d.add("cascade optimize", "--optimize", d.pick(["loss", "match", "balanced"]))
    fmt_choice = d.pick(["text", "text", "json", "csv"])
    if d.chance(0.4):
        d.add("cascade power", "--power", d.pick(["1", "10", "30dBm"]))
        if d.chance(0.5):
            d.add("cascade faults", "--faults", d.pick(["open", "open,short,reverse", "vswr=2"]))
        draw_limits(d, "cascade ", 0.6)
    if d.chance(0.35):
        if int(stages) <= 5 or d.chance(0.3):
            d.add("cascade tolerance", "--tolerance", d.pick(["1", "5"]))
        if (series or d.chance(0.5)) and fmt_choice != "csv":
            d.add("cascade mc", "--mc", str(d.pick([10, 500])), "--seed",
                  str(d.rng.randrange(2**32)))
            if "--tolerance" not in d.words and not series:
                d.words += ["--tolerance", "2"]
    if d.chance(0.3):
        d.add("cascade sparams", "--sparams", "--freq", "1MHz:3GHz:%d" % d.rng.randint(1, 21),
              "--parasitics", d.pick(PRESETS))
        if "--package" in d.words and d.chance(0.8):
            tie_package(d, "parasitics package")
        if d.chance(0.5):
            d.add("cascade touchstone", "--touchstone", "chain.s2p")
    if d.chance(0.3) and fmt_choice != "csv":
        d.add("cascade spice", "--spice")
    if fmt_choice != "text":
        d.add("cascade format " + fmt_choice, "--format", fmt_choice)


# The step attenuator: every type it takes, repeated steps, a through resistance, standard
# values, the worst power, the worst state's tolerance and the S-parameters of every state.
def draw_step(d):
    count = d.pick([1, 2, 3, 4, 5, 7])
    steps = ",".join(d.pick(["0.5", "1", "2", "3", "4", "6", "8", "10", "16", "20"])
                     for _ in range(count))
    d.add("step command", "step", d.pick(OHMS), "--steps", steps)
    if d.chance(0.7):
        pad_type = d.pick(["t", "pi", "bt", "h", "o"])
        d.add("step type " + pad_type, "--type", pad_type)
    if d.chance(0.3):
        d.add("step through", "--through", d.pick(["0", "0.1", "0R5", "2", "0.5,Ls=1n,Cp=0.2p",
                                                    "0,Cp=1p", "1,chip0402"]))
    series = d.chance(0.5) and count <= 5
    if series:
        d.add("step series", "--series", d.pick(SERIES))
        if d.chance(0.3):
            d.add("step min-rl", "--min-rl", d.pick(["20", "40", "60"]))
    fmt_choice = d.pick(["text", "text", "json", "csv"])
    if d.chance(0.4):
        d.add("step power", "--power", d.pick(["1", "10", "30dBm"]))
        if d.chance(0.4):
            d.add("step faults", "--faults", d.pick(["open", "open,short,reverse", "vswr=2"]))
        draw_limits(d, "step ", 0.6)
    if d.chance(0.35) and count <= 4:
        d.add("step tolerance", "--tolerance", d.pick(["1", "5"]))
        if d.chance(0.5) and fmt_choice != "csv":
            d.add("step mc", "--mc", str(d.pick([10, 200])), "--seed", str(d.rng.randrange(2**32)))
    if d.chance(0.3):
        d.add("step sparams", "--sparams", "--freq", "1MHz:3GHz:%d" % d.rng.randint(1, 5),
              "--parasitics", d.pick(PRESETS))
        if d.chance(0.5):
            d.add("step state", "--state", str(d.rng.randrange(2 ** count)))
            if d.chance(0.6):
                d.add("step touchstone", "--touchstone", "state.s2p")
        if "--package" in d.words and d.chance(0.8):
            tie_package(d, "parasitics package")
    if d.chance(0.3) and fmt_choice != "csv":
        d.add("step spice", "--spice")
    if fmt_choice != "text":
        d.add("step format " + fmt_choice, "--format", fmt_choice)


# Mistakes of every kind: words changed after a good run is drawn.
def spoil(d):
    how = d.rng.randrange(8)
    w = d.words
    if how == 0:
        w.insert(d.rng.randrange(1, len(w) + 1), d.pick(["--bogus", "--seires", "-x", "--type=q"]))
    elif how == 1:
        w.append(d.pick(["--mc", "--series", "--freq", "--touchstone"]))  # its value missing
    elif how == 2:
        i = d.rng.randrange(1, len(w))
        w[i] = d.pick(["abc", "-5", "1e999", "nan", "50Ω", "1MHZ", "0", "", "1..2", "\x01"])
    elif how == 3:
        w[0] = d.pick(["desing", "min", "--verbose", "help"])
    elif how == 4:
        w.extend(["--touchstone", d.pick([FOLDER, "nofolder/pad.s2p", ""]), "--sparams", "--freq", "1M:1G:3"])
    elif how == 5:
        w.extend(["--mc-dump", d.pick([FOLDER, "nofolder/s.csv"]), "--tolerance", "1", "--mc", "5",
                  "--type", "t"])
    elif how == 6:
        w.extend(["--seed", d.pick(["-1", "18446744073709551616", "1.5"])])
    else:
        del w[d.rng.randrange(1, len(w)):]
    d.tags.add("bad arguments")


def draw_case(rng):
    d = Draw(rng)
    if d.chance(0.1):
        draw_minloss(d)
    elif d.chance(0.1):
        draw_analyse(d)
    elif d.chance(0.15):
        draw_cascade(d)
    elif d.chance(0.15):
        draw_step(d)
    else:
        draw_design(d)
    if d.chance(0.12):
        spoil(d)
    return d.words, d.tags


# The hard cases: ties between the mirror images of symmetric pads, the minimum loss, singular
# and extreme values, samples with undefined quantities, a Monte Carlo run of a million samples,
# and the texts of help and version.
FIXED = [
    # Nearest sets of links only: one corner, nothing varied, the loss undefined.
    ["design", "1e-3", "1e-3", "59.3545", "--type", "all", "--series", "E12", "--optimize", "loss",
     "--min-r", "1", "--tolerance", "0.5", "--analyse", "all", "--spice"],
    ["design", "50", "50", "6", "--series", "E12", "--type", "all"],
    ["design", "75", "75", "20", "--series", "E24", "--combine", "2", "--optimize", "loss"],
    ["design", "50", "50", "10", "--series", "E3", "--type", "bt", "--optimize", "match"],
    # Candidate sets of no finite score (an infinite loss error) among those the yields compare.
    ["design", "75", "0R5", "200", "--series", "E12", "--optimize", "match", "--combine", "2",
     "--mc", "100", "--spec-loss", "0.5", "--spec-rl", "20"],
    ["design", "75", "0R5", "200", "--series", "E12", "--combine", "2", "--mc", "100",
     "--spec-rl", "20", "--optimize", "yield", "--format", "json"],
    ["design", "600", "600", "3", "--series", "E6", "--type", "h", "--combine", "2", "--format", "json"],
    ["design", "50", "50", "6", "--series", "E24", "--type", "o", "--tolerance", "1", "--format", "csv"],
    ["design", "50", "50", "40", "--type", "l", "--orient", "2", "--series", "E96"],
    ["minloss", "50", "75"],
    ["minloss", "50", "75", "--format", "json"],
    ["cascade", "50", "200", "36", "--stages", "3", "--split", "dissipation", "--series", "E24",
     "--power", "10", "--faults", "open,short", "--tolerance", "1", "--mc", "2000", "--sparams",
     "--freq", "1M:1G:5", "--spice", "--format", "json"],
    ["cascade", "600", "600", "100", "--stages", "10", "--type", "pi", "--series", "E96"],
    ["cascade", "--help"],
    ["step", "50", "--steps", "1,2,4,8,16", "--series", "E24", "--power", "1", "--faults", "open",
     "--sparams", "--freq", "1M:1G:3", "--parasitics", "chip0402", "--spice", "--format", "json"],
    ["step", "75", "--steps", "0.25,0.5,1,2,4,8,16,32,3", "--type", "pi", "--through", "0.2",
     "--tolerance", "1", "--mc", "100"],
    ["step", "--help"],
    ["minloss", "1e-12", "1e12"],
    ["design", "50", "75", "--type", "l", "--series", "E24", "--spice"],
    ["design", "50", "300", "--type", "l", "--format", "csv"],
    ["design", "50", "75", "5.71948"],
    ["design", "50", "75", "5.7194"],
    ["design", "50", "75", "5.72", "--series", "E192", "--combine", "2"],
    ["design", "50", "50", "0.001", "--type", "all", "--series", "E192"],
    ["design", "50", "50", "300", "--type", "all"],
    ["design", "1e-12", "1e-12", "10", "--type", "both"],
    ["design", "1e12", "1e12", "10", "--type", "both", "--format", "json"],
    ["design", "50", "50", "10", "--sparams", "--freq", "0:0:1"],
    ["design", "50", "75", "10", "--sparams", "--freq", "0:6GHz:7", "--parasitics", "axial", "--format", "csv"],
    ["design", "50", "50", "10", "--type", "t", "--sparams", "--freq", "1k:100G:41", "--log",
     "--parasitics", "chip1206", "--touchstone", "t.s2p", "--touchstone-version", "1"],
    ["design", "50", "75", "10", "--type", "pi", "--sparams", "--freq", "1M:1G:5", "--parasitics",
     "chip0402,Ls=0", "--touchstone", "pi.s2p", "--touchstone-version", "1", "--touchstone-ref", "60"],
    ["design", "50", "75", "10", "--series", "E24", "--type", "t", "--mc", "1000000", "--seed", "7",
     "--dist", "normal", "--spec-loss", "0.2", "--spec-rl", "25"],
    ["design", "50", "75", "10", "--series", "E24", "--type", "pi", "--mc", "20000", "--analyse",
     "chosen", "--mc-dump", "mc.csv", "--format", "json"],
    # Samples whose loss is undefined (NaN) among the numbers: the percentiles and extremes.
    ["design", "1e9", "2.2M", "50.1977", "--type", "h", "--series", "E96", "--tolerance", "2%", "--mc",
     "2000", "--seed", "13389528998996261895", "--spec-loss", "0.1", "--spec-rl", "20"],
    ["design", "1e9", "2.2M", "50.1977", "--type", "h", "--series", "E96", "--mc", "2000", "--analyse",
     "nearest", "--format", "json"],
    ["design", "50", "50", "6", "--type", "t", "--faults", "open,short,reverse,vswr=3", "--power",
     "30dBm", "--derate", "0.6", "--ratings", "0.1,0.25,0.5,1,2"],
    ["--help"],
    ["--version"],
    ["design", "--help"],
    ["minloss", "--help"],
    ["design", "50", "75"],
    ["design", "50", "75", "-3"],
    ["design", "50", "75", "10", "--touchstone", "x.s2p"],
]


def run_native(velt, words, scratch):
    """One native run in a fresh folder; its status, streams and files (name -> bytes)."""
    work = tempfile.mkdtemp(dir=scratch)
    os.mkdir(os.path.join(work, FOLDER))
    for name, data in INPUT_FILES.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    p = subprocess.run([velt] + words, cwd=work, stdin=subprocess.DEVNULL, capture_output=True)
    files = {}
    for top, _, names in os.walk(work):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, work)] = f.read()
    shutil.rmtree(work)
    return {"status": p.returncode, "stdout": p.stdout, "stderr": p.stderr, "files": files}


def run_module(node, runner, module, cases):
    """Every case in one node process, a fresh instance each."""
    given = {name: base64.b64encode(data).decode() for name, data in INPUT_FILES.items()}
    jobs = "".join(json.dumps({"args": w, "dirs": [FOLDER], "files": given}) + "\n" for w in cases)
    p = subprocess.run([node, runner, "--batch", module], input=jobs.encode(), capture_output=True)
    if p.returncode != 0:
        sys.exit("FAIL the shim's batch runner ended with status %d:\n%s" % (p.returncode, p.stderr.decode()))
    answers = []
    for line in p.stdout.decode().splitlines():
        a = json.loads(line)
        dec = base64.b64decode
        answers.append({"status": a["status"], "stdout": dec(a["stdout"]), "stderr": dec(a["stderr"]),
                        "files": {k: dec(v) for k, v in a["files"].items()}})
    if len(answers) != len(cases):
        sys.exit("FAIL the shim answered %d runs of %d" % (len(answers), len(cases)))
    return answers


def difference(native, module):
    """Where two runs differ, in words; empty when they are the same bytes."""
    for part in ("status", "stdout", "stderr"):
        a, b = native[part], module[part]
        if a != b:
            if part == "status":
                return "exit status: native %d, module %d" % (a, b)
            i = next((k for k in range(min(len(a), len(b))) if a[k] != b[k]), min(len(a), len(b)))
            return "%s differs at byte %d (lengths %d and %d):\n  native: %r\n  module: %r" % (
                part, i, len(a), len(b), a[max(0, i - 40):i + 40], b[max(0, i - 40):i + 40])
    if sorted(native["files"]) != sorted(module["files"]):
        return "files written: native %s, module %s" % (sorted(native["files"]), sorted(module["files"]))
    for name in native["files"]:
        a, b = native["files"][name], module["files"][name]
        if a != b:
            i = next((k for k in range(min(len(a), len(b))) if a[k] != b[k]), min(len(a), len(b)))
            return "file %s differs at byte %d (lengths %d and %d):\n  native: %r\n  module: %r" % (
                name, i, len(a), len(b), a[max(0, i - 40):i + 40], b[max(0, i - 40):i + 40])
    return ""


def wanted_kinds():
    # The draw must reach what it is meant to: a kind of run that is never good tests nothing.
    return ["type " + t for t in TYPES] + ["optimize " + g for g in ("loss", "match", "balanced", "yield")] + [
        "series", "combine 2", "tolerance", "mc", "seed", "dist normal", "faults", "ratings", "package", "ambient", "crest", "max-parts", "sparams",
        "spice", "format json", "format csv", "touchstone v1", "touchstone v2", "touchstone-ref",
        "mc-dump", "progress", "minloss", "minimum loss", "files written", "board", "smith", "temperature",
        "analyse command", "cascade command", "cascade series", "cascade power", "cascade faults",
        "cascade tolerance", "cascade mc", "cascade sparams", "cascade touchstone", "cascade spice",
        "cascade format json", "cascade format csv", "split dissipation",
        "stock file", "stock inline", "series joined", "exclude", "step command",
        "step series", "step through", "step power", "step tolerance", "step sparams", "step state",
        "step touchstone", "step spice",
        "step format json", "step format csv", "packages", "faults csv", "parasitics package",
        "cascade package", "cascade crest", "cascade packages", "step package", "step ambient",
        "step packages"] + [
        "step type " + t for t in ("t", "pi", "bt", "h", "o")] + [
        "cascade type " + t for t in ("t", "pi", "bt", "h", "o")] + [
        "parasitics " + p for p in PRESETS]


def run_cases(node, args, cases, scratch):
    """Every case in the module and natively: the cases go in slices to as many node processes,
    each slice's native runs beside it."""
    slices = [list(range(k, len(cases), args.jobs)) for k in range(args.jobs)]
    results = [None] * len(cases)

    def one_slice(indices):
        answers = run_module(node, args.runner, args.module, [cases[i] for i in indices])
        for i, answer in zip(indices, answers):
            results[i] = (run_native(args.native, cases[i], scratch), answer)

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for f in [pool.submit(one_slice, s) for s in slices]:
            f.result()
    return results


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--native", required=True)
    ap.add_argument("--runner", required=True)
    ap.add_argument("--module", required=True)
    ap.add_argument("--node", default="node")
    ap.add_argument("--seed", type=int)
    ap.add_argument("--cases", type=int, default=1000)
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args()

    if not os.access(args.native, os.X_OK):
        print("skipped: the native program %s is not built (cmake --workflow --preset default)" % args.native)
        return SKIP
    node = shutil.which(args.node)
    if not node:
        print("skipped: node is not installed (Debian: nodejs)")
        return SKIP
    args.native = os.path.abspath(args.native)
    seed = args.seed if args.seed is not None else int.from_bytes(os.urandom(6), "big")
    rng = random.Random(seed)
    drawn = [draw_case(rng) for _ in range(args.cases)]
    cases = [w for w, _ in drawn] + FIXED
    print("byte equality: seed %d (--seed %d draws the same cases): %d random cases and %d fixed"
          % (seed, seed, len(drawn), len(FIXED)), flush=True)

    wanted = wanted_kinds()
    scratch = tempfile.mkdtemp(prefix="velt-web-")
    covered = collections.Counter()
    statuses = collections.Counter()
    failures = 0
    try:
        batch, tags = cases, [t for _, t in drawn] + [set()] * len(FIXED)
        for round_ in range(4):
            for i, (native, module) in enumerate(run_cases(node, args, batch, scratch)):
                statuses[native["status"]] += 1
                if native["status"] == 0:
                    covered.update(tags[i])
                if set(native["files"]) - set(INPUT_FILES):
                    covered["files written"] += 1
                why = difference(native, module)
                if why:
                    failures += 1
                    if failures <= 5:
                        print("FAIL velt %s\n  %s" % (" ".join(map(repr, batch[i])), why))
            # A kind the draw reached too seldom gets more cases of its own from the same stream,
            # so that how thin a kind's share of 1000 happens to be never decides the verdict.
            thin = {w for w in wanted if covered[w] < 3}
            if not thin or round_ == 3:
                break
            extra = []
            for _ in range(20000):
                words, t = draw_case(rng)
                if t & thin:
                    extra.append((words, t))
                    if len(extra) >= 12 * len(thin):
                        break
            batch, tags = [w for w, _ in extra], [t for _, t in extra]
            print("more cases for %s: %d" % (", ".join(sorted(thin)), len(extra)), flush=True)
            cases = cases + batch
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("exit statuses: " + ", ".join("%d: %d runs" % kv for kv in sorted(statuses.items())))
    print("good random runs of each kind: " + ", ".join("%s %d" % kv for kv in sorted(covered.items())))
    if failures:
        print("FAIL %d of %d runs differ between the native program and the module (seed %d)"
              % (failures, len(cases), seed))
        return 1
    thin = [w for w in wanted if covered[w] < 3]
    if statuses[2] < 10:
        thin.append("bad arguments (status 2)")
    if thin:
        print("FAIL the random runs reached too few good runs of: " + ", ".join(thin))
        return 1
    print("all %d runs agree byte for byte" % len(cases))
    return 0


if __name__ == "__main__":
    sys.exit(main())
