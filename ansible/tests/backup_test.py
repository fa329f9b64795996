#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tests of the module's backup copy, which must never be readable by others while it is written
and never write through a name that someone planted before it."""

import os
import stat
import sys
import tempfile
import unittest
from pathlib import Path
from unittest import mock

# The module as the collection ships it, imported from its own directory.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "plugins/modules"))
import kwelp_xconfig  # noqa: E402


class CopyFileTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.dir = Path(self.scratch.name)
        self.source = self.dir / "xorg.conf"
        self.source.write_bytes(b"Section \"ServerLayout\"\nEndSection\n")
        self.source.chmod(0o644)
        self.addCleanup(self.scratch.cleanup)

    def test_refuses_a_link_planted_at_its_name(self):
        victim = self.dir / "victim"
        victim.write_bytes(b"secret\n")
        dest = self.dir / "xorg.conf.backup~"
        dest.symlink_to(victim)
        with self.assertRaises(FileExistsError):
            kwelp_xconfig.copy_file(str(self.source), str(dest))
        self.assertEqual(victim.read_bytes(), b"secret\n")
        self.assertTrue(dest.is_symlink())

    def test_is_private_while_written_and_gets_the_mode_last(self):
        dest = self.dir / "xorg.conf.backup~"
        modes = []
        real_write = os.write

        def write(fd, data):
            modes.append(stat.S_IMODE(os.fstat(fd).st_mode))
            return real_write(fd, data)

        old_umask = os.umask(0)
        try:
            with mock.patch.object(os, "write", write):
                kwelp_xconfig.copy_file(str(self.source), str(dest))
        finally:
            os.umask(old_umask)
        self.assertTrue(modes)
        self.assertEqual(set(modes), {0o600})
        self.assertEqual(dest.read_bytes(), self.source.read_bytes())
        self.assertEqual(stat.S_IMODE(dest.stat().st_mode), 0o644)
        self.assertEqual(dest.stat().st_mtime_ns, self.source.stat().st_mtime_ns)


if __name__ == "__main__":
    unittest.main()
