// SPDX-License-Identifier: MIT
// An input or output that cannot be opened is reported with its message and status 1, and
// nothing is written: no output, no temporary, every file as it was. The built tool run in a
// scratch directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/end_to_end.h"

namespace fs = std::filesystem;

namespace {

const fs::perms kReadOnlyDirectory = static_cast<fs::perms>(0555);

}  // namespace

// The input's message names the input; an output that stood there stays as it was.
TEST(OpenFailureTest, ReportsAnInputThatCannotBeRead) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  } const cases[] = {
      {{}, "Failed to open xorg.conf file: xorg.conf\n"},
      {{"missing.conf", "out"}, "Failed to open xorg.conf file: missing.conf\n"},
      {{"-r", "missing.conf", "out"}, "Failed to open xorg.conf file: missing.conf\n"},
      {{"-hh", "out"}, "Failed to open xorg.conf file: -hh\n"},
      {{"--helpx", "out"}, "Failed to open xorg.conf file: --helpx\n"},
      {{"adir", "out"}, "Failed to open xorg.conf file: adir\n"},  // a directory fails to read
      {{"-r", "adir", "out"}, "Failed to open xorg.conf file: adir\n"},
      {{"adir/", "out"}, "Failed to open xorg.conf file: adir/\n"},
      {{"afile/x", "out"}, "Failed to open xorg.conf file: afile/x\n"},
      {{"loop", "out"}, "Failed to open xorg.conf file: loop\n"},
      {{"", "out"}, "Failed to open xorg.conf file: \n"},
  };
  for (const auto& c : cases) {
    ScopedTempDir dir;
    fs::create_directory(dir.path() / "adir");
    dir.writeFile("afile", kPlainConfig);
    dir.writeFile("out", "keep me\n");
    fs::create_symlink("loop", dir.path() / "loop");
    const ToolResult result = runTool(dir.path(), c.args);
    SCOPED_TRACE(c.err);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(dir.readFile("out"), "keep me\n");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"adir", "afile", "loop", "out"}));
  }
}

