// SPDX-License-Identifier: MIT
// Names that lead through links reach what the kernel would reach, and never a file that another
// user's link or a rename during the run points at. The built tool run in a scratch directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/added_texts.h"
#include "testing/end_to_end.h"

namespace fs = std::filesystem;

namespace {

constexpr char kOthersLink[] = "a link in a shared directory that belongs to another user\n";

}  // namespace

TEST(LinksTest, SymbolicLinkHasItsTargetReplaced) {
  const std::string added = addModeResult(kPlainConfig);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name, what it points to
    const char* input;
    const char* output;
    const char* target;  // the file that receives the result
  } const cases[] = {
      {"relative link", {{"link", "real"}}, "in", "link", "real"},
      {"chain of links", {{"link2", "link"}, {"link", "real"}}, "in", "link2", "real"},
      {"link into another directory", {{"sub/link", "../real"}}, "in", "sub/link", "real"},
      {"link to a file not yet there", {{"link", "sub/new"}}, "in", "link", "sub/new"},
      {"in place through a link", {{"link", "real"}}, "link", "link", "real"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    fs::create_directory(dir.path() / "sub");
    dir.writeFile("in", kPlainConfig);
    dir.writeFile("real", kPlainConfig);
    for (const auto& [link, to] : c.links) {
      fs::create_symlink(to, dir.path() / link);
    }
    const ToolResult result = runTool(dir.path(), {c.input, c.output});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.readFile(c.target), added);
    for (const auto& [link, to] : c.links) {
      EXPECT_EQ(fs::read_symlink(dir.path() / link), to);
    }
    std::vector<std::string> expected = {"in", "real", "sub"};
    for (const auto& [link, to] : c.links) {
      if (link.find('/') == std::string::npos) {
        expected.push_back(link);
      }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.list(), expected);  // no temporary file left
  }
}

// Links in a shared directory, sticky and writable by others or by its group, such as /tmp, are
// followed as the kernel's protected_symlinks would, whatever the sysctl says: only a link of the
// running user or of the directory's owner, for the output and the input alike. Run as root, whom
// nothing else would stop.
TEST(LinksAsRootTest, LinksInASharedDirectoryNeedATrustedOwner) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to own files as others";
  }
  struct Case {
    const char* name;
    uid_t linkOwner;
    uid_t directoryOwner;
    mode_t directoryMode;  // its group is nobody's
    bool followed;
  } const cases[] = {
      {"link of another user", kUnprivilegedId, 0, 01777, false},
      // Planted by a member of the directory's group.
      {"link of another user, group-writable", kUnprivilegedId, 0, 01770, false},
      {"link of the running user", 0, kUnprivilegedId, 01777, true},
      {"link of the directory's owner", kUnprivilegedId, kUnprivilegedId, 01777, true},
      {"link of another user, no sticky bit", kUnprivilegedId, 0, 0777, true},
  };
  const std::string added = addModeResult(kPlainConfig);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const fs::path shared = dir.path() / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(chown(shared.c_str(), c.directoryOwner, kUnprivilegedId), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.directoryMode), 0);
    dir.writeFile("in", kPlainConfig);
    dir.writeFile("victim", kPlainConfig);
    for (const char* link : {"shared/out", "shared/xorg.conf"}) {
      fs::create_symlink("../victim", dir.path() / link);
      ASSERT_EQ(lchown((dir.path() / link).c_str(), c.linkOwner, c.linkOwner), 0);
    }

    const ToolResult output = runTool(dir.path(), {"in", "shared/out"});
    EXPECT_EQ(output.status, c.followed ? 0 : 1);
    EXPECT_EQ(output.err,
              c.followed
                  ? ""
                  : std::string("Failed to open new xorg.conf file: shared/out: ") + kOthersLink);
    EXPECT_EQ(dir.readFile("victim"), c.followed ? added : kPlainConfig);
    // The input by default, as a run in that directory reads it.
    dir.writeFile("victim", kPlainConfig);
    const ToolResult input = runTool(shared, {});
    EXPECT_EQ(input.status, c.followed ? 0 : 1);
    EXPECT_EQ(
        input.err,
        c.followed ? "" : std::string("Failed to open xorg.conf file: xorg.conf: ") + kOthersLink);
    EXPECT_EQ(fs::exists(shared / "xorg.conf.kwelp"), c.followed);
    EXPECT_TRUE(fs::is_symlink(shared / "out"));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"in", "shared", "victim"}));
  }
}

