#!/usr/bin/env python3
"""Runs one ex-script case against the real editor binary.

Usage: run_case.py <tamzo-binary> <case.ex> <full|reduced>

The case format is described in tests/ex/README.md. The binary runs in a fresh scratch
folder with standard input taken from the case; afterwards its standard output, exit
status and the files it left are compared with what the case expects. Exit status 0 means
the case passed (or does not apply to this configuration), 1 that it failed, 2 that the
case file itself is malformed.
"""

import difflib
import os
import resource
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 20


class CaseError(Exception):
    """The case file is malformed."""


def decode_escapes(text):
    """Decodes \\xNN, \\r, \\n, \\t, \\e and \\\\ into bytes; other bytes stay as they are."""
    out = bytearray()
    raw = text.encode("latin-1")
    i = 0
    while i < len(raw):
        c = raw[i]
        if c != 0x5C or i + 1 >= len(raw):
            out.append(c)
            i += 1
            continue
        n = raw[i + 1]
        if n == ord("x"):
            digits = raw[i + 2:i + 4].decode("latin-1")
            if len(digits) != 2 or any(d not in "0123456789abcdefABCDEF" for d in digits):
                raise CaseError("bad \\x escape in %r" % text)
            out.append(int(digits, 16))
            i += 4
            continue
        table = {ord("r"): 0x0D, ord("n"): 0x0A, ord("t"): 0x09, ord("e"): 0x1B, 0x5C: 0x5C}
        if n not in table:
            raise CaseError("unknown escape \\%c in %r" % (n, text))
        out.append(table[n])
        i += 2
    return bytes(out)


class Section:
    def __init__(self, kind, words, lineno):
        self.kind = kind
        self.words = words
        self.lineno = lineno
        self.lines = []

    def has(self, word):
        return word in self.words[1:] if self.kind in ("file", "expect-file") else word in self.words

    def body(self):
        """The body as bytes: each line ends in LF, then the header's flags apply."""
        escapes = self.has("escapes")
        data = b""
        for line in self.lines:
            data += (decode_escapes(line) if escapes else line.encode("latin-1")) + b"\n"
        if self.has("noeol") and data.endswith(b"\n"):
            data = data[:-1]
        if self.has("crlf"):
            data = data.replace(b"\n", b"\r\n")
        return data


KINDS = {"args", "file", "mkdir", "fifo", "chmod", "symlink", "needs", "stdin", "stdout", "expect-file", "exit", "env",
         "only", "keep-temp", "stderr", "limit"}


def parse_case(path):
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    sections = []
    current = None
    for number, line in enumerate(lines, 1):
        if line.endswith("\r"):
            raise CaseError("%s:%d: case files use LF line ends" % (path, number))
        if line.startswith("=== "):
            # Shell rules, so that a name with blanks can be quoted: === file "my notes"
            words = shlex.split(line[4:])
            if not words or words[0] not in KINDS:
                raise CaseError("%s:%d: unknown section %r" % (path, number, line))
            current = Section(words[0], words[1:], number)
            sections.append(current)
        elif current is None:
            if line.strip() and not line.startswith("#"):
                raise CaseError("%s:%d: text before the first section" % (path, number))
        else:
            current.lines.append(line)
    return sections


def safe_name(root, name):
    """Joins a case-relative name onto the scratch root, refusing anything that escapes it."""
    full = os.path.normpath(os.path.join(root, name))
    if not (full + os.sep).startswith(root + os.sep):
        raise CaseError("file name %r leaves the scratch folder" % name)
    return full


def show_bytes(data):
    return data.decode("latin-1").splitlines(keepends=True)


def diff(expected, actual, what):
    lines = difflib.unified_diff(
        [repr(l)[1:-1] + "\n" for l in show_bytes(expected)],
        [repr(l)[1:-1] + "\n" for l in show_bytes(actual)],
        fromfile="expected " + what, tofile="actual " + what, lineterm="\n")
    return "".join(lines)


def check_contains(expected_lines, actual, what, failures):
    """Each expected line must appear as a substring of a later actual line, in order."""
    actual_lines = actual.decode("latin-1").split("\n")
    at = 0
    for want in expected_lines:
        while at < len(actual_lines) and want not in actual_lines[at]:
            at += 1
        if at == len(actual_lines):
            failures.append("%s: expected a line containing %r (in order); got:\n%s" %
                            (what, want, actual.decode("latin-1")))
            return
        at += 1


