// SPDX-License-Identifier: MIT
// An input or output that cannot be opened is reported with its message and status 1, and
// nothing is written: no output, no temporary, every file as it was. The built tool run in a
// scratch directory.
#include <gtest/gtest.h>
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
