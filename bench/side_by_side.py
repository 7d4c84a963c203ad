#!/usr/bin/env python3
"""Runs the same ex jobs with Tamzo, GNU sed and GNU ed on one text and prints cpu ratios.

Usage: side_by_side.py <tamzo-binary> [rounds]

The text is the GPL-3 licence text as Debian ships it, repeated 45 times (about 1.5 MB,
30,330 lines); without that file, lines of the same sort are generated. Each round runs every
job with every program on a fresh copy, in an order that alternates from round to round, and
takes the cpu time (user + system) of the whole process. The medians and their ratios are
printed; the edited files are compared, so that the three programs are seen to do the same
work. Nothing is built and nothing is asserted.
"""

import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

LICENCE = "/usr/share/common-licenses/GPL-3"
REPEATS = 45

# name, Tamzo and ed commands (before "w" and "q"), sed script (None: no sed form).
JOBS = [
    ("g/re/d", "g/License/d", "g/License/d", "/License/d"),
    ("%s/re/x/g", "%s/the/THE/g", ",s/the/THE/g", "s/the/THE/g"),
    ("v/re/d", "v/License/d", "v/License/d", "/License/!d"),
    ("g/re/s//x/", "g/License/s//LICENCE/", "g/License/s//LICENCE/", "/License/s//LICENCE/"),
    ("w+q load/write", "", "", None),
]


def make_text(path):
    if os.path.exists(LICENCE):
        with open(LICENCE, "rb") as f:
            one = f.read()
    else:
        words = ("the License of this program is free software you can redistribute it and "
                 "or modify under terms GNU General Public as published by Free Foundation")
        rng = random.Random(3)
        words = words.split()
        lines = [" ".join(rng.choice(words) for _ in range(rng.randint(0, 12)))
                 for _ in range(674)]
        one = ("\n".join(lines) + "\n").encode()
    with open(path, "wb") as f:
        for _ in range(REPEATS):
            f.write(one)


def run(argv, stdin_text, env, cwd):
    """Runs one process and returns its cpu seconds (user + system)."""
    process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=env, cwd=cwd)
    process.stdin.write(stdin_text.encode())
    process.stdin.close()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError("%s exited with %d" % (argv[0], process.returncode))
    return usage.ru_utime + usage.ru_stime


def plain(path):
    with open(path, "rb") as f:
        return f.read().replace(b"\r\n", b"\n")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    tamzo = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    for tool in ("sed", "ed"):
        if shutil.which(tool) is None:
            print("%s is not installed" % tool, file=sys.stderr)
            return 2
    # HOME and the temporary folder lie on the same disk as the text.
    work = tempfile.mkdtemp(prefix="tamzo-side-by-side-")
    env = {k: v for k, v in os.environ.items() if k not in ("TERM", "EXINIT")}
    env.update(HOME=work, TMPDIR=work, TMP=work, TEMP=work)
    source = os.path.join(work, "text")
    make_text(source)
    size = os.path.getsize(source)
    with open(source, "rb") as f:
        line_count = f.read().count(b"\n")
    print("text: %d bytes, %d lines; %d rounds; cpu seconds per process (median)"
          % (size, line_count, rounds))

    times = {(job[0], tool): [] for job in JOBS for tool in ("tamzo", "sed", "ed")}
    try:
        for r in range(rounds):
            for name, tamzo_command, ed_command, sed_script in JOBS:
                tools = ["tamzo", "sed", "ed"] if sed_script is not None else ["tamzo", "ed"]
                # Alternate who goes first, so that no program always meets a warm or a
                # cold cache.
                shift = r % len(tools)
                tools = tools[shift:] + tools[:shift]
                results = {}
                for tool in tools:
                    path = os.path.join(work, tool + ".txt")
                    shutil.copyfile(source, path)
                    if tool == "tamzo":
                        script = (tamzo_command + "\n" if tamzo_command else "") + "w\nq\n"
                        cpu = run([tamzo, "-e", path], script, env, work)
                    elif tool == "ed":
                        script = (ed_command + "\n" if ed_command else "") + "w\nq\n"
                        cpu = run(["ed", "-s", path], script, env, work)
                    else:
                        cpu = run(["sed", "-i", sed_script, path], "", env, work)
                    times[(name, tool)].append(cpu)
                    results[tool] = plain(path)
                if r == 0:
                    for tool, text in results.items():
                        if text != results["ed"]:
                            print("%s: %s leaves a different text from ed" % (name, tool))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("%-16s %9s %9s %9s %10s %10s" % ("job", "tamzo", "sed", "ed", "vs sed", "vs ed"))
    for name, _, _, sed_script in JOBS:
        t = statistics.median(times[(name, "tamzo")])
        e = statistics.median(times[(name, "ed")])
        if sed_script is not None:
            s = statistics.median(times[(name, "sed")])
            sed_column = "%9.4f" % s
            sed_ratio = "%9.2fx" % (t / s) if s > 0 else "%10s" % "-"
        else:
            sed_column = "%9s" % "-"
            sed_ratio = "%10s" % "-"
        ed_ratio = "%9.2fx" % (t / e) if e > 0 else "%10s" % "-"
        print("%-16s %9.4f %s %9.4f %s %s" % (name, t, sed_column, e, sed_ratio, ed_ratio))
    per_byte = statistics.median(times[("w+q load/write", "tamzo")]) / size * 1e9
    print("tamzo load and write: %.2f ns of cpu per byte of text" % per_byte)
    return 0


if __name__ == "__main__":
    sys.exit(main())
