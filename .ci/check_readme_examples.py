#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs every example of the README and checks that it prints the output shown there.

An example is a `sh` block followed directly by a `text` or `diff` block, the output. The examples
run in order, in one scratch directory that holds a copy of examples/, with the tool to test first
on PATH; the output is the commands' standard output. diff's time stamps after the file names are
dropped, as the README shows none. Every `text` or `diff` block must follow a `sh` block, so that
no output goes unchecked.
"""

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

FENCE = re.compile(r"^```(\w*)\n(.*?)^```\n", re.MULTILINE | re.DOTALL)
OUTPUT_LANGUAGES = ("text", "diff")


def examples(readme):
    """Yields (commands, expected output, line number) for every example in `readme`."""
    blocks = list(FENCE.finditer(readme))
    for previous, block in zip([None] + blocks, blocks):
        if block.group(1) not in OUTPUT_LANGUAGES:
            continue
        line = readme.count("\n", 0, block.start()) + 1
        between = readme[previous.end():block.start()] if previous else ""
        if previous is None or previous.group(1) != "sh" or between.strip():
            sys.exit(f"README.md:{line}: an output block that follows no sh block")
        yield previous.group(2), block.group(2), line


def without_diff_time_stamps(text):
    return re.sub(r"^((?:---|\+\+\+) \S+)\t.*$", r"\1", text, flags=re.MULTILINE)


def main():
    repo = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bin", type=Path, help="directory holding the kwelp-xconfig to test")
    args = parser.parse_args()
    tool = args.bin.resolve() / "kwelp-xconfig"
    if not tool.is_file():
        sys.exit(f"{tool} is missing")

    readme = (repo / "README.md").read_text()
    failures = checked = 0
    with tempfile.TemporaryDirectory(prefix="kwelp-xconfig-readme-") as scratch:
        shutil.copytree(repo / "examples", Path(scratch) / "examples")
        environment = {"PATH": f"{tool.parent}:/usr/bin:/bin", "LC_ALL": "C"}
        for commands, expected, line in examples(readme):
            result = subprocess.run(["bash", "-c", commands], cwd=scratch, env=environment,
                                    capture_output=True, text=True)
            actual = without_diff_time_stamps(result.stdout)
            checked += 1
            if actual != expected:
                failures += 1
                print(f"README.md:{line}: the example printed something else:\n{actual}"
                      f"{result.stderr}", file=sys.stderr)
    if checked == 0:
        sys.exit("README.md: no examples found")
    print(f"README.md: {checked - failures} of {checked} examples print what is shown")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
