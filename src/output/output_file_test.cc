// SPDX-License-Identifier: MIT
// The output file: replaced whole or left as it was, with no temporary left behind, and every
// failure to write reported by the run; streams and devices written directly.
#include "output/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/end_to_end.h"
#include "testing/same_bytes.h"

namespace fs = std::filesystem;

namespace {

// The remove mode's result for kPlainConfig: the file holds no mark, so it comes back byte for
// byte.
const std::string kRemoved = kPlainConfig;

// A configuration well past `size` bytes.
std::string largeConfig(std::size_t size) {
  std::string text;
  while (text.size() <= size) {
    text += "# A comment line that only makes the file larger.\n";
    text += kPlainConfig;
  }
  return text;
}

}  // namespace

TEST(OutputFileTest, AbandonedOutputLeavesTheFileAsItWas) {
  ScopedTempDir dir;
  dir.writeFile("out", "old\n");
  {
    OutputFile output;
    ASSERT_TRUE(output.open((dir.path() / "out").string()));
    ASSERT_TRUE(output.start());
    output.stream() << "new\n";
    output.stream().flush();
  }
  EXPECT_EQ(dir.readFile("out"), "old\n");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"out"});
}

TEST(OutputFileTest, ReportsAFailedWrite) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  } const cases[] = {
      {{"in", "/dev/full"},
       "Failed to write new xorg.conf file: /dev/full: No space left on device\n"},
      {{"-r", "in", "/dev/full"},
       "Failed to write new xorg.conf file: /dev/full: No space left on device\n"},
      {{"-c", "/dev/full"},
       "Failed to create xorg.conf file: /dev/full: No space left on device\n"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    dir.writeFile("in", kPlainConfig);
    const ToolResult result = runTool(dir.path(), c.args);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(OutputFileTest, FileSizeLimitLeavesTheFileWhole) {
  for (const char* mode : {"", "-r"}) {
    // The remove mode is given marks to take out: a file without any it leaves untouched.
    const std::string plain = largeConfig(256 * 1024);
    const std::string original = *mode ? addModeResult(plain) : plain;
    ScopedTempDir dir;
    dir.writeFile("xorg.conf", original);
    std::vector<std::string> args = {"xorg.conf", "xorg.conf"};
    if (*mode) {
      args.insert(args.begin(), mode);
    }
    ToolOptions options;
    options.fileSizeLimit = 64 * 1024;
    const ToolResult result = runTool(dir.path(), args, options);
    SCOPED_TRACE(mode);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Failed to write new xorg.conf file: xorg.conf: File too large\n");
    EXPECT_TRUE(sameBytes(dir.readFile("xorg.conf"), original));
    EXPECT_EQ(dir.list(), std::vector<std::string>{"xorg.conf"});  // no temporary file left
  }
}

TEST(OutputFileTest, CreateLeavesTheFileWholeWhenItCannotWrite) {
  ScopedTempDir dir;
  dir.writeFile("xorg.conf", "keep me\n");
  ToolOptions options;
  // Room for the message on standard error, not for the two sections the create mode writes.
  options.fileSizeLimit = 128;
  const ToolResult result = runTool(dir.path(), {"-c", "xorg.conf"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Failed to create xorg.conf file: xorg.conf: File too large\n");
  EXPECT_EQ(dir.readFile("xorg.conf"), "keep me\n");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"xorg.conf"});
}

TEST(OutputFileTest, WritesStreamsAndDevicesDirectly) {
  ScopedTempDir dir;
  dir.writeFile("in", kPlainConfig);
  fs::create_symlink("/dev/null", dir.path() / "null-link");

  const ToolResult toFile = runTool(dir.path(), {"-r", "in", "/dev/stdout"});
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.out, kRemoved);

  ToolOptions options;
  options.stdoutToPipe = true;
  const ToolResult toPipe = runTool(dir.path(), {"-r", "in", "/dev/stdout"}, options);
  EXPECT_EQ(toPipe.status, 0);
  EXPECT_EQ(toPipe.out, kRemoved);

  for (const char* output : {"/dev/null", "null-link"}) {
    const ToolResult result = runTool(dir.path(), {"-r", "in", output});
    EXPECT_EQ(result.status, 0) << output;
    EXPECT_EQ(result.err, "") << output;
  }
  EXPECT_TRUE(fs::is_symlink(dir.path() / "null-link"));
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"in", "null-link"}));
}

