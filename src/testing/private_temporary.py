# SPDX-License-Identifier: MIT
"""Holds the tool at each step that gives a named temporary its attributes, while nobody tries it.

Where the file system refuses an unnamed temporary (O_TMPFILE), the tool writes its result to a
named one beside the file it replaces, and gives it that file's owner, attributes, mode and ACL
before the rename. Until the rename the temporary must grant no one but its creator anything,
whatever the order of those steps. For each call from the temporary's creation to the rename (the
removal of its inherited ACL, the change of owner, each extended attribute, the mode, the sync and
the rename itself), one run fails the open of the unnamed temporary as such a file system does and
holds the tool on entering that call (strace's delay_enter), while the user nobody keeps trying to
open the temporary for reading and for writing: every try must fail that fails on the file
replaced, which has the final mode and ACL, and at least one try must have been made while the
tool was held. Afterwards the file has the old file's mode and ACL, and the edit.

Two files, in a directory of root's that nobody may list:
- a 0644 file whose ACL denies nobody everything;
- a 0664 file without an ACL, in a directory whose default ACL grants nobody read and write, which
  the temporary inherits.

Exits 0 when that held for every run, 1 otherwise, and 77 (skipped) where ptrace is not permitted,
strace is missing, the tests do not run as root, or the file system holds no ACLs.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from fault_injection import ptrace_problem
from output_race import as_nobody_until_killed

SKIPPED = 77
TEMPORARY_PREFIX = ".kwelp-xconfig-"
ACCESS_ACL = "system.posix_acl_access"
# The calls from the temporary's creation to the rename, and how long the tool is held at each.
HELD = ["fremovexattr", "fchown", "fsetxattr", "fchmod", "fsync", "rename", "renameat", "renameat2"]
HOLD_MICROSECONDS = 1000000
# How often nobody tries the temporary.
POLL_SECONDS = 0.002

CONFIG = b"""Section "InputDevice"
\tIdentifier "Touchpad0"
\tDriver "korrindal"
EndSection
"""

TRACE_LINE = re.compile(r"^\d+\s+([a-z0-9_]+)\(")


def set_up(directory, case):
    """A fresh directory `d` holding xorg.conf, as the case wants it."""
    if os.path.exists(directory):
        shutil.rmtree(directory)
    os.mkdir(directory, 0o755)
    path = os.path.join(directory, "xorg.conf")
    with open(path, "wb") as f:
        f.write(CONFIG)
    if case == "denied":
        os.chmod(path, 0o644)
        subprocess.run(["setfacl", "-m", "u:nobody:---", path], check=True)
    else:
        os.chmod(path, 0o664)
        subprocess.run(["setfacl", "-d", "-m", "u:nobody:rw", directory], check=True)
    return path


def acl_of(path):
    try:
        return os.getxattr(path, ACCESS_ACL)
    except OSError:
        return None


def traced(tool, directory, rules, trace):
    command = ["strace", "-f", "-qq", "-o", trace, "-e", "trace=openat," + ",".join(HELD)]
    for rule in rules:
        command += ["-e", "inject=" + rule]
    path = os.path.join(directory, "xorg.conf")
    return subprocess.Popen(command + ["--", tool, path, path], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def calls_of(trace):
    with open(trace) as f:
        return [match.group(1) for match in map(TRACE_LINE.match, f) if match]


def refusal_and_holds(tool, scratch, case):
    """The rule that refuses the unnamed temporary, and the rules that each hold one call between
    the named temporary's creation and the rename, from a clean run."""
    directory = os.path.join(scratch, "d")
    set_up(directory, case)
    trace = os.path.join(scratch, "trace")
    process = traced(tool, directory, [], trace)
    process.communicate()
    with open(trace) as f:
        opens = [line for line in f if TRACE_LINE.match(line) and " openat(" in line]
    number = next(n for n, line in enumerate(opens, start=1) if "O_TMPFILE" in line)
    refusal = "openat:error=EOPNOTSUPP:when=%d" % number

    set_up(directory, case)
    process = traced(tool, directory, [refusal], trace)
    _, err = process.communicate()
    if process.returncode != 0:
        raise RuntimeError("the clean run failed: %r" % err)
    with open(trace) as f:
        lines = [line for line in f if TRACE_LINE.match(line)]
    created = next(i for i, line in enumerate(lines) if TEMPORARY_PREFIX in line and
                   "O_CREAT" in line)
    seen, holds = {}, []
    for index, line in enumerate(lines):
        name = TRACE_LINE.match(line).group(1)
        seen[name] = seen.get(name, 0) + 1
        if index > created and name in HELD:
            holds.append(("%s #%d" % (name, seen[name]),
                          "%s:delay_enter=%d:when=%d" % (name, HOLD_MICROSECONDS, seen[name])))
            if name.startswith("rename"):
                break
    return refusal, holds


