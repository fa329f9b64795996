// SPDX-License-Identifier: MIT
// The output file: replaced whole or left as it was, and every failure reported by the run.
#include "output/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/end_to_end.h"

namespace fs = std::filesystem;

namespace {

const char kConfig[] =
    "Section \"Files\"\n"
    "\tFontPath \"/usr/share/fonts\"\n"
    "EndSection\n";

// The remove mode's result for kConfig: the file holds no mark, and the parse and write add "\n".
const std::string kRemoved = std::string(kConfig) + "\n";

struct stat statusOf(const fs::path& path) {
  struct stat status = {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status;
}

mode_t modeOf(const fs::path& path) { return statusOf(path).st_mode & 07777; }

const fs::perms kReadOnlyDirectory = static_cast<fs::perms>(0555);

// A configuration well past `size` bytes.
std::string largeConfig(std::size_t size) {
  std::string text;
  while (text.size() <= size) {
    text += "# A comment line that only makes the file larger.\n";
    text += kConfig;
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
    output.stream() << "new\n";
    output.stream().flush();
  }
  EXPECT_EQ(dir.readFile("out"), "old\n");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"out"});
}

TEST(RunOutputTest, ReportsAFailedWrite) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  } const cases[] = {
      {{"in", "/dev/full"}, "Failed to write new xorg.conf file: /dev/full\n"},
      {{"-r", "in", "/dev/full"}, "Failed to write new xorg.conf file: /dev/full\n"},
      {{"-c", "/dev/full"}, "Failed to create xorg.conf file: /dev/full\n"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    dir.writeFile("in", kConfig);
    const ToolResult result = runTool(dir.path(), c.args);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(RunOutputTest, FileSizeLimitLeavesTheFileWhole) {
  const std::string original = largeConfig(256 * 1024);
  for (const char* mode : {"", "-r"}) {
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
    EXPECT_EQ(result.err, "Failed to write new xorg.conf file: xorg.conf\n");
    EXPECT_TRUE(dir.readFile("xorg.conf") == original);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"xorg.conf"});  // no temporary file left
  }
}

TEST(RunOutputTest, CreateLeavesTheFileWholeWhenItCannotWrite) {
  ScopedTempDir dir;
  dir.writeFile("xorg.conf", "keep me\n");
  ToolOptions options;
  // Room for the message on standard error, not for the two sections the create mode writes.
  options.fileSizeLimit = 128;
  const ToolResult result = runTool(dir.path(), {"-c", "xorg.conf"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Failed to create xorg.conf file: xorg.conf\n");
  EXPECT_EQ(dir.readFile("xorg.conf"), "keep me\n");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"xorg.conf"});
}

TEST(RunOutputTest, ReportsANameThatNamesNoWritableFile) {
  for (const char* output : {"", "adir", "adir/", "missing/", "afile/out", "loop"}) {
    ScopedTempDir dir;
    dir.writeFile("in", kConfig);
    dir.writeFile("afile", kConfig);
    fs::create_directory(dir.path() / "adir");
    fs::create_symlink("loop", dir.path() / "loop");
    const ToolResult result = runTool(dir.path(), {"-r", "in", output});
    SCOPED_TRACE(output);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string("Failed to open new xorg.conf file: ") + output + "\n");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"adir", "afile", "in", "loop"}));
  }
}