def run(binary, case_path, config):
    sections = parse_case(case_path)
    for s in sections:
        if s.kind == "only" and config not in s.words:
            print("skipped: case is only for %s" % " ".join(s.words))
            return 0
        # File permissions do not stop the superuser, so such cases cannot fail there.
        if s.kind == "needs" and "nonroot" in s.words and os.geteuid() == 0:
            print("skipped: case needs a user other than root")
            return 0

    scratch = tempfile.mkdtemp(prefix="tamzo-ex-")
    try:
        return run_in(binary, case_path, sections, os.path.realpath(scratch))
    finally:
        # Undo any chmod a case made, so the scratch folder can be removed.
        for dirpath, dirnames, filenames in os.walk(scratch):
            for d in dirnames:
                try:
                    os.chmod(os.path.join(dirpath, d), 0o755)
                except OSError:
                    pass
        shutil.rmtree(scratch, ignore_errors=True)


def run_in(binary, case_path, sections, scratch):
    work = os.path.join(scratch, "work")
    temp = os.path.join(scratch, "temp")
    os.mkdir(work)
    os.mkdir(temp)

    args = []
    stdins = []  # one run of the binary per "=== stdin" section, in order
    env = {k: v for k, v in os.environ.items()
           if k not in ("TMP", "TEMP", "TMPDIR", "EXINIT", "HOME", "TERM", "TERMCAP",
                        "COMSPEC", "LINES", "COLUMNS")}
    env.update({"HOME": work, "TMP": temp, "TEMP": temp, "TMPDIR": temp})
    expected_exits = [0]
    file_size_limit = None
    made = {}  # the bytes each "=== file" section put there, by name
    keep_temp = False
    binary_name = binary

    for s in sections:
        if s.kind == "args":
            args = shlex.split(" ".join(s.lines))
        elif s.kind == "file":
            if not s.words:
                raise CaseError("line %d: file needs a name" % s.lineno)
            path = safe_name(work, s.words[0])
            os.makedirs(os.path.dirname(path), exist_ok=True)
            made[s.words[0]] = s.body()
            with open(path, "wb") as f:
                f.write(made[s.words[0]])
        elif s.kind == "mkdir":
            for name in s.words:
                os.makedirs(safe_name(work, name), exist_ok=True)
        elif s.kind == "fifo":
            for name in s.words:
                path = safe_name(work, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                os.mkfifo(path, 0o600)
        elif s.kind == "symlink":
            if len(s.words) != 2:
                raise CaseError("line %d: symlink NAME TARGET" % s.lineno)
            os.symlink(s.words[1], safe_name(work, s.words[0]))
        elif s.kind == "stdin":
            stdins.append(s.body())
        elif s.kind == "exit":
            expected_exits = [int(w) for w in s.words] if s.words else [0]
        elif s.kind == "env":
            for line in s.lines:
                if not line.strip():
                    continue
                if line.startswith("-"):
                    env.pop(line[1:].strip(), None)
                    continue
                if "=" not in line:
                    raise CaseError("line %d: env lines are KEY=VALUE" % s.lineno)
                key, value = line.split("=", 1)
                value = value.replace("$SCRATCH", work).replace("$TEMP", temp)
                if s.has("escapes"):
                    value = decode_escapes(value).decode("latin-1")
                env[key] = value
        elif s.kind == "keep-temp":
            keep_temp = True
        elif s.kind == "limit":
            if len(s.words) != 2 or s.words[0] != "fsize" or not s.words[1].isdigit():
                raise CaseError("line %d: limit fsize BYTES" % s.lineno)
            file_size_limit = int(s.words[1])

    # Program-name letters: "=== env" may ask for the binary under another name
    # (TAMZO_CASE_PROGRAM=tamzo-ex and so on). The link beside the binary is used when it
    # leads to this binary; otherwise (the reduced build has no links) the runner makes one.
    program = env.pop("TAMZO_CASE_PROGRAM", None)
    if program:
        if os.sep in program:
            raise CaseError("TAMZO_CASE_PROGRAM is a plain name")
        beside = os.path.join(os.path.dirname(binary), program)
        if os.path.exists(beside) and os.path.samefile(beside, binary):
            binary_name = beside
        else:
            links = os.path.join(scratch, "bin")
            os.makedirs(links, exist_ok=True)
            binary_name = os.path.join(links, program)
            os.symlink(binary, binary_name)

    # chmod runs last, after every file and folder exists.
    for s in sections:
        if s.kind == "chmod":
            if len(s.words) < 2:
                raise CaseError("line %d: chmod MODE NAME..." % s.lineno)
            mode = int(s.words[0], 8)
            for name in s.words[1:]:
                os.chmod(safe_name(work, name), mode)

    def limits():
        # The binary starts with SIGXFSZ at its default action, as from a shell.
        if file_size_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))

    if not stdins:
        stdins = [b""]
    if len(expected_exits) == 1:
        expected_exits = expected_exits * len(stdins)
    if len(expected_exits) != len(stdins):
        raise CaseError("exit names %d statuses for %d runs" % (len(expected_exits), len(stdins)))

    # Each run starts where the one before it left the files; what they print is checked as
    # one output.
    class Runs:
        stdout = b""
        stderr = b""
    proc = Runs()
    failures = []
    for number, (stdin, expected_exit) in enumerate(zip(stdins, expected_exits), 1):
        try:
            one = subprocess.run([binary_name] + args, cwd=work, env=env, input=stdin,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 timeout=TIMEOUT_SECONDS, preexec_fn=limits)
        except subprocess.TimeoutExpired as e:
            print("FAIL: %s: run %d timed out after %d s" % (case_path, number, TIMEOUT_SECONDS))
            print("--- stdout so far:\n%s" % (proc.stdout + (e.stdout or b"")).decode("latin-1"))
            return 1
        proc.stdout += one.stdout
        proc.stderr += one.stderr
        if one.returncode != expected_exit:
            where = " of run %d" % number if len(stdins) > 1 else ""
            failures.append("exit status%s %d, expected %d" % (where, one.returncode, expected_exit))

    for s in sections:
        if s.kind == "stdout":
            if s.has("contains"):
                check_contains([decode_escapes(l).decode("latin-1") if s.has("escapes") else l
                                for l in s.lines], proc.stdout, "stdout", failures)
            else:
                want = s.body()
                if proc.stdout != want:
                    failures.append("stdout differs:\n" + diff(want, proc.stdout, "stdout"))
        elif s.kind == "stderr":
            if s.has("contains"):
                check_contains([decode_escapes(l).decode("latin-1") if s.has("escapes") else l
                                for l in s.lines], proc.stderr, "stderr", failures)
            elif proc.stderr != s.body():
                failures.append("stderr differs:\n" + diff(s.body(), proc.stderr, "stderr"))
        elif s.kind == "expect-file":
            if not s.words:
                raise CaseError("line %d: expect-file needs a name" % s.lineno)
            path = safe_name(work, s.words[0])
            if s.has("missing"):
                if os.path.lexists(path):
                    failures.append("file %s exists but must not" % s.words[0])
                continue
            if not os.path.isfile(path):
                failures.append("file %s is missing" % s.words[0])
                continue
            with open(path, "rb") as f:
                got = f.read()
            if s.has("unchanged"):
                if s.words[0] not in made:
                    raise CaseError("line %d: no file section makes %s" % (s.lineno, s.words[0]))
                want = made[s.words[0]]
            else:
                want = s.body()
            if got != want:
                failures.append("file %s differs:\n%s" % (s.words[0], diff(want, got, s.words[0])))

    if not keep_temp:
        left = [n for n in os.listdir(temp) if n.startswith("tmz_")]
        if left:
            failures.append("temporary files left in the temp folder: %s" % " ".join(sorted(left)))

    if failures:
        print("FAIL: %s (%s)" % (case_path, binary_name))
        print("command: %s" % " ".join(shlex.quote(a) for a in [binary_name] + args))
        for f in failures:
            print("* " + f)
        print("--- full stdout:\n%s" % proc.stdout.decode("latin-1"))
        if proc.stderr:
            print("--- stderr:\n%s" % proc.stderr.decode("latin-1"))
        return 1
    print("ok: %s" % case_path)
    return 0


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("full", "reduced"):
        print("usage: run_case.py <tamzo-binary> <case.ex> <full|reduced>", file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    try:
        return run(binary, sys.argv[2], sys.argv[3])
    except CaseError as e:
        print("malformed case: %s" % e)
        return 2


if __name__ == "__main__":
    sys.exit(main())
