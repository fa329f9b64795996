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
#include "posix/status.h"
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

// Why a lookup stops short of a file, where no call failed.
constexpr char kOthersLink[] = "a link in a shared directory that belongs to another user";
constexpr char kLinkWithOtherNames[] = "a link in a shared directory with more than one name";
constexpr char kMovedDirectory[] = "a directory on the way was moved";
constexpr char kProcLink[] = "a link of /proc that names no file here";

// In a shared directory, only links of this user or of the directory's owner are followed, so that
// no other user can plant one that decides which file is read or replaced; and only a link with
// one name, since a hard link of someone else's link keeps that link's owner.
Status mayFollow(const struct stat& directory, const struct stat& link) {
  if (!isSharedDirectory(directory)) {
    return Status();
  }
  if (link.st_uid != geteuid() && link.st_uid != directory.st_uid) {
    return Status::refused(kOthersLink);
  }
  return link.st_nlink == 1 ? Status() : Status::refused(kLinkWithOtherNames);
}

// The text of the link held open by `link` (O_PATH), so that it is the link that was checked.
Status readLink(int link, std::string& text) {
  char buffer[PATH_MAX];
  const ssize_t size =
      retryInterrupted([&] { return readlinkat(link, "", buffer, sizeof buffer); });
  if (size < 0) {
    return Status::failedCall();
  }
  if (size == 0 || static_cast<std::size_t>(size) >= sizeof buffer) {
    return Status::failedCall(size == 0 ? ENOENT : ENAMETOOLONG);
  }
  text.assign(buffer, static_cast<std::size_t>(size));
  return Status();
}

// A file's identity: its device and inode.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};

FileId idOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

Status idOf(int fd, FileId& id) {
  struct stat status;
  if (fstat(fd, &status) != 0) {
    return Status::failedCall();
  }
  id = idOf(status);
  return Status();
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

  // Goes on at `next`, a directory that is no child of the last, just opened: a new start.
  Status startOver(UniqueFd next) {
    if (!next) {
      return Status::failedCall();
    }
    FileId id;
    if (Status found = idOf(next.get(), id); !found) {
      return found;
    }
    directory = std::move(next);
    trail.assign(1, id);
    return Status();
  }
};

// The links of /proc/PID (and /proc/PID/task/TID) that stand for a process's root and working
// directory.
constexpr char kProcessRoot[] = "root";
constexpr char kProcessCwd[] = "cwd";

// Takes "..": at the floor it stays; elsewhere it must land on the directory walked before, when
// the walk came that way.
Status goUp(Walk& walk) {
  if (walk.trail.back() == walk.floor) {
    return Status();
  }
  UniqueFd parent = openPath(walk.directory.get(), kParentDirectory, O_PATH | O_DIRECTORY);
  if (!parent) {
    return Status::failedCall();
  }
  FileId id;
  if (Status found = idOf(parent.get(), id); !found) {
    return found;
  }
  if (walk.trail.size() > 1) {
    walk.trail.pop_back();
    if (walk.trail.back() != id) {
      return Status::refused(kMovedDirectory);
    }
  } else if (walk.inProcess) {
    // The floor is always where such a walk starts: it left the process's directories.
    return Status::refused(kMovedDirectory);
  } else {
    walk.trail.back() = id;
  }
  walk.directory = std::move(parent);
  return Status();
}

// Follows the link `name` of /proc in `directory` as the kernel does. A process's root or working
// directory becomes the walk's root or floor, and its root is where absolute links start over.
Status followProcLink(Walk& walk, const std::string& name) {
  const int directory = walk.directory.get();
  UniqueFd next = openPath(directory, name.c_str(), O_PATH | O_DIRECTORY);
  if (name != kProcessRoot && name != kProcessCwd) {
    return walk.startOver(std::move(next));
  }
  if (!next) {
    return Status::failedCall();
  }
  // Before the walk leaves `directory`, which closes it.
  UniqueFd root = openPath(directory, kProcessRoot, O_PATH | O_DIRECTORY);
  if (!root) {
    return Status::failedCall();
  }
  if (Status started = walk.startOver(std::move(next)); !started) {
    return started;
  }
  walk.root = std::move(root);
  walk.floor = walk.trail.back();
  walk.inProcess = true;
  return Status();
}

