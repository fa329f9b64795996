// SPDX-License-Identifier: MIT
// What a file name stands for, found through directory descriptors the tool holds.
#include "posix/path_lookup.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <string>
#include <vector>

#include "posix/retry_interrupted.h"
#include "text/text_util.h"

namespace {

// The kernel gives up after 40 links; so does the tool.
constexpr int kMaxLinkHops = 40;

// statfs(2)'s type of the /proc file system.
constexpr long kProcFileSystem = 0x9fa0;

constexpr char kRootDirectory[] = "/";

// The process's own descriptor directories. Their inode numbers are made up when the directory
// is first looked at, and kept only while something holds it: so they are held for the run.
constexpr const char* kOwnDescriptorDirectories[] = {"/proc/self/fd", "/proc/thread-self/fd"};

UniqueFd openPath(int directory, const char* name, int flags) {
  return UniqueFd(retryInterrupted([&] { return openat(directory, name, flags | O_CLOEXEC); }));
}

bool isOwnDescriptorDirectory(const struct stat& directory) {
  struct Held {
    UniqueFd fd;
    struct stat status = {};
  };
  static const std::vector<Held> held = [] {
    std::vector<Held> opened;
    for (const char* name : kOwnDescriptorDirectories) {
      Held own{openPath(AT_FDCWD, name, O_PATH | O_DIRECTORY)};
      if (own.fd && fstat(own.fd.get(), &own.status) == 0) {
        opened.push_back(std::move(own));
      }
    }
    return opened;
  }();
  for (const Held& own : held) {
    if (own.status.st_dev == directory.st_dev && own.status.st_ino == directory.st_ino) {
      return true;
    }
  }
  return false;
}

// A descriptor number as /proc writes it: decimal, without sign or leading zero.
bool descriptorNumber(const std::string& text, int& fd) {
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) {
    return false;
  }
  long long number = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') {
      return false;
    }
    number = number * 10 + (digit - '0');
  }
  if (number > INT_MAX) {
    return false;
  }
  fd = static_cast<int>(number);
  return true;
}

// The components of `name` in reverse order, so that the next one is at the back. Empty and "."
// components are dropped, except that a name ending in "/" or "." ends in a "." that names no
// file.
void pushComponents(const std::string& name, std::vector<std::string>& pending) {
  std::vector<std::string> parts;
  split(name, parts, '/');
  const bool endsInDirectory =
      !parts.empty() && (parts.back().empty() || parts.back() == kCurrentDirectory);
  if (endsInDirectory) {
    pending.push_back(kCurrentDirectory);
  }
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (!part->empty() && *part != kCurrentDirectory) {
      pending.push_back(*part);
    }
  }
}

// In a world-writable sticky directory such as /tmp, only links of this user or of the
// directory's owner are followed, so that no other user can plant one that decides which file is
// read or replaced.
bool mayFollow(const struct stat& directory, const struct stat& link) {
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  return link.st_uid == geteuid() || (directory.st_mode & kShared) != kShared ||
         directory.st_uid == link.st_uid;
}

// The text of the link held open by `link` (O_PATH), so that it is the link that was checked.
bool readLink(int link, std::string& text) {
  char buffer[PATH_MAX];
  const ssize_t size =
      retryInterrupted([&] { return readlinkat(link, "", buffer, sizeof buffer); });
  if (size <= 0 || static_cast<std::size_t>(size) >= sizeof buffer) {
    return false;
  }
  text.assign(buffer, static_cast<std::size_t>(size));
  return true;
}

// A file's identity: its device and inode.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};

FileId idOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

bool idOf(int fd, FileId& id) {
  struct stat status;
  if (fstat(fd, &status) != 0) {
    return false;
  }
  id = idOf(status);
  return true;
}

// Where the lookup has led, and what it must keep to.
struct Walk {
  UniqueFd directory;
  // Every directory walked down into since the walk last started over, the last one being
  // `directory`: a ".." must land on the one before it, whatever is renamed meanwhile. The first
  // one is where the walk started, whose parent is the kernel's to find.
  std::vector<FileId> trail;
  // Where an absolute link starts over: the tool's root, or the process root that was named.
  UniqueFd root;
  // Where ".." stays: the root, or the process working directory that was named.
  FileId floor;
  // Past a process's root or working directory, where links of /proc are refused.
  bool inProcess = false;

  // Goes on at `next`, a directory that is no child of the last: a new start.
  bool startOver(UniqueFd next) {
    FileId id;
    if (!next || !idOf(next.get(), id)) {
      return false;
    }
    directory = std::move(next);
    trail.assign(1, id);
    return true;
  }
};

// The links of /proc/PID (and /proc/PID/task/TID) that stand for a process's root and working
// directory.
constexpr char kProcessRoot[] = "root";
constexpr char kProcessCwd[] = "cwd";

