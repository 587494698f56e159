"""The worked examples of the README, run: every block that starts with "$ velt ...", and every
block after a paragraph that ends in ":" and names one `velt design ...` or `velt minloss ...`
command, must be what the built velt prints for that command, line for line; a line "..."
stands for any lines the README leaves out.

Usage: readme_examples_test.py VELT_BINARY README.md"""

import os
import re
import shlex
import subprocess
import sys
import tempfile


def blocks(text):
    """(command, expected lines) of every example."""
    lines = text.splitlines()
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        command = None
        # A paragraph that ends in ":" and names one command in backquotes, then a block.
        if line.endswith(":") and i + 2 < len(lines) and lines[i + 1] == "" and \
                lines[i + 2].startswith("    ") and not lines[i + 2].startswith("    $ "):
            start = i
            while start > 0 and lines[start - 1].strip() and not lines[start - 1].startswith(" "):
                start -= 1
            paragraph = " ".join(lines[start:i + 1])
            named = re.findall(r"`(velt (?:design|minloss) [^`]+)`", paragraph)
            if len(named) == 1:
                command, i = named[0], i + 2
        if command is not None:
            pass
        elif line.startswith("    $ velt "):
            command = line[6:]
            i += 1
            while command.endswith("\\") and i < len(lines):
                command = command[:-1] + " " + lines[i].strip()
                i += 1
        else:
            i += 1
            continue
        expected = []
        while i < len(lines) and lines[i].startswith("    ") and not lines[i].startswith("    $ "):
            expected.append(lines[i][4:])
            i += 1
        # A block of several commands holds them one after another.
        out.append((command, expected))
    return out


def matches(expected, got):
    pattern = ""
    for line in expected:
        pattern += r"(?:.*\n)*?" if line == "..." else re.escape(line) + r"\n"
    return re.fullmatch(pattern + (r"(?:.*\n)*" if expected and expected[-1] == "..." else ""),
                        got) is not None


def main():
    velt, readme = sys.argv[1], sys.argv[2]
    with open(readme, encoding="utf-8") as f:
        examples = blocks(f.read())
    errors = []
    with tempfile.TemporaryDirectory() as tmp:
        for command, expected in examples:
            words = shlex.split(command.split("|")[0])
            pipe = command.split("|", 1)[1] if "|" in command else None
            proc = subprocess.run([velt] + words[1:], capture_output=True, text=True, cwd=tmp)
            got = proc.stdout + proc.stderr
            if pipe:
                got = subprocess.run(pipe, shell=True, input=got, capture_output=True,
                                     text=True).stdout
            if not matches(expected, got):
                errors.append("%s:\n--- README\n%s\n--- velt\n%s" % (
                    command, "\n".join(expected), got))
    for e in errors:
        print("FAIL " + e)
    if errors:
        return 1
    if len(examples) < 5:
        print("FAIL only %d examples found in %s" % (len(examples), readme))
        return 1
    print("%d examples of the README print as they stand" % len(examples))
    return 0


if __name__ == "__main__":
    sys.exit(main())