// Starts over at the walk's root, for an absolute name or link.
Status startAtRoot(Walk& walk) {
  if (Status started =
          walk.startOver(openPath(walk.root.get(), kCurrentDirectory, O_PATH | O_DIRECTORY));
      !started) {
    return started;
  }
  walk.floor = walk.trail.back();
  return Status();
}

}  // namespace

Status lookUpPath(const std::string& path, PathTarget& target) {
  target = PathTarget();
  if (path.empty()) {
    return Status::failedCall(ENOENT);  // as the kernel answers for an empty name
  }
  Walk walk;
  walk.root = openPath(AT_FDCWD, kRootDirectory, O_PATH | O_DIRECTORY);
  if (!walk.root) {
    return Status::failedCall();
  }
  if (Status started = idOf(walk.root.get(), walk.floor); !started) {
    return started;
  }
  if (Status started = path[0] == '/' ? startAtRoot(walk)
                                      : walk.startOver(openPath(AT_FDCWD, kCurrentDirectory,
                                                                O_PATH | O_DIRECTORY));
      !started) {
    return started;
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
      return Status::failedCall();
    }
    if (last && (part == kCurrentDirectory || part == kParentDirectory)) {
      return Status::failedCall(EISDIR);  // names a directory, not a file
    }
    if (last && isOwnDescriptorDirectory(directoryStatus)) {
      // Any other name there is no descriptor of the process.
      return descriptorNumber(part, target.ownDescriptor) ? Status() : Status::failedCall(ENOENT);
    }
    if (part == kParentDirectory) {
      if (Status up = goUp(walk); !up) {
        return up;
      }
      continue;
    }
    UniqueFd entry = openPath(directory, part.c_str(), O_PATH | O_NOFOLLOW);
    if (!entry && !(last && errno == ENOENT)) {
      return Status::failedCall();
    }
    struct stat status;
    if (entry && fstat(entry.get(), &status) != 0) {
      return Status::failedCall();
    }
    if (!entry || !S_ISLNK(status.st_mode)) {
      if (last) {
        target.directory = std::move(walk.directory);
        target.name = std::move(part);
        return Status();
      }
      if (!S_ISDIR(status.st_mode)) {
        return Status::failedCall(ENOTDIR);
      }
      walk.directory = std::move(entry);
      walk.trail.push_back(idOf(status));
      continue;
    }
    if (++links > kMaxLinkHops) {
      return Status::failedCall(ELOOP);
    }
    struct statfs fileSystem;
    if (fstatfs(directory, &fileSystem) != 0) {
      return Status::failedCall();
    }
    if (fileSystem.f_type == kProcFileSystem) {
      // Another process's descriptor or executable in the last place names no file that could be
      // read or renamed over; in the middle of a name, the kernel knows where its links lead,
      // until a process's root or working directory was named: that process would not reach
      // this /proc's links as the tool does.
      if (last || walk.inProcess) {
        return Status::refused(kProcLink);
      }
      if (Status followed = followProcLink(walk, part); !followed) {
        return followed;
      }
      continue;
    }
    std::string text;
    if (Status followed = mayFollow(directoryStatus, status); !followed) {
      return followed;
    }
    if (Status read = readLink(entry.get(), text); !read) {
      return read;
    }
    // A relative link goes on from the directory that holds it; an absolute one starts over.
    if (text[0] == '/') {
      if (Status started = startAtRoot(walk); !started) {
        return started;
      }
    }
    pushComponents(text, pending);
  }
  return Status::failedCall(EISDIR);  // the name was "/" alone
}

bool isSharedDirectory(const struct stat& directory) {
  return (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool samePlace(const PathTarget& first, const PathTarget& second) {
  if (first.ownDescriptor >= 0 || second.ownDescriptor >= 0) {
    return first.ownDescriptor == second.ownDescriptor;
  }
  FileId firstDirectory;
  FileId secondDirectory;
  return first.name == second.name && idOf(first.directory.get(), firstDirectory).ok() &&
         idOf(second.directory.get(), secondDirectory).ok() && firstDirectory == secondDirectory;
}
