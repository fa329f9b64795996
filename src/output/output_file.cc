// The file a run writes its result to, written whole or not at all.
#include "output/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

// Created beside the file it replaces, so that the rename stays within one file system. The dot
// keeps it out of directory listings and out of the "*.conf" names that X servers read.
constexpr char kTemporaryName[] = ".kwelp-xconfig-XXXXXX";

// The kernel gives up after 40 links; so does the tool.
constexpr int kMaxLinkHops = 40;

// Follows `path` through symbolic links to the name of the file it finally stands for, which need
// not exist yet. Returns false for a loop of links or a link that cannot be read.
bool followLinks(const std::string& path, std::string& target) {
  std::filesystem::path name = path;
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    struct stat status;
    if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      target = name.string();
      return true;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t size = readlink(name.c_str(), link.data(), link.size());
    if (size < 0 || static_cast<std::size_t>(size) >= link.size()) {
      return false;
    }
    link.resize(static_cast<std::size_t>(size));
    // A relative link is relative to the directory that holds it; an absolute one replaces the
    // whole name.
    name = name.parent_path() / link;
  }
  return false;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Makes the rename itself durable. The new file is already complete and in place when this runs,
// so a failure here is not a failure to write it.
void syncDirectoryOf(const std::string& path) {
  std::filesystem::path directory = std::filesystem::path(path).parent_path();
  if (directory.empty()) {
    directory = ".";
  }
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

OutputFile::OutputFile() : stream_(&buffer_) {}

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const std::string& path) {
  // Past a file-size limit, write(2) then fails with EFBIG instead of the signal ending the
  // process, so the temporary file is removed and the failure reported.
  signal(SIGXFSZ, SIG_IGN);

  struct stat named;
  const bool namedExists = stat(path.c_str(), &named) == 0;
  if (namedExists && !S_ISREG(named.st_mode)) {
    return openInPlace(path);
  }
  std::string target;
  // An empty name, or one ending in "/", names no file.
  if (!followLinks(path, target) || std::filesystem::path(target).filename().empty()) {
    return false;
  }
  struct stat found;
  const bool targetExists = lstat(target.c_str(), &found) == 0;
  if (!namedExists) {
    // A new file, unless the name could not be looked up at all.
    return !targetExists && errno == ENOENT && openReplacement(target, nullptr);
  }
  // The links led elsewhere than the name opens, as /proc/self/fd does for a file that was
  // deleted: no directory entry to replace is known, so the file is written where it is.
  if (!targetExists || !S_ISREG(found.st_mode) || !sameFile(found, named)) {
    return openInPlace(path);
  }
  // Replace only what could have been truncated in place.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return false;
  }
  return openReplacement(target, &found);
}

bool OutputFile::openInPlace(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  buffer_.setFd(fd_);
  return fd_ >= 0;
}

bool OutputFile::openReplacement(const std::string& target, const struct stat* existing) {
  std::string temporary = (std::filesystem::path(target).parent_path() / kTemporaryName).string();
  fd_ = mkstemp(temporary.data());
  if (fd_ < 0) {
    return false;
  }
  temporary_ = temporary;
  target_ = target;
  buffer_.setFd(fd_);

  mode_t mode = 0666 & ~currentUmask();  // what a plain create would give
  if (existing != nullptr) {
    // Owner and group go first, since changing them clears the set-user-ID and set-group-ID bits.
    // Only a privileged process may give a file away; others may still keep its group.
    if (fchown(fd_, existing->st_uid, existing->st_gid) != 0 &&
        fchown(fd_, static_cast<uid_t>(-1), existing->st_gid) != 0) {
      // The replacement then belongs to this process's user, as a new file would.
    }
    mode = existing->st_mode & 07777;
  }
  if (fchmod(fd_, mode) != 0) {
    abandon();
    return false;
  }
  return true;
}

bool OutputFile::commit() {
  if (fd_ < 0) {
    return false;
  }
  bool written = static_cast<bool>(stream_.flush());
  // Pipes and terminals cannot be synced, and need not be.
  struct stat status;
  if (written && fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
    written = fsync(fd_) == 0;
  }
  // Some file systems report a failed write only when the file is closed.
  if (close(fd_) != 0) {
    written = false;
  }
  fd_ = -1;
  if (temporary_.empty()) {
    return written;
  }
  if (written && rename(temporary_.c_str(), target_.c_str()) == 0) {
    temporary_.clear();
    syncDirectoryOf(target_);
    return true;
  }
  abandon();
  return false;
}

void OutputFile::abandon() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}
