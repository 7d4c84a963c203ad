#!/usr/bin/env python3
"""Texts of any size and lines of any length through the real editor as ex scripts: each text
loads whole, takes edits (substitute, delete, join, yank and put, global), searches, undo and
redo, and is written back byte for byte, beside a model of the same edits made here.

Usage: big_text_test.py <tamzo-binary>

The texts are made at run time (2.1 MB, 8.1 MB, 5 million lines, a 10 MB line): too large for
a case file. TAMZO_BIGTEXT_SMALL=1 makes every text small (a few hundred KB, lines under 2 KB),
so that the test's own model can be checked against any editor, even one whose store holds
less.
"""

import os
import random
import re

import script_editor
from script_editor import ScriptEditor

SMALL = os.environ.get("TAMZO_BIGTEXT_SMALL") == "1"

WORDS = ("the quick brown fox jumps over lazy dog and then some more text for testing "
         "words alpha beta gamma").split()


def scaled(n, small):
    return small if SMALL else n


def mixed_lines(target_bytes, seed, long_every=0, long_bytes=0):
    """Lines "line N: words" of 0 to 200 bytes (some empty), about target_bytes in all; with
    long_every, every long_every-th line is long_bytes long (past a block of the old store)."""
    rng = random.Random(seed)
    lines, total, n = [], 0, 0
    while total < target_bytes:
        n += 1
        if long_every and n % long_every == 0:
            body = ("long %d: " % n) + " ".join(rng.choice(WORDS) for _ in range(long_bytes // 5))
            line = body[:long_bytes]
        elif rng.random() < 0.05:
            line = ""
        else:
            line = "line %d:" % n
            want = rng.randint(8, 200)
            while len(line) < want:
                line += " " + rng.choice(WORDS)
        lines.append(line.encode())
        total += len(line) + 1
    return lines


def joined(lines):
    return b"".join(line + b"\n" for line in lines)


class Editor(ScriptEditor):
    timeout = 900

    def assertLoadedWhole(self, out, name, data):
        """The load message counts every line and byte; nothing says the text was cut or
        changed."""
        self.assertNotIn("too large", out)
        self.assertNotIn("CHANGED ON LOADING", out)
        self.assertNotIn("Newline characters have been inserted", out)
        self.assertIn('"%s"  %d lines, %d chars' % (name, data.count(b"\n"), len(data)), out[:300])

    def assertRoundTrip(self, data):
        """The text loads whole and is written back byte for byte, to another name and over
        its own file."""
        self.put("t", data)
        status, out = self.edit("t", "w! copy\nw! t\nq\n")
        self.assertEqual(status, 0, out[-2000:])
        self.assertLoadedWhole(out, "t", data)
        self.assertSameBytes(self.get("copy"), data)
        self.assertSameBytes(self.get("t"), data)

    def assertSameBytes(self, got, want):
        # A plain assertEqual would print megabytes: say where the two part instead.
        self.assertIsNotNone(got, "the file was not written")
        if got == want:
            return
        at = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]),
                  min(len(got), len(want)))
        self.fail("%d bytes written, %d expected; they part at byte %d (line %d): %r against %r"
                  % (len(got), len(want), at, want[:at].count(b"\n") + 1,
                     got[max(0, at - 40):at + 40], want[max(0, at - 40):at + 40]))