def opens(path, flags):
    try:
        os.close(os.open(path, flags | os.O_NONBLOCK))
        return True
    except OSError:
        return False


def try_as_nobody(directory, report):
    """In a child: as nobody, open every temporary in `directory` for reading and for writing,
    over and over until killed; write a line to `report` for each temporary seen, and for each
    open that succeeded where the same open of xorg.conf, which has the final mode and ACL
    throughout, fails."""
    def try_temporaries():
        while True:
            for name in os.listdir(directory):
                if not name.startswith(TEMPORARY_PREFIX):
                    continue
                os.write(report, b"seen\n")
                for flags, label in ((os.O_RDONLY, "reading"), (os.O_WRONLY, "writing")):
                    if (opens(os.path.join(directory, name), flags) and
                            not opens(os.path.join(directory, "xorg.conf"), flags)):
                        os.write(report, ("opened for %s\n" % label).encode())
            time.sleep(POLL_SECONDS)
    return as_nobody_until_killed(try_temporaries)


def check_case(tool, case):
    wrong = []
    with tempfile.TemporaryDirectory(prefix="kwelp-xconfig-private-") as scratch:
        os.chmod(scratch, 0o755)
        refusal, holds = refusal_and_holds(tool, scratch, case)
        directory = os.path.join(scratch, "d")
        for label, hold in holds:
            path = set_up(directory, case)
            before = os.stat(path)
            old_acl = acl_of(path)
            reader, writer = os.pipe()
            poller = try_as_nobody(directory, writer)
            os.close(writer)
            process = traced(tool, directory, [refusal, hold], os.devnull)
            out, err = process.communicate()
            os.kill(poller, signal.SIGKILL)
            os.waitpid(poller, 0)
            with os.fdopen(reader, "rb") as f:
                events = f.read().decode().splitlines()
            after = os.stat(path)
            with open(path, "rb") as f:
                edited = f.read()
            if process.returncode != 0 or out or err:
                wrong.append("%s, %s: status %d, %r" % (case, label, process.returncode, err))
            if "seen" not in events:
                wrong.append("%s, %s: nobody never saw the temporary" % (case, label))
            for event in sorted(set(events) - {"seen"}):
                wrong.append("%s, run held at %s: nobody %s the temporary" % (case, label, event))
            if (after.st_mode, acl_of(path)) != (before.st_mode, old_acl) or edited == CONFIG:
                wrong.append("%s, %s: the file lost its mode or ACL, or the edit" % (case, label))
        print("%s: %d runs, each held at one of: %s" %
              (case, len(holds), " ".join(label for label, _ in holds)))
    return wrong


def acls_supported():
    if shutil.which("setfacl") is None:
        return False
    with tempfile.TemporaryDirectory(prefix="kwelp-xconfig-acl-") as probe:
        return subprocess.run(["setfacl", "-m", "u:nobody:---", probe],
                              capture_output=True).returncode == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    options = parser.parse_args()
    reason = ptrace_problem()
    if not reason and os.geteuid() != 0:
        reason = "needs root, to try the temporary as another user"
    if not reason and not acls_supported():
        reason = "setfacl is missing, or the file system holds no ACLs"
    if reason:
        print("SKIPPED: " + reason)
        return SKIPPED
    tool = os.path.abspath(options.tool)
    wrong = check_case(tool, "denied") + check_case(tool, "inherited")
    for problem in wrong:
        print(problem)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
