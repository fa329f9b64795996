#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times the whole kwelp-xconfig process against sed on generated files of growing size.

For every input family and size it generates a file, runs the tool's add and remove modes and
`sed -e s/korrindal/kwelp/ FILE > OUT` on it several times, alternating the two, and reports
medians, the tool-to-sed ratio, the growth from one size to the next (ten times the input) and the
peak memory that GNU time measures. On a real-size 1,000-line file it times the add mode writing a
file against `sed -i` followed by `sync FILE DIR` (the same durability: the tool syncs the file and
its directory before it exits), the add mode writing to /dev/stdout against sed writing to standard
output (both into a pipe), and the create mode. It writes a Markdown table and draws time per line
against input size with gnuplot.

The generated files go to a scratch directory (not the repository), which is removed at the end
unless --keep is given. The largest files take about 0.5 GB each: check `df -h` first.

Needs a build configured with -DKWELP_XCONFIG_BENCHMARKS=ON (for the generator), GNU time
(/usr/bin/time, Debian package `time`) and, for the plot, gnuplot (Debian package `gnuplot-nox`).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# Families that grow by lines, and the one that grows by the length of a single line.
LINE_FAMILIES = ["mixed", "line-added", "section-added", "big-layout", "korrindal"]
LONG_LINE = "long-line"
SED_SCRIPT = "s/korrindal/kwelp/"
# Growth allowed for ten times the input, and the other targets.
MAX_GROWTH = 12.0
MAX_ADD_TO_SED = 2.0
MAX_PEAK_TO_INPUT = 4.0
REAL_SIZE_LINES = 1000
# Standard output into a pipe that the benchmark reads to its end.
PIPE = object()


def parse_args():
    repo = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=repo / "build",
                        help="build directory holding kwelp-xconfig and kwelp_xconfig_generate")
    parser.add_argument("--scratch", type=Path, default=None,
                        help="directory for the generated files (default: a new temporary one)")
    parser.add_argument("--keep", action="store_true", help="keep the scratch directory")
    parser.add_argument("--runs", type=int, default=5, help="timed runs of each command")
    parser.add_argument("--real-size-runs", type=int, default=50,
                        help="timed runs on the 1,000-line file and of the create mode")
    parser.add_argument("--real-size-only", action="store_true",
                        help="time only the runs on the 1,000-line file and the create mode")
    # The tool refuses inputs of more than 4,194,304 lines.
    parser.add_argument("--sizes", default="100000,1000000",
                        help="line counts of the line families, comma-separated")
    parser.add_argument("--long-line-sizes", default="1000000,10000000,100000000",
                        help="byte counts of the single-line family, comma-separated")
    parser.add_argument("--families", default=",".join(LINE_FAMILIES + [LONG_LINE]),
                        help="families to run, comma-separated")
    parser.add_argument("--table", type=Path, default=None, help="write the Markdown table here")
    parser.add_argument("--plot", type=Path, default=None, help="draw the PNG plot here")
    return parser.parse_args()


def sizes(text):
    return [int(float(size)) for size in text.split(",") if size]


def run_timed(command, stdout_path, scratch):
    """Runs `command` with its standard output in `stdout_path` (discarded for None, read to its
    end through a pipe for PIPE); returns its wall time and its CPU time (user and system), in
    seconds.

    The child opens, truncates and closes the output file itself, as a shell's `> OUT` would, so
    that both commands pay for their output file inside the measured time. The CPU time varies
    less than the wall time when other work shares the machine."""
    errors = scratch / "stderr.out"
    actions = [(os.POSIX_SPAWN_OPEN, 2, str(errors), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666)]
    reader = None
    if stdout_path is PIPE:
        reader, writer = os.pipe()
        actions += [(os.POSIX_SPAWN_DUP2, writer, 1), (os.POSIX_SPAWN_CLOSE, reader)]
    else:
        actions.append((os.POSIX_SPAWN_OPEN, 1, str(stdout_path or os.devnull),
                        os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666))
    start = time.perf_counter()
    pid = os.posix_spawnp(command[0], command, os.environ, file_actions=actions)
    if reader is not None:
        os.close(writer)
        while os.read(reader, 1 << 16):
            pass
        os.close(reader)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(map(str, command))} exited {os.waitstatus_to_exitcode(status)}: "
                 f"{errors.read_text(errors='replace')}")
    return elapsed, usage.ru_utime + usage.ru_stime


