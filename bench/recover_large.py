#!/usr/bin/env python3
"""The preserve helper and tmzrec on one large temporary file: their wall time, cpu time and
largest resident memory.

Usage: recover_large.py <build-folder> [megabytes] [rounds]

Writes a temporary file in the tree layout (tests/recover/tree_layout.py) holding a text of the
given size (1024 MB by default) of short lines with a few lines of a megabyte among them, in a
scratch folder beside the build, block by block so that the text is never whole in memory
here either. Then, each round: tmzprsv preserves it with CR LF and with LF line ends, and
tmzrec gets it back as a killed editor's leftover (checking it whole, then copying it). The
copies are checked by size and checksum against the text written; medians are printed.
Nothing is asserted.
"""

import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "recover"))
import tree_layout  # noqa: E402
from tree_layout import BLOCK, INDEX_ENTRIES  # noqa: E402


def text_pieces(size):
    """The text in pieces of BLOCK bytes (the last one shorter), every line ended."""
    line = b"a line of the large text that the preserve helper copies out, %08d\n"
    pending = bytearray()
    written = 0
    number = 0
    while written < size:
        number += 1
        pending += line % number if number % 50000 else b"m" * (1 << 20) + b"\n"
        while len(pending) >= BLOCK and written + BLOCK <= size:
            yield bytes(pending[:BLOCK])
            del pending[:BLOCK]
            written += BLOCK
        if written + len(pending) >= size:
            break
    if pending:
        yield bytes(pending)


def write_large(path, size, name):
    """Text blocks at 2, 3, ... in text order, the index blocks after them; returns the text's
    bytes, its checksum with LF and with CR LF line ends."""
    entries = []
    lf, crlf = hashlib.sha256(), hashlib.sha256()
    total = feeds = 0
    with open(path, "wb") as f:
        f.seek(2 * BLOCK)
        for piece in text_pieces(size):
            f.write(piece.ljust(BLOCK, b"\0"))
            count = piece.count(b"\n")
            entries.append((2 + len(entries), len(piece), count))
            lf.update(piece)
            crlf.update(piece.replace(b"\n", b"\r\n"))
            total += len(piece)
            feeds += count
        number = 2 + len(entries)
        depth = 0
        while len(entries) > 1 or depth == 0:
            depth += 1
            above = []
            for k in range(0, len(entries), INDEX_ENTRIES):
                group = entries[k:k + INDEX_ENTRIES]
                f.write(tree_layout.index_block(depth, group))
                above.append((number, sum(e[1] for e in group), sum(e[2] for e in group)))
                number += 1
            entries = above
        f.seek(0)
        f.write(tree_layout.root_block(0, entries[0][0], depth, total, feeds))
        f.write(tree_layout.name_block(name))
    return total, lf.hexdigest(), crlf.hexdigest()


def run(argv, env):
    """Wall seconds, cpu seconds and the largest resident set (KB) of one run, as
    /usr/bin/time sees them (a child forked from this script would count its memory)."""
    done = subprocess.run(["/usr/bin/time", "-f", "%e %U %S %M"] + argv, env=env,
                          capture_output=True)
    if done.returncode != 0:
        raise SystemExit("%s failed: %s" % (argv[0], done.stderr.decode(errors="replace")))
    wall, user, system, rss = done.stderr.decode().split()[-4:]
    return float(wall), float(user) + float(system), int(rss)


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(1 << 20):
            h.update(chunk)
    return h.hexdigest()


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    build = sys.argv[1]
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 1024
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    tmzprsv, tmzrec = os.path.join(build, "tmzprsv"), os.path.join(build, "tmzrec")
    scratch = tempfile.mkdtemp(prefix="recover_large_", dir=os.path.dirname(os.path.abspath(build)))
    try:
        home, tmp = os.path.join(scratch, "home"), os.path.join(scratch, "tmp")
        os.makedirs(home)
        os.makedirs(tmp)
        env = dict(os.environ, HOME=home, TMP=tmp, TEMP=tmp, TMPDIR=tmp)
        edited = os.path.join(scratch, "large.txt")
        temp = os.path.join(scratch, "tmz_1.1")
        size, lf, crlf = write_large(temp, megabytes << 20, edited)
        print("text of %d bytes, temporary file of %d bytes" % (size, os.path.getsize(temp)))
        # A process id that no longer runs, for tmzrec's leftover.
        gone = subprocess.Popen(["true"])
        gone.wait()
        figures = {}
        for _ in range(rounds):
            for ends, expected in (("crlf", crlf), ("lf", lf)):
                figures.setdefault("tmzprsv " + ends, []).append(
                    run([tmzprsv, "-Tamzo died", temp, ends], env))
                copy = os.path.join(home, ".tamzo-preserve")
                made = [n for n in os.listdir(copy) if n != "Index"]
                if digest(os.path.join(copy, made[0])) != expected:
                    raise SystemExit("the preserved copy is not the text")
                shutil.rmtree(copy)
            leftover = os.path.join(tmp, "tmz_%x.1" % gone.pid)
            os.link(temp, leftover)
            out = os.path.join(scratch, "out.txt")
            figures.setdefault("tmzrec (leftover)", []).append(
                run([tmzrec, edited, out], env))
            if digest(out) != crlf:
                raise SystemExit("tmzrec's copy is not the text")
            os.unlink(out)
        print("%-20s %10s %10s %14s" % ("", "wall s", "cpu s", "max RSS KB"))
        for label, runs in figures.items():
            print("%-20s %10.2f %10.2f %14d" % (label, statistics.median(r[0] for r in runs),
                                               statistics.median(r[1] for r in runs),
                                               max(r[2] for r in runs)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
