#!/usr/bin/env python3
"""Runs substitutions whose pattern can match empty on UTF-8 text with Tamzo, and compares the
file it writes with a model that steps whole characters.

Usage: empty_match_utf8.py <tamzo-binary>

After each match of such a pattern the substitution copies the character after the match and
looks for the next match after it; at the end of the line it stops. The model does the same
over the line's characters (bytes that start no UTF-8 character are one character each), with
Python's regular expressions for the same patterns. With `utf8` off every byte is a character,
and the model steps bytes. Exits 0 when every run agrees, 1 when one differs.
"""

import os
import random
import re
import subprocess
import sys
import tempfile

# (Tamzo's pattern, the same pattern for Python): with utf8 on each can match the empty string.
PATTERNS = [
    ("x*", "x*"),
    ("é\\?", "é?"),
    ("[^ ]\\{0,2\\}", "[^ ]{0,2}"),
    ("日*", "日*"),
    ("[a日é]*", "[a日é]*"),
    (".\\{0,1\\}", ".{0,1}"),
    ("^x*", "^x*"),
    ("b*$", "b*$"),
]

# (Tamzo's replacement, Python's): "&" is the match.
REPLACEMENTS = [("-", "-"), ("<&>", "<\\g<0>>")]

# The pieces the lines are made of: ASCII, characters of two, three and four bytes, and bytes
# that start no character (a lone continuation byte, a byte never used, a sequence cut short).
PIECES = [b"a", b"x", b"b", b" ", "é".encode(), "日".encode(), "本".encode(), "😀".encode(),
          b"\x80", b"\xff", "日".encode()[:2]]


def random_lines(rng, count):
    lines = []
    for _ in range(count):
        lines.append(b"".join(rng.choice(PIECES) for _ in range(rng.randint(0, 8))))
    return lines


def model_line(line, pattern, replacement, globally):
    """The substitution over one line given as a str, each character one element."""
    # With utf8 off a pattern such as "é\?" is a byte and an optional byte: it cannot match
    # empty, and nothing is stepped over after its matches.
    can_be_empty = pattern.fullmatch("") is not None
    found = pattern.search(line, 0)
    if not found:
        return line
    out = []
    source = 0
    while True:
        out.append(line[source:found.start()])
        out.append(found.expand(replacement))
        source = found.end()
        if can_be_empty:
            # An empty match must not be found again at the same place: the next character is
            # copied, and the search goes on after it.
            if source == len(line):
                break
            out.append(line[source])
            source += 1
            if source == len(line):
                break
        if not globally:
            break
        found = pattern.search(line, source)
        if not found:
            break
    out.append(line[source:])
    return "".join(out)


def model(lines, pattern, replacement, globally, utf8):
    encoding = ("utf-8", "surrogateescape") if utf8 else ("latin-1", "strict")
    compiled = re.compile(pattern if utf8 else pattern.encode().decode("latin-1"))
    python_replacement = replacement if utf8 else replacement.encode().decode("latin-1")
    out = []
    for line in lines:
        text = line.decode(*encoding)
        out.append(model_line(text, compiled, python_replacement, globally).encode(*encoding))
    return out


def run_tamzo(binary, folder, lines, command, utf8):
    path = os.path.join(folder, "text.txt")
    with open(path, "wb") as f:
        f.write(b"".join(line + b"\n" for line in lines))
    env = {k: v for k, v in os.environ.items() if k not in ("TERM", "EXINIT")}
    env.update(HOME=folder, TMPDIR=folder, TMP=folder, TEMP=folder, LC_ALL="C.UTF-8")
    script = ("" if utf8 else "set noutf8\n") + command + "\nw\nq\n"
    result = subprocess.run([binary, "-e", path], input=script.encode(), stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env=env, cwd=folder, timeout=20)
    with open(path, "rb") as f:
        return f.read().split(b"\n")[:-1], result


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    rng = random.Random(26)
    failures = runs = 0
    with tempfile.TemporaryDirectory() as folder:
        for utf8 in (True, False):
            for pattern, python_pattern in PATTERNS:
                for replacement, python_replacement in REPLACEMENTS:
                    for globally in (True, False):
                        lines = random_lines(rng, 40)
                        command = "%%s/%s/%s/%s" % (pattern, replacement, "g" if globally else "")
                        expected = model(lines, python_pattern, python_replacement, globally,
                                         utf8)
                        got, result = run_tamzo(binary, folder, lines, command, utf8)
                        runs += 1
                        if got == expected and result.returncode == 0:
                            continue
                        failures += 1
                        print("%s (utf8 %s), exit status %d:" %
                              (command, "on" if utf8 else "off", result.returncode))
                        for before, want, have in zip(lines, expected, got):
                            if want != have:
                                print("  %r: model %r, Tamzo %r" % (before, want, have))
                        if len(got) != len(expected):
                            print("  %d lines written, %d expected" % (len(got), len(expected)))
    if failures:
        return 1
    print("%d substitutions agree with the model" % runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
