# SPDX-License-Identifier: MIT
"""Fails, then kills, the tool at each of its own system calls, and judges every run.

For one scenario (a mode with its files), a clean run under strace lists the calls the tool makes
after main starts. Then, for every such call, a run fails that call with each error it can really
give, and another run is killed on entering it; strace does both (-e inject) without any help from
the tool. Every run must end in one of these ways:
- status 0, with exactly the clean run's files (bytes, mode, owner) and nothing on the streams;
- status 1, with one line on standard error: one of the mode's messages, ": " and the reason,
  which is the system's text for the injected error (or, where the tool read no error from the
  call, its own words for what it then found), and every file byte-identical, no temporary left;
- killed: the output exactly the old or exactly the new file. Temporaries left behind are counted
  and reported, since a kill cannot clean up.

Counting the calls after main: strace counts each system call from the start of the process, the
dynamic loader's included, and failing the loader's reads only stops the program from starting. The
first thing the tool does in main is to note its standard descriptors with fcntl(F_GETFL), a call
the loader never makes; in the clean run the calls of each kind before that first fcntl are the
loader's, and the N-th call of a kind after it is call offset+N for strace's when=. Each injected
run is traced too, and checked to have hit exactly the intended call after that mark.

Exits 0 when every run was judged right, 1 otherwise, and 77 (skipped) where ptrace is not
permitted or strace is missing.
"""

import argparse
import concurrent.futures
import dataclasses
import errno
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

SKIPPED = 77

# The calls the tool makes on its files, by the names strace gives them on x86-64 and others.
CALLS = [
    "read", "pread64", "write", "open", "openat", "stat", "lstat", "fstat", "newfstatat", "statx",
    "statfs", "fstatfs", "ioctl", "faccessat", "faccessat2", "readlink", "readlinkat", "fsync",
    "fchmod", "fchown", "flistxattr", "fgetxattr", "fsetxattr", "fremovexattr", "close", "link",
    "linkat", "unlink", "unlinkat", "rename", "renameat", "renameat2",
]
# The errors each call is failed with: EIO everywhere, and what else it can really give.
EXTRA_ERRORS = {
    "write": ["ENOSPC", "EDQUOT", "EFBIG", "EINTR"],
    "rename": ["EACCES", "EXDEV"],
    "renameat": ["EACCES", "EXDEV"],
    "renameat2": ["EACCES", "EXDEV"],
    # A file system that holds no unnamed file refuses O_TMPFILE this way; other opens just fail.
    "openat": ["EOPNOTSUPP"],
    # Refused while the process may change owners: the run must fail, not give the file away.
    "fchown": ["EPERM"],
    "fsetxattr": ["ENOSPC", "EDQUOT", "EPERM"],
}
# The calls over which the kills that leave a temporary are counted.
KILL_MEASURED = {"write", "fsync", "close", "link", "linkat", "rename", "renameat", "renameat2"}
RENAMES = {"rename", "renameat", "renameat2"}

TEMPORARY_PREFIX = ".kwelp-xconfig-"
OPEN_FAILED = "Failed to open new xorg.conf file: "
WRITE_FAILED = "Failed to write new xorg.conf file: "
CREATE_FAILED = "Failed to create xorg.conf file: "
INPUT_FAILED = "Failed to open xorg.conf file: "
# The tool's own reasons a failed call can lead to: an input it cannot ask for its identity is not
# the file the output finds.
OWN_REASONS = {"not the file that was read"}

# A laptop configuration whose touchpad uses the competing driver, padded with comment lines so
# that reading and writing it take several calls each.
FIXTURE_HEAD = """Section "ServerLayout"
\tIdentifier     "Layout0"
\tInputDevice    "Keyboard0" "CoreKeyboard"
\tInputDevice    "Touchpad0" "CorePointer"
EndSection

Section "InputDevice"
\tIdentifier     "Touchpad0"
\tDriver         "korrindal"
\tOption         "TapButton1" "1"
EndSection
"""
FIXTURE = (FIXTURE_HEAD +
           "".join("# padding line %06d of a large configuration file\n" % i
                   for i in range(3000))).encode()
