"""What the tests of files share: a scratch folder that is also HOME and the temporary folder,
files put there and read back, and the real editor run on a script of ex commands."""

import os
import subprocess
import sys
import tempfile
import unittest


class ScriptEditor(unittest.TestCase):
    binary = None  # the editor under test, set by the test's main
    timeout = 60  # seconds one run of the editor may take

    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.folder = self.work.name

    def tearDown(self):
        self.work.cleanup()

    def put(self, name, data):
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(data)

    def get(self, name):
        path = os.path.join(self.folder, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def edit(self, name, script):
        """Runs the editor in ex mode on the file with the script as its keys: the exit status
        and everything it printed."""
        env = {k: v for k, v in os.environ.items() if k not in ("TERM", "EXINIT")}
        env.update(HOME=self.folder, TMPDIR=self.folder, TMP=self.folder, TEMP=self.folder)
        result = subprocess.run([self.binary, "-e", name], input=script.encode(),
                                cwd=self.folder, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=self.timeout)
        return result.returncode, result.stdout.decode("latin-1")


def main(usage):
    """The test's main: the one argument is the editor under test."""
    if len(sys.argv) != 2:
        print(usage, file=sys.stderr)
        sys.exit(2)
    ScriptEditor.binary = os.path.abspath(sys.argv.pop())
    unittest.main(module="__main__")