def peak_kib(command, stdout_path, scratch):
    """Peak resident memory of `command` in KiB, as GNU time reports it."""
    report = scratch / "time.out"
    with open(stdout_path or os.devnull, "wb") as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(report)] + command, stdout=out,
                       check=True)
    return int(report.read_text().split()[-1])


def alternate(run_tool, run_sed, runs):
    """Times the two runs alternately, after one untimed run of each; each returns its wall and
    CPU time. Returns the median wall and CPU times of each."""
    run_tool()
    run_sed()
    tool_runs, sed_runs = [], []
    for run in range(runs):
        # Alternate which command goes first, so that neither always follows the other.
        if run % 2 == 0:
            tool_runs.append(run_tool())
            sed_runs.append(run_sed())
        else:
            sed_runs.append(run_sed())
            tool_runs.append(run_tool())
    return {
        "tool": statistics.median(wall for wall, _ in tool_runs),
        "sed": statistics.median(wall for wall, _ in sed_runs),
        "tool_cpu": statistics.median(cpu for _, cpu in tool_runs),
        "sed_cpu": statistics.median(cpu for _, cpu in sed_runs),
    }


def compare(tool, sed, tool_out, sed_out, runs, scratch):
    """Times the two commands alternately, after one untimed run of each; returns the median wall
    and CPU times and the peak memory of each."""
    result = alternate(lambda: run_timed(tool, tool_out, scratch),
                       lambda: run_timed(sed, sed_out, scratch), runs)
    # GNU time measures the peak with the output discarded in place of a pipe.
    result.update(tool_peak=peak_kib(tool, None if tool_out is PIPE else tool_out, scratch),
                  sed_peak=peak_kib(sed, None if sed_out is PIPE else sed_out, scratch))
    return result


def sync_file(path):
    """Flushes `path` and its directory to disk, outside any timed run."""
    for name, flags in ((path, os.O_RDONLY), (path.parent, os.O_RDONLY | os.O_DIRECTORY)):
        fd = os.open(name, flags)
        os.fsync(fd)
        os.close(fd)


def compare_durable(tool, source, scratch, runs, flush=True):
    """Times `tool`, which writes a file and syncs it and its directory, against `sed -i` on a
    fresh copy of `source` followed by `sync FILE DIR`, which gives the same durability (or, with
    `flush` false, against `sed -i` alone)."""
    target = scratch / "durable.conf"

    def run_sed():
        shutil.copyfile(source, target)
        sync_file(target)
        wall, cpu = run_timed(["sed", "-i", "-e", SED_SCRIPT, str(target)], None, scratch)
        if flush:
            sync_wall, sync_cpu = run_timed(["sync", str(target), str(scratch)], None, scratch)
            wall, cpu = wall + sync_wall, cpu + sync_cpu
        return wall, cpu

    command = [*tool, str(target)]
    result = alternate(lambda: run_timed(command, None, scratch), run_sed, runs)
    result.update(tool_peak=peak_kib(command, None, scratch),
                  sed_peak=peak_kib(["sed", "-e", SED_SCRIPT, str(source)], None, scratch))
    return result


def count_lines(path):
    with open(path, "rb") as text:
        return sum(chunk.count(b"\n") for chunk in iter(lambda: text.read(1 << 20), b""))


def power_of_ten(number):
    exponent = len(str(number)) - 1
    return f"10^{exponent}" if number == 10 ** exponent else str(number)


def generate(generator, family, size, path):
    with open(path, "wb") as out:
        subprocess.run([str(generator), family, str(size)], stdout=out, check=True)