class AnySize(Editor):
    def texts(self):
        """(label, lines): past the old store's 1,023 blocks of 2 KB (2.1 MB), four times past
        it with lines over a block (8.1 MB), and past 2^20 lines (5 million short lines)."""
        yield "2.1 MB", mixed_lines(scaled(2_100_000, 150_000), 1)
        yield "8.1 MB", mixed_lines(scaled(8_100_000, 300_000), 2, long_every=997,
                                    long_bytes=scaled(5000, 1500))
        count = scaled(5_000_000, 60_000)
        yield "5 million lines", [b"%d" % (i % 1000) if i % 3 else b"" for i in range(count)]

    def test_each_text_loads_whole_and_writes_back_byte_for_byte(self):
        for label, lines in self.texts():
            with self.subTest(text=label):
                self.assertRoundTrip(joined(lines))

    def test_edits_searches_and_line_numbers_past_the_old_limits(self):
        for label, lines in self.texts():
            with self.subTest(text=label):
                self.put("t", joined(lines))
                n = len(lines)
                near_end = n - 10
                model = list(lines)
                script = []
                # Substitute on a line near the end (an address past 2^20 lines in the big one).
                script.append("%ds/$/ SUBSTITUTED/" % near_end)
                model[near_end - 1] += b" SUBSTITUTED"
                # Join the last two lines (both made to end and begin with letters).
                script.append("$-1s/$/ tail/")
                script.append("$s/^/head /")
                model[-2] += b" tail"
                model[-1] = b"head " + model[-1]
                script.append("$-1,$j")
                model[-2:] = [model[-2] + b" " + model[-1]]
                # Yank a line from the middle and put it after the first line.
                middle = n // 2
                script.append("%dy a" % middle)
                script.append('1pu a')
                model.insert(1, model[middle - 1])
                # Delete a range in the middle (numbers now one higher after the put).
                first, last = n // 3, n // 3 + 9
                script.append("%d,%dd" % (first, last))
                del model[first - 1:last]
                # A search from the start finds a line near the end; it is marked there.
                script.append("/SUBSTITUTED$/s/SUBST/subst/")
                at = next(i for i, line in enumerate(model) if line.endswith(b"SUBSTITUTED"))
                model[at] = model[at].replace(b"SUBST", b"subst", 1)
                # A global command over every line that holds a word (or, in the text of
                # numbers, is one).
                word, new = (b"fox", b"FOX") if any(b"fox" in l for l in model) else \
                    (b"^17$", b"seventeen")
                script.append("g/%s/s//%s/" % (word.decode(), new.decode()))
                model = [re.sub(word, new, line, count=1) for line in model]
                script += ["$=", "w", "q"]
                status, out = self.edit("t", "\n".join(script) + "\n")
                self.assertEqual(status, 0, out[-2000:])
                self.assertIn("\n%d\n" % len(model), out)
                self.assertSameBytes(self.get("t"), joined(model))

    def test_undo_and_redo_go_back_and_forth_on_a_text_past_the_old_limits(self):
        lines = mixed_lines(scaled(8_100_000, 300_000), 3, long_every=1201,
                            long_bytes=scaled(4000, 1500))
        data = joined(lines)
        self.put("t", data)
        n = len(lines)
        model = list(lines)
        script = ["set undolevels=100"]
        versions = [list(model)]
        # Five change groups at places far apart, each a version of its own.
        script.append("$d")
        del model[-1]
        versions.append(list(model))
        script.append("1,%dd" % (n // 4))
        del model[:n // 4]
        versions.append(list(model))
        script.append("%ds/^/FRONT /" % (len(model) - 5))
        model[len(model) - 6] = b"FRONT " + model[len(model) - 6]
        versions.append(list(model))
        script.append("g/quick/d")
        model = [line for line in model if b"quick" not in line]
        versions.append(list(model))
        script.append("$t0")
        model.insert(0, model[-1])
        versions.append(list(model))
        # Back two, written; back to the start, written; forward again to the end, written.
        script += ["undo", "undo", "w v3", "undo", "undo", "undo", "w v0",
                   "redo", "redo", "redo", "redo", "redo", "w v5", "q!"]
        status, out = self.edit("t", "\n".join(script) + "\n")
        self.assertEqual(status, 0, out[-2000:])
        self.assertSameBytes(self.get("v3"), joined(versions[3]))
        self.assertSameBytes(self.get("v0"), joined(versions[0]))
        self.assertSameBytes(self.get("v5"), joined(versions[5]))
        self.assertSameBytes(self.get("t"), data)


class AnyLineLength(Editor):
    def long_line(self, n, seed):
        rng = random.Random(seed)
        piece = " ".join(rng.choice(WORDS) for _ in range(2000)).encode()
        line = (piece * (n // len(piece) + 1))[:n]
        return line

    def test_a_10_mb_line_matches_substitutes_joins_yanks_puts_and_writes_back(self):
        size = scaled(10_000_000, 1800)
        ten = self.long_line(size - 3, 4) + b"END"
        three = b"next" + self.long_line(scaled(3_000_000, 200), 5)
        lines = [b"first short line", ten, three, b"last short line"]
        # Unchanged first: loaded whole, written back byte for byte.
        self.assertRoundTrip(joined(lines))
        # A search finds the match at the line's end and the substitute changes it there; the
        # two long lines are joined; the joined line is yanked and put after the last line.
        script = ["/END$/s/END$/DONE/", "2,3j", "2y", "$pu", "/DONE next/=", "w", "q"]
        model = [lines[0], ten[:-3] + b"DONE" + b" " + three, lines[3]]
        model.append(model[1])
        status, out = self.edit("t", "\n".join(script) + "\n")
        self.assertEqual(status, 0, out[-2000:])
        self.assertIn("\n2\n", out)
        self.assertSameBytes(self.get("t"), joined(model))

    def test_changed_on_loading_is_said_for_nuls_only(self):
        long_text = joined([b"short", self.long_line(scaled(100_000, 2040), 6), b"end"])
        cases = [("a NUL", b"one\ntw\x00o\nthree\n", True),
                 ("a line of 100 KB", long_text, False)]
        for label, data, changed in cases:
            with self.subTest(text=label):
                if changed:
                    self.put("t", data)
                    status, out = self.edit("t", "w! copy\nq\n")
                    self.assertIn("[CHANGED ON LOADING]", out)
                else:
                    self.assertRoundTrip(data)


if __name__ == "__main__":
    script_editor.main(__doc__)
