#!/usr/bin/env python3
"""Bracketed paste against ":r" of the same text, side by side.

    python3 bench/paste_side_by_side.py build/tamzo [rounds]

The editor runs on a pseudo-terminal in visual mode on an empty file. One job pastes the text
(between the markers a terminal sends) and undoes it, a number of times, and quits; the other
reads the same text from a file with ":r" and undoes it as often; a third only starts and
quits, and its cost is taken off the other two. Each job's cpu time (user and system, from
wait4, which counts in clock ticks: hence the repetitions) is measured over the rounds and the
medians are printed per repetition, with the paste's ratio to ":r", and so are the whole
process's (start, every repetition and exit: what the target of at most 2x is about). Two
texts: 1.5 MB and 10 MB (which a store of 1,023 blocks of 2 KB does not hold: the paste is then
read to its end and refused whole, ":r" stops reading at the refusal; the text stays as it was).
Before the rounds, one paste and one ":r" of each text are written out with ":w" and compared
with the text, so that the figures are seen to be of a paste taken whole.
Build Tamzo in Release first; this script builds nothing and asserts nothing.
"""
import os
import pty
import select
import statistics
import sys
import tempfile
import time


def text_of(size):
    line = "pasted text of a benchmark, line %07d, with some words after it\n"
    out, i = [], 0
    total = 0
    while total < size:
        piece = line % i
        out.append(piece)
        total += len(piece)
        i += 1
    return "".join(out).encode()


def drain(fd, seconds):
    """Reads the editor's output until it has been quiet for the time."""
    end = time.time() + seconds
    while True:
        r, _, _ = select.select([fd], [], [], max(0.0, end - time.time()))
        if not r:
            return
        try:
            if not os.read(fd, 1 << 16):
                return
        except OSError:
            return
        end = time.time() + seconds


def send(fd, data):
    view = memoryview(data)
    while view:
        r, w, _ = select.select([fd], [fd], [], 5)
        if r:
            try:
                os.read(fd, 1 << 16)
            except OSError:
                return
        if w:
            n = os.write(fd, view[:65536])
            view = view[n:]


def run(editor, folder, keys):
    """cpu seconds the editor took for the keys (sent after it started), start and exit included."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm",
               "HOME": folder, "TMPDIR": folder, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        os.execve(editor, [editor, "empty.txt"], env)
    drain(fd, 0.3)
    for piece in keys:
        send(fd, piece)
        drain(fd, 0.05)
    _, status, usage = os.wait4(pid, 0)
    os.close(fd)
    return usage.ru_utime, usage.ru_stime


def landed(editor, folder, first, data):
    """What one paste (or ":r") left in the text, written out and set beside the text."""
    out = os.path.join(folder, "landed.txt")
    if os.path.exists(out):
        os.remove(out)
    run(editor, folder, [first, b":w! landed.txt\r", b":q!\r"])
    if not os.path.exists(out):
        return "nothing written"
    with open(out, "rb") as f:
        got = f.read()
    # The empty text's own line may stay before or after what came in.
    if got.strip(b"\n") == data.strip(b"\n"):
        return "taken whole"
    return "%d bytes of the %d" % (len(got), len(data))


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    editor = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory(prefix="tamzo-paste-bench") as folder:
        open(os.path.join(folder, "empty.txt"), "wb").close()
        print("cpu seconds per paste or read; user is the editor's own work, system mostly the")
        print("kernel moving the pasted bytes through the pseudo-terminal (4 KB a read)")
        print("%-8s %-6s %10s %10s %8s" % ("text", "cpu", "paste", ":r", "ratio"))
        for size, label, times in ((1536 * 1024, "1.5 MB", 20), (10 * 1024 * 1024, "10 MB", 4)):
            data = text_of(size)
            with open(os.path.join(folder, "big.txt"), "wb") as f:
                f.write(data)
            pasted = b"\x1b[200~" + data.replace(b"\n", b"\r") + b"\x1b[201~"
            quit_keys = b":q!\r"
            print("%-8s check  paste: %s; :r: %s"
                  % (label, landed(editor, folder, pasted, data),
                     landed(editor, folder, b":r big.txt\r", data)))
            base, paste, read = [], [], []
            for _ in range(rounds):
                base.append(run(editor, folder, [quit_keys]))
                paste.append(run(editor, folder, [pasted, b"u"] * times + [quit_keys]))
                read.append(run(editor, folder, [b":r big.txt\r", b"u"] * times + [quit_keys]))
            for kind, pick in (("user", lambda t: t[0]), ("system", lambda t: t[1]),
                               ("total", lambda t: t[0] + t[1])):
                b = statistics.median(pick(t) for t in base)
                p = max(statistics.median(pick(t) for t in paste) - b, 1e-6) / times
                r = max(statistics.median(pick(t) for t in read) - b, 1e-6) / times
                print("%-8s %-6s %10.4f %10.4f %8.2f" % (label, kind, p, r, p / r))
            # The whole process, start and exit included: user + system of every repetition.
            p = statistics.median(t[0] + t[1] for t in paste)
            r = statistics.median(t[0] + t[1] for t in read)
            print("%-8s %-6s %10.4f %10.4f %8.2f  (whole process, %d repetitions; target at "
                  "most 2x)" % (label, "all", p, r, p / r, times))
    return 0


if __name__ == "__main__":
    sys.exit(main())