OLD_CREATE_TARGET = b"Section \"Files\"\nEndSection\n"
ATTRIBUTE = "user.kwelp-xconfig-test"


@dataclasses.dataclass
class Scenario:
    args: list
    files: dict  # name: bytes
    links: dict = dataclasses.field(default_factory=dict)  # name: what it points to
    create_mode: bool = False


def scenarios(tool):
    marked = added_text(tool)
    return {
        "add-in-place": Scenario(["xorg.conf", "xorg.conf"], {"xorg.conf": FIXTURE}),
        "remove-in-place": Scenario(["-r", "xorg.conf", "xorg.conf"], {"xorg.conf": marked}),
        "add-to-new-name": Scenario(["xorg.conf", "xorg.conf.kwelp"], {"xorg.conf": FIXTURE}),
        "create-over-existing": Scenario(["-c", "xorg.conf"], {"xorg.conf": OLD_CREATE_TARGET},
                                         create_mode=True),
        "through-link": Scenario(["link.conf", "link.conf"], {"real.conf": FIXTURE},
                                 links={"link.conf": "real.conf"}),
    }


def added_text(tool):
    """The add mode's result for the fixture: the remove mode's input."""
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "in"), "wb") as f:
            f.write(FIXTURE)
        subprocess.run([tool, "in", "out"], cwd=scratch, check=True)
        with open(os.path.join(scratch, "out"), "rb") as f:
            return f.read()


def set_up(directory, scenario):
    for name, data in scenario.files.items():
        path = os.path.join(directory, name)
        with open(path, "wb") as f:
            f.write(data)
        # Mode, owner and an extended attribute the tool must carry over to the replaced file.
        os.chmod(path, 0o640)
        if os.geteuid() == 0:
            os.chown(path, 65534, 65534)
        try:
            os.setxattr(path, ATTRIBUTE, b"kept")
        except OSError:
            pass  # a file system without user attributes
    for name, target in scenario.links.items():
        os.symlink(target, os.path.join(directory, name))


def snapshot(directory):
    """Every entry of the directory: its kind, bytes or link text, mode, owner and extended
    attributes."""
    state = {}
    for name in sorted(os.listdir(directory)):
        path = os.path.join(directory, name)
        status = os.lstat(path)
        if stat.S_ISLNK(status.st_mode):
            content = os.readlink(path)
        else:
            with open(path, "rb") as f:
                content = f.read()
        try:
            attributes = sorted((key, os.getxattr(path, key, follow_symlinks=False))
                                for key in os.listxattr(path, follow_symlinks=False))
        except OSError:
            attributes = []
        state[name] = (stat.S_IFMT(status.st_mode), content, stat.S_IMODE(status.st_mode),
                       status.st_uid, status.st_gid, attributes)
    return state


def without_temporaries(state):
    return {name: entry for name, entry in state.items()
            if not name.startswith(TEMPORARY_PREFIX)}


TRACE_LINE = re.compile(r"^\d+\s+([a-z0-9_]+)\(")


def run_traced(tool, scenario, directory, first_call, inject):
    """Runs the tool under strace in `directory`; returns the process result and the trace."""
    trace = os.path.join(os.path.dirname(directory), "trace")
    command = ["strace", "-f", "-qq", "-o", trace, "-e", "trace=" + ",".join(CALLS + [first_call])]
    for rule in inject:
        command += ["-e", "inject=" + rule]
    result = subprocess.run(command + ["--", tool] + scenario.args, cwd=directory,
                            stdin=subprocess.DEVNULL, capture_output=True)
    with open(trace) as f:
        lines = f.read().splitlines()
    return result, lines


def calls_after_main(lines, first_call):
    """The calls of the trace split at the first call of `first_call`: the counts of each kind
    before it, and the kinds in order from it on."""
    before, after, started = {}, [], False
    for line in lines:
        match = TRACE_LINE.match(line)
        if not match:
            continue
        name = match.group(1)
        started = started or name == first_call
        if not started:
            before[name] = before.get(name, 0) + 1
        elif name in CALLS:
            after.append((name, line))
    if not started:
        raise RuntimeError("no %s call in the clean run: where does main start?" % first_call)
    return before, after


