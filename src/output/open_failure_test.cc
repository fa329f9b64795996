// SPDX-License-Identifier: MIT
// An input or output that cannot be opened is reported with its message and status 1, and
// nothing is written: no output, no temporary, every file as it was. The built tool run in a
// scratch directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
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
      {{}, "Failed to open xorg.conf file: xorg.conf: No such file or directory\n"},
      {{"missing.conf", "out"},
       "Failed to open xorg.conf file: missing.conf: No such file or directory\n"},
      {{"-r", "missing.conf", "out"},
       "Failed to open xorg.conf file: missing.conf: No such file or directory\n"},
      {{"-hh", "out"}, "Failed to open xorg.conf file: -hh: No such file or directory\n"},
      {{"--helpx", "out"}, "Failed to open xorg.conf file: --helpx: No such file or directory\n"},
      // A directory opens, and fails to read.
      {{"adir", "out"}, "Failed to open xorg.conf file: adir: Is a directory\n"},
      {{"-r", "adir", "out"}, "Failed to open xorg.conf file: adir: Is a directory\n"},
      {{"adir/", "out"}, "Failed to open xorg.conf file: adir/: Is a directory\n"},
      {{"afile/x", "out"}, "Failed to open xorg.conf file: afile/x: Not a directory\n"},
      {{"loop", "out"}, "Failed to open xorg.conf file: loop: Too many levels of symbolic links\n"},
      {{"", "out"}, "Failed to open xorg.conf file: : No such file or directory\n"},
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
  EXPECT_EQ(result.err, "Failed to open xorg.conf file: in: Permission denied\n");
  EXPECT_FALSE(dir.exists("out"));
}

// The output's message names the output, in the create mode its own message; the input has been
// read and edited by then, and nothing is written.
TEST(OpenFailureTest, ReportsAnOutputThatCannotBeOpened) {
  struct Case {
    const char* output;
    const char* reason;
  } const cases[] = {
      {"", "No such file or directory"},
      {"adir", "Is a directory"},
      {"adir/", "Is a directory"},
      {"missing/", "No such file or directory"},
      {"afile/out", "Not a directory"},
      {"loop", "Too many levels of symbolic links"},
      {"no/such/dir/out", "No such file or directory"},
      {"adir/.", "Is a directory"},
      {"adir/..", "Is a directory"},
  };
  for (const auto& [output, reason] : cases) {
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
                                output + ": " + reason + "\n");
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
    const char* reason;
  } const cases[] = {
      {"read-only output", 0444, fs::perms::all, "Permission denied"},
      {"writable output in a read-only directory", 0666, kReadOnlyDirectory, "Permission denied"},
      {"new output in a read-only directory", 0, kReadOnlyDirectory, "Permission denied"},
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
      EXPECT_EQ(result.err,
                std::string("Failed to open new xorg.conf file: out: ") + c.reason + "\n");
    }
    const ToolResult created = runTool(dir.path(), {"-c", "out"}, options);
    EXPECT_EQ(created.status, 1);
    EXPECT_EQ(created.err, std::string("Failed to create xorg.conf file: out: ") + c.reason + "\n");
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
    EXPECT_EQ(result.err, c.refused ? "Failed to open new xorg.conf file: shared/out: another "
                                      "user's file in a shared directory\n"
                                    : "");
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

namespace {

// The bytes of every regular file under `root`, by path, links not followed; the trace a row may
// write left out.
std::map<std::string, std::string> filesUnder(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && !entry.is_symlink() && entry.path().filename() != "trace") {
      files[fs::relative(entry.path(), root).string()] = readBytes(entry.path());
    }
  }
  return files;
}

}  // namespace

// Every refusal names its file and says why, on one line: the system's text for the call that
// failed, or the tool's own words where no call failed; and nothing is written anywhere. Run as
// root, to plant files as another user, mount and change file flags; a row whose setting up is
// not permitted here is left out.
TEST(FailureMessageAsRootTest, EveryRefusalSaysWhy) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to own files as others";
  }
  // Holds the tool in the lookup's "..", until a directory on the way has been moved.
  const std::string kMovedMeanwhile =
      "strace -f -qqq -o trace -P .. -e trace=openat -e inject=openat:delay_enter=1000000 -- "
      "sh -c 'exec \"$TOOL\" in a/b/../out 2>&3 3>&-' 3>&2 2>/dev/null & "
      "until grep -q '\"\\.\\.\"' trace 2>/dev/null; do sleep 0.01; done; mv a/b elsewhere/b; "
      "wait $!";
  struct Case {
    const char* name;
    std::string setUp;  // a shell script run first in the scratch directory: the row is left out
                        // when it fails
    std::string run;
    const char* err;
    const char* undo = "true";
  } const cases[] = {
      {"missing", "true", "\"$TOOL\" missing.conf out",
       "Failed to open xorg.conf file: missing.conf: No such file or directory\n"},
      {"directory", "mkdir adir", "\"$TOOL\" adir out",
       "Failed to open xorg.conf file: adir: Is a directory\n"},
      {"read-only file system",
       "mkdir ro && unshare -m --propagation private mount -t tmpfs -o ro none ro",
       "unshare -m --propagation private sh -c "
       "'mount -t tmpfs -o ro none ro && exec \"$TOOL\" in ro/out'",
       "Failed to open new xorg.conf file: ro/out: Read-only file system\n"},
      {"planted file", "mkdir -m 1777 shared && echo kept > shared/out && chown nobody shared/out",
       "\"$TOOL\" -r in shared/out",
       "Failed to open new xorg.conf file: shared/out: another user's file in a shared "
       "directory\n"},
      {"planted link",
       "mkdir -m 1777 shared && echo kept > victim && ln -s ../victim shared/out && "
       "chown -h nobody shared/out",
       "\"$TOOL\" -c shared/out",
       "Failed to create xorg.conf file: shared/out: a link in a shared directory that belongs "
       "to another user\n"},
      {"over the limit of lines", "head -c 4194305 /dev/zero | tr '\\0' '\\n' > big",
       "\"$TOOL\" big out", "Failed to open xorg.conf file: big: more than 4194304 lines\n"},
      {"renamed directory", "mkdir -p a/b elsewhere && strace -qq -o /dev/null true",
       kMovedMeanwhile,
       "Failed to open new xorg.conf file: a/b/../out: a directory on the way was moved\n"},
      {"append-only", "echo kept > out && chattr +a out 2>/dev/null", "\"$TOOL\" in out",
       "Failed to open new xorg.conf file: out: the file is append-only or immutable\n",
       "chattr -a out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    fs::permissions(dir.path(), static_cast<fs::perms>(0755));
    dir.writeFile("in", kPlainConfig);
    // The leak checker of the sanitizers cannot run under strace.
    const bool traced = c.run.starts_with("strace ");
    if ((traced && builtWithSanitizers()) || runShell(dir.path(), c.setUp).status != 0) {
      std::cout << "left out, cannot be set up here: " << c.name << std::endl;
      continue;
    }
    const std::map<std::string, std::string> before = filesUnder(dir.path());
    const ToolResult result = runShell(dir.path(), c.run);
    const std::map<std::string, std::string> after = filesUnder(dir.path());
    ASSERT_EQ(runShell(dir.path(), c.undo).status, 0);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(after, before);
  }
}
