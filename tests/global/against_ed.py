#!/usr/bin/env python3
"""Runs global commands with Tamzo and with GNU ed on the same lines and compares the texts.

Usage: against_ed.py <tamzo-binary>

Each case is a command that both command languages read the same way, or a pair of commands
when they spell it differently (ed's "j" joins as Tamzo's "j!" does); the file each program
leaves must hold the same lines (Tamzo's line ends are read as plain line feeds).
Exits 0 when every case agrees, 1 when one differs, 77 when ed is not installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile

TEXT = ["a1", "b", "a2", "c"]

# (lines, command): the walk must visit each line still marked, in the order they were marked.
CASES = [
    (TEXT, "g/a/d"),
    (TEXT, "v/a/d"),
    (TEXT, "g/a/+1d"),
    (TEXT, "g/[bc]/-1d"),
    (TEXT + ["d"], "g/a/.,+1d"),
    (["a", "x", "b", "x", "e"], "g/x/-1,.d"),
    (TEXT, "g/a/t$"),
    (TEXT, "g/a/t."),
    (TEXT, "g/a/t0"),
    (TEXT, "g/a/m$"),
    (TEXT, "g/a/m0"),
    (["a", "b", "c", "d"], "g/^/m0"),
    (TEXT + ["d"], "g/a/+1m0"),
    (TEXT, "g/b/m$"),
    (TEXT, "2,$g/a/d"),
    (TEXT, "g/a/s/a/X/"),
    (TEXT, "g/./s/$/!/"),
    (["a", "a", "a", "b"], "g/a/+1d"),
    (["a", "b", "a", "b", "a"], "g/b/.-1,.+1d"),
    # A join takes the marks of the lines it joins away, an empty last line's too: the walk
    # never comes back to the joined line.
    (["x", "", "y"], ("g/^x*$/j", "g/^x*$/j!")),
    (["a", "", "", "b", "", "c"], ("g/^$/j", "g/^$/j!")),
    (["", "", "x", "", ""], ("g/^/j", "g/^/j!")),
    (["a", "", "", "b", "", "c"], ("g/^$/.,+1j", "g/^$/.,+1j!")),
    (["a", "", "b", "", "", "c"], ("g/^/.,+1j", "g/^/.,+1j!")),
    (["", "", "", ""], ("g/^$/j", "g/^$/j!")),
]


def run_ed(folder, lines, command):
    path = os.path.join(folder, "ed.txt")
    with open(path, "w") as f:
        f.write("".join(line + "\n" for line in lines))
    script = command + "\nw\nq\n"
    subprocess.run(["ed", "-s", path], input=script.encode(), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=20)
    with open(path, "rb") as f:
        return f.read().decode("latin-1").split("\n")[:-1]


def run_tamzo(binary, folder, lines, command):
    path = os.path.join(folder, "tamzo.txt")
    with open(path, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("latin-1"))
    env = {k: v for k, v in os.environ.items() if k not in ("TERM", "EXINIT")}
    env.update(HOME=folder, TMPDIR=folder, TMP=folder, TEMP=folder)
    script = command + "\nw\nq\n"
    subprocess.run([binary, "-e", path], input=script.encode(), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=env, cwd=folder, timeout=20)
    with open(path, "rb") as f:
        return f.read().decode("latin-1").replace("\r\n", "\n").split("\n")[:-1]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    if shutil.which("ed") is None:
        print("ed is not installed: skipped")
        return 77
    binary = os.path.abspath(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for lines, command in CASES:
            ed_command, tamzo_command = command if isinstance(command, tuple) else (command,) * 2
            expected = run_ed(folder, lines, ed_command)
            got = run_tamzo(binary, folder, lines, tamzo_command)
            if got != expected:
                failures += 1
                print("%s (Tamzo: %s) on %s: ed leaves %s, Tamzo leaves %s"
                      % (ed_command, tamzo_command, lines, expected, got))
    if failures:
        return 1
    print("%d global commands agree with ed" % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
