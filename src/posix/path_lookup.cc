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

}  // namespace

bool lookUpPath(const std::string& path, PathTarget& target) {
  target = PathTarget();
  if (path.empty()) {
    return false;
  }
  UniqueFd directory =
      openPath(AT_FDCWD, path[0] == '/' ? kRootDirectory : kCurrentDirectory, O_PATH | O_DIRECTORY);
  std::vector<std::string> pending;
  pushComponents(path, pending);
  int links = 0;
  // Each turn takes one component; the last one ends the lookup.
  while (directory && !pending.empty()) {
    std::string part = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    struct stat directoryStatus;
    if (fstat(directory.get(), &directoryStatus) != 0) {
      return false;
    }
    if (last && (part == kCurrentDirectory || part == kParentDirectory)) {
      return false;  // names a directory, not a file
    }
    if (last && isOwnDescriptorDirectory(directoryStatus)) {
      return descriptorNumber(part, target.ownDescriptor);
    }
    // ".." is taken by the kernel from the directory held, which is where the name has led.
    UniqueFd entry = openPath(directory.get(), part.c_str(), O_PATH | O_NOFOLLOW);
    struct stat status;
    if (!entry && !(last && errno == ENOENT)) {
      return false;
    }
    if (entry && fstat(entry.get(), &status) != 0) {
      return false;
    }
    if (!entry || !S_ISLNK(status.st_mode)) {
      if (last) {
        target.directory = std::move(directory);
        target.name = std::move(part);
        return true;
      }
      if (!S_ISDIR(status.st_mode)) {
        return false;
      }
      directory = std::move(entry);
      continue;
    }
    struct statfs fileSystem;
    if (++links > kMaxLinkHops || fstatfs(directory.get(), &fileSystem) != 0) {
      return false;
    }
    if (fileSystem.f_type == kProcFileSystem) {
      // Another process's descriptor or executable in the last place names no file that could be
      // read or renamed over; in the middle of a name, the kernel knows where its links lead.
      if (last) {
        return false;
      }
      directory = openPath(directory.get(), part.c_str(), O_PATH | O_DIRECTORY);
      continue;
    }
    std::string text;
    if (!mayFollow(directoryStatus, status) || !readLink(entry.get(), text)) {
      return false;
    }
    // A relative link goes on from the directory that holds it; an absolute one starts over.
    if (text[0] == '/') {
      directory = openPath(AT_FDCWD, kRootDirectory, O_PATH | O_DIRECTORY);
    }
    pushComponents(text, pending);
  }
  return false;  // a directory could not be opened, or the name was "/" alone
}
