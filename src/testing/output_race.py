# SPDX-License-Identifier: MIT
"""Races the tool's output against another user: a swapped directory, and a file that appears.

In a sticky world-writable directory of the test's own, the user nobody owns a directory `sub` and
a link `lnk` to a directory of root's, and swaps the two names (renameat2 RENAME_EXCHANGE) in a
tight loop. Meanwhile root runs the tool a few hundred times to write `shared/sub/out.conf`, under
strace, which delays every system call of the output's lookup and protocol so that each window
between two of them is wide. The link may not be followed (another user's, in a sticky directory),
so whatever the timing:
- root's file behind the link never changes, and nothing is added beside it;
- each run either writes the file in nobody's directory (status 0, silent) or fails with the open
  message and the link's reason (status 1).

A new output never replaces a file that takes its name while the tool writes it: strace holds the
tool on entering the call that names the result, while the file appears. With an unnamed
temporary (linkat) and with a named one (O_TMPFILE refused, then renameat2), the run fails with
the write message and "File exists", and the file that appeared stays, with no temporary beside it.

A ".." leads back to the directory the name came down from. nobody exchanges a directory of the
output's name, `shared/a/b`, with one of nobody's inside a directory of root's, `home/nobody/b`,
while root writes `shared/a/b/../../out.conf`: whatever the timing, nothing appears in root's
`home`, and each run writes `shared/out.conf` or fails with the open message and the reason that a
directory on the way was moved.

In place, the file replaced is the file read. In a directory of root's that nobody's group may
write, nobody exchanges root's set-user-ID xorg.conf with a file of nobody's (renameat2
RENAME_EXCHANGE) in a tight loop, while root removes the marks of xorg.conf in place a few hundred
times under the same strace delays. Whatever the timing, root's text is only ever in a file of
root's, and nobody's bytes only in a file of nobody's: each run either writes the file it read
(status 0) or fails with the open message (status 1), because the output is not the file read.

Exits 0 when that held for every run, 1 otherwise, and 77 (skipped) where ptrace is not permitted
or strace is missing. The swapped directory needs root and is skipped without it.
"""

import argparse
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from fault_injection import ptrace_problem

SKIPPED = 77
NOBODY = 65534
AT_FDCWD = -100
RENAME_EXCHANGE = 2
# The calls whose entry strace delays, in microseconds.
DELAYED = ["openat", "newfstatat", "fstatfs", "readlinkat", "faccessat2", "ioctl", "linkat",
           "renameat", "renameat2", "fsync"]
DELAY = 200

CONFIG = b"""Section "ServerLayout"
\tIdentifier "Layout0"
\tInputDevice "Touchpad0" "CorePointer"
EndSection

Section "InputDevice"
\tIdentifier "Touchpad0"
\tDriver "korrindal"
EndSection
"""
VICTIM = b"root's own file, which no run may touch\n"
OUTPUT = "shared/sub/out.conf"
WRITE_FAILED = b"Failed to write new xorg.conf file: new.conf: File exists\n"
APPEARED = b"a file that appeared meanwhile\n"
# How long strace holds the tool before it names its result, and when the file appears.
NAMING_DELAY = 1000000
APPEARS_AFTER = 0.3


def as_nobody_until_killed(work):
    """Runs work() as nobody in a child, which ends when work() does or when it is killed; returns
    the child's process ID."""
    pid = os.fork()
    if pid:
        return pid
    try:
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)
        work()
    finally:
        os._exit(1)


def swap_forever(directory, first_name, second_name):
    """In a child: become nobody and exchange two paths under `directory` until killed."""
    def swap():
        libc = ctypes.CDLL(None, use_errno=True)
        first = os.path.join(directory, first_name).encode()
        second = os.path.join(directory, second_name).encode()
        while True:
            libc.renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE)
    return as_nobody_until_killed(swap)


def state_of(directory):
    """Each file's bytes, inode, mode, owner and modification time."""
    state = {}
    for name in sorted(os.listdir(directory)):
        path = os.path.join(directory, name)
        with open(path, "rb") as f:
            content = f.read()
        status = os.lstat(path)
        state[name] = (content, status.st_ino, status.st_mode, status.st_uid, status.st_gid,
                       status.st_mtime_ns)
    return state


