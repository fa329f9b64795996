// SPDX-License-Identifier: MIT
// A replaced file keeps its owner, mode and extended attributes; a new file gets what a plain
// create gives. The built tool run in a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/end_to_end.h"

namespace fs = std::filesystem;

namespace {

struct stat statusOf(const fs::path& path) {
  struct stat status = {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status;
}

mode_t modeOf(const fs::path& path) { return statusOf(path).st_mode & 07777; }

// The add mode in place: a run that always replaces the file.
const std::vector<std::string> kAddInPlace = {"xorg.conf", "xorg.conf"};

// The access ACL of `name` in `dir` as getfacl prints it without its header, or "" when the
// command fails (no getfacl, or no ACLs there).
std::string aclOf(const ScopedTempDir& dir, const std::string& name) {
  const ToolResult result = runShell(dir.path(), "getfacl -cp -- " + name);
  return result.status == 0 ? result.out : "";
}

}  // namespace

TEST(AttributesTest, ReplacedFileKeepsItsModeBits) {
  const std::string added = addModeResult(kPlainConfig);
  for (const mode_t mode : {0600, 0640, 0604, 0755, 02750}) {
    ScopedTempDir dir;
    dir.writeFile("xorg.conf", kPlainConfig);
    fs::permissions(dir.path() / "xorg.conf", static_cast<fs::perms>(mode));
    const ToolResult result = runTool(dir.path(), kAddInPlace);
    EXPECT_EQ(result.status, 0) << std::oct << mode;
    EXPECT_EQ(dir.readFile("xorg.conf"), added);
    EXPECT_EQ(modeOf(dir.path() / "xorg.conf"), mode) << std::oct << mode;
  }
}

// Only root may give a file away, so only a run as root shows the owner kept. It also shows a
// read-only file replaced: root could have truncated it.
TEST(AttributesAsRootTest, KeepsTheOwnerOfAReplacedFile) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root";
  }
  ScopedTempDir dir;
  dir.writeFile("xorg.conf", kPlainConfig);
  const fs::path path = dir.path() / "xorg.conf";
  ASSERT_EQ(chown(path.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  fs::permissions(path, static_cast<fs::perms>(0444));
  const ToolResult result = runTool(dir.path(), kAddInPlace);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.readFile("xorg.conf"), addModeResult(kPlainConfig));
  const struct stat status = statusOf(path);
  EXPECT_EQ(status.st_uid, kUnprivilegedId);
  EXPECT_EQ(status.st_gid, kUnprivilegedId);
  EXPECT_EQ(status.st_mode & 07777, 0444u);
}

// A user who may write a file but does not own it cannot give the replacement away: the file
// becomes the user's, as a new one would, and keeps its mode bits.
TEST(AttributesAsRootTest, UnprivilegedUserTakesOverAFileItMayWrite) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to own the file as another user";
  }
  if (const std::string unavailable = unprivilegedRunUnavailable(); !unavailable.empty()) {
    GTEST_SKIP() << unavailable;
  }
  ScopedTempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  dir.writeFile("xorg.conf", kPlainConfig);
  const fs::path path = dir.path() / "xorg.conf";
  fs::permissions(path, static_cast<fs::perms>(0666));
  ToolOptions options;
  options.unprivileged = true;
  const ToolResult result = runTool(dir.path(), kAddInPlace, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.readFile("xorg.conf"), addModeResult(kPlainConfig));
  const struct stat status = statusOf(path);
  EXPECT_EQ(status.st_uid, kUnprivilegedId);
  EXPECT_EQ(status.st_gid, kUnprivilegedId);
  EXPECT_EQ(status.st_mode & 07777, 0666u);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"xorg.conf"});
}

// The access ACL and every other extended attribute come over whole: the group keeps its own
// permission and the named user keeps access.
TEST(AttributesTest, ReplacedFileKeepsItsAclAndExtendedAttributes) {
  ScopedTempDir dir;
  dir.writeFile("xorg.conf", kPlainConfig);
  const fs::path path = dir.path() / "xorg.conf";
  fs::permissions(path, static_cast<fs::perms>(0640));
  constexpr char kNote[] = "user.kwelp-xconfig-note";
  constexpr char kValue[] = "kept";
  if (runShell(dir.path(), "setfacl -m u:nobody:rw xorg.conf").status != 0 ||
      setxattr(path.c_str(), kNote, kValue, sizeof kValue - 1, 0) != 0) {
    GTEST_SKIP() << "no ACLs or user attributes here (or no setfacl)";
  }
  const std::string acl = aclOf(dir, "xorg.conf");
  ASSERT_NE(acl.find("user:nobody:rw-"), std::string::npos) << acl;
  const ino_t before = statusOf(path).st_ino;

  const ToolResult result = runTool(dir.path(), kAddInPlace);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(statusOf(path).st_ino, before);  // replaced, not written in place
  EXPECT_EQ(aclOf(dir, "xorg.conf"), acl);
  EXPECT_EQ(modeOf(path), 0660u);  // the group bits show the ACL's mask, as they did
  char value[16] = {};
  EXPECT_EQ(getxattr(path.c_str(), kNote, value, sizeof value), static_cast<ssize_t>(4));
  EXPECT_STREQ(value, kValue);
}