// A directory that would refuse the rename or the removal of a temporary (append-only, or
// immutable) is found out before the temporary takes a name: replacing a file there fails as an
// output that cannot be opened, leaving nothing behind, while a new file is still created.
TEST(OutputFileAsRootTest, AppendOnlyDirectoryIsLeftAsItWas) {
  ScopedTempDir dir;
  fs::create_directory(dir.path() / "logs");
  dir.writeFile("logs/xorg.conf", kPlainConfig);
  if (runShell(dir.path(), "chattr +a logs 2>/dev/null").status != 0) {
    GTEST_SKIP() << "chattr +a is not permitted or not supported here";
  }
  const ToolResult replaced = runTool(dir.path(), {"logs/xorg.conf", "logs/xorg.conf"});
  const ToolResult created = runTool(dir.path(), {"logs/xorg.conf", "logs/new.conf"});
  const std::string names = runShell(dir.path(), "ls -A logs").out;
  ASSERT_EQ(runShell(dir.path(), "chattr -a logs").status, 0);

  EXPECT_EQ(replaced.status, 1);
  EXPECT_EQ(replaced.err,
            "Failed to open new xorg.conf file: logs/xorg.conf: the directory is append-only or "
            "immutable\n");
  EXPECT_EQ(dir.readFile("logs/xorg.conf"), kPlainConfig);
  EXPECT_EQ(created.status, 0);
  EXPECT_EQ(created.err, "");
  EXPECT_EQ(dir.readFile("logs/new.conf"), addModeResult(kPlainConfig));
  EXPECT_EQ(names, "new.conf\nxorg.conf\n");
}

// A file that no rename may replace (append-only, or another user's in a sticky directory, for a
// user without CAP_FOWNER) is found out before any temporary exists: the open message, and the
// file as it was.
TEST(OutputFileAsRootTest, FileThatCannotBeRenamedOverIsLeftAsItWas) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, for chattr and to own files as others";
  }
  if (const std::string unavailable = unprivilegedRunUnavailable(); !unavailable.empty()) {
    GTEST_SKIP() << unavailable;
  }
  struct Case {
    const char* name;
    const char* setUp;  // a shell script run in the scratch directory
    bool unprivileged;
    const char* undo;
    const char* reason;
  } const cases[] = {
      {"append-only file", "chattr +a shared/xorg.conf 2>/dev/null", false,
       "chattr -a shared/xorg.conf", "the file is append-only or immutable"},
      {"root's file in a sticky directory that nobody may write",
       "chmod 1755 shared && chmod 666 shared/xorg.conf && setfacl -m u:nobody:rwx shared", true,
       "true", "another user's file, which the sticky bit protects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    fs::permissions(dir.path(), static_cast<fs::perms>(0755));
    fs::create_directory(dir.path() / "shared");
    dir.writeFile("shared/xorg.conf", kPlainConfig);
    if (runShell(dir.path(), c.setUp).status != 0) {
      GTEST_SKIP() << "chattr +a or setfacl is not permitted or not supported here";
    }
    ToolOptions options;
    options.unprivileged = c.unprivileged;
    const ToolResult result =
        runTool(dir.path(), {"shared/xorg.conf", "shared/xorg.conf"}, options);
    const std::string names = runShell(dir.path(), "ls -A shared").out;
    ASSERT_EQ(runShell(dir.path(), c.undo).status, 0);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string("Failed to open new xorg.conf file: shared/xorg.conf: ") +
                              c.reason + "\n");
    EXPECT_EQ(dir.readFile("shared/xorg.conf"), kPlainConfig);
    EXPECT_EQ(names, "xorg.conf\n");
  }
}