def unnamed_open(tool, scratch):
    """The rule that refuses the tool's open of an unnamed temporary (O_TMPFILE), as a file system
    without them does: found in a clean run, as the N-th openat."""
    trace = os.path.join(scratch, "trace")
    subprocess.run(["strace", "-f", "-qq", "-o", trace, "-e", "trace=openat", "--", tool,
                    "in.conf", "probe.conf"], cwd=scratch, check=True, capture_output=True)
    os.unlink(os.path.join(scratch, "probe.conf"))
    with open(trace) as f:
        opens = [line for line in f if " openat(" in line]
    os.unlink(trace)
    for number, line in enumerate(opens, start=1):
        if "O_TMPFILE" in line:
            return "openat:error=EOPNOTSUPP:when=%d" % number
    raise RuntimeError("the clean run opened no unnamed temporary")


def check_appearing_file(tool):
    """Both routes of a new output, with a file appearing under its name before it is named."""
    wrong = []
    for route in ("unnamed", "named"):
        with tempfile.TemporaryDirectory(prefix="kwelp-xconfig-appear-") as scratch:
            with open(os.path.join(scratch, "in.conf"), "wb") as f:
                f.write(CONFIG)
            rules = ["inject=linkat,renameat2:delay_enter=%d" % NAMING_DELAY]
            if route == "named":
                rules.append("inject=" + unnamed_open(tool, scratch))
            command = ["strace", "-f", "-qq", "-o", os.devnull,
                       "-e", "trace=openat,linkat,renameat2"]
            for rule in rules:
                command += ["-e", rule]
            process = subprocess.Popen(command + ["--", tool, "in.conf", "new.conf"], cwd=scratch,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE)
            time.sleep(APPEARS_AFTER)
            with open(os.path.join(scratch, "new.conf"), "wb") as f:
                f.write(APPEARED)
            out, err = process.communicate()
            with open(os.path.join(scratch, "new.conf"), "rb") as f:
                kept = f.read()
            names = sorted(os.listdir(scratch))
            if (process.returncode, out, err) != (1, b"", WRITE_FAILED):
                wrong.append("%s: status %d, %r" % (route, process.returncode, err))
            if kept != APPEARED or names != ["in.conf", "new.conf"]:
                wrong.append("%s: the file that appeared was replaced, or a temporary left: %r"
                             % (route, names))
    return wrong


def race(title, tool, runs, prepare, exchanged, args, reason, check, refresh=None):
    """Runs the tool with `args` `runs` times in a scratch directory that prepare(scratch) set up,
    under strace delays, while nobody exchanges the two paths `exchanged` in it. A run fails only
    with the open message and `reason`. Between runs, with nobody stopped, check(scratch) lists
    what went wrong, and refresh(scratch), when given, sets the files up afresh; without it, the
    first run that went wrong ends the race."""
    scratch = tempfile.mkdtemp(prefix="kwelp-xconfig-race-")
    swapper = None
    written, refused, wrong = 0, 0, []
    try:
        os.chmod(scratch, 0o755)
        with open(os.path.join(scratch, "in.conf"), "wb") as f:
            f.write(CONFIG)
        prepare(scratch)
        if refresh:
            refresh(scratch)
        swapper = swap_forever(scratch, *exchanged)
        strace = ["strace", "-f", "-qq", "-o", os.devnull, "-e", "trace=" + ",".join(DELAYED),
                  "-e", "inject=%s:delay_enter=%d" % (",".join(DELAYED), DELAY), "--"]
        open_failed = ("Failed to open new xorg.conf file: %s: %s\n" % (args[-1], reason)).encode()
        for run in range(runs):
            result = subprocess.run(strace + [tool] + args, cwd=scratch,
                                    stdin=subprocess.DEVNULL, capture_output=True)
            # kill() only asks: the swapper may still be inside one last exchange on the other
            # core, which would land in the middle of the judging or the refresh below.
            os.kill(swapper, signal.SIGSTOP)
            os.waitpid(swapper, os.WUNTRACED)
            if result.returncode == 0 and not result.stdout and not result.stderr:
                written += 1
            elif result.returncode == 1 and result.stderr == open_failed and not result.stdout:
                refused += 1
            else:
                wrong.append("run %d: status %d, %r" % (run, result.returncode, result.stderr))
            problems = check(scratch)
            wrong += ["run %d: %s" % (run, problem) for problem in problems]
            if problems and not refresh:
                break
            if refresh:
                refresh(scratch)
            os.kill(swapper, signal.SIGCONT)
    finally:
        if swapper:
            os.kill(swapper, signal.SIGKILL)
            os.waitpid(swapper, 0)
        shutil.rmtree(scratch, ignore_errors=True)
    print("%s: %d runs wrote, %d were refused, %d went wrong" %
          (title, written, refused, len(wrong)))
    return wrong