// Takes "..": at the floor it stays; elsewhere it must land on the directory walked before, when
// the walk came that way.
bool goUp(Walk& walk) {
  if (walk.trail.back() == walk.floor) {
    return true;
  }
  UniqueFd parent = openPath(walk.directory.get(), kParentDirectory, O_PATH | O_DIRECTORY);
  FileId id;
  if (!parent || !idOf(parent.get(), id)) {
    return false;
  }
  if (walk.trail.size() > 1) {
    walk.trail.pop_back();
    if (walk.trail.back() != id) {
      return false;
    }
  } else if (walk.inProcess) {
    return false;  // the floor is always where such a walk starts
  } else {
    walk.trail.back() = id;
  }
  walk.directory = std::move(parent);
  return true;
}

// Follows the link `name` of /proc in `directory` as the kernel does. A process's root or working
// directory becomes the walk's root or floor, and its root is where absolute links start over.
bool followProcLink(Walk& walk, const std::string& name) {
  const int directory = walk.directory.get();
  UniqueFd next = openPath(directory, name.c_str(), O_PATH | O_DIRECTORY);
  if (name != kProcessRoot && name != kProcessCwd) {
    return walk.startOver(std::move(next));
  }
  UniqueFd root = openPath(directory, kProcessRoot, O_PATH | O_DIRECTORY);
  if (!root || !walk.startOver(std::move(next))) {
    return false;
  }
  walk.root = std::move(root);
  walk.floor = walk.trail.back();
  walk.inProcess = true;
  return true;
}

// Starts over at the walk's root, for an absolute name or link.
bool startAtRoot(Walk& walk) {
  if (!walk.startOver(openPath(walk.root.get(), kCurrentDirectory, O_PATH | O_DIRECTORY))) {
    return false;
  }
  walk.floor = walk.trail.back();
  return true;
}

}  // namespace

bool lookUpPath(const std::string& path, PathTarget& target) {
  target = PathTarget();
  if (path.empty()) {
    return false;
  }
  Walk walk;
  walk.root = openPath(AT_FDCWD, kRootDirectory, O_PATH | O_DIRECTORY);
  if (!walk.root || !idOf(walk.root.get(), walk.floor) ||
      !(path[0] == '/'
            ? startAtRoot(walk)
            : walk.startOver(openPath(AT_FDCWD, kCurrentDirectory, O_PATH | O_DIRECTORY)))) {
    return false;
  }
  std::vector<std::string> pending;
  pushComponents(path, pending);
  int links = 0;
  // Each turn takes one component; the last one ends the lookup.
  while (!pending.empty()) {
    std::string part = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    const int directory = walk.directory.get();
    struct stat directoryStatus;
    if (fstat(directory, &directoryStatus) != 0) {
      return false;
    }
    if (last && (part == kCurrentDirectory || part == kParentDirectory)) {
      return false;  // names a directory, not a file
    }
    if (last && isOwnDescriptorDirectory(directoryStatus)) {
      return descriptorNumber(part, target.ownDescriptor);
    }
    if (part == kParentDirectory) {
      if (!goUp(walk)) {
        return false;
      }
      continue;
    }
    UniqueFd entry = openPath(directory, part.c_str(), O_PATH | O_NOFOLLOW);
    struct stat status;
    if (!entry && !(last && errno == ENOENT)) {
      return false;
    }
    if (entry && fstat(entry.get(), &status) != 0) {
      return false;
    }
    if (!entry || !S_ISLNK(status.st_mode)) {
      if (last) {
        target.directory = std::move(walk.directory);
        target.name = std::move(part);
        return true;
      }
      if (!S_ISDIR(status.st_mode)) {
        return false;
      }
      walk.directory = std::move(entry);
      walk.trail.push_back(idOf(status));
      continue;
    }
    struct statfs fileSystem;
    if (++links > kMaxLinkHops || fstatfs(directory, &fileSystem) != 0) {
      return false;
    }
    if (fileSystem.f_type == kProcFileSystem) {
      // Another process's descriptor or executable in the last place names no file that could be
      // read or renamed over; in the middle of a name, the kernel knows where its links lead,
      // until a process's root or working directory was named: that process would not reach
      // this /proc's links as the tool does.
      if (last || walk.inProcess || !followProcLink(walk, part)) {
        return false;
      }
      continue;
    }
    std::string text;
    if (!mayFollow(directoryStatus, status) || !readLink(entry.get(), text)) {
      return false;
    }
    // A relative link goes on from the directory that holds it; an absolute one starts over.
    if (text[0] == '/' && !startAtRoot(walk)) {
      return false;
    }
    pushComponents(text, pending);
  }
  return false;  // the name was "/" alone
}

bool samePlace(const PathTarget& first, const PathTarget& second) {
  if (first.ownDescriptor >= 0 || second.ownDescriptor >= 0) {
    return first.ownDescriptor == second.ownDescriptor;
  }
  FileId firstDirectory;
  FileId secondDirectory;
  return first.name == second.name && idOf(first.directory.get(), firstDirectory) &&
         idOf(second.directory.get(), secondDirectory) && firstDirectory == secondDirectory;
}
