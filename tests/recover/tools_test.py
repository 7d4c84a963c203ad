#!/usr/bin/env python3
"""The helper programs delivered beside the editor: tmzprsv (the preserve helper), tmzrec (the
recovery utility) and wildcard (the name expander). Each test runs the real programs in a
scratch folder with HOME pointing into it.

    python3 tools_test.py   with TMZPRSV, TMZREC, WILDCARD and TAMZO naming the built programs

The editor itself runs only to judge what killed editors left in the temporary folder.
"""

import os
import random
import resource
import shutil
import signal
import stat
import struct
import subprocess
import tempfile
import unittest

import tree_layout
from tree_layout import LINES_END_IN_LF, TEXT_NOT_WHOLE, TEXT_UNCHANGED, write_tree

TMZPRSV = os.environ.get("TMZPRSV", "")
TMZREC = os.environ.get("TMZREC", "")
WILDCARD = os.environ.get("WILDCARD", "")
TAMZO = os.environ.get("TAMZO", "")

BLOCK = 2048


def temp_file_bytes(blocks_in_order, name, extra_blocks=None, given_up=False):
    """A temporary file as the editor lays it out. blocks_in_order lists (physical number,
    text) in text order; extra_blocks holds text blocks no header entry lists. This is the
    layout of the editor before the tree (tree_layout.py writes that one)."""
    physical = dict(blocks_in_order)
    physical.update(extra_blocks or {})
    count = max([1] + list(physical)) + 1
    data = bytearray(BLOCK * count)
    header = [0] + [number for number, _ in blocks_in_order]
    header += [0] * (1024 - len(header))
    data[0:BLOCK] = struct.pack("<1024H", *header)
    if given_up:
        data[BLOCK + 1] = 0x7F
    else:
        raw = name.encode()
        data[BLOCK:BLOCK + len(raw)] = raw
    for number, text in physical.items():
        assert len(text) < BLOCK
        data[BLOCK * number:BLOCK * number + len(text)] = text
    return bytes(data)


