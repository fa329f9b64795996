// SPDX-License-Identifier: MIT
// What names stand for: each row a name, the tree it is looked up in, and what it must find.
#include "posix/path_lookup.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/end_to_end.h"

namespace fs = std::filesystem;

namespace {

// The tree every row is looked up in, under a scratch directory ("@" there stands for the
// scratch directory's own name, for absolute links).
struct Entry {
  const char* path;
  const char* linkTo;  // a symbolic link when set; a directory when the path ends in "/"
};
const Entry kTree[] = {
    {"sub/", nullptr},
    {"sub/file", nullptr},
    {"file", nullptr},
    {"to-sub", "sub"},
    {"to-sub-absolute", "@/sub"},
    {"to-file", "sub/file"},
    {"chain", "to-file"},
    {"up", "sub/../file"},
    {"sub/to-parent", ".."},
    {"dangling", "sub/new"},
    {"loop", "loop"},
    {"to-slash", "/"},
    {"to-descriptor", "/proc/self/fd/5"},
    {"sub/to-file-absolute", "@/file"},
};

struct Row {
  std::string name;  // "@" stands for the scratch directory
  int ownDescriptor = -1;
  const char* directory = nullptr;  // relative to the scratch directory; nullptr: refused
  const char* file = "";
};

void makeTree(const fs::path& root) {
  for (const Entry& entry : kTree) {
    const std::string path = entry.path;
    if (entry.linkTo != nullptr) {
      std::string to = entry.linkTo;
      if (to[0] == '@') {
        to = root.string() + to.substr(1);
      }
      fs::create_symlink(to, root / path);
    } else if (path.back() == '/') {
      fs::create_directories(root / path);
    } else {
      std::ofstream(root / path) << "x\n";
    }
  }
}

std::string expand(const std::string& name, const fs::path& root) {
  std::string expanded;
  for (const char c : name) {
    expanded += c == '@' ? root.string() : std::string(1, c);
  }
  return expanded;
}

// A name of more components than descriptors the lookup may open.
constexpr int kLongNameComponents = 1100;
constexpr rlim_t kFewDescriptors = 1024;

bool sameFile(int fd, const fs::path& path) {
  struct stat held;
  struct stat named;
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

TEST(PathLookupTest, FindsWhatTheKernelWould) {
  const std::string self = std::to_string(getpid());
  ScopedTempDir dir;
  std::string longName;
  for (int i = 0; i < kLongNameComponents / 2; ++i) {
    longName += "/../sub";
  }
  const Row rows[] = {
      // Files and directories.
      {"@/file", -1, ".", "file"},
      {"@/new", -1, ".", "new"},
      {"@/sub/file", -1, "sub", "file"},
      {"@//sub/./file", -1, "sub", "file"},
      {"@/sub/../file", -1, ".", "file"},
      {"@/file/x", -1, nullptr},     // not a directory
      {"@/missing/x", -1, nullptr},  // only the last component may be missing
      {"@/sub/", -1, nullptr},       // names a directory
      {"@/sub/.", -1, nullptr},
      {"@/sub/..", -1, nullptr},
      {"", -1, nullptr},
      {"/", -1, nullptr},
      // Links, followed by their text from the directory that holds them.
      {"@/to-sub/file", -1, "sub", "file"},
      {"@/to-sub-absolute/file", -1, "sub", "file"},
      {"@/to-file", -1, "sub", "file"},
      {"@/chain", -1, "sub", "file"},
      {"@/up", -1, ".", "file"},
      {"@/sub/to-parent/file", -1, ".", "file"},
      {"@/to-sub/../file", -1, ".", "file"},  // ".." of where the link led, as the kernel goes
      {"@/dangling", -1, "sub", "new"},
      {"@/loop", -1, nullptr},
      {"@/to-slash", -1, nullptr},
      // The process's own descriptors, however the name reaches their directory.
      {"/dev/stdin", 0},
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/fd/7", 7},
      {"/dev//fd/./7", 7},
      {"/proc/self/fd/0", 0},
      {"/proc/thread-self/fd/12", 12},
      {"/proc/" + self + "/fd/3", 3},
      {"/proc/" + self + "/task/" + self + "/fd/3", 3},
      {"@/to-descriptor", 5},
      {"/dev/fd/01", -1, nullptr},  // /proc has no such name
      {"/dev/fd/-1", -1, nullptr},
      {"/dev/fd/99999999999", -1, nullptr},
      {"/dev/fd/", -1, nullptr},
      {"/dev/fd/1/", -1, nullptr},
      // Other links of /proc: followed by the kernel in the middle of a name, refused last.
      {"/proc/self/root@/sub/file", -1, "sub", "file"},
      {"/proc/self/exe", -1, nullptr},
      {"/proc/1/fd/0", -1, nullptr},  // another process's descriptor
      // A process's root, named: the rest resolves as that process would, ".." stays at its root,
      // an absolute link starts over there, and no link of /proc is followed past it.
      {"/proc/self/root/..@/file", -1, ".", "file"},
      {"/proc/self/root@/to-sub-absolute/file", -1, "sub", "file"},
      {"/proc/self/root@/to-descriptor", -1, nullptr},
      {"/proc/self/root/proc/self/fd/0", -1, nullptr},
      // A process's working directory (the scratch directory's sub here): ".." stays there, an
      // absolute link starts over at its root.
      {"/proc/self/cwd/file", -1, "sub", "file"},
      {"/proc/self/cwd/../file", -1, "sub", "file"},
      {"/proc/self/cwd/to-parent/file", -1, "sub", "file"},
      {"/proc/self/cwd/to-file-absolute", -1, ".", "file"},
      {"/proc/" + self + "/task/" + self + "/cwd/../file", -1, "sub", "file"},
      // A name without /proc: ".." above where the walk started is the kernel's.
      {"../file", -1, ".", "file"},
      {"../sub/../../" + dir.path().filename().string() + "/file", -1, ".", "file"},
      // A long name holds no descriptor per component.
      {"@/sub" + longName + "/file", -1, "sub", "file"},
  };
  makeTree(dir.path());
  // The working directory and the descriptors as the rows need them.
  const fs::path workingDirectory = fs::current_path();
  fs::current_path(dir.path() / "sub");
  rlimit descriptors;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &descriptors), 0);
  const rlimit fewDescriptors = {kFewDescriptors, descriptors.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &fewDescriptors), 0);
  for (const Row& row : rows) {
    const std::string name = expand(row.name, dir.path());
    SCOPED_TRACE(name);
    PathTarget target;
    const bool found = lookUpPath(name, target).ok();
    if (row.ownDescriptor >= 0) {
      EXPECT_TRUE(found);
      EXPECT_EQ(target.ownDescriptor, row.ownDescriptor);
    } else if (row.directory == nullptr) {
      EXPECT_FALSE(found);
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(target.ownDescriptor, -1);
      EXPECT_TRUE(sameFile(target.directory.get(), dir.path() / row.directory));
      EXPECT_EQ(target.name, row.file);
    }
  }
  setrlimit(RLIMIT_NOFILE, &descriptors);
  fs::current_path(workingDirectory);
}
