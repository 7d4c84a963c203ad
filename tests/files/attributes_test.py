#!/usr/bin/env python3
"""A write keeps what the file is: its owner, group, mode, ACL and extended attributes, its hard
and symbolic links. The real editor runs on real files, as root and as another user
(`setpriv --reuid=65534 --regid=65534`), in the places where a new copy renamed over the file
cannot carry all that (another owner, a folder that takes no new file, a sticky folder): there
the file is rewritten in place, and a write that fails there leaves it byte for byte as it was.

    python3 attributes_test.py   with TAMZO (and TAMZO_REDUCED) naming the built programs

Switching users needs root and setpriv: without them the test says why and exits 77 (skipped).
"""

import os
import shutil
import stat
import struct
import subprocess
import sys
import tempfile

PROGRAMS = [os.path.abspath(p) for p in (os.environ.get("TAMZO", ""), os.environ.get("TAMZO_REDUCED", "")) if p]
NOBODY = 65534
OWNER = 1000  # the other user whose files nobody edits


def access_acl(user, perms):
    """An access ACL giving user perms, in the kernel's xattr form (owner rw, group r, other r)."""
    entries = [(0x01, 6, 0xFFFFFFFF), (0x02, perms, user), (0x04, 4, 0xFFFFFFFF),
               (0x10, 6, 0xFFFFFFFF), (0x20, 4, 0xFFFFFFFF)]
    return struct.pack("<I", 2) + b"".join(struct.pack("<HHI", *e) for e in entries)


def attributes(path):
    return sorted((n, os.getxattr(path, n)) for n in os.listxattr(path))


def status(path):
    st = os.stat(path)
    return {"owner": st.st_uid, "group": st.st_gid, "mode": oct(stat.S_IMODE(st.st_mode)),
            "attributes": attributes(path)}


class Run:
    def __init__(self, root, program):
        self.root = root
        self.program = program
        self.temp = os.path.join(root, "temp")
        os.mkdir(self.temp)
        os.chmod(self.temp, 0o1777)

    def editor(self, name, script, user=None, groups=(), fsize=None, temp=None):
        """Runs the editor on the file with the ex script; returns (status, output)."""
        command = [self.program, "-e", name]
        if user is not None:
            group_flag = ("--groups=" + ",".join(str(g) for g in groups)) if groups \
                else "--clear-groups"
            command = ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, group_flag] + command
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.root,
               "TMP": temp or self.temp, "TEMP": temp or self.temp, "TMPDIR": temp or self.temp}

        def limits():
            if fsize is not None:
                import resource
                resource.setrlimit(resource.RLIMIT_FSIZE, (fsize, fsize))

        proc = subprocess.run(command, cwd=self.root, env=env, input=script.encode(),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30,
                              preexec_fn=limits)
        return proc.returncode, proc.stdout.decode("latin-1")

    def leftovers(self, *folders):
        left = []
        for folder in (self.temp,) + folders:
            left += [os.path.join(folder, n) for n in os.listdir(folder) if n.startswith(("tmz_", ".tmz_"))]
        return left


def make(path, data, owner=0, group=0, mode=0o644):
    with open(path, "wb") as f:
        f.write(data)
    os.chown(path, owner, group)
    os.chmod(path, mode)


def folder(path, owner=0, group=0, mode=0o755):
    os.mkdir(path)
    os.chown(path, owner, group)
    os.chmod(path, mode)


# Each case sets files up under root, runs the editor and returns a list of what went wrong.

def root_keeps_acl_and_attributes(run):
    """The issue's first example: root saves a file of user 1000 with an ACL and an xattr."""
    f = os.path.join(run.root, "xa")
    make(f, b"a\n", OWNER, OWNER, 0o640)
    os.setxattr(f, "user.n", b"1")
    os.setxattr(f, "system.posix_acl_access", access_acl(NOBODY, 6))
    before = status(f)
    code, out = run.editor(f, "s/a/b/\nw\nq\n")
    return expect(run, f, b"b\n", before, code, out)


def own_file_keeps_attributes_as_nobody(run):
    """Another user saving its own file: the new copy carries its ACL and xattr."""
    home = os.path.join(run.root, "home")
    folder(home, NOBODY, NOBODY)
    f = os.path.join(home, "notes")
    make(f, b"a\n", NOBODY, NOBODY, 0o604)
    os.setxattr(f, "user.n", b"mine")
    os.setxattr(f, "system.posix_acl_access", access_acl(OWNER, 4))
    before = status(f)
    code, out = run.editor(f, "s/a/b/\nw\nq\n", user=NOBODY)
    return expect(run, f, b"b\n", before, code, out, home)


def group_member_keeps_the_owner(run):
    """The issue's second example: a group-writable file in a setgid folder, saved by another
    member of the group: written in place, the owner stays."""
    shared = os.path.join(run.root, "shared")
    folder(shared, OWNER, OWNER, 0o2775)
    f = os.path.join(shared, "doc")
    make(f, b"doc\n", OWNER, OWNER, 0o664)
    before = status(f)
    inode = os.stat(f).st_ino
    code, out = run.editor(f, "s/doc/new/\nw\nq\n", user=NOBODY, groups=[OWNER])
    problems = expect(run, f, b"new\n", before, code, out, shared)
    if os.stat(f).st_ino != inode:
        problems.append("the file was replaced, not written in place")
    return problems


def sticky_folder_file_of_another_user(run):
    """The issue's third example: another user's writable file in a sticky folder, as /tmp."""
    sticky = os.path.join(run.root, "sticky")
    folder(sticky, 0, 0, 0o1777)
    f = os.path.join(sticky, "doc")
    make(f, b"other\n", OWNER, OWNER, 0o666)
    before = status(f)
    code, out = run.editor(f, "s/other/mine/\nwq\n", user=NOBODY)
    return expect(run, f, b"mine\n", before, code, out, sticky)