TEST(AttributesTest, NewFileGetsTheModeOfAPlainCreate) {
  for (const int mask : {0, 022, 027, 077}) {
    ScopedTempDir dir;
    dir.writeFile("in", kPlainConfig);
    ToolOptions options;
    options.fileCreationMask = mask;
    const ToolResult result = runTool(dir.path(), {"in", "out"}, options);
    EXPECT_EQ(result.status, 0) << std::oct << mask;
    EXPECT_EQ(modeOf(dir.path() / "out"), static_cast<mode_t>(0666 & ~mask)) << std::oct << mask;
  }
}

// A new file gets the directory's default ACL, as one the shell creates does; a replaced file
// gets nothing from it.
TEST(AttributesTest, NewFileGetsTheDirectorysDefaultAcl) {
  ScopedTempDir dir;
  dir.writeFile("xorg.conf", kPlainConfig);
  fs::create_directory(dir.path() / "shared");
  dir.writeFile("shared/replaced.conf", kPlainConfig);
  if (runShell(dir.path(), "setfacl -d -m u:nobody:rw shared").status != 0) {
    GTEST_SKIP() << "no ACLs here (or no setfacl)";
  }
  ASSERT_EQ(runShell(dir.path(), ": > shared/plain").status, 0);
  const std::string inherited = aclOf(dir, "shared/plain");
  ASSERT_NE(inherited.find("user:nobody:rw-"), std::string::npos) << inherited;
  const std::string own = aclOf(dir, "shared/replaced.conf");

  EXPECT_EQ(runTool(dir.path(), {"xorg.conf", "shared/new.conf"}).status, 0);
  EXPECT_EQ(runTool(dir.path(), {"-c", "shared/created.conf"}).status, 0);
  EXPECT_EQ(runTool(dir.path(), {"shared/replaced.conf", "shared/replaced.conf"}).status, 0);
  EXPECT_EQ(aclOf(dir, "shared/new.conf"), inherited);
  EXPECT_EQ(aclOf(dir, "shared/created.conf"), inherited);
  EXPECT_EQ(aclOf(dir, "shared/replaced.conf"), own);
}

// A file capability comes over with the owner, after the last write, which would clear it.
TEST(AttributesAsRootTest, ReplacedFileKeepsItsFileCapability) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to set a file capability";
  }
  ScopedTempDir dir;
  dir.writeFile("xorg.conf", kPlainConfig);
  fs::permissions(dir.path() / "xorg.conf", static_cast<fs::perms>(0755));
  if (runShell(dir.path(), "setcap cap_net_raw+ep xorg.conf 2>/dev/null").status != 0) {
    GTEST_SKIP() << "setcap is missing, or file capabilities are not supported here";
  }
  const std::string capability = runShell(dir.path(), "getcap xorg.conf").out;
  ASSERT_NE(capability.find("cap_net_raw"), std::string::npos) << capability;

  const ToolResult result = runTool(dir.path(), kAddInPlace);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.readFile("xorg.conf"), addModeResult(kPlainConfig));
  EXPECT_EQ(runShell(dir.path(), "getcap xorg.conf").out, capability);
  EXPECT_EQ(modeOf(dir.path() / "xorg.conf"), 0755u);
}

// The set-id bits survive a replacement by an unprivileged user, whose writes would clear them,
// but only where the owner (for set-group-ID, the group) came over too: a user who may write
// another's set-user-ID file does not get one of their own.
TEST(AttributesAsRootTest, SetIdBitsComeOnlyWithTheOwner) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to own files as others";
  }
  if (const std::string unavailable = unprivilegedRunUnavailable(); !unavailable.empty()) {
    GTEST_SKIP() << unavailable;
  }
  struct Case {
    const char* name;
    uid_t owner;
    mode_t mode;
    mode_t after;
  } const cases[] = {
      {"set-group-ID file of its own", kUnprivilegedId, 02755, 02755},
      {"set-user-ID file of its own", kUnprivilegedId, 04755, 04755},
      {"root's set-user-ID file the group may write", 0, 04775, 0775},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    dir.writeFile("xorg.conf", kPlainConfig);
    const fs::path path = dir.path() / "xorg.conf";
    ASSERT_EQ(chown(path.c_str(), c.owner, kUnprivilegedId), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    ToolOptions options;
    options.unprivileged = true;
    const ToolResult result = runTool(dir.path(), kAddInPlace, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.readFile("xorg.conf"), addModeResult(kPlainConfig));
    const struct stat status = statusOf(path);
    EXPECT_EQ(status.st_uid, kUnprivilegedId);
    EXPECT_EQ(status.st_gid, kUnprivilegedId);
    EXPECT_EQ(status.st_mode & 07777, c.after);
  }
}
