#!/usr/bin/env python3
"""Configuring on a machine without libvterm: the editor's build is set up, the end-to-end tests
are left out with one line that says so, and asking for every test stops the configure."""
import os
import subprocess
import sys
import tempfile

cmake = os.environ.get("CMAKE", "cmake")
source = os.environ["TAMZO_SOURCE_DIR"]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def configure(scratch, name, *extra):
    empty = os.path.join(scratch, "no-pkgconfig")
    os.makedirs(empty, exist_ok=True)
    env = dict(os.environ)
    # pkg-config finds no package at all, so libvterm is missing whatever the machine has.
    env["PKG_CONFIG_LIBDIR"] = empty
    env.pop("PKG_CONFIG_PATH", None)
    build = os.path.join(scratch, name)
    run = subprocess.run([cmake, "-S", source, "-B", build, "-DTAMZO_BENCH=OFF", *extra],
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         timeout=300)
    return build, run


with tempfile.TemporaryDirectory(prefix="tamzo-configure-") as scratch:
    build, run = configure(scratch, "plain")
    check(run.returncode == 0, "configure without libvterm failed:\n" + run.stdout)
    said = [line for line in run.stdout.splitlines() if "libvterm" in line]
    check(said == ["-- Tamzo: end-to-end tests left out: libvterm (libvterm-dev) not found"],
          "expected one line about libvterm, got %r" % said)
    check(os.path.exists(os.path.join(build, "Makefile")) or
          os.path.exists(os.path.join(build, "build.ninja")), "no build files were written")
    if run.returncode == 0:
        listed = subprocess.run(["ctest", "--test-dir", build, "-N"], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=60).stdout
        names = [line.split(":", 1)[1].strip() for line in listed.splitlines()
                 if line.strip().startswith("Test") and ":" in line]
        check(names, "no tests at all were configured:\n" + listed)
        check(not [n for n in names if n.startswith("e2e.")],
              "end-to-end tests were configured without libvterm")
        check([n for n in names if n.startswith("ex.")], "the ex tests were left out too")

    _, required = configure(scratch, "required", "-DTAMZO_REQUIRE_TESTS=ON")
    check(required.returncode != 0, "TAMZO_REQUIRE_TESTS=ON configured without libvterm")
    check("libvterm (libvterm-dev) is needed for the end-to-end tests" in required.stdout,
          "the refusal does not name libvterm:\n" + required.stdout)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
