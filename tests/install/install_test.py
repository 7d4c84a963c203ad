#!/usr/bin/env python3
"""`cmake --install` into a scratch prefix, then the installed programs run from there with a
PATH that holds none of them: the layout, the name links, a filter on files named by a
wildcard, a crash hand-off recovered with tmzrec, --help and --version on a terminal that
never types a key, and the manual pages with the reference lists of the program's tables."""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

cmake = os.environ.get("CMAKE", "cmake")
build = os.environ["TAMZO_BUILD_DIR"]
source = os.environ["TAMZO_SOURCE_DIR"]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def run_on_terminal(argv, env):
    """Runs argv with a pseudo-terminal as standard input that never sends a key; its standard
    output is a pipe. A program that waited for a key would be stopped after 10 seconds."""
    master, slave = pty.openpty()
    try:
        done = subprocess.run(argv, stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=env, timeout=10)
        return done.returncode, done.stdout.decode(errors="replace"), done.stderr
    except subprocess.TimeoutExpired:
        return None, "", b"timed out waiting"
    finally:
        os.close(master)
        os.close(slave)


with tempfile.TemporaryDirectory(prefix="tamzo-install-") as scratch:
    prefix = os.path.join(scratch, "prefix")
    installed = subprocess.run([cmake, "--install", build, "--prefix", prefix],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               timeout=120)
    if not check(installed.returncode == 0, "cmake --install failed:\n" + installed.stdout):
        for failure in failures:
            print("FAIL:", failure)
        sys.exit(1)
    bin_dir = os.path.join(prefix, "bin")
    helpers = os.path.join(prefix, "libexec", "tamzo")
    man1 = os.path.join(prefix, "share", "man", "man1")

    # The layout: programs and links in bin, helpers only in libexec/tamzo, the manual pages.
    for program in ("tamzo", "tamzo-reduced", "tmzrec"):
        check(os.access(os.path.join(bin_dir, program), os.X_OK), "bin/%s is missing" % program)
    for link in ("tamzo-ex", "tamzo-view", "tamzo-edit"):
        path = os.path.join(bin_dir, link)
        check(os.path.islink(path) and os.readlink(path) == "tamzo",
              "bin/%s is not a link to tamzo" % link)
    for helper in ("wildcard", "tmzprsv"):
        check(os.access(os.path.join(helpers, helper), os.X_OK),
              "libexec/tamzo/%s is missing" % helper)
        check(not os.path.exists(os.path.join(bin_dir, helper)),
              "the helper %s was put on the command search path" % helper)
    for page in ("tamzo.1", "tmzrec.1"):
        check(os.path.isfile(os.path.join(man1, page)), "share/man/man1/%s is missing" % page)

    home = os.path.join(scratch, "home")
    work = os.path.join(scratch, "work")
    tmp = os.path.join(scratch, "tmp")
    for folder in (home, work, tmp):
        os.makedirs(folder)
    # Nothing of the build on the search path: the helpers can come only from the install.
    # TERM unset: the console, as on a machine where the editor is first tried.
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "TMPDIR": tmp, "LC_ALL": "C"}

    def filter_with_wildcard():
        """A filter run on each of two files that only the wildcard helper can name, through
        the link that starts in ex mode."""
        write(os.path.join(work, "a1.txt"), b"pear\r\napple\r\n")
        write(os.path.join(work, "a2.txt"), b"two\r\none\r\n")
        script = b"1,$!sort\nw\nn\n1,$!sort\nw\nq\n"
        done = subprocess.run([os.path.join(bin_dir, "tamzo-ex"), "a*.txt"], input=script, cwd=work,
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30)
        output = done.stdout.decode(errors="replace")
        check(done.returncode == 0,
              "the filter script ended with %s:\n%s" % (done.returncode, output))
        check(read(os.path.join(work, "a1.txt")) == b"apple\r\npear\r\n",
              "a1.txt was not sorted: %r\n%s" % (read(os.path.join(work, "a1.txt")), output))
        check(read(os.path.join(work, "a2.txt")) == b"one\r\ntwo\r\n",
              "a2.txt was not sorted: %r\n%s" % (read(os.path.join(work, "a2.txt")), output))
        check(not os.path.exists(os.path.join(work, "a*.txt")), "the wildcard was not expanded")

    def crash_handoff():
        # A crash hand-off through the installed preserve helper, recovered by the installed tmzrec.
        # The recovered text is the one at the end of a finished change group.
        crash = os.path.join(work, "crash.txt")
        write(crash, b"one\r\ntwo\r\nthree\r\n")
        editor = subprocess.Popen([os.path.join(bin_dir, "tamzo"), "-e", "crash.txt"], cwd=work,
                                  env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT)
        editor.stdin.write(b"1,$!sort\n1s/^/>/\n1p\n")
        editor.stdin.flush()
        seen = b""
        deadline = time.time() + 20
        while b">one" not in seen and time.time() < deadline:
            ready, _, _ = select.select([editor.stdout], [], [], 0.5)
            if ready:
                piece = os.read(editor.stdout.fileno(), 4096)
                if not piece:
                    break
                seen += piece
        check(b">one" in seen, "the editor did not print the changed line: %r" % seen)
        editor.send_signal(signal.SIGTERM)
        try:
            status = editor.wait(timeout=20)
        except subprocess.TimeoutExpired:
            editor.kill()
            status = editor.wait()
        check(status == signal.SIGTERM, "the editor ended with %s after SIGTERM" % status)
        listed = subprocess.run([os.path.join(bin_dir, "tmzrec")], cwd=work, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=10)
        check(listed.stdout.decode().splitlines() == [crash],
              "tmzrec lists %r, not the crashed file" % listed.stdout)
        recovered = subprocess.run([os.path.join(bin_dir, "tmzrec"), "crash.txt", "back.txt"],
                                   cwd=work, env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, timeout=10)
        check(recovered.returncode == 0, "tmzrec crash.txt failed: %r" % recovered.stdout)
        back = os.path.join(work, "back.txt")
        text = read(back) if os.path.exists(back) else b"<missing>"
        check(text in (b"one\r\nthree\r\ntwo\r\n", b">one\r\nthree\r\ntwo\r\n"),
              "the recovered text is %r" % text)

    def help_and_version():
        # --help and --version: standard output, status 0, no key waited for.
        version = re.search(r"project\(tamzo VERSION ([0-9.]+)",
                            open(os.path.join(source, "CMakeLists.txt")).read()).group(1)
        for program in ("tamzo", "tamzo-reduced", "tamzo-ex"):
            path = os.path.join(bin_dir, program)
            status, out, err = run_on_terminal([path, "--help"], env)
            check(status == 0 and out.startswith("usage: %s [flags]" % program)
                  and "--version" in out,
                  "%s --help gave %s: %r %r" % (program, status, out, err))
            status, out, err = run_on_terminal([path, "--version"], env)
            # The reduced configuration says it is that one.
            shape = (r"TAMZO %s \(reduced configuration\), [^\n]+\n" if program == "tamzo-reduced"
                     else r"TAMZO %s, [^\n]+\n")
            check(status == 0 and re.fullmatch(shape % re.escape(version), out),
                  "%s --version gave %s: %r %r" % (program, status, out, err))
        tmzrec = os.path.join(bin_dir, "tmzrec")
        status, out, err = run_on_terminal([tmzrec, "--help"], env)
        check(status == 0 and out.startswith("usage: tmzrec [preserved_file [recovery_file]]"),
              "tmzrec --help gave %s: %r %r" % (status, out, err))
        status, out, err = run_on_terminal([tmzrec, "--version"], env)
        check(status == 0
              and re.fullmatch(r"tmzrec \d+\.\d+, the recovery utility of Tamzo\n", out),
              "tmzrec --version gave %s: %r %r" % (status, out, err))

    def manual_pages():
        # The manual page holds the lists the installed program prints from its tables, and these
        # name every ex command and every option of the tables' sources.
        page = read(os.path.join(man1, "tamzo.1")).decode(errors="replace")
        status, tables, _ = run_on_terminal([os.path.join(bin_dir, "tamzo"), "--print-tables"], env)
        check(status == 0 and tables, "tamzo --print-tables gave %s" % status)
        for section in (".SH OPTIONS", '.SH "EX COMMANDS"', '.SH "VISUAL KEYS"',
                        '.SH "NAMED KEYS"', '.SH "INPUT-MODE KEYS"', '.SH "EDITOR OPTIONS"'):
            check(section in tables, "--print-tables has no section %s" % section)
        # The page holds the lists exactly as the program prints them from its tables.
        check(tables in page, "the manual page's lists differ from tamzo --print-tables")
        listed_terms = re.findall(r"^\\fB(.*)\\fR$", tables, re.M)
        # Every entry says what it does: the line after each term is a description of its own.
        entries = re.findall(r"^\.TP\n\\fB(.*)\\fR\n(.*)$", tables, re.M)
        check(len(entries) == len(listed_terms) and len(entries) > 200,
              "the lists hold %d entries for %d terms" % (len(entries), len(listed_terms)))
        for term, text in entries:
            check(len(text) > 8 and text != "\\&", "%s has no description: %r" % (term, text))
        check("@TABLES@" not in page and "@VERSION@" not in page, "the page was not filled in")
        table = open(os.path.join(source, "src", "ex", "command_table.cpp")).read()
        commands = re.findall(r'^\s*\{"([^"]+)", Cmd', table, re.M)
        check(len(commands) > 50, "could not read the ex command table's source")
        synopses = [re.sub(r"^\[(line|range)\]", "", t).split("[")[0].split(" ")[0]
                    for t in listed_terms]
        for name in commands:
            check(name.replace("-", "\\-") in synopses, "ex command %s is not in the page" % name)
        option_source = open(os.path.join(source, "src", "options", "option_table.cpp")).read()
        options = re.findall(r'^\s*(?:flag|number|string)\("([a-z]+)", "([a-z]+)"',
                             option_source, re.M)
        check(len(options) > 50, "could not read the option table's source")
        for name, short in options:
            expected = name if name == short else "%s (%s)" % (name, short)
            check(expected in listed_terms, "option %s is not in the page" % expected)
        # A description comes from the row of each table, before what the row's kind and flags say.
        for text in ("scroll back a page: command.",
                     "\\fB^T\\fR\ngo back to where the last tag jump started",
                     "\\fBpop[!]\\fR\ngo back to where the last tag jump started.",
                     "\\fB<PageUp>\\fR\nback a page",
                     "\\fB^Z^Z\\fR\nend the entry, write the text and leave",
                     "\\fBautoindent (ai)\\fR\na new line starts with the indentation"):
            check(text in page, "the page lacks %r" % text)
        # The arguments of "!" and "make" are a command and make's own words, not files; window
        # reaches the screen's height, whatever the table's placeholder maximum.
        for term in ("[range]! [command]", "make[!] [argument ...]"):
            check(term in listed_terms, "the page has no entry %r" % term)
        window = [text for term, text in entries if term == "window (wi)"]
        check(window and "from 1 to the screen's height" in window[0] and "24" not in window[0],
              "window is described as %r" % window)
        # ":help" shows the installed page through the keyword program.
        shown = subprocess.run([os.path.join(bin_dir, "tamzo"), "-e"], cwd=work, env=env,
                               input=b'set kp="head -1"\nhelp\nq\n', stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=10)
        check(b".TH TAMZO 1" in shown.stdout, ":help did not show the page: %r" % shown.stdout)
        rec_page = read(os.path.join(man1, "tmzrec.1")).decode(errors="replace")
        check(rec_page.startswith(".TH TMZREC 1") and "@VERSION@" not in rec_page,
              "tmzrec.1 is not filled in")

    for section in (filter_with_wildcard, crash_handoff, help_and_version, manual_pages):
        try:
            section()
        except Exception as error:  # a missing program, a timeout
            check(False, "%s: %r" % (section.__name__, error))

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