// A hard link keeps the owner of whoever made the first name: a second name of root's own link,
// made in a shared directory by anyone (where fs.protected_hardlinks is off), would pass for a link
// root planted. So there a link with more than one name is not followed, and a regular file with
// more than one name is not read, whoever owns it; as the output such a file is replaced under
// its name, and the other name keeps its file. Root makes the second names itself here: the tool
// sees the same owner and link count either way.
TEST(LinksAsRootTest, SecondNameInASharedDirectoryIsRefused) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to share a directory";
  }
  const std::string secret = "# root's own, for root's eyes only\n";
  struct Case {
    const char* name;
    const char* firstName;  // in the private directory
    std::vector<std::string> args;
    const char* err;
  } const cases[] = {
      {"a link as the output",
       "link",
       {"-c", "shared/out.conf"},
       "Failed to create xorg.conf file: shared/out.conf: a link in a shared directory with more "
       "than one name\n"},
      {"a link as the input",
       "link",
       {"shared/out.conf", "out"},
       "Failed to open xorg.conf file: shared/out.conf: a link in a shared directory with more "
       "than one name\n"},
      {"a file as the input",
       "secret",
       {"shared/out.conf", "out"},
       "Failed to open xorg.conf file: shared/out.conf: a file with more than one name in a shared "
       "directory\n"},
      {"a file as the output", "secret", {"-c", "shared/out.conf"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    fs::permissions(dir.path(), static_cast<fs::perms>(0755));
    const fs::path hidden = dir.path() / "private";
    const fs::path shared = dir.path() / "shared";
    fs::create_directory(hidden);
    fs::permissions(hidden, static_cast<fs::perms>(0700));
    fs::create_directory(shared);
    fs::permissions(shared, static_cast<fs::perms>(01777));
    dir.writeFile("private/secret", secret);
    fs::permissions(hidden / "secret", static_cast<fs::perms>(0600));
    fs::create_symlink(hidden / "secret", hidden / "link");
    // link(2) names the link itself, not the file it points to.
    ASSERT_EQ(linkat(AT_FDCWD, (hidden / c.firstName).c_str(), AT_FDCWD,
                     (shared / "out.conf").c_str(), 0),
              0);

    const ToolResult result = runTool(dir.path(), c.args);
    EXPECT_EQ(result.status, *c.err ? 1 : 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(dir.readFile("private/secret"), secret);
    struct stat status;
    ASSERT_EQ(stat((hidden / "secret").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"private", "shared"}));
  }
}

// /proc/PID/root and /proc/PID/cwd stand for that process's root and working directory, in its
// own mount namespace: a file there is the file that process sees, not the one of the same name
// here.
TEST(LinksAsRootTest, ProcessRootReachesTheFileThatProcessSees) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to make a mount namespace";
  }
  ScopedTempDir dir;
  const fs::path hidden = dir.path() / "hidden";
  fs::create_directory(hidden);
  dir.writeFile("hidden/xorg.conf", "# the file outside the namespace\n");
  // A process whose mount namespace has a file system of its own over `hidden`, holding its own
  // xorg.conf, and working there; it prints its PID once that is in place.
  const std::string command = "unshare -m --propagation private sh -c 'mount -t tmpfs none " +
                              hidden.string() + " && printf \"" + "Section \\\"Files\\\"\\n" +
                              "EndSection\\n\" > " + hidden.string() + "/xorg.conf && cd " +
                              hidden.string() + " && echo $$ && exec sleep 60' 2>/dev/null";
  FILE* process = popen(command.c_str(), "r");
  ASSERT_NE(process, nullptr);
  char line[32] = {};
  const bool started = fgets(line, sizeof line, process) != nullptr;
  const pid_t pid = started ? static_cast<pid_t>(std::stol(line)) : -1;
  if (!started) {
    pclose(process);
    GTEST_SKIP() << "unshare or mount is not permitted here";
  }
  const std::string inside = "/proc/" + std::to_string(pid) + "/root" + hidden.string();
  const std::string before = readBytes(inside + "/xorg.conf");

  const ToolResult inPlace = runTool(dir.path(), {inside + "/xorg.conf", inside + "/xorg.conf"});
  const ToolResult throughCwd =
      runTool(dir.path(), {"-c", "/proc/" + std::to_string(pid) + "/cwd/created.conf"});
  const std::string after = readBytes(inside + "/xorg.conf");
  const std::string created = readBytes(inside + "/created.conf");
  kill(pid, SIGKILL);
  pclose(process);

  EXPECT_EQ(inPlace.status, 0);
  EXPECT_EQ(inPlace.err, "");
  EXPECT_EQ(after, addModeResult(before));
  EXPECT_EQ(dir.readFile("hidden/xorg.conf"), "# the file outside the namespace\n");
  EXPECT_EQ(throughCwd.status, 0);
  EXPECT_NE(created.find("#kwelp_SECTION_ADDED"), std::string::npos);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"hidden"});
  EXPECT_EQ(fs::directory_iterator(hidden)->path().filename(), "xorg.conf");  // and nothing else
}