def measure(args, scratch):
    tool = str(args.build / "kwelp-xconfig")
    generator = args.build / "kwelp_xconfig_generate"
    for binary in (Path(tool), generator):
        if not binary.exists():
            sys.exit(f"{binary} is missing: configure with -DKWELP_XCONFIG_BENCHMARKS=ON and build")
    if not Path("/usr/bin/time").exists():
        sys.exit("/usr/bin/time is missing: apt-get install time")

    rows = []
    tool_out, sed_out = scratch / "tool.out", scratch / "sed.out"
    families = [] if args.real_size_only else [f for f in args.families.split(",") if f]
    for family in families:
        family_sizes = sizes(args.long_line_sizes if family == LONG_LINE else args.sizes)
        for size in family_sizes:
            source = scratch / f"{family}-{size}.conf"
            added = scratch / f"{family}-{size}.added.conf"
            generate(generator, family, size, source)
            # The remove mode reads what an add run wrote, so that it meets every kind of mark.
            run_timed([tool, str(source), str(added)], None, scratch)
            for mode, command, path in (
                ("add", [tool, str(source), str(tool_out)], source),
                ("remove", [tool, "-r", str(added), str(tool_out)], added),
            ):
                sed = ["sed", "-e", SED_SCRIPT, str(path)]
                result = compare(command, sed, None, sed_out, args.runs, scratch)
                result.update(family=family, mode=mode, size=size, lines=count_lines(path),
                              bytes=path.stat().st_size)
                rows.append(result)
                print(f"{family:14} {mode:7} {size:>10} tool {result['tool']:8.3f}s "
                      f"(CPU {result['tool_cpu']:8.3f}s) sed {result['sed']:8.3f}s "
                      f"(CPU {result['sed_cpu']:8.3f}s) peak {result['tool_peak'] / 1024:8.1f} MiB",
                      flush=True)
            source.unlink()
            added.unlink()
        for leftover in (tool_out, sed_out):
            leftover.unlink(missing_ok=True)

    # A real-size file: both commands are mostly start-up, so more runs.
    small = scratch / f"mixed-{REAL_SIZE_LINES}.conf"
    generate(generator, "mixed", REAL_SIZE_LINES, small)
    # The add runs against a sed of the same durability, or to the same pipe, carry the target of
    # being no slower than sed; the others are there to compare.
    real = [
        ("add to a file, against sed -i and sync FILE DIR", True,
         compare_durable([tool, str(small)], small, scratch, args.real_size_runs)),
        ("add to a file, against sed -i alone (not flushed to disk)", False,
         compare_durable([tool, str(small)], small, scratch, args.real_size_runs, flush=False)),
        ("add to /dev/stdout, against sed to standard output (a pipe)", True,
         compare([tool, str(small), "/dev/stdout"], ["sed", "-e", SED_SCRIPT, str(small)], PIPE,
                 PIPE, args.real_size_runs, scratch)),
        ("create (reads no input), against sed -i and sync FILE DIR", False,
         compare_durable([tool, "-c"], small, scratch, args.real_size_runs)),
    ]
    return rows, real


def growth(rows, row, key):
    """The row's median `key` over that of the same family and mode at a tenth of its size."""
    for other in rows:
        if (other["family"], other["mode"]) == (row["family"], row["mode"]) and \
                other["size"] * 10 == row["size"]:
            return row[key] / other[key]
    return None


def times(grown):
    return "" if grown is None else f"{grown:.1f}x"


