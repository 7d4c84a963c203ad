#!/usr/bin/env python3
"""Round trips of the user's files through the editor, each checked byte for byte on disk: every
kind of file (LF, CR LF, mixed line ends, Ctrl-Z at the end and in the middle, no final line
end, binary, empty, new) through every path (load and write, an edit, w!, r into texts of both
line ends, a range written to a file, >> appends, textmode switched both ways, and the crash
hand-off followed by tmzrec).

    python3 round_trips_test.py   with TAMZO, TAMZO_REDUCED and TMZREC naming the built programs

The expected bytes come from a small model of the rules, written here apart from the editor:
a file reads as CR LF when it has a line end and every line end is CR LF; then CR LF is a line
end, a Ctrl-Z that is the last byte ends the text and any other Ctrl-Z is text. Otherwise LF
ends a line and every other byte is text. A text is written back in its own line ends, without
a last line end when the file had none (unless, with CR LF, that would leave a Ctrl-Z as the
last byte); NULs become 0x80.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

PROGRAMS = [p for p in (os.environ.get("TAMZO", ""), os.environ.get("TAMZO_REDUCED", "")) if p]
TMZREC = os.environ.get("TMZREC", "")

# name: the file's bytes (None: no such file)
KINDS = {
    "lf": b"one\ntwo\n",
    "crlf": b"one\r\ntwo\r\n",
    "mixed": b"one\r\ntwo\nthree\r\n",
    "ctrlz_end": b"one\r\ntwo\r\n\x1a",
    "ctrlz_middle": b"one\r\n\x1atwo\r\n",
    "ctrlz_line": b"one\r\n\x1a\r\ntwo\r\n",
    # The last line is a Ctrl-Z without line end: written back, it keeps a line end.
    "ctrlz_last_line": b"one\r\n\x1a\x1a",
    "no_final_line_end": b"one\ntwo",
    "binary": b"\x00\x01\xff\r\n\x7f\x1b\x00 end",
    "empty": b"",
    "new": None,
}


class Text:
    """What the model says a file loads as."""

    def __init__(self, data):
        data = data or b""
        feeds = [i for i, c in enumerate(data) if c == 0x0A]
        self.crlf = bool(feeds) and all(i > 0 and data[i - 1] == 0x0D for i in feeds)
        if self.crlf:
            if data.endswith(b"\x1a"):
                data = data[:-1]
            data = data.replace(b"\r\n", b"\n")
        self.changed = b"\x00" in data  # NULs converted: the text is marked
        data = data.replace(b"\x00", b"\x80")
        self.no_last_end = data != b"" and not data.endswith(b"\n")
        self.lines = data.split(b"\n")
        if not self.no_last_end:
            self.lines.pop()

    def encode(self, lines=None, crlf=None, no_last_end=None):
        lines = self.lines if lines is None else lines
        crlf = self.crlf if crlf is None else crlf
        no_last_end = self.no_last_end if no_last_end is None else no_last_end
        end = b"\r\n" if crlf else b"\n"
        out = b"".join(line + end for line in lines)
        if no_last_end and out and not (crlf and out.endswith(b"\x1a" + end)):
            out = out[:-len(end)]
        return out

    def edited(self):
        """The lines after 1s/^/X/ (the empty text's one line takes it)."""
        lines = self.lines or [b""]
        return [b"X" + lines[0]] + lines[1:]


class RoundTrips(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="round_trips_")
        self.temp = os.path.join(self.root, "tmp")
        os.mkdir(self.temp)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("TERM", "EXINIT", "TERMCAP", "COMSPEC", "LINES", "COLUMNS")}
        self.env.update(HOME=os.path.join(self.root, "home"), TMP=self.temp, TEMP=self.temp,
                        TMPDIR=self.temp)
        os.mkdir(self.env["HOME"])

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def folder(self, program, kind, path):
        work = os.path.join(self.root, "%s-%s-%s" % (os.path.basename(program), kind, path))
        os.mkdir(work)
        return work

    def put(self, work, name, data):
        if data is not None:
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)

    def get(self, work, name):
        with open(os.path.join(work, name), "rb") as f:
            return f.read()

    def edit(self, program, work, name, script, status=0):
        result = subprocess.run([program, "-e", name], cwd=work, env=self.env,
                                input=script.encode(), capture_output=True, timeout=30)
        self.assertEqual(result.returncode, status, result.stdout.decode(errors="replace"))
        return result.stdout

    def each(self, check):
        """Runs check(program, kind, data, text) for every program and kind of file."""
        for program in PROGRAMS:
            for kind, data in KINDS.items():
                with self.subTest(program=os.path.basename(program), kind=kind):
                    check(program, kind, data, Text(data))

    def test_load_and_write(self):
        def check(program, kind, data, text):
            work = self.folder(program, kind, "w")
            self.put(work, "f", data)
            # A refused write ends the script there, with status 1.
            out = self.edit(program, work, "f", "w\nq\n", 1 if text.changed else 0)
            if text.changed:
                # Not over its own file without "!".
                self.assertIn(b"NOT WRITTEN (:w! writes anyway)", out)
                self.assertEqual(self.get(work, "f"), data)
                # Loading alone is no change, so q quits.
                self.edit(program, work, "f", "q\n")
                return
            self.assertEqual(self.get(work, "f"), text.encode())
            self.assertIn(b" %d characters" % len(text.encode()), out)

        self.each(check)

    def test_writes_over_the_file(self):
        # path, script, the file's bytes afterwards
        paths = [
            ("wbang", "w!\nq\n", lambda t: t.encode()),
            # The empty text's line, once changed, is a line with its line end.
            ("edit", "1s/^/X/\nw!\nq\n", lambda t: t.encode(t.edited())),
            ("notextmode", "set notextmode\nw!\nq\n", lambda t: t.encode(crlf=False)),
            ("textmode", "set textmode\nw!\nq\n", lambda t: t.encode(crlf=True)),
        ]
        for path, script, expected in paths:
            def check(program, kind, data, text):
                work = self.folder(program, kind, path)
                self.put(work, "f", data)
                self.edit(program, work, "f", script)
                self.assertEqual(self.get(work, "f"), expected(text), path)

            self.each(check)

    def test_read_into_texts_of_both_line_ends(self):
        def check(program, kind, data, text):
            if data is None:
                return
            for base, crlf in ((b"base\n", False), (b"base\r\n", True)):
                work = self.folder(program, kind, "r%d" % crlf)
                self.put(work, "f", data)
                self.put(work, "host", base)
                self.edit(program, work, "host", "r f\nw\nq\n")
                # The file is read by its own line ends and written in the text's; a last line
                # read without line end gets one.
                self.assertEqual(self.get(work, "host"),
                                 base + text.encode(crlf=crlf, no_last_end=False), crlf)

        self.each(check)

    def test_ranges_and_appends(self):
        def check(program, kind, data, text):
            work = self.folder(program, kind, "range")
            self.put(work, "f", data)
            self.put(work, "log", b"log\n")
            self.edit(program, work, "f", "1,$w whole\n1w first\nw>>log\n1w>>log\nq\n")
            self.assertEqual(self.get(work, "whole"), text.encode())
            lines = text.lines[:1]
            first = text.encode(lines, no_last_end=text.no_last_end and len(text.lines) == 1)
            self.assertEqual(self.get(work, "first"), first)
            self.assertEqual(self.get(work, "log"), b"log\n" + text.encode() + first)

        self.each(check)

    def test_new_and_empty_texts_get_exactly_the_lines_typed(self):
        for program in PROGRAMS:
            for kind in ("new", "empty"):
                for command in ("a", "i", "0a"):
                    with self.subTest(program=program, kind=kind, command=command):
                        work = self.folder(program, kind, command)
                        self.put(work, "f", KINDS[kind])
                        self.edit(program, work, "f", "%s\nx\ny\n.\nw\nq\n" % command)
                        self.assertEqual(self.get(work, "f"), b"x\ny\n")
                for command in ("r", "0r"):
                    with self.subTest(program=program, kind=kind, command=command):
                        # A file read in takes the empty line's place too.
                        work = self.folder(program, kind, command)
                        self.put(work, "f", KINDS[kind])
                        self.put(work, "src", b"x\r\ny\r\n")
                        self.edit(program, work, "f", "%s src\nw\nq\n" % command)
                        self.assertEqual(self.get(work, "f"), b"x\ny\n")

    def test_crash_hand_off_and_tmzrec(self):
        def check(program, kind, data, text):
            work = self.folder(program, kind, "crash")
            self.put(work, "f", data)
            editor = subprocess.Popen([program, "-e", "f"], cwd=work, env=self.env,
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL)
            # Two finished edits; the second one's printed line says both are done.
            editor.stdin.write(b"1s/^/X/\n$s/$/Z/\n")
            editor.stdin.flush()
            seen = b""
            deadline = time.time() + 20
            while not seen.rstrip(b"\r\n").endswith(b"Z") and time.time() < deadline:
                piece = os.read(editor.stdout.fileno(), 4096)
                if not piece:
                    break
                seen += piece
            editor.send_signal(signal.SIGTERM)
            self.assertEqual(editor.wait(timeout=30), signal.SIGTERM)
            editor.stdin.close()
            editor.stdout.close()
            if data is not None:
                os.rename(os.path.join(work, "f"), os.path.join(work, "f.before"))
            result = subprocess.run([TMZREC, "f"], cwd=work, env=self.env, capture_output=True,
                                    timeout=30)
            self.assertEqual(result.returncode, 0, result.stderr)
            # The text of one of the finished edits, in the text's line ends; a preserved text
            # ends its last line.
            first = text.edited()
            both = first[:-1] + [first[-1] + b"Z"]
            candidates = [text.encode(lines, no_last_end=False) for lines in (first, both)]
            self.assertIn(self.get(work, "f"), candidates)

        self.each(check)


if __name__ == "__main__":
    if not PROGRAMS or not TMZREC:
        raise SystemExit("TAMZO, TAMZO_REDUCED and TMZREC must name the built programs")
    unittest.main(verbosity=1)