def no_bigger_files_than(limit):
    """For preexec_fn: writes past limit bytes fail with EFBIG, as on a full disk."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


class Scratch(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tools_test_")
        self.home = os.path.join(self.root, "home")
        os.mkdir(self.home)
        self.work = os.path.join(self.root, "work")
        os.mkdir(self.work)
        self.preserve = os.path.join(self.home, ".tamzo-preserve")
        self.index = os.path.join(self.preserve, "Index")
        # tmzrec also looks for the temporary files of killed editors: in this folder only.
        self.tmp = os.path.join(self.root, "tmp")
        os.mkdir(self.tmp)
        self.env = dict(os.environ, HOME=self.home, TMP=self.tmp, TEMP=self.tmp,
                        TMPDIR=self.tmp)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def run_program(self, argv, cwd=None, preexec=None):
        return subprocess.run(argv, cwd=cwd or self.work, env=self.env, capture_output=True,
                              preexec_fn=preexec, timeout=60)

    def make_temp(self, content, name="tmz_1.1"):
        path = os.path.join(self.root, name)
        with open(path, "wb") as f:
            f.write(content)
        return path

    def index_lines(self):
        if not os.path.exists(self.index):
            return []
        with open(self.index, "rb") as f:
            return f.read().decode().splitlines(keepends=True)

    def preserved_files(self):
        if not os.path.isdir(self.preserve):
            return []
        return sorted(n for n in os.listdir(self.preserve) if n != "Index")

    def assert_got_back(self, arguments, path, expected):
        """tmzrec with the arguments succeeds, and path then holds the expected bytes."""
        result = self.run_program([TMZREC] + arguments)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), expected)

    def preserve_text(self, edited, data, copy_name=None):
        """Puts a preserved copy and its index line in place, as the preserve helper would."""
        os.makedirs(self.preserve, mode=0o700, exist_ok=True)
        copy_name = copy_name or "text%06d" % len(self.index_lines())
        with open(os.path.join(self.preserve, copy_name), "wb") as f:
            f.write(data)
        with open(self.index, "ab") as f:
            f.write(("%s %s\n" % (copy_name, edited)).encode())
        return os.path.join(self.preserve, copy_name)


class PreserveHelper(Scratch):
    def test_copies_the_listed_blocks_in_header_order_with_crlf(self):
        # Text order 4, 2, 3; block 5 holds a newer copy that the header on disk does not list.
        blocks = [(4, b"first line\nsecond\n"), (2, b"third\n"), (3, b"\n\xe9 last\r\n")]
        name = "/home/user/some folder/notes.txt"
        temp = self.make_temp(temp_file_bytes(blocks, name, {5: b"NOT THIS\n"}))
        result = self.run_program([TMZPRSV, "-Tamzo was terminated", temp])
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = self.index_lines()
        self.assertEqual(len(lines), 1)
        copy_name, recorded = lines[0][:-1].split(" ", 1)
        self.assertEqual(recorded, name)
        with open(os.path.join(self.preserve, copy_name), "rb") as f:
            self.assertEqual(f.read(),
                             b"first line\r\nsecond\r\nthird\r\n\r\n\xe9 last\r\r\n")
        self.assertEqual(stat.S_IMODE(os.stat(self.preserve).st_mode), 0o700)
        self.assertEqual(stat.S_IMODE(os.stat(self.index).st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.preserve, copy_name)).st_mode),
                         0o600)
        # The temporary file is the editor's to delete, not the helper's.
        self.assertTrue(os.path.exists(temp))

    def test_line_ends_of_every_length_and_position(self):
        # The helper converts sixteen bytes at a time: line feeds at every offset within and
        # across those steps, runs of feeds, lines longer than a step, bytes of every value but
        # NUL, and a block filled to its last usable byte.
        rng = random.Random(7)
        texts = [b"\n" * 2047, b"x" * 2046 + b"\n", b"a\n", b"\n"]
        for length in range(0, 40):
            texts.append(b"".join(bytes([65 + (i + length) % 26]) * length + b"\n"
                                  for i in range(2000 // (length + 1))))
        for _ in range(30):
            block = b""
            while True:
                line = bytes(rng.choice(range(1, 256)) for _ in range(rng.randrange(0, 90)))
                line = line.replace(b"\n", b"") + b"\n"
                if len(block) + len(line) > 2047:
                    break
                block += line
            texts.append(block)
        blocks = [(2 + k, text) for k, text in enumerate(texts)]
        temp = self.make_temp(temp_file_bytes(blocks, "/home/user/mixed.txt"))
        result = self.run_program([TMZPRSV, "-Tamzo died", temp])
        self.assertEqual(result.returncode, 0, result.stderr)
        copy_name = self.index_lines()[0].split(" ", 1)[0]
        with open(os.path.join(self.preserve, copy_name), "rb") as f:
            self.assertEqual(f.read(), b"".join(texts).replace(b"\n", b"\r\n"))

    def test_the_texts_line_ends_are_kept(self):
        # The editor names the text's line ends last: "lf" copies the text as it is, "crlf"
        # puts a CR before each LF; anything else is a usage error and preserves nothing.
        blocks = [(2, b"one\n\x1atwo\r\n"), (3, b"three\n")]
        temp = self.make_temp(temp_file_bytes(blocks, "/home/user/script.sh"))
        for ends, expected in (("lf", b"one\n\x1atwo\r\nthree\n"),
                               ("crlf", b"one\r\n\x1atwo\r\r\nthree\r\n")):
            result = self.run_program([TMZPRSV, "-Tamzo died", temp, ends])
            self.assertEqual(result.returncode, 0, result.stderr)
            copy_name = self.index_lines()[-1].split(" ", 1)[0]
            with open(os.path.join(self.preserve, copy_name), "rb") as f:
                self.assertEqual(f.read(), expected, ends)
        result = self.run_program([TMZPRSV, "-Tamzo died", temp, "cr"])
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"usage", result.stderr)
        self.assertEqual(len(self.index_lines()), 2)

    def test_nothing_to_preserve(self):
        cases = {
            "given up": temp_file_bytes([(2, b"text\n")], "", given_up=True),
            "no name yet": temp_file_bytes([(2, b"text\n")], ""),
            "no change since loading": temp_file_bytes([], "/home/user/a.txt", {2: b"x\n"}),
        }
        for label, content in cases.items():
            with self.subTest(label):
                temp = self.make_temp(content)
                result = self.run_program([TMZPRSV, "-Tamzo died", temp])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.index_lines(), [])
                self.assertEqual(self.preserved_files(), [])

    def test_failures_leave_no_copy_and_no_index_line(self):
        good = temp_file_bytes([(2, b"text\n")], "/home/user/a.txt")
        past_end = bytearray(good)
        past_end[2:4] = struct.pack("<H", 40)  # names a block past the end of the file
        not_whole = bytearray(good)
        not_whole[0:2] = struct.pack("<H", 1)  # the mark of a text loaded in part
        cases = {
            "text not whole": (self.make_temp(bytes(not_whole), "t6"), None),
            "block past the end": (self.make_temp(bytes(past_end), "t1"), None),
            "short header": (self.make_temp(good[:1000], "t2"), None),
            "missing file": (os.path.join(self.root, "absent"), None),
            "name with a line feed": (
                self.make_temp(temp_file_bytes([(2, b"t\n")], "/home/a\nb"), "t3"), None),
            "name too long for the index": (
                self.make_temp(temp_file_bytes([(2, b"t\n")], "/" + "n" * 700), "t4"), None),
            "disk full while copying": (
                self.make_temp(temp_file_bytes([(2, b"x" * 2000 + b"\n")], "/h/a"), "t5"),
                no_bigger_files_than(1000)),
            "disk full while copying a tree": (os.path.join(self.root, "t7"),
                                               no_bigger_files_than(1 << 20)),
        }
        write_tree(cases["disk full while copying a tree"][0], tree_text("2.1 MB"), "/h/b")
        for label, (temp, preexec) in cases.items():
            with self.subTest(label):
                result = self.run_program([TMZPRSV, "-Tamzo died", temp], preexec=preexec)
                self.assertNotEqual(result.returncode, 0)
                self.assertNotEqual(result.stderr, b"")
                self.assertEqual(self.index_lines(), [])
                self.assertEqual(self.preserved_files(), [])

    def test_unwritable_index_removes_the_copy(self):
        os.makedirs(os.path.join(self.preserve, "Index"))  # a folder where the index should be
        temp = self.make_temp(temp_file_bytes([(2, b"t\n")], "/h/a"))
        result = self.run_program([TMZPRSV, "-Tamzo died", temp])
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(os.listdir(self.preserve), ["Index"])

    def test_an_index_that_is_a_symbolic_link_is_refused(self):
        os.makedirs(self.preserve, mode=0o700)
        outside = os.path.join(self.root, "elsewhere")
        with open(outside, "wb") as f:
            f.write(b"someone else's file\n")
        gone = os.path.join(self.root, "not-yet-there")
        for target in (outside, gone):
            with self.subTest(target=target):
                if os.path.lexists(self.index):
                    os.unlink(self.index)
                os.symlink(target, self.index)
                temp = self.make_temp(temp_file_bytes([(2, b"t\n")], "/h/a"))
                result = self.run_program([TMZPRSV, "-Tamzo died", temp])
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(b"symbolic link", result.stderr)
                self.assertEqual(os.listdir(self.preserve), ["Index"])
                self.assertTrue(os.path.islink(self.index))
        with open(outside, "rb") as f:
            self.assertEqual(f.read(), b"someone else's file\n")
        self.assertFalse(os.path.exists(gone))

    def test_many_helpers_at_once_never_mix_lines(self):
        procs = []
        texts = {}
        for i in range(24):
            name = "/home/user/file %d %s.txt" % (i, "y" * (i * 20))
            text = ("line %d\n" % i).encode() * (i + 1) * 40
            blocks = []
            number = 2
            while text:
                # Whole lines, at most 2047 bytes per block.
                cut = text.rfind(b"\n", 0, 2047) + 1
                blocks.append((number, text[:cut]))
                text = text[cut:]
                number += 1
            temp = self.make_temp(temp_file_bytes(blocks, name), "tmz_%d.1" % i)
            texts[name] = b"".join(t for _, t in blocks).replace(b"\n", b"\r\n")
            procs.append(subprocess.Popen([TMZPRSV, "-Tamzo died", temp], env=self.env))
        for p in procs:
            self.assertEqual(p.wait(timeout=60), 0)
        lines = self.index_lines()
        self.assertEqual(len(lines), 24)
        seen = set()
        for line in lines:
            self.assertTrue(line.endswith("\n"))
            copy_name, recorded = line[:-1].split(" ", 1)
            self.assertIn(recorded, texts)
            seen.add(recorded)
            with open(os.path.join(self.preserve, copy_name), "rb") as f:
                self.assertEqual(f.read(), texts[recorded])
        self.assertEqual(len(seen), 24)


class RecoveryUtility(Scratch):
    def test_listing_in_index_order_skipping_gone_and_malformed_entries(self):
        self.preserve_text("/home/user/b.txt", b"b\r\n")
        gone = self.preserve_text("/home/user/gone.txt", b"g\r\n")
        os.unlink(gone)
        with open(self.index, "ab") as f:
            f.write(b"no-blank-in-this-line\n")
        self.preserve_text("/home/user/a file.txt", b"a\r\n")
        result = self.run_program([TMZREC])
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"/home/user/b.txt\n/home/user/a file.txt\n")

    def test_relative_name_is_completed_with_the_working_directory(self):
        edited = os.path.join(self.work, "notes.txt")
        copy = self.preserve_text(edited, b"alpha\r\nbeta\r\n")
        other = os.path.join(self.root, "elsewhere")
        os.mkdir(other)
        # From another folder the same relative name is another full name.
        result = self.run_program([TMZREC, "notes.txt"], cwd=other)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr.decode(), "%s: no recovered file has that exact name\n"
                         % os.path.join(other, "notes.txt"))
        self.assertFalse(os.path.exists(os.path.join(other, "notes.txt")))
        result = self.run_program([TMZREC, "notes.txt"])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(edited, "rb") as f:
            self.assertEqual(f.read(), b"alpha\r\nbeta\r\n")
        self.assertFalse(os.path.exists(copy))
        # Got back once: the entry is retired.
        result = self.run_program([TMZREC, "notes.txt"])
        self.assertIn(b"no recovered file has that exact name", result.stderr)
        self.assertEqual(self.run_program([TMZREC]).stdout, b"")

    def test_absolute_name_is_used_as_it_is(self):
        edited = os.path.join(self.root, "abs.txt")
        self.preserve_text(edited, b"x\r\n")
        result = self.run_program([TMZREC, edited], cwd="/")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(edited, "rb") as f:
            self.assertEqual(f.read(), b"x\r\n")

    def test_first_entry_first_then_the_next(self):
        edited = os.path.join(self.work, "twice.txt")
        self.preserve_text(edited, b"older\r\n")
        self.preserve_text(edited, b"newer\r\n")
        for expected in (b"older\r\n", b"newer\r\n"):
            result = self.run_program([TMZREC, "twice.txt"])
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(edited, "rb") as f:
                self.assertEqual(f.read(), expected)

    def test_two_arguments_write_the_second_and_leave_the_edited_file(self):
        edited = os.path.join(self.work, "kept.txt")
        with open(edited, "wb") as f:
            f.write(b"on disk\r\n")
        self.preserve_text(edited, b"preserved\r\n")
        result = self.run_program([TMZREC, "kept.txt", "out.txt"])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.work, "out.txt"), "rb") as f:
            self.assertEqual(f.read(), b"preserved\r\n")
        with open(edited, "rb") as f:
            self.assertEqual(f.read(), b"on disk\r\n")

    def test_last_line_without_line_end_never_matches(self):
        edited = os.path.join(self.work, "cut.txt")
        os.makedirs(self.preserve)
        with open(os.path.join(self.preserve, "textAAAAAA"), "wb") as f:
            f.write(b"a\r\n")
        with open(self.index, "wb") as f:
            f.write(("textAAAAAA %s" % edited).encode())
        result = self.run_program([TMZREC, "cut.txt"])
        self.assertIn(b"no recovered file has that exact name", result.stderr)
        self.assertEqual(self.run_program([TMZREC]).stdout, (edited[:-1] + "\n").encode())

    def test_overlong_index_line_is_refused_whole(self):
        # Cut into 599-character pieces, the tail of this line would read as an entry for
        # /wanted whose preserved file exists.
        os.makedirs(self.preserve)
        with open(os.path.join(self.preserve, "text000002"), "wb") as f:
            f.write(b"wrong\r\n")
        head = "text000001 /" + "z" * (599 - 12)
        with open(self.index, "wb") as f:
            f.write((head + "text000002 /wanted\n").encode())
        result = self.run_program([TMZREC, "/wanted"])
        self.assertIn(b"no recovered file has that exact name", result.stderr)
        self.assertFalse(os.path.exists("/wanted"))
        self.assertEqual(self.run_program([TMZREC]).stdout, b"")

    def test_usage_and_missing_index(self):
        result = self.run_program([TMZREC, "a", "b", "c"])
        self.assertEqual(result.returncode, 1)
        # It names itself as called, without the folder it was called from.
        self.assertEqual(result.stderr.decode(),
                         "usage: tmzrec [preserved_file [recovery_file]]\n")
        result = self.run_program([TMZREC, "--help"])
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith(b"usage: tmzrec [preserved_file [recovery_file]]\n"),
                        result.stdout)
        result = self.run_program([TMZREC])
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        result = self.run_program([TMZREC, "/x/y"])
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"/x/y: no recovered file has that exact name\n")

    def test_open_failures_give_status_2_and_keep_the_preserved_file(self):
        edited = os.path.join(self.work, "missing folder", "f.txt")
        copy = self.preserve_text(edited, b"keep me\r\n")
        result = self.run_program([TMZREC, edited])
        self.assertEqual(result.returncode, 2)
        self.assertTrue(result.stderr.startswith(edited.encode() + b": "), result.stderr)
        self.assertTrue(os.path.exists(copy))
        # A preserved file that exists but cannot be read.
        os.chmod(copy, 0)
        if os.access(copy, os.R_OK):
            self.skipTest("running as a user who reads every file")
        result = self.run_program([TMZREC, edited, os.path.join(self.work, "o.txt")])
        self.assertEqual(result.returncode, 2)
        self.assertTrue(result.stderr.startswith(copy.encode() + b": "), result.stderr)

    def test_failure_while_copying_keeps_the_preserved_file(self):
        edited = os.path.join(self.work, "big.txt")
        copy = self.preserve_text(edited, b"0123456789\r\n" * 1000)
        result = self.run_program([TMZREC, "big.txt"], preexec=no_bigger_files_than(4096))
        self.assertEqual(result.returncode, 2)
        self.assertNotEqual(result.stderr, b"")
        self.assertTrue(os.path.exists(copy))
        with open(copy, "rb") as f:
            self.assertEqual(f.read(), b"0123456789\r\n" * 1000)

    def test_round_trip_gives_the_file_as_the_editor_writes_it(self):
        # Every byte value but NUL, Ctrl-Z and a CR before a line feed among them.
        text = bytes(b for b in range(1, 256) if b != 10) + b"\n\x1a after ctrl-z\n\r\n"
        blocks = [(2, text)]
        edited = os.path.join(self.work, "round.txt")
        temp = self.make_temp(temp_file_bytes(blocks, edited))
        self.assertEqual(self.run_program([TMZPRSV, "-Tamzo died", temp]).returncode, 0)
        result = self.run_program([TMZREC, "round.txt"])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(edited, "rb") as f:
            self.assertEqual(f.read(), text.replace(b"\n", b"\r\n"))
        self.assertEqual(self.preserved_files(), [])


    def test_index_lines_naming_anything_but_a_copy_of_the_folder_are_skipped(self):
        # Each first field below must never be read, copied or deleted.
        outside = os.path.join(self.root, "precious")
        with open(outside, "wb") as f:
            f.write(b"not a preserved copy\n")
        os.makedirs(self.preserve, mode=0o700)
        os.symlink(outside, os.path.join(self.preserve, "textLINKED"))
        os.mkfifo(os.path.join(self.preserve, "textFIFO00"))
        os.mkdir(os.path.join(self.preserve, "textFOLDER"))
        with open(os.path.join(self.preserve, "textSHORT"), "wb") as f:
            f.write(b"a name of the wrong length\n")
        edited = os.path.join(self.work, "victim.txt")
        fields = [outside, "../../root/precious", "../precious", "/dev/zero", "textLINKED",
                  "textFIFO00", "textFOLDER", "textSHORT", "text/../../precious"]
        for field in fields:
            with self.subTest(field):
                with open(self.index, "wb") as f:
                    f.write(("%s %s\n" % (field, edited)).encode())
                result = self.run_program([TMZREC, "victim.txt"])
                self.assertEqual(result.returncode, 0)
                self.assertIn(b"skipping an index line", result.stderr)
                self.assertIn(b"no recovered file has that exact name", result.stderr)
                self.assertFalse(os.path.exists(edited))
                listing = self.run_program([TMZREC])
                self.assertEqual(listing.stdout, b"")
                self.assertIn(b"skipping an index line", listing.stderr)
        with open(outside, "rb") as f:
            self.assertEqual(f.read(), b"not a preserved copy\n")
        self.assertTrue(os.path.islink(os.path.join(self.preserve, "textLINKED")))

    def test_control_characters_of_names_are_shown_escaped(self):
        self.preserve_text("/home/user/\x1b[2Jred\x07\x7f.txt", b"x\r\n")
        with open(self.index, "ab") as f:
            f.write(b"/etc/\x1b]0;title\x07 /home/x\n")
        result = self.run_program([TMZREC])
        self.assertEqual(result.stdout, b"/home/user/\\x1b[2Jred\\x07\\x7f.txt\n")
        self.assertNotIn(b"\x1b", result.stderr)
        self.assertIn(b"/etc/\\x1b]0;title\\x07", result.stderr)

    def test_bytes_that_are_not_printable_utf8_are_shown_escaped(self):
        os.makedirs(self.preserve, mode=0o700)
        cases = [
            (b"/h/caf\xc3\xa9 \xe2\x82\xac.txt", b"/h/caf\xc3\xa9 \xe2\x82\xac.txt"),
            (b"/h/raw\x80\xff.txt", b"/h/raw\\x80\\xff.txt"),
            (b"/h/c1\xc2\x9b2J.txt", b"/h/c1\\xc2\\x9b2J.txt"),
            (b"/h/cut\xe2\x82", b"/h/cut\\xe2\\x82"),
            (b"/h/overlong\xc0\xaf", b"/h/overlong\\xc0\\xaf"),
            (b"/h/turn\xe2\x80\xaetxt.exe", b"/h/turn\\xe2\\x80\\xaetxt.exe"),
            (b"/h/surrogate\xed\xa0\x80", b"/h/surrogate\\xed\\xa0\\x80"),
        ]
        with open(self.index, "ab") as f:
            for number, (name, _) in enumerate(cases):
                copy = "text%06d" % number
                with open(os.path.join(self.preserve, copy), "wb") as c:
                    c.write(b"x\r\n")
                f.write(copy.encode() + b" " + name + b"\n")
            f.write(b"/etc/\x9b\xc2\x9b /home/x\n")
        result = self.run_program([TMZREC])
        self.assertEqual(result.stdout, b"".join(shown + b"\n" for _, shown in cases))
        self.assertIn(b"/etc/\\x9b\\xc2\\x9b", result.stderr)
        missing = self.run_program([TMZREC, b"/h/\xc2\x9b"])
        self.assertTrue(missing.stderr.endswith(
            b"\n/h/\\xc2\\x9b: no recovered file has that exact name\n"), missing.stderr)


class LeftoverTemporaryFiles(Scratch):
    """Temporary files that a killed editor left: tmzrec lists them and gets them back."""

    def dead_pid(self):
        p = subprocess.Popen(["true"])
        p.wait()
        return p.pid

    def leftover(self, pid, number, content):
        path = os.path.join(self.tmp, "tmz_%x.%x" % (pid, number))
        with open(path, "wb") as f:
            f.write(content)
        return path

    def test_texts_of_killed_editors_are_listed_and_got_back_once(self):
        dead = self.dead_pid()
        edited = os.path.join(self.work, "killed.txt")
        with open(edited, "wb") as f:
            f.write(b"the file as it was\r\n")
        # Text order 4, 3; block 5 holds a block no finished change listed yet.
        text = self.leftover(dead, 2, temp_file_bytes(
            [(4, b"first\nsecond\n"), (3, b"third\n")], edited, {5: b"NOT THIS\n"}))
        given_up = self.leftover(dead, 1, temp_file_bytes([(3, b"old\n")], "", given_up=True))
        never_loaded = self.leftover(dead, 3, temp_file_bytes([], edited))
        running = self.leftover(os.getpid(), 1, temp_file_bytes([(3, b"mine\n")], edited))
        past_end = bytearray(temp_file_bytes([(3, b"x\n")], edited))
        past_end[2:4] = struct.pack("<H", 40)
        broken = self.leftover(dead, 4, bytes(past_end))
        self.preserve_text("/home/user/preserved.txt", b"p\r\n")

        listing = self.run_program([TMZREC])
        self.assertEqual(listing.returncode, 0)
        self.assertEqual(listing.stdout, ("/home/user/preserved.txt\n%s\n" % edited).encode())
        # Leftovers holding no text go; a running editor's file and a damaged one stay.
        self.assertFalse(os.path.exists(given_up))
        self.assertFalse(os.path.exists(never_loaded))
        self.assertTrue(os.path.exists(running))
        self.assertTrue(os.path.exists(broken))

        self.assert_got_back(["killed.txt"], edited, b"first\r\nsecond\r\nthird\r\n")
        self.assertFalse(os.path.exists(text))
        result = self.run_program([TMZREC, "killed.txt"])
        self.assertIn(b"no recovered file has that exact name", result.stderr)
        self.assertEqual(self.run_program([TMZREC]).stdout, b"/home/user/preserved.txt\n")

    def test_a_text_that_is_not_whole_goes_only_to_another_name(self):
        edited = os.path.join(self.work, "part.txt")
        with open(edited, "wb") as f:
            f.write(b"the whole file\r\n" * 10)
        content = bytearray(temp_file_bytes([(3, b"the whole file\n")], edited))
        content[0:2] = struct.pack("<H", 1)  # the mark: loaded in part
        path = self.leftover(self.dead_pid(), 1, bytes(content))
        result = self.run_program([TMZREC, "part.txt"])
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"not whole", result.stderr)
        with open(edited, "rb") as f:
            self.assertEqual(f.read(), b"the whole file\r\n" * 10)
        self.assertTrue(os.path.exists(path))
        result = self.run_program([TMZREC, "part.txt", "part-out.txt"])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.work, "part-out.txt"), "rb") as f:
            self.assertEqual(f.read(), b"the whole file\r\n")
        self.assertFalse(os.path.exists(path))

    def test_line_ends_follow_the_mark_of_the_text(self):
        for mark, expected in ((0, b"a\r\nb\r\n"), (2, b"a\nb\n")):
            with self.subTest(mark=mark):
                edited = os.path.join(self.work, "ends%d.txt" % mark)
                content = bytearray(temp_file_bytes([(3, b"a\nb\n")], edited))
                content[0:2] = struct.pack("<H", mark)
                self.leftover(self.dead_pid(), 1, bytes(content))
                result = self.run_program([TMZREC, edited])
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(edited, "rb") as f:
                    self.assertEqual(f.read(), expected)

    def test_an_unchanged_text_loaded_in_part_is_removed_a_changed_one_kept(self):
        edited = os.path.join(self.work, "big.txt")
        paths = {}
        for marks in (1 | 4, 1):  # not whole and unchanged; not whole and changed
            content = bytearray(temp_file_bytes([(3, b"the first part\n")], edited))
            content[0:2] = struct.pack("<H", marks)
            paths[marks] = self.leftover(self.dead_pid(), 1, bytes(content))
        listing = self.run_program([TMZREC])
        self.assertEqual(listing.stdout, (edited + "\n").encode())
        self.assertFalse(os.path.exists(paths[5]))
        self.assertTrue(os.path.exists(paths[1]))

    def note(self, pid, slots):
        """The note tmz_<pid>.files: four slots of 4608 bytes, each name NUL original NUL."""
        data = bytearray(4 * 4608)
        for kind, (name, original) in slots.items():
            raw = name.encode() + b"\0" + original.encode() + b"\0"
            data[kind * 4608:kind * 4608 + len(raw)] = raw
        path = os.path.join(self.tmp, "tmz_%x.files" % pid)
        with open(path, "wb") as f:
            f.write(bytes(data))
        return path

    def put(self, path, data):
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_what_gone_editors_left_that_nobody_needs_goes(self):
        dead, live = self.dead_pid(), os.getpid()
        edited = self.put(os.path.join(self.work, "file.txt"), b"intact\n")
        copy = self.put(os.path.join(self.work, ".tmz_w%x_1" % dead), b"half a new te")
        note = self.note(dead, {0: (copy, edited)})
        live_copy = self.put(os.path.join(self.work, ".tmz_w%x_1" % live), b"being written")
        live_note = self.note(live, {0: (live_copy, edited)})
        strays = [self.put(os.path.join(self.tmp, name % dead), b"output")
                  for name in ("si%x_Ab12Cd", "so%x_xyzXYZ")]
        mine = self.put(os.path.join(self.tmp, "si%x_abcdef" % live), b"in use")
        # A note naming a file its editor did not make (another name) leaves it, and stays.
        other_dead = self.dead_pid()
        precious = self.put(os.path.join(self.work, "precious.txt"), b"keep me\n")
        forged = self.note(other_dead, {0: (precious, edited)})
        listing = self.run_program([TMZREC])
        self.assertEqual(listing.returncode, 0, listing.stderr)
        self.assertEqual(listing.stdout, b"")
        for gone in [copy, note] + strays:
            self.assertFalse(os.path.exists(gone), gone)
        for kept in (live_copy, live_note, mine, precious, forged):
            self.assertTrue(os.path.exists(kept), kept)
        with open(edited, "rb") as f:
            self.assertEqual(f.read(), b"intact\n")

    def test_a_noted_file_that_may_be_the_only_good_copy_is_offered_back(self):
        dead = self.dead_pid()
        edited = self.put(os.path.join(self.work, "file.txt"), b"half wr")
        kept = self.put(os.path.join(self.tmp, "kept-old-contents"), b"the old text\r\n")
        note = self.note(dead, {3: (kept, edited)})
        self.assertEqual(self.run_program([TMZREC]).stdout, (edited + "\n").encode())
        self.assertTrue(os.path.exists(kept))
        self.assert_got_back(["file.txt"], edited, b"the old text\r\n")
        self.assertFalse(os.path.exists(kept))
        self.assertEqual(self.run_program([TMZREC]).stdout, b"")
        self.assertFalse(os.path.exists(note))

    def test_old_contents_kept_by_a_write_in_place_are_listed_and_got_back(self):
        dead = self.dead_pid()
        edited = self.put(os.path.join(self.work, "linked.txt"), b"new new new half")
        old = self.put(os.path.join(self.tmp, "tmz_o%x_3" % dead), b"old\x00bytes\r\n")
        unnamed = self.put(os.path.join(self.tmp, "tmz_o%x_4" % dead), b"which file?\n")
        try:
            os.setxattr(old, "user.tamzo.file", edited.encode())
        except OSError:
            self.skipTest("the temporary folder keeps no attributes")
        self.assertEqual(self.run_program([TMZREC]).stdout,
                         (edited + "\n" + unnamed + "\n").encode())
        self.assert_got_back(["linked.txt"], edited, b"old\x00bytes\r\n")
        self.assertFalse(os.path.exists(old))
        # Without the attribute the copy's own name stands for it, and only a second name
        # takes it.
        result = self.run_program([TMZREC, unnamed])
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"give a second name", result.stderr)
        result = self.run_program([TMZREC, unnamed, unnamed])
        self.assertEqual(result.returncode, 2)
        self.assertTrue(os.path.exists(unnamed))
        self.assert_got_back([unnamed, "out.txt"], os.path.join(self.work, "out.txt"),
                             b"which file?\n")
        self.assertFalse(os.path.exists(unnamed))
        self.assertEqual(self.run_program([TMZREC]).stdout, b"")

    def test_an_unwritable_output_keeps_the_temporary_file(self):
        edited = os.path.join(self.work, "no folder", "f.txt")
        path = self.leftover(self.dead_pid(), 1, temp_file_bytes([(3, b"keep\n")], edited))
        result = self.run_program([TMZREC, edited])
        self.assertEqual(result.returncode, 2)
        self.assertTrue(os.path.exists(path))


def lines_up_to(size, form=b"line %d of a text past the old limits of the store\n"):
    out = []
    total = 0
    number = 0
    while total < size:
        number += 1
        line = form % number
        out.append(line)
        total += len(line)
    return b"".join(out)


def random_bytes(rng, size):
    return bytes(rng.choice(b"ab\n\r\x1a\xe9") for _ in range(size)) + b"\n"


_texts = {}


def tree_text(label):
    """The texts of the layout's tests, made once: past every old limit of the store, and the
    shapes of a tree that matter."""
    if label not in _texts:
        _texts[label] = {
            "2.1 MB": lambda: lines_up_to(2_100_000),
            "8.1 MB": lambda: lines_up_to(8_100_000),
            "5 million short lines": lambda: b"".join(b"%d\n" % (i % 10) for i in range(5_000_000)),
            "a 10 MB line": lambda: b"before\n" + bytes(range(32, 127)) * 105_300 + b"\nafter\n",
            "lines crossing blocks at random": lambda: random_bytes(random.Random(3), 60_000),
            "depth 3": lambda: lines_up_to(4000, b"%d\n"),
            "empty": lambda: b"",
            "blocks of line feeds only": lambda: b"\n" * 3 * 4096 + b"x\n",
        }[label]()
    return _texts[label]


# How each text is laid out: (label, arguments of write_tree, depth expected or None).
TREE_CASES = [
    ("2.1 MB", {}, 2),
    ("8.1 MB", {}, 2),
    ("5 million short lines", {}, 2),
    ("a 10 MB line", {}, 2),
    ("lines crossing blocks at random",
     {"fill": lambda k: random.Random(k).randint(1, 4096), "rng": random.Random(5),
      "stale": [b"NOT THIS\n"] * 3}, None),
    ("depth 3", {"fanout": 4, "fill": 100}, 3),
    ("empty", {}, 0),
    ("blocks of line feeds only", {}, 1),
]


class TreeLayout(Scratch):
    """Temporary files in the layout of 4096-byte blocks: a root naming a tree of index blocks."""

    def dead_pid(self):
        p = subprocess.Popen(["true"])
        p.wait()
        return p.pid

    def tree_leftover(self, text, edited, pid=None, number=1, **arguments):
        path = os.path.join(self.tmp, "tmz_%x.%x" % (pid or self.dead_pid(), number))
        return path, write_tree(path, text, edited, **arguments)

    def crlf(self, text):
        return text.replace(b"\n", b"\r\n")

    def test_tmzrec_lists_and_gets_back_every_text_byte_for_byte(self):
        for label, arguments, depth in TREE_CASES:
            for marks in (0, LINES_END_IN_LF):
                with self.subTest(label, marks=marks):
                    text = tree_text(label)
                    edited = os.path.join(self.work, "big %d.txt" % marks)
                    path, tree = self.tree_leftover(text, edited, marks=marks, **arguments)
                    if depth is not None:
                        self.assertEqual(tree.depth, depth)
                    self.assertEqual(self.run_program([TMZREC]).stdout, (edited + "\n").encode())
                    self.assert_got_back([edited], edited,
                                         text if marks & LINES_END_IN_LF else self.crlf(text))
                    self.assertFalse(os.path.exists(path))

    def test_tmzprsv_preserves_every_text_and_tmzrec_gets_it_back(self):
        for label, arguments, _ in TREE_CASES:
            for ends in ("crlf", "lf"):
                with self.subTest(label, ends=ends):
                    text = tree_text(label)
                    edited = os.path.join(self.work, "kept.txt")
                    temp = os.path.join(self.root, "tmz_1.1")
                    write_tree(temp, text, edited, **arguments)
                    result = self.run_program([TMZPRSV, "-Tamzo died", temp, ends])
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertTrue(os.path.exists(temp))
                    self.assert_got_back(["kept.txt"], edited,
                                         text if ends == "lf" else self.crlf(text))
                    self.assertEqual(self.preserved_files(), [])

    def test_the_old_layout_and_the_tree_side_by_side(self):
        # A leftover of an editor of the version before beside one of this version.
        old_edited = os.path.join(self.work, "old.txt")
        new_edited = os.path.join(self.work, "new.txt")
        old = os.path.join(self.tmp, "tmz_%x.1" % self.dead_pid())
        with open(old, "wb") as f:
            f.write(temp_file_bytes([(3, b"old text\n")], old_edited))
        new, _ = self.tree_leftover(b"new text\n" * 1000, new_edited)
        self.assertEqual(sorted(self.run_program([TMZREC]).stdout.splitlines()),
                         sorted([old_edited.encode(), new_edited.encode()]))
        self.assert_got_back(["old.txt"], old_edited, b"old text\r\n")
        self.assert_got_back(["new.txt"], new_edited, b"new text\r\n" * 1000)
        self.assertFalse(os.path.exists(old) or os.path.exists(new))

    def test_a_text_that_is_not_whole_goes_only_to_another_name(self):
        edited = os.path.join(self.work, "part.txt")
        with open(edited, "wb") as f:
            f.write(b"the file\r\n")
        text = tree_text("2.1 MB")
        path, _ = self.tree_leftover(text, edited, marks=TEXT_NOT_WHOLE)
        self.assertEqual(self.run_program([TMZREC]).stdout, (edited + "\n").encode())
        result = self.run_program([TMZREC, "part.txt"])
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"not whole", result.stderr)
        with open(edited, "rb") as f:
            self.assertEqual(f.read(), b"the file\r\n")
        self.assert_got_back(["part.txt", "out.txt"], os.path.join(self.work, "out.txt"),
                             self.crlf(text))
        self.assertFalse(os.path.exists(path))
        # Loaded in part and never changed: its file holds it all, so it goes when seen.
        path, _ = self.tree_leftover(text, edited, marks=TEXT_NOT_WHOLE | TEXT_UNCHANGED)
        self.assertEqual(self.run_program([TMZREC]).stdout, b"")
        self.assertFalse(os.path.exists(path))
        # The helper never preserves such a text.
        temp = os.path.join(self.root, "tmz_1.1")
        write_tree(temp, text, edited, marks=TEXT_NOT_WHOLE)
        result = self.run_program([TMZPRSV, "-Tamzo died", temp])
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"not whole", result.stderr)
        self.assertEqual((self.index_lines(), self.preserved_files()), ([], []))

    def test_nothing_to_preserve_or_get_back(self):
        for label, arguments in (("given up", {"given_up": True}), ("no name yet", {})):
            with self.subTest(label):
                temp = os.path.join(self.root, "tmz_1.1")
                write_tree(temp, b"text\n", "", **arguments)
                result = self.run_program([TMZPRSV, "-Tamzo died", temp])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual((self.index_lines(), self.preserved_files()), ([], []))
                path, _ = self.tree_leftover(b"text\n", "", **arguments)
                self.assertEqual(self.run_program([TMZREC]).stdout, b"")
                self.assertFalse(os.path.exists(path))

    def test_the_editor_judges_leftovers_of_the_tree(self):
        # A starting editor removes the leftovers that hold nothing its user lacks, keeps the
        # others, and tells of one that holds a text of the file it loads.
        edited = os.path.join(self.work, "file.txt")
        with open(edited, "wb") as f:
            f.write(b"on disk\n")
        text, _ = self.tree_leftover(b"a changed text\n" * 500, edited)
        given_up, _ = self.tree_leftover(b"old\n", "", given_up=True)
        part, _ = self.tree_leftover(b"part\n", edited, marks=TEXT_NOT_WHOLE | TEXT_UNCHANGED)
        other = os.path.join(self.work, "other.txt")
        # A damaged root leads nowhere, and is kept (the editor reads no further than the root:
        # the index below it is for tmzrec to check).
        damaged = []
        for label, damage in self.damaged_files()[1:3]:
            self.assertIn("root", label)
            damaged.append(os.path.join(self.tmp, "tmz_%x.1" % self.dead_pid()))
            self.damaged_tree(damaged[-1], other, damage)
        running, _ = self.tree_leftover(b"mine\n", "", pid=os.getpid(), given_up=True)
        for name, tells in (("other.txt", False), ("file.txt", True)):
            with self.subTest(name):
                result = subprocess.run([TAMZO, "-e", name], input=b"q\n", cwd=self.work,
                                        env=self.env, capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(b"tmzrec holds a text of" in result.stdout + result.stderr,
                                 tells, result.stdout)
                for gone in (given_up, part):
                    self.assertFalse(os.path.exists(gone), gone)
                for kept in [text, running] + damaged:
                    self.assertTrue(os.path.exists(kept), kept)
        self.assert_got_back(["file.txt"], edited, b"a changed text\r\n" * 500)

    def damaged_files(self):
        """Temporary files whose root names a text the file does not hold whole: (label, a
        function that damages the file at path, holding tree)."""
        def entry_changed(tree, number, k, change):
            level, entries = tree.index_blocks[number]
            entries = list(entries)
            entries[k] = change(entries[k])
            return tree_layout.index_block(level, entries)

        def top_of(tree):
            return tree.top

        def a_leaf(tree):
            return next(n for n, (level, _) in sorted(tree.index_blocks.items()) if level == 1)

        def a_level_2(tree):
            return next(n for n, (level, _) in sorted(tree.index_blocks.items()) if level == 2)

        def flip(path, offset):
            with open(path, "r+b") as f:
                f.seek(offset)
                byte = f.read(1)
                f.seek(offset)
                f.write(bytes([byte[0] ^ 0x20]))

        def one_more_feed_throughout(path, tree):
            # Every count above the text block agrees: only the block itself holds one feed
            # fewer than its entry says.
            leaf = a_leaf(tree)
            parent = a_level_2(tree)
            tree_layout.put_block(path, leaf, entry_changed(
                tree, leaf, 0, lambda e: (e[0], e[1], e[2] + 1)))
            k = [e[0] for e in tree.index_blocks[parent][1]].index(leaf)
            tree_layout.put_block(path, parent, entry_changed(
                tree, parent, k, lambda e: (e[0], e[1], e[2] + 1)))
            feeds = sum(b[2] for b in tree.text_blocks) + 1
            tree_layout.rewrite_root(path, tree, feeds=feeds)

        def cut_off(path, tree):
            last_number, size, _ = tree.text_blocks[-1]
            with open(path, "r+b") as f:
                f.truncate(last_number * tree_layout.BLOCK + size // 2)

        return [
            ("a bad checksum in an index block",
             lambda path, tree: flip(path, a_leaf(tree) * tree_layout.BLOCK + 20)),
            ("a bad checksum in the root block", lambda path, tree: flip(path, 50)),
            # Read as the layout before, it would list blocks but no name, and go as empty.
            ("a damaged magic in the root block", lambda path, tree: flip(path, 0)),
            ("a text block cut off by the file's end", cut_off),
            ("an index block of the wrong level", lambda path, tree: tree_layout.put_block(
                path, a_leaf(tree), tree_layout.index_block(2, tree.index_blocks[a_leaf(tree)][1]))),
            ("an index block past the file's end", lambda path, tree: tree_layout.put_block(
                path, top_of(tree), entry_changed(tree, top_of(tree), 0,
                                                  lambda e: (10 ** 6, e[1], e[2])))),
            ("an index that leads back up to its top", lambda path, tree: tree_layout.put_block(
                path, a_level_2(tree), entry_changed(tree, a_level_2(tree), 0,
                                                     lambda e: (tree.top, e[1], e[2])))),
            ("an index deeper than any the editor writes",
             lambda path, tree: tree_layout.rewrite_root(path, tree, depth=17)),
            ("a depth one more than the tree's",
             lambda path, tree: tree_layout.rewrite_root(path, tree, depth=tree.depth + 1)),
            ("counts that do not add up: the root's bytes",
             lambda path, tree: tree_layout.rewrite_root(
                 path, tree, size=sum(b[1] for b in tree.text_blocks) - 1)),
            ("counts that do not add up: an index entry's bytes",
             lambda path, tree: tree_layout.put_block(path, a_leaf(tree), entry_changed(
                 tree, a_leaf(tree), 1, lambda e: (e[0], e[1] - 1, e[2])))),
            ("counts that do not add up: a text block's lines", one_more_feed_throughout),
        ]

    def damaged_tree(self, path, edited, damage):
        tree = write_tree(path, tree_text("depth 3"), edited, fanout=4, fill=100)
        self.assertEqual(tree.depth, 3)
        damage(path, tree)

    def test_damaged_leftovers_are_neither_listed_nor_got_back_and_stay(self):
        edited = os.path.join(self.work, "damaged.txt")
        with open(edited, "wb") as f:
            f.write(b"the file as it was\r\n")
        for label, damage in self.damaged_files() + [
                ("a last line without its line feed", None)]:
            with self.subTest(label):
                path = os.path.join(self.tmp, "tmz_%x.1" % self.dead_pid())
                if damage:
                    self.damaged_tree(path, edited, damage)
                else:
                    write_tree(path, b"line\nno end", edited, unended=True)
                listing = self.run_program([TMZREC])
                self.assertEqual((listing.returncode, listing.stdout), (0, b""))
                result = self.run_program([TMZREC, "damaged.txt"])
                self.assertEqual(result.returncode, 0)
                self.assertIn(b"no recovered file has that exact name", result.stderr)
                with open(edited, "rb") as f:
                    self.assertEqual(f.read(), b"the file as it was\r\n")
                self.assertTrue(os.path.exists(path))
                os.unlink(path)

    def test_damaged_files_are_not_preserved(self):
        for label, damage in self.damaged_files():
            with self.subTest(label):
                temp = os.path.join(self.root, "tmz_1.1")
                self.damaged_tree(temp, "/home/user/damaged.txt", damage)
                result = self.run_program([TMZPRSV, "-Tamzo died", temp])
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"damaged", result.stderr)
                self.assertEqual((self.index_lines(), self.preserved_files()), ([], []))
                self.assertTrue(os.path.exists(temp))


class Wildcard(Scratch):
    def test_expands_each_argument_and_keeps_what_matches_nothing(self):
        for name in ("b.c", "a.c", "x.h"):
            open(os.path.join(self.work, name), "w").close()
        cases = [
            ([], b"\n"),
            (["*.c"], b"a.c b.c\n"),
            (["*.c", "none*", "x.?"], b"a.c b.c none* x.h\n"),
            (["plain"], b"plain\n"),
            (["[ab].c", "*.z"], b"a.c b.c *.z\n"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                result = self.run_program([WILDCARD] + args)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout, expected)

    def test_names_with_blanks_come_out_whole(self):
        # A blank inside a name gets a backslash, and so does a backslash before a blank, a
        # backslash or the name's end: the editor reads each name back whole.
        for name in ("my notes.txt", "tab\there.txt", "end\\", "plain.txt"):
            open(os.path.join(self.work, name), "w").close()
        cases = [
            (["my*"], b"my\\ notes.txt\n"),
            (["tab*", "p*"], b"tab\\\there.txt plain.txt\n"),
            (["end*"], b"end\\\\\n"),
            (["no match here"], b"no\\ match\\ here\n"),
            (["a\\b"], b"a\\b\n"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                result = self.run_program([WILDCARD] + args)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout, expected)


if __name__ == "__main__":
    missing = [n for n, p in (("TMZPRSV", TMZPRSV), ("TMZREC", TMZREC), ("WILDCARD", WILDCARD),
                              ("TAMZO", TAMZO))
               if not os.access(p, os.X_OK)]
    if missing:
        raise SystemExit("not built or not named: " + ", ".join(missing))
    unittest.main()