// A run whose result is the file it read, in place, leaves that file as it is: the same inode,
// times and other links, and no temporary. The output is the input by device and inode, whatever
// the names; and a file the user may not write is no failure when nothing is to be written.
TEST(OutputFileTest, NothingToChangeLeavesTheFileUntouched) {
  const std::string marked = addModeResult(kPlainConfig);
  struct Case {
    const char* name;
    const char* script;
    const char* content;  // xorg.conf before the run
    const char* output;   // the file whose inode and times are watched
    bool unchanged;
  } const cases[] = {
      {"remove in place, no marks", "\"$TOOL\" -r xorg.conf xorg.conf", kPlainConfig, "xorg.conf",
       true},
      {"the output named through a link", "\"$TOOL\" -r xorg.conf link.conf", kPlainConfig,
       "xorg.conf", true},
      {"the input read through a link", "\"$TOOL\" -r link.conf xorg.conf", kPlainConfig,
       "xorg.conf", true},
      {"the input on standard input", "\"$TOOL\" -r /dev/stdin xorg.conf < xorg.conf", kPlainConfig,
       "xorg.conf", true},
      {"a read-only file", "chmod 444 xorg.conf && \"$TOOL\" -r xorg.conf xorg.conf", kPlainConfig,
       "xorg.conf", true},
      {"marks to take out", "\"$TOOL\" -r xorg.conf xorg.conf", marked.c_str(), "xorg.conf", false},
      {"the same bytes in another file", "\"$TOOL\" -r xorg.conf other.conf", kPlainConfig,
       "other.conf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    dir.writeFile("xorg.conf", c.content);
    dir.writeFile("other.conf", kPlainConfig);
    fs::create_symlink("xorg.conf", dir.path() / "link.conf");
    const fs::path watched = dir.path() / c.output;
    fs::create_hard_link(watched, dir.path() / "hard.conf");
    // A time in the past, so that any write would show.
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, watched.c_str(), past, 0), 0);
    const std::string before = readBytes(watched);
    struct stat old;
    ASSERT_EQ(stat(watched.c_str(), &old), 0);

    const ToolResult result = runShell(dir.path(), c.script);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    struct stat now;
    ASSERT_EQ(stat(watched.c_str(), &now), 0);
    EXPECT_EQ(
        now.st_ino == old.st_ino && now.st_mtim.tv_sec == old.st_mtim.tv_sec && now.st_nlink == 2,
        c.unchanged);
    EXPECT_EQ(dir.readFile("hard.conf"), before);  // the other link keeps the old text
    EXPECT_EQ(dir.list(),
              (std::vector<std::string>{"hard.conf", "link.conf", "other.conf", "xorg.conf"}));
  }
}

// The check comes before anything is opened for writing: a user who may read the file but not
// write it, nor create files beside it, finds nothing to change and no failure.
TEST(OutputFileAsRootTest, NothingToChangeNeedsNoWritePermission) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to own the file as another user";
  }
  if (const std::string unavailable = unprivilegedRunUnavailable(); !unavailable.empty()) {
    GTEST_SKIP() << unavailable;
  }
  ScopedTempDir dir;
  fs::permissions(dir.path(), static_cast<fs::perms>(0755));
  dir.writeFile("xorg.conf", kPlainConfig);
  fs::permissions(dir.path() / "xorg.conf", static_cast<fs::perms>(0644));
  ToolOptions options;
  options.unprivileged = true;
  const ToolResult untouched = runTool(dir.path(), {"-r", "xorg.conf", "xorg.conf"}, options);
  EXPECT_EQ(untouched.status, 0);
  EXPECT_EQ(untouched.err, "");
  const ToolResult refused = runTool(dir.path(), {"xorg.conf", "xorg.conf"}, options);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Failed to open new xorg.conf file: xorg.conf: Permission denied\n");
  EXPECT_EQ(dir.readFile("xorg.conf"), kPlainConfig);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"xorg.conf"});
}
