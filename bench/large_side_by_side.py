#!/usr/bin/env python3
"""Tamzo beside GNU ed, GNU sed and two plain copies, on texts of 1 GB and 100 MB made here.

Usage: large_side_by_side.py <tamzo-binary> [--rounds N] [--large BYTES] [--jobs BYTES]
                             [--line BYTES] [--dir FOLDER]

Three parts, each run for every round (5 by default) in an order that turns from round to
round, the median printed:
  1. loading and writing the large text (1 GB; `w`, `q` from a script): Tamzo's and ed's cpu
     time (user + system, from wait4), and Tamzo's wall time beside that of two plain copies of
     the file, `cp --reflink=never f a; cat f > b` (a load and a write are two copies);
  2. the jobs of side_by_side.py (`g/re/d`, `%s/re/x/g`, `v/re/d`, `g/re/s//x/`) on the jobs
     text (100 MB), cpu time of Tamzo and GNU sed (and of GNU ed with --ed-jobs: ed takes
     minutes for one such job on 100 MB);
  3. one line of 100 MB: load, `s` at its end, write; Tamzo, sed and ed.
Beside each Tamzo figure: its peak resident memory (ru_maxrss) and ed's, against the target of
1 % of the text plus 16 MB.

The texts mix line lengths (empty lines, lines of words up to 200 bytes, every 5,000th line
of 4 to 60 KB, a few of 1 MB). The first round compares what each program leaves (cmp); a
program that fails (a text it refuses, as an editor whose store holds less does) is shown as
"refused" with its exit status, and the rest goes on. Everything is made in a folder under
--dir (TMPDIR, else /tmp), the temporary files too, and removed at the end: about five times
the large text's size of disk. Nothing is built and nothing is asserted; build Tamzo in
Release first.
"""

import argparse
import filecmp
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

WORDS = ("the License of this program is free software you can redistribute it and or modify "
         "under terms GNU General Public as published by Free Foundation").split()

# name, Tamzo and ed commands (before "w" and "q"), sed script.
JOBS = [
    ("g/re/d", "g/License/d", "g/License/d", "/License/d"),
    ("%s/re/x/g", "%s/the/THE/g", ",s/the/THE/g", "s/the/THE/g"),
    ("v/re/d", "v/License/d", "v/License/d", "/License/!d"),
    ("g/re/s//x/", "g/License/s//LICENCE/", "g/License/s//LICENCE/", "/License/s//LICENCE/"),
]