def table(rows, real):
    mib = 1024 * 1024
    lines = [
        "| family | mode | size | input MB | tool s | sed s | tool/sed | tool CPU s | sed CPU s | "
        "CPU tool/sed | growth for 10x input | CPU growth | tool peak MiB | peak/input |",
        "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ] if rows else []
    missed = []
    for row in rows:
        grown, grown_cpu = growth(rows, row, "tool"), growth(rows, row, "tool_cpu")
        size = power_of_ten(row["size"]) + (" B" if row["family"] == LONG_LINE else "")
        peak_ratio = row["tool_peak"] * 1024 / row["bytes"]
        lines.append(
            f"| {row['family']} | {row['mode']} | {size} | {row['bytes'] / 1e6:.1f} | "
            f"{row['tool']:.3f} | {row['sed']:.3f} | {row['tool'] / row['sed']:.2f} | "
            f"{row['tool_cpu']:.3f} | {row['sed_cpu']:.3f} | "
            f"{row['tool_cpu'] / max(row['sed_cpu'], 1e-3):.2f} | {times(grown)} | "
            f"{times(grown_cpu)} | {row['tool_peak'] * 1024 / mib:.0f} | {peak_ratio:.2f} |")
        name = f"{row['family']} {row['mode']} {size}"
        if grown is not None and max(grown, grown_cpu) > MAX_GROWTH:
            missed.append(f"{name}: {times(grown)} wall, {times(grown_cpu)} CPU for 10x input")
        if peak_ratio > MAX_PEAK_TO_INPUT and row["bytes"] >= mib:
            missed.append(f"{name}: peak {peak_ratio:.2f}x input")
        if row["mode"] == "add" and row["family"] == "mixed" and row["lines"] >= 10_000_000 and \
                row["tool"] > MAX_ADD_TO_SED * row["sed"]:
            missed.append(f"{name}: {row['tool'] / row['sed']:.2f}x sed")
    if rows:
        lines.append("")
    lines.append("| real-size run | tool ms | sed ms | tool/sed | tool CPU ms | sed CPU ms | "
                 "tool peak MiB | sed peak MiB |")
    lines.append("|---|---:|---:|---:|---:|---:|---:|---:|")
    for name, targeted, row in real:
        lines.append(f"| {name} | {row['tool'] * 1000:.2f} | {row['sed'] * 1000:.2f} | "
                     f"{row['tool'] / row['sed']:.2f} | {row['tool_cpu'] * 1000:.2f} | "
                     f"{row['sed_cpu'] * 1000:.2f} | {row['tool_peak'] / 1024:.1f} | "
                     f"{row['sed_peak'] / 1024:.1f} |")
        if targeted and row["tool"] > row["sed"]:
            missed.append(f"{REAL_SIZE_LINES}-line {name}: {row['tool'] / row['sed']:.2f}x sed")
    lines.append("")
    lines.append("Targets missed: " + ("; ".join(missed) if missed else "none") + ".")
    return "\n".join(lines) + "\n"


def plot(rows, path, scratch):
    if shutil.which("gnuplot") is None:
        sys.exit("gnuplot is missing: apt-get install gnuplot-nox")
    panels = []
    for mode in ("add", "remove"):
        series = []
        for color, family in enumerate(LINE_FAMILIES, start=1):
            points = [r for r in rows if (r["family"], r["mode"]) == (family, mode)]
            if not points:
                continue
            data = scratch / f"plot-{family}-{mode}.dat"
            data.write_text("".join(f"{r['lines']} {r['tool'] / r['lines'] * 1e9} "
                                    f"{r['sed'] / r['lines'] * 1e9}\n" for r in points))
            # The tool solid and sed dashed, in the family's colour.
            series.append(f"'{data}' using 1:2 with linespoints linecolor {color} "
                          f"title '{family}'")
            series.append(f"'{data}' using 1:3 with lines dashtype 2 linecolor {color} notitle")
        if series:
            panels.append((f"{mode} mode: ns per line (sed dashed)", "input lines", series))
    points = [r for r in rows if r["family"] == LONG_LINE]
    if points:
        series = []
        for color, mode in enumerate(("add", "remove"), start=1):
            data = scratch / f"plot-long-{mode}.dat"
            data.write_text("".join(f"{r['bytes']} {r['tool'] / r['bytes'] * 1e9} "
                                    f"{r['sed'] / r['bytes'] * 1e9}\n"
                                    for r in points if r["mode"] == mode))
            series.append(f"'{data}' using 1:2 with linespoints linecolor {color} "
                          f"title '{mode} mode'")
            series.append(f"'{data}' using 1:3 with lines dashtype 2 linecolor {color} notitle")
        panels.append(("one long line: ns per byte (sed dashed)", "input bytes", series))
    script = [
        f"set terminal pngcairo size {600 * len(panels)},520 font ',10'",
        f"set output '{path}'",
        f"set multiplot layout 1,{len(panels)}",
        "set logscale x", "set logscale y", "set grid", "set key top right",
    ]
    for title, xlabel, series in panels:
        script += [f"set title '{title}'", f"set xlabel '{xlabel}'", "set ylabel 'ns'",
                   "plot " + ", ".join(series)]
    script.append("unset multiplot")
    subprocess.run(["gnuplot"], input="\n".join(script).encode(), check=True)


def main():
    args = parse_args()
    args.build = args.build.resolve()
    scratch = args.scratch or Path(tempfile.mkdtemp(prefix="kwelp-xconfig-bench-"))
    scratch.mkdir(parents=True, exist_ok=True)
    try:
        rows, real = measure(args, scratch)
        text = table(rows, real)
        print(text)
        if args.table:
            args.table.write_text(text)
        if args.plot:
            plot(rows, args.plot.resolve(), scratch)
    finally:
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
