#!/usr/bin/env python3
"""The include check on small trees of its own: a tree whose includes point down passes, and
each include that points up, or out of a folder outside the layers, is named and fails it."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "check_layers")


def make_tree(top, readme, files):
    with open(os.path.join(top, "README.md"), "w") as f:
        f.write(readme)
    for name, text in files.items():
        path = os.path.join(top, "src", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def run(top):
    done = subprocess.run([sys.executable, CHECK, top], capture_output=True, text=True)
    return done.returncode, done.stdout


ORDER = "# Layout\n\nLayers, bottom up: base, middle, top.\n"
CLEAN = {
    "base/base.h": "#pragma once\n#include <cstdio>\n",
    "middle/middle.h": '#pragma once\n#include "base/base.h"\n',
    "middle/middle.cpp": '#include "middle/middle.h"\n\n#include "base/base.h"\n',
    "top/top.cpp": '#include "base/base.h"\n#include "middle/middle.h"\n#include "top/top.h"\n',
    "top/top.h": "#pragma once\n",
    "tool/tool.cpp": "#include <cstdio>\n",
}


class CheckLayers(unittest.TestCase):
    def check(self, extra, readme=ORDER):
        with tempfile.TemporaryDirectory() as top:
            make_tree(top, readme, {**CLEAN, **extra})
            return run(top)

    def assert_each_fault_named(self, cases, base=None, readme=ORDER):
        """Each (file, text, fault) added to the tree (and base) fails it, naming that fault."""
        for name, text, expected in cases:
            with self.subTest(name):
                code, out = self.check({**(base or {}), name: text}, readme=readme)
                self.assertEqual(code, 1)
                self.assertEqual(out.splitlines(), [expected])

    def test_includes_that_point_down_pass(self):
        self.assertEqual(self.check({}), (0, ""))

    def test_each_upward_include_is_named(self):
        cases = [
            ("base/base.cpp", '#include "base/base.h"\n#include "top/top.h"\n',
             'src/base/base.cpp:2: includes "top/top.h" (top is above base)'),
            ("middle/more.h", '#pragma once\n  #  include "top/top.h"\n',
             'src/middle/more.h:2: includes "top/top.h" (top is above middle)'),
            ("base/deep/inner.cpp", '#include "middle/middle.h"\n',
             'src/base/deep/inner.cpp:1: includes "middle/middle.h" (middle is above base)'),
            ("tool/tool.h", '#include "base/base.h"\n',
             'src/tool/tool.h:1: includes "base/base.h" (tool stands outside the layers)'),
        ]
        self.assert_each_fault_named(cases)

    def test_every_fault_of_a_tree_is_listed(self):
        code, out = self.check({
            "base/a.cpp": '#include "middle/middle.h"\n#include "top/top.h"\n',
            "middle/b.cpp": '#include "top/top.h"\n',
        })
        self.assertEqual(code, 1)
        self.assertEqual(len(out.splitlines()), 3, out)

    def test_headers_that_stand_alone_may_be_included_from_outside(self):
        readme = ORDER + "Headers that stand alone: base/alone.h, base/also.h.\n"
        alone = {
            "base/alone.h": '#pragma once\n#include <cstdint>\n#include "base/also.h"\n',
            "base/also.h": "#pragma once\n",
            "tool/tool.cpp": '#include "base/alone.h"\n',
        }
        self.assertEqual(self.check(alone, readme=readme), (0, ""))
        cases = [
            ("tool/more.cpp", '#include "base/base.h"\n',
             'src/tool/more.cpp:1: includes "base/base.h" (tool stands outside the layers)'),
            ("base/also.h", '#pragma once\n#include "base/base.h"\n',
             'src/base/also.h:2: includes "base/base.h" (it stands alone)'),
        ]
        self.assert_each_fault_named(cases, alone, readme)

    def test_a_readme_without_the_order_is_an_error(self):
        code, _ = self.check({}, readme="# Layout\n\nNo order written here.\n")
        self.assertEqual(code, 2)


if __name__ == "__main__":
    unittest.main()