@dataclasses.dataclass
class Outcome:
    label: str
    problem: str = ""  # empty when the run was judged right
    killed: bool = False
    measured: bool = False  # a kill at one of the calls the measurement counts
    before_rename: bool = False
    left_temporary: bool = False


@dataclasses.dataclass
class Expected:
    first_call: str
    refusals: list  # injections made in every run (the refused O_TMPFILE), the clean one included
    initial: dict  # the files before the run
    clean: dict  # the files after the clean run
    messages: set  # the failure messages the mode may give


def judge(run, result, lines, directory, expected):
    outcome = Outcome(run.label)
    # The injection hit the intended call, after main started, and only that one.
    _, after = calls_after_main(lines, expected.first_call)
    if run.kill:
        if (result.returncode not in (-9, 137) or len(after) != run.index or
                after[-1][0] != run.call):
            outcome.problem = "the kill did not land on the intended call"
            return outcome
    else:
        # Beside the refused unnamed temporary, when the run got that far.
        hits = [line for _, line in after if line.endswith("(INJECTED)") and
                not (expected.refusals and "O_TMPFILE" in line)]
        if (len(hits) != 1 or len(after) < run.index or
                not after[run.index - 1][1].endswith("(INJECTED)")):
            outcome.problem = "the failure did not land on the intended call"
            return outcome
    state = snapshot(directory)
    err = result.stderr.decode(errors="replace")
    if run.kill:
        outcome.killed = True
        outcome.left_temporary = state != without_temporaries(state)
        if without_temporaries(state) not in (expected.initial, expected.clean):
            outcome.problem = "after the kill the files are neither old nor new"
        return outcome
    if result.returncode == 0:
        if state != expected.clean or err or result.stdout:
            outcome.problem = "status 0 without exactly the clean result: %r" % err
    elif result.returncode == 1:
        message, _, reason = err[:-1].rpartition(": ")
        if state != expected.initial:
            outcome.problem = "status 1 but the files changed (or a temporary was left)"
        elif err.count("\n") != 1 or not err.endswith("\n") or message not in expected.messages:
            outcome.problem = "status 1 without one message line: %r" % err
        elif reason != os.strerror(getattr(errno, run.error)) and reason not in OWN_REASONS:
            outcome.problem = "status 1 with another reason than %s: %r" % (run.error, err)
        elif result.stdout:
            outcome.problem = "status 1 with output on standard output"
    else:
        outcome.problem = "status %d: %r" % (result.returncode, err)
    return outcome


def messages_for(scenario):
    """The messages a run may give, each up to the ": " before its reason."""
    output = scenario.args[-1]
    if scenario.create_mode:
        return {CREATE_FAILED + output}
    return {OPEN_FAILED + output, WRITE_FAILED + output, INPUT_FAILED + scenario.args[-2]}


def ptrace_problem():
    if shutil.which("strace") is None:
        return "strace is not installed"
    probe = subprocess.run(["strace", "-qq", "-o", os.devnull, "true"], capture_output=True)
    if probe.returncode != 0:
        return "ptrace is not permitted here: " + probe.stderr.decode(errors="replace").strip()
    return ""


@dataclasses.dataclass
class Injection:
    rule: str  # what follows strace's -e inject=
    call: str
    index: int  # the place of the call among those after main, from 1
    kill: bool
    label: str
    error: str = ""  # the error injected, unless killed


def plan(before, after, kills_only):
    """Every run to make: each call after main failed with each of its errors, and killed."""
    runs, seen = [], {}
    for index, (name, _) in enumerate(after, start=1):
        seen[name] = seen.get(name, 0) + 1
        when = before.get(name, 0) + seen[name]
        label = "%s #%d" % (name, seen[name])
        for error in [] if kills_only else ["EIO"] + EXTRA_ERRORS.get(name, []):
            runs.append(Injection("%s:error=%s:when=%d" % (name, error, when), name, index, False,
                                  "%s %s" % (label, error), error))
        runs.append(Injection("%s:signal=SIGKILL:when=%d" % (name, when), name, index, True,
                              label + " kill"))
    return runs


