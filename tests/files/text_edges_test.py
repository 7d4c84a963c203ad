#!/usr/bin/env python3
"""Texts at the edges of the store, run through the real editor as scripts: no text is lost,
no typed line number is taken for another, a refused change leaves the file as it was, and
each refusal ends the script with exit status 1.

Usage: text_edges_test.py <tamzo-binary>

The texts are made here (they are too large for a case file).
"""


import script_editor
from script_editor import ScriptEditor

# The most lines a text holds: a position is a line number times 2048 plus a column, in a
# signed 32-bit value, and the line after the last one must have positions too.
MAX_TEXT_LINES = (2**31 - 1 - 2047) // 2048 - 1


class TextEdges(ScriptEditor):
    def test_a_text_past_the_last_position_is_never_written_over_its_file(self):
        text = b"\n" * 1048576
        for script in ("w!\nq\n", "wq\n", "1d\nx\n", "1d\nw!\nq!\n"):
            with self.subTest(script=script):
                self.put("e", text)
                status, out = self.edit("e", script)
                self.assertEqual(status, 1, out)
                self.assertIn('"e" too large: only %d lines loaded' % MAX_TEXT_LINES, out)
                # A text loaded in part is a failure of the load itself: the script ends
                # before its first line, so no write is even tried (the refusal of one over
                # the text's own file is in the text store's unit tests).
                self.assertIn('before line 1: "e" too large', out)
                self.assertEqual(self.get("e"), text)

    def test_a_text_of_the_most_lines_loads_whole_and_takes_no_more(self):
        text = b"\n" * MAX_TEXT_LINES
        self.put("e", text)
        status, out = self.edit("e", "$a\nmore\n.\nw\nq\n")
        self.assertEqual(status, 1, out)
        self.assertNotIn("too large: only", out)
        self.assertIn("Text is too large: change refused", out)
        self.assertEqual(self.get("e"), text)
        # It is written back byte for byte.
        status, out = self.edit("e", "w! copy\nq\n")
        self.assertEqual(status, 0, out)
        self.assertEqual(self.get("copy"), text)

    def test_a_typed_line_number_is_never_changed(self):
        lines = [b""] * 1000600
        lines[1000000 - 1] = b"x"
        lines[1000500 - 1] = b"y"
        text = b"".join(line + b"\n" for line in lines)
        self.put("n", text)
        status, out = self.edit("n", "1000500d\nw\nq\n")
        self.assertEqual(status, 0, out)
        self.assertEqual(self.get("n"), text.replace(b"\ny\n", b"\n", 1))
        # Numbers the text does not have are refused, and end the script.
        for address in ("1000601", "1048576", "99999999999", "1,1048576", "5+1048575"):
            with self.subTest(address=address):
                self.put("n", text)
                status, out = self.edit("n", address + "d\nw\nq\n")
                self.assertEqual(status, 1, out)
                self.assertIn("Invalid line number -- must be from 1 to 1000600", out)
                self.assertEqual(self.get("n"), text)

    def test_a_refused_substitute_leaves_the_file_as_it_was(self):
        text = b"ok\n" * 125000
        for command in ("%s/ok/okay/", "g/ok/s//okay/", "%s/k/kk/g"):
            with self.subTest(command=command):
                self.put("s", text)
                status, out = self.edit("s", command + "\nw\nq\n")
                self.assertEqual(status, 1, out)
                self.assertIn("Text is too large: change refused", out)
                self.assertNotIn("Wrote", out)
                self.assertEqual(self.get("s"), text)


if __name__ == "__main__":
    script_editor.main(__doc__)
