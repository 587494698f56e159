"""What the checks against the simulator and circuit algebra share: the skip status, failing,
and running ngspice in batch mode."""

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