// Run as nobody when the tests run as root, whom no permission stops.
TEST(OpenFailureTest, UnreadableInputIsAnOpenFailure) {
  if (const std::string unavailable = unprivilegedRunUnavailable(); !unavailable.empty()) {
    GTEST_SKIP() << unavailable;
  }
  ScopedTempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  dir.writeFile("in", kPlainConfig);
  fs::permissions(dir.path() / "in", fs::perms::none);
  ToolOptions options;
  options.unprivileged = true;
  const ToolResult result = runTool(dir.path(), {"-r", "in", "out"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Failed to open xorg.conf file: in\n");
  EXPECT_FALSE(dir.exists("out"));
}

// The output's message names the output, in the create mode its own message; the input has been
// read and edited by then, and nothing is written.
TEST(OpenFailureTest, ReportsAnOutputThatCannotBeOpened) {
  for (const char* output : {"", "adir", "adir/", "missing/", "afile/out", "loop",
                             "no/such/dir/out", "adir/.", "adir/.."}) {
    for (const char* mode : {"", "-r", "-c"}) {
      SCOPED_TRACE(std::string(mode) + " " + output);
      ScopedTempDir dir;
      dir.writeFile("in", kPlainConfig);
      dir.writeFile("afile", kPlainConfig);
      fs::create_directory(dir.path() / "adir");
      fs::create_symlink("loop", dir.path() / "loop");
      std::vector<std::string> args = {"in", output};
      if (*mode) {
        args.insert(args.begin(), mode);
      }
      if (args[0] == "-c") {
        args.erase(args.begin() + 1);
      }
      const ToolResult result = runTool(dir.path(), args);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, std::string(args[0] == "-c" ? "Failed to create xorg.conf file: "
                                                        : "Failed to open new xorg.conf file: ") +
                                output + "\n");
      EXPECT_EQ(dir.list(), (std::vector<std::string>{"adir", "afile", "in", "loop"}));
      EXPECT_TRUE(fs::is_empty(dir.path() / "adir"));
    }
  }
}

// Run as nobody when the tests run as root, whom no permission stops.
TEST(OpenFailureTest, ReplacesOnlyWhatCouldHaveBeenTruncated) {
  if (const std::string unavailable = unprivilegedRunUnavailable(); !unavailable.empty()) {
    GTEST_SKIP() << unavailable;
  }
  struct Case {
    const char* name;
    mode_t fileMode;  // 0 when there is no output file yet
    fs::perms dirMode;
  } const cases[] = {
      {"read-only output", 0444, fs::perms::all},
      {"writable output in a read-only directory", 0666, kReadOnlyDirectory},
      {"new output in a read-only directory", 0, kReadOnlyDirectory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    dir.writeFile("in", kPlainConfig);
    std::vector<std::string> before = {"in"};
    if (c.fileMode != 0) {
      dir.writeFile("out", "keep me\n");
      fs::permissions(dir.path() / "out", static_cast<fs::perms>(c.fileMode));
      before.push_back("out");
    }
    fs::permissions(dir.path(), c.dirMode);
    ToolOptions options;
    options.unprivileged = true;
    for (const char* mode : {"", "-r"}) {
      std::vector<std::string> args = {"in", "out"};
      if (*mode) {
        args.insert(args.begin(), mode);
      }
      const ToolResult result = runTool(dir.path(), args, options);
      EXPECT_EQ(result.status, 1) << mode;
      EXPECT_EQ(result.err, "Failed to open new xorg.conf file: out\n");
    }
    const ToolResult created = runTool(dir.path(), {"-c", "out"}, options);
    EXPECT_EQ(created.status, 1);
    EXPECT_EQ(created.err, "Failed to create xorg.conf file: out\n");
    EXPECT_EQ(dir.list(), before);
    if (c.fileMode != 0) {
      EXPECT_EQ(dir.readFile("out"), "keep me\n");
    }
  }
}

// In a sticky directory that others may write, such as /tmp, another user's regular file or FIFO
// under the output's name may have been planted there to receive the result: it is refused, as
// fs.protected_regular and fs.protected_fifos would refuse it, whatever they say. A file or FIFO
// of the running user or of the directory's owner is written, and a run with nothing to change
// leaves such a file untouched. Run as root, whom nothing else would stop.
TEST(OpenFailureAsRootTest, OthersFileInASharedDirectoryIsRefused) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to own files as others";
  }
  struct Case {
    const char* name;
    mode_t directoryMode;
    uid_t directoryOwner;
    uid_t fileOwner;
    bool fifo;
    bool refused;
  } const cases[] = {
      {"another user's file, world-writable", 01777, 0, kUnprivilegedId, false, true},
      {"another user's FIFO, world-writable", 01777, 0, kUnprivilegedId, true, true},
      {"another user's file, group-writable", 01770, 0, kUnprivilegedId, false, true},
      {"another user's FIFO, group-writable", 01770, 0, kUnprivilegedId, true, true},
      {"the user's own FIFO", 01777, 0, 0, true, false},
      {"the directory owner's file", 01777, kUnprivilegedId, kUnprivilegedId, false, false},
      {"another user's file, no sticky bit", 0777, 0, kUnprivilegedId, false, false},
  };
  const std::string added = addModeResult(kPlainConfig);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    dir.writeFile("in", kPlainConfig);
    const fs::path shared = dir.path() / "shared";
    const fs::path out = shared / "out";
    fs::create_directory(shared);
    ASSERT_EQ(chown(shared.c_str(), c.directoryOwner, kUnprivilegedId), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.directoryMode), 0);
    int reader = -1;
    if (c.fifo) {
      ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
      // A reader waits, as one planted with the FIFO would; without one a write would block.
      reader = open(out.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
    } else {
      dir.writeFile("shared/out", kPlainConfig);
      ASSERT_EQ(chmod(out.c_str(), 0600), 0);
    }
    ASSERT_EQ(chown(out.c_str(), c.fileOwner, c.fileOwner), 0);

    const ToolResult result = runTool(dir.path(), {"in", "shared/out"});
    EXPECT_EQ(result.status, c.refused ? 1 : 0);
    EXPECT_EQ(result.err, c.refused ? "Failed to open new xorg.conf file: shared/out\n" : "");
    if (c.fifo) {
      char taken[4096];
      const ssize_t size = read(reader, taken, sizeof taken);
      close(reader);
      EXPECT_EQ(size > 0 ? std::string(taken, static_cast<std::size_t>(size)) : "",
                c.refused ? "" : added);
    } else {
      EXPECT_EQ(dir.readFile("shared/out"), c.refused ? kPlainConfig : added);
      // Nothing to change, nothing written: no refusal either.
      const ToolResult unchanged = runTool(dir.path(), {"-r", "shared/out", "shared/out"});
      EXPECT_EQ(unchanged.status, 0);
      EXPECT_EQ(unchanged.err, "");
    }
    struct stat status;
    ASSERT_EQ(lstat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, c.fileOwner);  // refused, or replaced with its owner
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"in", "shared"}));
    EXPECT_EQ(fs::directory_iterator(shared)->path().filename(), "out");  // and nothing else
  }
}