// Run as nobody when the tests run as root, whom no permission stops.
TEST(RunOutputTest, ReplacesOnlyWhatCouldHaveBeenTruncated) {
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
    dir.writeFile("in", kConfig);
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

TEST(RunOutputTest, UnreadableInputIsAnOpenFailure) {
  if (const std::string unavailable = unprivilegedRunUnavailable(); !unavailable.empty()) {
    GTEST_SKIP() << unavailable;
  }
  ScopedTempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  dir.writeFile("in", kConfig);
  fs::permissions(dir.path() / "in", fs::perms::none);
  ToolOptions options;
  options.unprivileged = true;
  const ToolResult result = runTool(dir.path(), {"-r", "in", "out"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Failed to open xorg.conf file: in\n");
  EXPECT_FALSE(dir.exists("out"));
}

TEST(RunOutputTest, ReplacedFileKeepsItsModeBits) {
  for (const mode_t mode : {0600, 0640, 0604, 0755, 02750}) {
    ScopedTempDir dir;
    dir.writeFile("xorg.conf", kConfig);
    fs::permissions(dir.path() / "xorg.conf", static_cast<fs::perms>(mode));
    const ToolResult result = runTool(dir.path(), {"-r", "xorg.conf", "xorg.conf"});
    EXPECT_EQ(result.status, 0) << std::oct << mode;
    EXPECT_EQ(dir.readFile("xorg.conf"), kRemoved);
    EXPECT_EQ(modeOf(dir.path() / "xorg.conf"), mode) << std::oct << mode;
  }
}

// Only root may give a file away, so only a run as root shows the owner kept. It also shows a
// read-only file replaced: root could have truncated it.
TEST(RunOutputAsRootTest, KeepsTheOwnerOfAReplacedFile) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root";
  }
  ScopedTempDir dir;
  dir.writeFile("xorg.conf", kConfig);
  const fs::path path = dir.path() / "xorg.conf";
  ASSERT_EQ(chown(path.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  fs::permissions(path, static_cast<fs::perms>(0444));
  const ToolResult result = runTool(dir.path(), {"-r", "xorg.conf", "xorg.conf"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.readFile("xorg.conf"), kRemoved);
  const struct stat status = statusOf(path);
  EXPECT_EQ(status.st_uid, kUnprivilegedId);
  EXPECT_EQ(status.st_gid, kUnprivilegedId);
  EXPECT_EQ(status.st_mode & 07777, 0444u);
}

TEST(RunOutputTest, NewFileGetsTheModeOfAPlainCreate) {
  for (const int mask : {0, 022, 027, 077}) {
    ScopedTempDir dir;
    dir.writeFile("in", kConfig);
    ToolOptions options;
    options.fileCreationMask = mask;
    const ToolResult result = runTool(dir.path(), {"-r", "in", "out"}, options);
    EXPECT_EQ(result.status, 0) << std::oct << mask;
    EXPECT_EQ(modeOf(dir.path() / "out"), static_cast<mode_t>(0666 & ~mask)) << std::oct << mask;
  }
}

TEST(RunOutputTest, SymbolicLinkHasItsTargetReplaced) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name, what it points to
    const char* input;
    const char* output;
    const char* target;  // the file that receives the result
  } const cases[] = {
      {"relative link", {{"link", "real"}}, "real", "link", "real"},
      {"chain of links", {{"link2", "link"}, {"link", "real"}}, "real", "link2", "real"},
      {"link into another directory", {{"sub/link", "../real"}}, "real", "sub/link", "real"},
      {"link to a file not yet there", {{"link", "sub/new"}}, "real", "link", "sub/new"},
      {"in place through a link", {{"link", "real"}}, "link", "link", "real"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    fs::create_directory(dir.path() / "sub");
    dir.writeFile("real", kConfig);
    for (const auto& [link, to] : c.links) {
      fs::create_symlink(to, dir.path() / link);
    }
    const ToolResult result = runTool(dir.path(), {"-r", c.input, c.output});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.readFile(c.target), kRemoved);
    for (const auto& [link, to] : c.links) {
      EXPECT_EQ(fs::read_symlink(dir.path() / link), to);
    }
    std::vector<std::string> expected = {"real", "sub"};
    for (const auto& [link, to] : c.links) {
      if (link.find('/') == std::string::npos) {
        expected.push_back(link);
      }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.list(), expected);  // no temporary file left
  }
}

TEST(RunOutputTest, WritesStreamsAndDevicesDirectly) {
  ScopedTempDir dir;
  dir.writeFile("in", kConfig);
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

// Links in a shared directory such as /tmp are followed as the kernel's protected_symlinks would,
// whatever the sysctl says: only a link of the running user or of the directory's owner. Run as
// root, whom nothing else would stop.
TEST(RunOutputAsRootTest, LinksInASharedDirectoryNeedATrustedOwner) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to own files as others";
  }
  struct Case {
    const char* name;
    uid_t linkOwner;
    uid_t directoryOwner;
    bool followed;
  } const cases[] = {
      {"link of another user", kUnprivilegedId, 0, false},
      {"link of the running user", 0, kUnprivilegedId, true},
      {"link of the directory's owner", kUnprivilegedId, kUnprivilegedId, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const fs::path shared = dir.path() / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(chown(shared.c_str(), c.directoryOwner, c.directoryOwner), 0);
    fs::permissions(shared, static_cast<fs::perms>(01777));
    dir.writeFile("in", kConfig);
    dir.writeFile("victim", "keep me\n");
    fs::create_symlink("../victim", shared / "out");
    ASSERT_EQ(lchown((shared / "out").c_str(), c.linkOwner, c.linkOwner), 0);

    const ToolResult result = runTool(dir.path(), {"-r", "in", "shared/out"});
    EXPECT_EQ(result.status, c.followed ? 0 : 1);
    EXPECT_EQ(result.err, c.followed ? "" : "Failed to open new xorg.conf file: shared/out\n");
    EXPECT_EQ(dir.readFile("victim"), c.followed ? kRemoved : "keep me\n");
    EXPECT_TRUE(fs::is_symlink(shared / "out"));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"in", "shared", "victim"}));
  }
}

// A user who may write a file but does not own it cannot give the replacement away: the file
// becomes the user's, as a new one would, and keeps its mode bits.
TEST(RunOutputAsRootTest, UnprivilegedUserTakesOverAFileItMayWrite) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to own the file as another user";
  }
  if (const std::string unavailable = unprivilegedRunUnavailable(); !unavailable.empty()) {
    GTEST_SKIP() << unavailable;
  }
  ScopedTempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  dir.writeFile("xorg.conf", kConfig);
  const fs::path path = dir.path() / "xorg.conf";
  fs::permissions(path, static_cast<fs::perms>(0666));
  ToolOptions options;
  options.unprivileged = true;
  const ToolResult result = runTool(dir.path(), {"-r", "xorg.conf", "xorg.conf"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.readFile("xorg.conf"), kRemoved);
  const struct stat status = statusOf(path);
  EXPECT_EQ(status.st_uid, kUnprivilegedId);
  EXPECT_EQ(status.st_gid, kUnprivilegedId);
  EXPECT_EQ(status.st_mode & 07777, 0666u);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"xorg.conf"});
}