def unnamed_refusal(before, after):
    """The injection that refuses the open of an unnamed temporary (O_TMPFILE), as a file system
    without them does."""
    opens = before.get("openat", 0)
    for name, line in after:
        opens += name == "openat"
        if name == "openat" and "O_TMPFILE" in line:
            return "openat:error=EOPNOTSUPP:when=%d" % opens
    raise RuntimeError("the clean run opened no unnamed temporary")


def run_scenario(tool, name, scenario, options):
    first_call = options.first_call
    with tempfile.TemporaryDirectory(prefix="kwelp-xconfig-faults-") as scratch:
        def fresh(label):
            directory = os.path.join(scratch, label, "work")
            os.makedirs(directory)
            set_up(directory, scenario)
            return directory

        def clean_run(refusals):
            directory = fresh("clean%d" % len(refusals))
            result, lines = run_traced(tool, scenario, directory, first_call, refusals)
            if result.returncode != 0:
                raise RuntimeError("%s: the clean run failed: %r" % (name, result.stderr))
            return snapshot(directory), calls_after_main(lines, first_call)

        initial = snapshot(fresh("initial"))
        clean, (before, after) = clean_run([])
        refusals = []
        if options.refuse_unnamed:
            # The named temporary of such a file system, all through; every open but that one is
            # failed and killed as usual, the other opens being the same with or without.
            name += " (no O_TMPFILE)"
            refusals = [unnamed_refusal(before, after)]
            clean, (before, after) = clean_run(refusals)
        expected = Expected(first_call, refusals, initial, clean, messages_for(scenario))
        runs = [run for run in plan(before, after, options.kills_only)
                if not (refusals and run.call == "openat")]
        last_rename = max([i for i, (call, _) in enumerate(after, start=1) if call in RENAMES],
                          default=0)

        def one(number, run):
            directory = fresh("run%d" % number)
            result, lines = run_traced(tool, scenario, directory, first_call,
                                       refusals + [run.rule])
            outcome = judge(run, result, lines, directory, expected)
            outcome.measured = run.call in KILL_MEASURED
            outcome.before_rename = run.index < last_rename
            shutil.rmtree(os.path.dirname(directory))
            return outcome

        with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
            outcomes = list(pool.map(one, range(len(runs)), runs))

    problems = [o for o in outcomes if o.problem]
    for o in problems:
        print("%s: %s: %s" % (name, o.label, o.problem))
    failed = [o for o in outcomes if not o.killed]
    kills = [o for o in outcomes if o.killed]
    measured = [o for o in kills if o.measured]
    left = [o for o in measured if o.left_temporary]
    print("%s: %d calls after main: %s" % (name, len(after), " ".join(c for c, _ in after)))
    print("%s: %d failed runs, %d killed runs, %d judged wrong" %
          (name, len(failed), len(kills), len(problems)))
    print("%s: kills at write, fsync, close, link and rename leaving a temporary: %d of %d"
          " (%d of them before the rename)" %
          (name, len(left), len(measured), len([o for o in left if o.before_rename])))
    return not problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--scenario", action="append", help="one of the modes; all by default")
    parser.add_argument("--first-call", default="fcntl",
                        help="the first system call the tool makes in main")
    parser.add_argument("--kills-only", action="store_true")
    parser.add_argument("--refuse-unnamed", action="store_true",
                        help="run as on a file system that refuses O_TMPFILE")
    parser.add_argument("--jobs", type=int, default=2)
    options = parser.parse_args()

    problem = ptrace_problem()
    if problem:
        print("SKIPPED: " + problem)
        return SKIPPED
    tool = os.path.abspath(options.tool)
    everything = scenarios(tool)
    names = options.scenario or list(everything)
    ok = True
    for name in names:
        ok = run_scenario(tool, name, everything[name], options) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
