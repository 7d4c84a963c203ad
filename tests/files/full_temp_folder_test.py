#!/usr/bin/env python3
"""The temporary folder fills: the change that needed the room is refused with a message, the
text stays as it was before that change, and writing it to the user's file and to another
folder still works byte for byte.

Usage: full_temp_folder_test.py <tamzo-binary>

The temporary folder is a small real tmpfs (1 MB) mounted for the test, which needs root (or
the right to mount). Where it cannot be mounted the test says why and exits 77 (skipped). The
text doubles itself (`1,$t$`) until the folder has no room for it.
"""

import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import time
import unittest

BINARY = None
SKIPPED = 77
TMPFS_SIZE = "1m"
BASE_LINES = 2000  # about 74 KB: three doublings fit in 1 MB, the fourth cannot


def base_text():
    return b"".join(b"line %06d of the text that doubles\n" % i for i in range(BASE_LINES))


def mount_tmpfs(folder):
    """None when mounted, else why not."""
    if not hasattr(os, "geteuid") or os.geteuid() != 0:
        return "not root: a tmpfs cannot be mounted"
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + TMPFS_SIZE, "tmpfs", folder],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        return "mount -t tmpfs failed: " + result.stdout.decode(errors="replace").strip()
    return None


def unmount(folder):
    subprocess.run(["umount", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


ESCAPE = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][0-9A-Za-z]|\r")


def plain(data):
    return ESCAPE.sub(b"\n", data).decode("latin-1")


class FullTemporaryFolder(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="tamzo-fulltmp-")
        self.temp = os.path.join(self.work.name, "tmpfs")
        self.home = os.path.join(self.work.name, "home")
        self.other = os.path.join(self.work.name, "other")
        for d in (self.temp, self.home, self.other):
            os.mkdir(d)
        why = mount_tmpfs(self.temp)
        if why:
            self.work.cleanup()
            self.skipTest(why)
        self.file = os.path.join(self.home, "text.txt")
        with open(self.file, "wb") as f:
            f.write(base_text())

    def tearDown(self):
        unmount(self.temp)
        self.work.cleanup()

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("EXINIT", "TERMCAP", "COMSPEC",
                                                                "LINES", "COLUMNS")}
        env.update(HOME=self.home, TMPDIR=self.temp, TMP=self.temp, TEMP=self.temp)
        return env

    def read(self, name):
        with open(name, "rb") as f:
            return f.read()

    def leftovers(self):
        return [n for n in os.listdir(self.temp) if n.startswith("tmz_")]

    def test_a_script_stops_at_the_refused_change_and_leaves_the_file(self):
        script = "1,$t$\n" * 12 + "w\nq\n"
        env = self.env()
        env.pop("TERM", None)
        result = subprocess.run([BINARY, "-e", "text.txt"], input=script.encode(), cwd=self.home,
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=120)
        err = result.stderr.decode("latin-1")
        self.assertEqual(result.returncode, 1, err)
        # The report names a doubling after the first (the first four fit) and says why.
        found = re.search(r"^line (\d+): (.+)$", err, re.M)
        self.assertIsNotNone(found, err)
        self.assertGreater(int(found.group(1)), 1, err)
        self.assertLessEqual(int(found.group(1)), 12, err)
        self.assertTrue(found.group(2).strip(), err)
        self.assertEqual(self.read(self.file), base_text())
        self.assertEqual(self.leftovers(), [])

    def test_a_change_that_needs_more_room_than_is_left_changes_nothing(self):
        # 592 KB of text in the 1 MB folder: each of these needs as much again, and is refused
        # whole (a substitute on every line, a read of a file or of a command's output, also
        # part way through), the file keeping every byte; the refusal ends the script.
        text = base_text() * 8
        with open(os.path.join(self.home, "other.txt"), "wb") as f:
            f.write(text)
        env = self.env()
        env.pop("TERM", None)
        for command in ("%s/line/a much longer line than before/",
                        "g/line/s//a much longer line than before/", "%s/e/ee/g",
                        "$r other.txt", "1r !cat other.txt", "2,3!cat other.txt",
                        "1!head -c 300000 other.txt"):
            with self.subTest(command=command):
                with open(self.file, "wb") as f:
                    f.write(text)
                result = subprocess.run([BINARY, "-e", "text.txt"],
                                        input=(command + "\nw\nq\n").encode(), cwd=self.home,
                                        env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=120)
                out = result.stdout.decode("latin-1")
                err = result.stderr.decode("latin-1")
                self.assertEqual(result.returncode, 1, out + err)
                # A filter's input finds no room before any change: it cannot run.
                why = "Can't run" if "!" in command and "r" not in command else \
                    "The temporary folder is full: change refused"
                self.assertIn("line 1: " + why, err)
                self.assertNotIn("Wrote", out)
                # A refused output shows the refusal only, no count of lines.
                self.assertNotIn("lines out", out)
                self.assertNotIn("lines back", out)
                self.assertEqual(self.read(self.file), text)
                self.assertEqual(self.leftovers(), [])

    def test_the_refused_change_leaves_the_text_which_still_writes_anywhere(self):
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(self.home)
            env = self.env()
            env["TERM"] = "xterm"
            os.execve(BINARY, [BINARY, "-e", "text.txt"], env)
        status = None
        quit_refused = False
        try:
            def talk(keys, quiet=0.5, limit=60):
                if keys:
                    os.write(fd, keys)
                out, end = b"", time.time() + limit
                while time.time() < end:
                    r, _, _ = select.select([fd], [], [], quiet)
                    if not r:
                        break
                    try:
                        piece = os.read(fd, 65536)
                    except OSError:
                        break
                    if not piece:
                        break
                    out += piece
                return plain(out)

            def line_count():
                out = talk(b"$=\r")
                numbers = re.findall(r"^(\d+)\s*$", out, re.M)
                self.assertTrue(numbers, out)
                return int(numbers[-1])

            talk(b"")
            self.assertEqual(line_count(), BASE_LINES)
            lines, refusal = BASE_LINES, None
            for _ in range(12):
                said = talk(b"1,$t$\r")
                count = line_count()
                if count == lines:
                    refusal = said
                    break
                # A change that needed room it had is made whole, or not at all.
                self.assertEqual(count, 2 * lines, said)
                lines = count
            self.assertIsNotNone(refusal, "the folder never filled")
            self.assertGreater(lines, BASE_LINES, "not even the first doubling fitted")
            # The refusal says something beyond the echo of the command.
            self.assertTrue(re.sub(r"1,\$t\$|:", "", refusal).strip(), refusal)
            expected = base_text() * (lines // BASE_LINES)
            copy = os.path.join(self.other, "copy.txt")
            wrote_copy = talk(("w %s\r" % copy).encode())
            wrote_own = talk(b"w\r")
            # A text that could not be written is kept by "q": then "q!" ends the editor.
            for keys in (b"q\r", b"q!\r"):
                talk(keys)
                for _ in range(100):
                    done, status = os.waitpid(pid, os.WNOHANG)
                    if done:
                        break
                    time.sleep(0.1)
                if done:
                    pid = 0
                    break
                quit_refused = True
        finally:
            if pid:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
            os.close(fd)
        # What was said, for a failure's message.
        wrote_copy = "after %d lines, the refusal said %r; the write said %r" % (
            lines, refusal.strip(), wrote_copy.strip())
        self.assertTrue(os.path.exists(copy), wrote_copy)
        self.assertEqual(self.read(copy), expected, wrote_copy)
        self.assertEqual(self.read(self.file), expected, wrote_own)
        self.assertFalse(quit_refused, "q refused after the text was written: " + wrote_own)
        self.assertIsNotNone(status, "the editor did not end")
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, wrote_own)
        self.assertEqual(self.leftovers(), [])


def can_mount():
    with tempfile.TemporaryDirectory(prefix="tamzo-fulltmp-probe-") as probe:
        why = mount_tmpfs(probe)
        if why is None:
            unmount(probe)
        return why


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    BINARY = os.path.abspath(sys.argv.pop())
    why = can_mount()
    if why:
        print("skipped: " + why)
        sys.exit(SKIPPED)
    unittest.main()