def links_stay_links(run):
    """Hard and symbolic links, as nobody: every name still leads to the one file."""
    home = os.path.join(run.root, "links")
    folder(home, NOBODY, NOBODY)
    real = os.path.join(home, "real")
    make(real, b"one\n", NOBODY, NOBODY, 0o644)
    os.link(real, os.path.join(home, "hard"))
    os.symlink("real", os.path.join(home, "soft"))
    before = status(real)
    problems = []
    for name, text in (("hard", b"hard\n"), ("soft", b"soft\n")):
        code, out = run.editor(os.path.join(home, name), "1c\n%s\n.\nw\nq\n" % text.decode().strip(),
                               user=NOBODY)
        problems += expect(run, real, text, before, code, out, home)
    if not os.path.islink(os.path.join(home, "soft")):
        problems.append("the symbolic link is no longer a link")
    if os.stat(os.path.join(home, "hard")).st_ino != os.stat(real).st_ino:
        problems.append("the hard link no longer shares the file")
    return problems


def failed_write_in_place_puts_the_file_back(run):
    """A write in place that fails half way (the file-size limit, a real failure): the file is
    as it was, byte for byte, owner and all, and its old-contents copy is gone."""
    shared = os.path.join(run.root, "limited")
    folder(shared, OWNER, OWNER, 0o2775)
    f = os.path.join(shared, "doc")
    original = b"x\r\n"
    make(f, original, OWNER, OWNER, 0o664)
    before = status(f)
    # 131072 empty lines: 256 KB on disk in CR LF, half of it in the store. One undo level, so
    # that the temporary file reuses its blocks and stays under the limit the user's file meets.
    script = "set ul=1\ns/x//\n" + "1,$co$\n" * 17 + "w\nq!\n"
    code, out = run.editor(f, script, user=NOBODY, groups=[OWNER], fsize=240 * 1024)
    problems = []
    if 'Trouble writing to "%s"' % f not in out:
        problems.append("no failure reported")
    with open(f, "rb") as h:
        if h.read() != original:
            problems.append("the file changed")
    if status(f) != before:
        problems.append("status %s, was %s" % (status(f), before))
    left = run.leftovers(shared)
    if left:
        problems.append("left behind: %s" % left)
    return problems + ([] if not problems else ["output:\n" + out])


def no_room_for_the_old_contents(run):
    """A temporary folder that takes no copy of the old contents (closed by the editor's own
    shell escape, after its temporary file is made there): nothing is written."""
    shared = os.path.join(run.root, "notemp")
    folder(shared, OWNER, OWNER, 0o2775)
    f = os.path.join(shared, "doc")
    make(f, b"old\n", OWNER, OWNER, 0o664)
    before = status(f)
    temp = os.path.join(run.root, "t")
    folder(temp, NOBODY, NOBODY, 0o700)
    code, out = run.editor(f, "s/old/new/\n!chmod 500 %s\nw\nq!\n" % temp, user=NOBODY,
                           groups=[OWNER], temp=temp)
    problems = []
    # The end of the message is cut at the screen's 80 columns.
    if "Can't keep a copy of \"%s\" in \"%s" % (f, temp[:20]) not in out:
        problems.append("no refusal:\n" + out)
    with open(f, "rb") as h:
        if h.read() != b"old\n":
            problems.append("the file changed")
    if status(f) != before:
        problems.append("status %s, was %s" % (status(f), before))
    return problems


def expect(run, path, data, before, code, out, *folders):
    problems = []
    with open(path, "rb") as f:
        got = f.read()
    if got != data:
        problems.append("holds %r, expected %r" % (got, data))
    if status(path) != before:
        problems.append("status %s, was %s" % (status(path), before))
    if code != 0:
        problems.append("exit status %d" % code)
    left = run.leftovers(*folders)
    if left:
        problems.append("left behind: %s" % left)
    return problems + ([] if not problems else ["output:\n" + out])


CASES = [root_keeps_acl_and_attributes, own_file_keeps_attributes_as_nobody,
         group_member_keeps_the_owner, sticky_folder_file_of_another_user, links_stay_links,
         failed_write_in_place_puts_the_file_back, no_room_for_the_old_contents]


def why_not():
    """Why this machine cannot run the test, or None."""
    if not PROGRAMS:
        return "TAMZO names no program"
    if os.geteuid() != 0:
        return "switching to user %d needs root" % NOBODY
    if not shutil.which("setpriv"):
        return "setpriv is not installed"
    probe = subprocess.run(["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
                            "--clear-groups", "true"], stderr=subprocess.PIPE)
    if probe.returncode != 0:
        return "setpriv cannot switch users here: %s" % probe.stderr.decode().strip()
    return None


def main():
    reason = why_not()
    if reason:
        print("skipped: " + reason)
        return 77
    failures = 0
    for program in PROGRAMS:
        for case in CASES:
            # Short: the `directory` option holds at most 30 characters.
            root = tempfile.mkdtemp(prefix="tza-")
            os.chmod(root, 0o755)
            try:
                problems = case(Run(root, program))
            except OSError as e:
                problems = ["could not set the case up: %s" % e]
            finally:
                shutil.rmtree(root, ignore_errors=True)
            label = "%s (%s)" % (case.__name__, os.path.basename(program))
            if problems:
                failures += 1
                print("FAIL: " + label)
                for p in problems:
                    print("  * " + p)
            else:
                print("ok: " + label)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
