"""What the checks against the simulator and circuit algebra share: the skip status, failing,
running ngspice in batch mode, and exact linear solving."""

import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile

# The exit status of a check that cannot run here (ctest's SKIP_RETURN_CODE).
SKIP_CODE = 77


def fail(message):
    sys.exit("FAIL " + message)


def find_ngspice():
    """The path of ngspice, or None after saying that the check is skipped."""
    ngspice = shutil.which("ngspice")
    if ngspice is None:
        print("skipped: ngspice is not installed")
    return ngspice


def run_ngspice(ngspice, text, timeout):
    """Runs the netlist text in batch mode in a scratch folder; the finished process, its
    output as text."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "pads.cir")
        with open(path, "w", encoding="ascii") as f:
            f.write(text)
        return subprocess.run([ngspice, "-b", path], capture_output=True, text=True,
                              timeout=timeout, cwd=tmp)


def solve(matrix, rhs):
    """Exact Gaussian elimination: the x of matrix x = rhs, for entries that are Fractions."""
    n = len(rhs)
    a = [row[:] + [rhs[i]] for i, row in enumerate(matrix)]
    for col in range(n):
        pivot = next(r for r in range(col, n) if a[r][col] != 0)
        a[col], a[pivot] = a[pivot], a[col]
        for r in range(n):
            if r != col and a[r][col] != 0:
                f = a[r][col] / a[col][col]
                a[r] = [x - f * y for x, y in zip(a[r], a[col])]
    return [a[i][n] / a[i][i] for i in range(n)]


def csv_tables(text):
    """The tables of velt's CSV report by name, each a list of rows {column: cell}: a line whose
    first cell is "table" is the header of the lines after it, every other line names its table
    in that cell."""
    tables, keys = {}, None
    for cells in csv.reader(io.StringIO(text)):
        if not cells:
            continue
        if cells[0] == "table":
            keys = cells
            continue
        if keys is None or len(cells) != len(keys):
            fail("a CSV line of %d cells under a header of %r" % (len(cells), keys))
        tables.setdefault(cells[0], []).append(dict(zip(keys, cells)))
    return tables