// A name through /proc/PID/root resolves the rest as that process would, in its root: an absolute
// link starts over there and ".." stays there; past /proc/PID/cwd, ".." stays at that directory.
// The process here is chrooted into a directory whose links point at a file of the host only
// root may read; the tool, run as root, reaches the process's own files instead.
TEST(LinksAsRootTest, NamedProcessRootIsKept) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to chroot a process";
  }
  ScopedTempDir dir;
  const std::string hostText = std::string("# the host's own file\n") + kLaptopAdded;
  const std::string jailText = std::string("# the jail's file\n") + kPlainConfig;
  const fs::path jail = dir.path() / "jail";
  const fs::path secret = dir.path() / "secret";  // the same name inside the jail
  dir.writeFile("secret", hostText);
  fs::permissions(secret, static_cast<fs::perms>(0600));
  fs::create_directories(jail / "etc/X11");
  fs::create_directories(jail / dir.path().relative_path());
  dir.writeFile("jail" + secret.string(), jailText);
  dir.writeFile("jail/secret", jailText);
  dir.writeFile("jail/etc/X11/other.conf", kLaptopAdded);
  fs::create_symlink(secret, jail / "etc/X11/xorg.conf");
  fs::create_symlink("../../../secret", jail / "etc/X11/relative.conf");

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    if (chroot(jail.c_str()) == 0 && chdir("/etc/X11") == 0 && write(ready[1], "x", 1) == 1) {
      pause();
    }
    _exit(1);
  }
  close(ready[1]);
  char byte;
  const bool started = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  if (!started) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    GTEST_SKIP() << "chroot is not permitted here";
  }
  const std::string root = "/proc/" + std::to_string(pid) + "/root";
  const std::string cwd = "/proc/" + std::to_string(pid) + "/cwd";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } const cases[] = {
      {{root + "/etc/X11/xorg.conf", "/dev/stdout"}, addModeResult(jailText)},
      {{root + "/etc/X11/relative.conf", "/dev/stdout"}, addModeResult(jailText)},
      {{cwd + "/../xorg.conf", "/dev/stdout"}, addModeResult(jailText)},
      {{"-r", root + "/etc/X11/other.conf", root + "/etc/X11/xorg.conf"}, ""},
  };
  std::vector<ToolResult> results;
  for (const Case& c : cases) {
    results.push_back(runTool(dir.path(), c.args));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);

  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(cases[i].args[cases[i].args.size() - 2]);
    EXPECT_EQ(results[i].status, 0);
    EXPECT_EQ(results[i].err, "");
    EXPECT_EQ(results[i].out, cases[i].out);
  }
  EXPECT_EQ(dir.readFile("secret"), hostText);
  EXPECT_EQ(dir.readFile("jail" + secret.string()), kLaptop);
  EXPECT_EQ(dir.readFile("jail/secret"), jailText);
}
