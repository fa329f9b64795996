#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Peak memory of kwelp-xconfig on the worst inputs it accepts, each at the input's limits.

Every input the tool accepts must run under `ulimit -v 4194304` (4 GiB of address space) and need
at most 4 GiB of resident memory, whatever the shape of its lines. The limits are 256 MiB and
4,194,304 line breaks; this writes, for each shape that costs the most memory per byte or per
line, the largest file the limits allow, runs the add mode (and the remove mode where the shape
holds marks) to a new file and in place under that limit, and prints GNU time's peak resident set
(%M), the status, and the peak per input byte and per line. One row past each limit shows the
refusal.

The files go to a scratch directory (about 1 GB; check `df -h`), removed at the end. Needs GNU
time (/usr/bin/time, Debian package `time`). A measurement, not a test: nothing is judged.
"""

import argparse
import shutil
import subprocess
import tempfile
from pathlib import Path

MAX_BYTES = 256 << 20
MAX_LINES = 4 << 20
ADDRESS_SPACE_KIB = 4194304


def shapes():
    """Each shape's name, a function writing it to a path, and the modes to run on it."""
    def lines(line, count):
        def write(path):
            with open(path, "wb") as out:
                block = line * 4096
                for _ in range(count // 4096):
                    out.write(block)
                out.write(line * (count % 4096))
        return write

    layout_marks = (b'Section "ServerLayout"\n\tInputDevice "kwelp" #kwelp_LINE_ADDED\n'
                    b'#\tInputDevice "t" #kwelp_LINE_COMMENTED_OUT\nEndSection\n')
    device = b'Section "InputDevice"\n\tIdentifier "t"\n\tDriver "korrindal"\nEndSection\n'
    return [
        ("line breaks only", lines(b"\n", MAX_LINES), [[]]),
        ("a ServerLayout Section line per line", lines(b'Section "ServerLayout"\n', MAX_LINES),
         [[]]),
        ("korrindal devices, 4 lines each", lines(device, MAX_LINES // 4), [[]]),
        ("marked layouts, 4 lines each", lines(layout_marks, MAX_LINES // 4), [[], ["-r"]]),
        ("lines of 64 bytes, at both limits", lines(b"#" + b"x" * 62 + b"\n", MAX_LINES), [[]]),
        ("one line of 256 MiB", lines(b"x" * (1 << 20), MAX_BYTES >> 20), [[]]),
        ("one line break too many", lines(b"\n", MAX_LINES + 1), [[]]),
        ("one byte too many", lines(b"x", MAX_BYTES + 1), [[]]),
    ]


def run(tool, mode, source, in_place, scratch):
    """Runs the tool on a copy of `source` under the address-space limit; returns the status, the
    peak in KiB and what it said."""
    work = scratch / "work.conf"
    shutil.copyfile(source, work)
    output = work if in_place else scratch / "out.conf"
    report = scratch / "time.out"
    script = 'ulimit -v %d; exec "$@"' % ADDRESS_SPACE_KIB
    result = subprocess.run(["/usr/bin/time", "-f", "%x %M", "-o", str(report), "sh", "-c",
                             script, "sh", tool, *mode, str(work), str(output)],
                            capture_output=True)
    status, peak = report.read_text().split()[-2:]
    return int(status), int(peak), result.stderr.decode(errors="replace").strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", type=Path, required=True, help="the kwelp-xconfig binary")
    options = parser.parse_args()
    tool = str(options.tool.resolve())
    print("| input | mode | output | status | peak MiB | peak B per input byte | peak B per line |")
    print("|---|---|---|---:|---:|---:|---:|")
    scratch = Path(tempfile.mkdtemp(prefix="kwelp-xconfig-bound-"))
    try:
        for name, write, modes in shapes():
            source = scratch / "source.conf"
            write(source)
            size = source.stat().st_size
            line_count = source.read_bytes().count(b"\n") + 1
            for mode in modes:
                for in_place in (False, True):
                    status, peak, said = run(tool, mode, source, in_place, scratch)
                    per_line = "%.0f" % (peak * 1024 / line_count) if line_count > 1 else ""
                    print("| %s | %s | %s | %d%s | %.0f | %.1f | %s |" % (
                        name, " ".join(mode) or "add", "in place" if in_place else "new file",
                        status, " (%s)" % said.rpartition(": ")[2] if said else "",
                        peak / 1024, peak * 1024 / size, per_line), flush=True)
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