def make_directories(scratch, directories):
    """Each (path, owner, mode) of `directories`, in order, under `scratch`."""
    for directory, owner, mode in directories:
        path = os.path.join(scratch, directory)
        os.mkdir(path)
        os.chown(path, owner, owner)
        os.chmod(path, mode)


def check_swapped_directory(tool, runs):
    """Root writes through a directory that nobody swaps for a link to root's own directory."""
    before = {}

    def prepare(scratch):
        make_directories(scratch, (("victim", 0, 0o755), ("shared", 0, 0o1777),
                                   ("shared/sub", NOBODY, 0o755)))
        with open(os.path.join(scratch, "victim", "out.conf"), "wb") as f:
            f.write(VICTIM)
        os.symlink(os.path.join(scratch, "victim"), os.path.join(scratch, "shared", "lnk"))
        os.lchown(os.path.join(scratch, "shared", "lnk"), NOBODY, NOBODY)
        before.update(state_of(os.path.join(scratch, "victim")))

    def check(scratch):
        if state_of(os.path.join(scratch, "victim")) != before:
            return ["changed the file behind the link"]
        return []

    return race("swapped directory (writing nobody's file)", tool, runs, prepare,
                ("shared/sub", "shared/lnk"), ["in.conf", OUTPUT],
                "a link in a shared directory that belongs to another user", check)


def check_renamed_parent(tool, runs):
    """Root writes through `..` of a directory that nobody moves under a directory of root's."""
    def prepare(scratch):
        make_directories(scratch, (("shared", 0, 0o1777), ("shared/a", NOBODY, 0o755),
                                   ("shared/a/b", NOBODY, 0o755), ("home", 0, 0o755),
                                   ("home/nobody", NOBODY, 0o755),
                                   ("home/nobody/b", NOBODY, 0o755)))

    def check(scratch):
        names = sorted(os.listdir(os.path.join(scratch, "home")))
        return [] if names == ["nobody"] else ["wrote into root's directory: %r" % names]

    return race("renamed parent", tool, runs, prepare, ("shared/a/b", "home/nobody/b"),
                ["in.conf", "shared/a/b/../../out.conf"], "a directory on the way was moved", check)


def check_in_place_swap(tool, runs):
    """Root edits its file in place while nobody exchanges it with a file of nobody's."""
    texts = {}

    def prepare(scratch):
        subprocess.run([tool, "in.conf", "marked.conf"], cwd=scratch, check=True)
        with open(os.path.join(scratch, "marked.conf"), "rb") as f:
            marked = f.read()
        texts["xorg.conf"] = (b"# root's text\n" + marked, 0, 0o4755)
        texts["mine"] = (b"# nobody's bytes\n" + marked, NOBODY, 0o644)
        os.mkdir(os.path.join(scratch, "d"))
        os.chown(os.path.join(scratch, "d"), 0, NOBODY)
        os.chmod(os.path.join(scratch, "d"), 0o2775)

    def refresh(scratch):
        """Root's set-user-ID xorg.conf and nobody's mine, afresh."""
        directory = os.path.join(scratch, "d")
        for name in os.listdir(directory):
            os.unlink(os.path.join(directory, name))
        for name, (text, owner, mode) in texts.items():
            path = os.path.join(directory, name)
            with open(path, "wb") as f:
                f.write(text)
            os.chown(path, owner, owner)
            os.chmod(path, mode)

    def check(scratch):
        problems = []
        for name, (content, _, mode, owner, _, _) in state_of(os.path.join(scratch, "d")).items():
            theirs = b"# root's text" if owner == 0 else b"# nobody's bytes"
            if not content.startswith(theirs):
                problems.append("%s, owned by %d with mode %o, holds another's bytes"
                                % (name, owner, mode & 0o7777))
        return problems

    return race("in-place swap", tool, runs, prepare, ("d/xorg.conf", "d/mine"),
                ["-r", "d/xorg.conf", "d/xorg.conf"], "not the file that was read", check, refresh)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--runs", type=int, default=300)
    options = parser.parse_args()
    reason = ptrace_problem()
    if reason:
        print("SKIPPED: " + reason)
        return SKIPPED
    tool = os.path.abspath(options.tool)
    wrong = check_appearing_file(tool)
    if os.geteuid() == 0:
        wrong += check_swapped_directory(tool, options.runs)
        wrong += check_renamed_parent(tool, options.runs)
        wrong += check_in_place_swap(tool, options.runs)
    else:
        print("swapped directory, renamed parent and in-place swap: skipped, need root to race "
              "another user")
    for problem in wrong:
        print(problem)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