def make_text(path, size, seed):
    """A text of about size bytes, written in pieces of about 1 MB."""
    rng = random.Random(seed)
    # A pool of lines to draw from keeps the making fast; the long ones are made apart.
    pool = []
    for _ in range(4096):
        n = rng.choice((0, rng.randint(1, 40), rng.randint(20, 90), rng.randint(60, 200)))
        line = " ".join(rng.choice(WORDS) for _ in range(n // 5 + 1))[:n]
        pool.append(line.encode() + b"\n")
    long_lines = [(" ".join(rng.choice(WORDS) for _ in range(n // 5 + 1))[:n]).encode() + b"\n"
                  for n in (4000, 17000, 60000)]
    huge = (b"the License " * 90000)[:1000000] + b"\n"
    written, count = 0, 0
    with open(path, "wb") as f:
        while written < size:
            chunk = []
            chunk_bytes = 0
            while chunk_bytes < 1 << 20 and written + chunk_bytes < size:
                count += 1
                if count % 5000 == 0:
                    line = long_lines[count // 5000 % 3]
                elif count % 700001 == 0:
                    line = huge
                else:
                    line = pool[rng.randrange(4096)]
                chunk.append(line)
                chunk_bytes += len(line)
            f.write(b"".join(chunk))
            written += chunk_bytes
    return written


def make_one_line(path, size):
    piece = b"the License of one long line "
    with open(path, "wb") as f:
        left = size - len(b"END\n")
        block = piece * (1048576 // len(piece))
        while left > 0:
            part = block[:left]
            f.write(part)
            left -= len(part)
        f.write(b"END\n")


class Run:
    def __init__(self, cpu, wall, rss_kb, status):
        self.cpu, self.wall, self.rss_kb, self.status = cpu, wall, rss_kb, status


# A child of this script starts with the script's own pages counted in its peak resident memory:
# GNU time, a small program, starts the measured one and tells its peak (%M, in KB) instead.
TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None


def run(argv, stdin_text, env, cwd):
    """cpu (user + system of the process and what it waited for), wall and peak memory."""
    peak_file = None
    if TIME:
        peak_file = os.path.join(cwd, "peak-rss")
        argv = [TIME, "-o", peak_file, "-f", "%M"] + argv
    start = time.monotonic()
    process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, env=env, cwd=cwd)
    process.stdin.write(stdin_text.encode())
    process.stdin.close()
    err = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    rss_kb = usage.ru_maxrss
    if peak_file:
        with open(peak_file) as f:
            rss_kb = int(f.read().split()[-1])
        os.remove(peak_file)
    status = os.waitstatus_to_exitcode(status)
    if err and TIME and status != 0:
        # GNU time adds a line of its own about the exit status.
        err = b"\n".join(l for l in err.splitlines() if not l.startswith(b"Command exited"))
    result = Run(usage.ru_utime + usage.ru_stime, wall, rss_kb, status)
    result.err = err.decode("latin-1").strip().splitlines()[-1:] if err else []
    return result


def copies(source, folder):
    """Wall seconds of `cp --reflink=never f a; cat f > b`."""
    a, b = os.path.join(folder, "copy-a"), os.path.join(folder, "copy-b")
    start = time.monotonic()
    subprocess.run("cp --reflink=never '%s' '%s'; cat '%s' > '%s'" % (source, a, source, b),
                   shell=True, check=True)
    wall = time.monotonic() - start
    os.remove(a)
    os.remove(b)
    return wall


def median(values):
    return statistics.median(values) if values else float("nan")


def ratio(mine, other, ok=True):
    """Tamzo's figure over the other's; none for a run Tamzo refused (it did not do the work)."""
    if not ok:
        return "refused"
    return "%.2fx" % (mine / other) if other > 0 else "-"


def label(size):
    return "%.3g GB" % (size / 1e9) if size >= 1e9 else "%.3g MB" % (size / 1e6)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tamzo")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--large", type=int, default=1000 * 1000 * 1000)
    parser.add_argument("--jobs", type=int, default=100 * 1000 * 1000)
    parser.add_argument("--line", type=int, default=100 * 1000 * 1000)
    parser.add_argument("--dir", default=os.environ.get("TMPDIR") or "/tmp")
    parser.add_argument("--ed-jobs", action="store_true",
                        help="run GNU ed on the four jobs too (minutes each on 100 MB)")
    args = parser.parse_args()
    tamzo = os.path.abspath(args.tamzo)
    for tool in ("sed", "ed", "cp", "cat", "cmp"):
        if shutil.which(tool) is None:
            print("%s is not installed" % tool, file=sys.stderr)
            return 2

    work = tempfile.mkdtemp(prefix="tamzo-large-", dir=args.dir)
    env = {k: v for k, v in os.environ.items() if k not in ("TERM", "EXINIT")}
    env.update(HOME=work, TMPDIR=work, TMP=work, TEMP=work)
    try:
        large = os.path.join(work, "large.txt")
        jobs_text = os.path.join(work, "jobs.txt")
        line_text = os.path.join(work, "line.txt")
        t0 = time.monotonic()
        large_size = make_text(large, args.large, 1)
        jobs_size = make_text(jobs_text, args.jobs, 2)
        make_one_line(line_text, args.line)
        print("texts made in %.0f s: %s (%d bytes), %s (%d bytes), one line of %s; %d rounds"
              % (time.monotonic() - t0, label(large_size), large_size, label(jobs_size),
                 jobs_size, label(args.line), args.rounds))
        print("cpu: user + system seconds of the whole process (median); rss: its peak, MB%s"
              % ("" if TIME else " (no /usr/bin/time: the peak includes this script's own)"))
        refusals = []

        def target_mb(size):
            return size * 0.01 / 1e6 + 16

        def note_refusal(what, result):
            refusals.append("%s: exit status %d%s" % (what, result.status,
                                                      (": " + result.err[0]) if result.err else ""))

        # 1. Load and write the large text.
        times = {"tamzo": [], "ed": [], "copies": []}
        for r in range(args.rounds):
            order = ["tamzo", "ed", "copies"]
            order = order[r % 3:] + order[:r % 3]
            for tool in order:
                if tool == "copies":
                    times["copies"].append(copies(large, work))
                    continue
                argv = [tamzo, "-e", large] if tool == "tamzo" else ["ed", "-s", large]
                result = run(argv, "w\nq\n", env, work)
                if result.status != 0 and r == 0:
                    note_refusal("%s, load and write %s" % (tool, label(large_size)), result)
                times[tool].append(result)
        print()
        print("load and write %s (w, q)" % label(large_size))
        ok = all(x.status == 0 for x in times["tamzo"])
        t_cpu = median([x.cpu for x in times["tamzo"]])
        e_cpu = median([x.cpu for x in times["ed"]])
        t_wall = median([x.wall for x in times["tamzo"]])
        c_wall = median(times["copies"])
        print("  tamzo cpu %8.2f s, ed cpu %8.2f s; tamzo to ed: %s (target at most 0.5x)"
              % (t_cpu, e_cpu, ratio(t_cpu, e_cpu, ok)))
        print("  tamzo wall %7.2f s, two copies %6.2f s; tamzo to copies: %s (target at most 1.5x)"
              % (t_wall, c_wall, ratio(t_wall, c_wall, ok)))
        print("  rss: tamzo %.1f MB, ed %.1f MB; target %.1f MB (1 %% of the text + 16 MB)"
              % (max(x.rss_kb for x in times["tamzo"]) / 1024,
                 max(x.rss_kb for x in times["ed"]) / 1024, target_mb(large_size)))

        # 2. The jobs, and 3. the one line, on fresh copies.
        line_job = ("one line: s at its end", "s/END$/DONE/", "s/END$/DONE/", "s/END$/DONE/")
        table = []
        for job in JOBS + [line_job]:
            name, tamzo_command, ed_command, sed_script = job
            source = line_text if job is line_job else jobs_text
            size = args.line if job is line_job else jobs_size
            tools = ["tamzo", "sed", "ed"] if job is line_job or args.ed_jobs else ["tamzo", "sed"]
            results = {tool: [] for tool in tools}
            for r in range(args.rounds):
                order = tools[r % len(tools):] + tools[:r % len(tools)]
                left = {}
                for tool in order:
                    path = os.path.join(work, tool + ".txt")
                    shutil.copyfile(source, path)
                    if tool == "tamzo":
                        result = run([tamzo, "-e", path], tamzo_command + "\nw\nq\n", env, work)
                    elif tool == "ed":
                        result = run(["ed", "-s", path], ed_command + "\nw\nq\n", env, work)
                    else:
                        result = run(["sed", "-i", sed_script, path], "", env, work)
                    results[tool].append(result)
                    if r == 0:
                        if result.status != 0:
                            note_refusal("%s, %s on %s" % (tool, name, label(size)), result)
                        left[tool] = path + ".first"
                        os.replace(path, left[tool])
                    else:
                        os.remove(path)
                if r == 0:
                    for tool in tools[1:]:
                        if not filecmp.cmp(left["tamzo"], left[tool], shallow=False):
                            refusals.append("%s: tamzo leaves a different text from %s"
                                            % (name, tool))
                    for path in left.values():
                        os.remove(path)
            table.append((name, size, results))
        print()
        print("%-24s %8s %9s %9s %9s %8s %8s %8s %8s %8s"
              % ("job", "text", "tamzo", "sed", "ed", "vs sed", "vs ed", "rss", "ed rss",
                 "target"))
        for name, size, results in table:
            t = median([x.cpu for x in results["tamzo"]])
            s = median([x.cpu for x in results["sed"]])
            ok = all(x.status == 0 for x in results["tamzo"])
            if "ed" in results:
                e = median([x.cpu for x in results["ed"]])
                ed_columns = "%9.3f" % e, ratio(t, e, ok), "%8.1f" % (
                    max(x.rss_kb for x in results["ed"]) / 1024)
            else:
                ed_columns = "-", "-", "-"
            print("%-24s %8s %9.3f %9.3f %9s %8s %8s %8.1f %8s %8.1f"
                  % (name, label(size), t, s, ed_columns[0], ratio(t, s, ok), ed_columns[1],
                     max(x.rss_kb for x in results["tamzo"]) / 1024, ed_columns[2],
                     target_mb(size)))
        print("(targets: the four jobs at most 1.0x sed; rss at most the target)")
        for line in refusals:
            print("note: " + line)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
