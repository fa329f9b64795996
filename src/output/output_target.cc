// SPDX-License-Identifier: MIT
// What an output name stands for: one of the process's descriptors, or a file in a directory.
#include "output/output_target.h"

#include <errno.h>
#include <limits.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "output/interrupted.h"
#include "text/text_util.h"

namespace {

// The kernel gives up after 40 links; so does the tool.
constexpr int kMaxLinkHops = 40;

// statfs(2)'s type of the /proc file system.
constexpr long kProcFileSystem = 0x9fa0;

constexpr char kCurrentDirectory[] = ".";
constexpr char kParentDirectory[] = "..";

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
  const bool endsInDirectory = !parts.empty() && (parts.back().empty() || parts.back() == ".");
  if (endsInDirectory) {
    pending.push_back(kCurrentDirectory);
  }
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (!part->empty() && *part != kCurrentDirectory) {
      pending.push_back(*part);
    }
  }
}

std::string join(const std::string& directory, const std::string& name) {
  if (directory.empty()) {
    return name;
  }
  return directory == "/" ? "/" + name : directory + "/" + name;
}

// `directory` as a name that can be opened: the walk keeps the current directory as "".
std::string openableDirectory(const std::string& directory) {
  return directory.empty() ? kCurrentDirectory : directory;
}

// The name the walk has still to go: what is resolved, then what is pending.
std::string remainingName(const std::string& resolved, const std::vector<std::string>& pending) {
  std::string name = resolved;
  for (auto part = pending.rbegin(); part != pending.rend(); ++part) {
    name = join(name, *part);
  }
  return name;
}

// Steps out of the last component of `resolved`, which holds no link, so that ".." can be taken
// by the text; above the start of a relative name ".." stays.
void stepUp(std::string& resolved) {
  if (resolved == "/") {
    return;
  }
  const std::string::size_type slash = resolved.rfind('/');
  const std::string last = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
  if (resolved.empty() || last == kParentDirectory) {
    resolved = join(resolved, kParentDirectory);
  } else if (slash == std::string::npos) {
    resolved.clear();
  } else {
    resolved.erase(slash == 0 ? 1 : slash);
  }
}

// The rule that fs.protected_symlinks turns on, kept whatever the sysctl says: in a
// world-writable sticky directory such as /tmp, only links of this user or of the directory's
// owner are followed, so that no other user can plant one that decides which file is replaced.
bool mayFollow(const std::string& directory, const struct stat& link) {
  if (link.st_uid == geteuid()) {
    return true;
  }
  struct stat status;
  const std::string name = openableDirectory(directory);
  if (retryInterrupted([&] { return stat(name.c_str(), &status); }) != 0) {
    return false;
  }
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  return (status.st_mode & kShared) != kShared || status.st_uid == link.st_uid;
}

// The links of /proc that stand for open files (another process's descriptors, a process's
// executable) read as names of those files, or of no file at all, so they are never followed to
// their end; the process's own descriptors are caught by their names before this.
bool inProc(const std::string& directory) {
  struct statfs status;
  const std::string name = openableDirectory(directory);
  return retryInterrupted([&] { return statfs(name.c_str(), &status); }) != 0 ||
         status.f_type == kProcFileSystem;
}

bool readLink(const std::string& name, std::string& text) {
  std::string link(PATH_MAX, '\0');
  const ssize_t size =
      retryInterrupted([&] { return readlink(name.c_str(), link.data(), link.size()); });
  if (size <= 0 || static_cast<std::size_t>(size) >= link.size()) {
    return false;
  }
  link.resize(static_cast<std::size_t>(size));
  text = std::move(link);
  return true;
}

}  // namespace

std::string directoryOf(const OutputTarget& target) { return openableDirectory(target.directory); }

std::string pathOf(const OutputTarget& target) { return join(target.directory, target.name); }

bool descriptorName(const std::string& name, int& fd) {
  if (name.empty() || name[0] != '/') {
    return false;
  }
  std::vector<std::string> pending;
  pushComponents(name, pending);
  const std::vector<std::string> parts(pending.rbegin(), pending.rend());
  const std::string self = std::to_string(getpid());
  if (parts.size() == 2 && parts[0] == "dev") {
    const std::string& stream = parts[1];
    fd = stream == "stdin" ? 0 : stream == "stdout" ? 1 : stream == "stderr" ? 2 : -1;
    return fd >= 0;
  }
  if (parts.size() == 3 && parts[0] == "dev" && parts[1] == "fd") {
    return descriptorNumber(parts[2], fd);
  }
  if (parts.size() == 4 && parts[0] == "proc" && parts[2] == "fd" &&
      (parts[1] == "self" || parts[1] == "thread-self" || parts[1] == self)) {
    return descriptorNumber(parts[3], fd);
  }
  // /proc/thread-self is a link to the thread's directory, whose number is the process's own in
  // a single-threaded process.
  if (parts.size() == 6 && parts[0] == "proc" && parts[1] == self && parts[2] == "task" &&
      parts[3] == self && parts[4] == "fd") {
    return descriptorNumber(parts[5], fd);
  }
  return false;
}

bool resolveOutput(const std::string& path, OutputTarget& target) {
  target = OutputTarget();
  if (path.empty()) {
    return false;
  }
  std::string resolved = path[0] == '/' ? "/" : "";
  std::vector<std::string> pending;
  pushComponents(path, pending);
  int links = 0;
  while (!pending.empty()) {
    if (descriptorName(remainingName(resolved, pending), target.descriptor)) {
      target.isDescriptor = true;
      return true;
    }
    const std::string part = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    if (part == kCurrentDirectory || part == kParentDirectory) {
      if (last) {
        return false;  // names a directory, not a file
      }
      if (part == kParentDirectory) {
        stepUp(resolved);
      }
      continue;
    }
    const std::string name = join(resolved, part);
    struct stat status;
    if (retryInterrupted([&] { return lstat(name.c_str(), &status); }) != 0) {
      if (last && errno == ENOENT) {
        target.directory = resolved;
        target.name = part;
        return true;
      }
      return false;
    }
    if (!S_ISLNK(status.st_mode)) {
      if (last) {
        target.directory = resolved;
        target.name = part;
        target.exists = true;
        target.status = status;
        return true;
      }
      if (!S_ISDIR(status.st_mode)) {
        return false;
      }
      resolved = name;
      continue;
    }
    std::string text;
    if (++links > kMaxLinkHops || !mayFollow(resolved, status) || (last && inProc(resolved)) ||
        !readLink(name, text)) {
      return false;
    }
    // A relative link is relative to the directory that holds it; an absolute one starts over.
    if (text[0] == '/') {
      resolved.assign(1, '/');
    }
    pushComponents(text, pending);
  }
  return false;  // "/" itself, or a name of "." and ".." alone
}
