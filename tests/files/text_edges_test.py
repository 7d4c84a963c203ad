#!/usr/bin/env python3
"""Texts past the old store's edges, run through the real editor as scripts: no text is lost,
they load and write back whole, and no typed line number is taken for another; a refusal ends
the script with exit status 1.

Usage: text_edges_test.py <tamzo-binary>

The texts are made here (they are too large for a case file).
"""


import script_editor
from script_editor import ScriptEditor

# Where the old store's positions ended: a line number times 2048 plus a column in a signed
# 32-bit value. Texts past it load whole and write back byte for byte.
OLD_LAST_LINE = (2**31 - 1 - 2047) // 2048 - 1


class TextEdges(ScriptEditor):
    def test_a_text_past_the_old_last_position_is_written_whole(self):
        text = b"\n" * 1048576
        for script, status_wanted, written in (("w!\nq\n", 0, text), ("wq\n", 0, text),
                                               ("1d\nx\n", 0, text[1:]),
                                               ("1d\nw!\nq!\n", 0, text[1:]),
                                               ("$a\nmore\n.\nw\nq\n", 0, text + b"more\n")):
            with self.subTest(script=script):
                self.put("e", text)
                status, out = self.edit("e", script)
                self.assertEqual(status, status_wanted, out)
                self.assertIn('"e"  1048576 lines, 1048576 chars', out)
                self.assertNotIn("too large", out)
                self.assertEqual(self.get("e"), written)

    def test_a_text_of_the_old_most_lines_takes_more(self):
        text = b"\n" * OLD_LAST_LINE
        self.put("e", text)
        status, out = self.edit("e", "$a\nmore\n.\nw\nq\n")
        self.assertEqual(status, 0, out)
        self.assertNotIn("too large", out)
        self.assertEqual(self.get("e"), text + b"more\n")
        # It is written to another file byte for byte.
        status, out = self.edit("e", "w! copy\nq\n")
        self.assertEqual(status, 0, out)
        self.assertEqual(self.get("copy"), text + b"more\n")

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

    def test_a_substitute_on_every_line_of_a_large_text(self):
        # Once refused for lack of room ("Text is too large"); a refusal by a full temporary
        # folder is in full_temp_folder_test.py.
        text = b"ok\n" * 125000
        for command, written in (("%s/ok/okay/", b"okay\n" * 125000),
                                 ("g/ok/s//okay/", b"okay\n" * 125000),
                                 ("%s/k/kk/g", b"okk\n" * 125000)):
            with self.subTest(command=command):
                self.put("s", text)
                status, out = self.edit("s", command + "\nw\nq\n")
                self.assertEqual(status, 0, out)
                self.assertEqual(self.get("s"), written)


if __name__ == "__main__":
    script_editor.main(__doc__)
