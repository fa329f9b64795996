// SPDX-License-Identifier: MIT
// The file a run writes its result to, written whole or not at all.
#include "output/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "output/interrupted.h"
#include "output/start_descriptors.h"

namespace {

// Created beside the file it replaces, so that the rename stays within one file system. The dot
// keeps it out of directory listings and out of the "*.conf" names that X servers read.
constexpr char kTemporaryPrefix[] = ".kwelp-xconfig-";
constexpr int kTemporaryNameLength = 6;
constexpr int kTemporaryNameTries = 100;

constexpr char kCurrentDirectory[] = ".";
constexpr char kOwnDescriptors[] = "/proc/self/fd/";

// A fresh name for a temporary file; random, so that another process can hardly guess it first.
std::string temporaryName() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kTemporaryNameLength];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's randomness, the clock and the process tell names apart well enough
    // for the retries on a name that is taken.
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) * 2654435761ULL ^
                              static_cast<unsigned long long>(getpid()) << 20;
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(seed >> 7);
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    }
  }
  std::string name = kTemporaryPrefix;
  for (const unsigned char byte : bytes) {
    name += kLetters[byte % (sizeof kLetters - 1)];
  }
  return name;
}

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Whether the process holds `capability` (CAP_CHOWN...) in its effective set; `unknown` when the
// kernel does not say.
bool hasCapability(int capability, bool unknown) {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) {
    return unknown;
  }
  return (data[CAP_TO_INDEX(capability)].effective & CAP_TO_MASK(capability)) != 0;
}

// Gives the temporary `fd` the owner and group of the file it replaces. Owner and group go before
// the mode bits, since changing them clears the set-user-ID and set-group-ID bits. Only a
// privileged process may give a file away: a user who may write a file it does not own keeps at
// least its group where it belongs to it, and otherwise the file becomes the user's, as a new
// file would. Any other refusal fails.
bool carryOwner(int fd, const struct stat& existing) {
  if (retryInterrupted([&] { return fchown(fd, existing.st_uid, existing.st_gid); }) == 0) {
    return true;
  }
  // Unknown capabilities take the strict side, where a refused change fails the run.
  if (errno != EPERM || hasCapability(CAP_CHOWN, true)) {
    return false;
  }
  if (retryInterrupted([&] { return fchown(fd, static_cast<uid_t>(-1), existing.st_gid); }) == 0) {
    return true;
  }
  return errno == EPERM;
}

// Whether linkUnnamed can work: it needs CAP_DAC_READ_SEARCH, or /proc to reach the file by its
// descriptor.
bool canNameUnnamed() {
  return hasCapability(CAP_DAC_READ_SEARCH, false) || access(kOwnDescriptors, X_OK) == 0;
}

// Gives the unnamed temporary `fd` the name `name` in `directory`. Fails with EEXIST when the name
// is taken.
bool linkUnnamed(int fd, int directory, const std::string& name) {
  if (retryInterrupted([&] { return linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH); }) ==
      0) {
    return true;
  }
  // Without CAP_DAC_READ_SEARCH the kernel refuses an empty name with ENOENT; the descriptor's
  // name under /proc does the same for everyone.
  if (errno != ENOENT) {
    return false;
  }
  const std::string self = kOwnDescriptors + std::to_string(fd);
  return retryInterrupted([&] {
           return linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW);
         }) == 0;
}

// O_TMPFILE is refused by file systems that cannot hold a file without a name (EOPNOTSUPP) and
// by kernels that do not know it, which see a directory opened for writing (EISDIR, EINVAL).
bool unnamedRefused(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace

OutputFile::OutputFile() : stream_(&buffer_) {}

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const std::string& path) {
  OutputTarget target;
  if (!resolveOutput(path, target)) {
    return false;
  }
  if (target.isDescriptor) {
    // Written through as it is: appending, shared offsets and pipes behave as with any filter. A
    // descriptor that was closed or read-only at start, or that the tool opened itself (its
    // input), is not the caller's to write to.
    if (!openForWritingAtStart(target.descriptor)) {
      return false;
    }
    kind_ = Kind::kDescriptor;
    fd_ = target.descriptor;
    buffer_.setFd(fd_);
    return true;
  }
  if (target.exists && !S_ISREG(target.status.st_mode)) {
    return openDevice(target);
  }
  return openReplacement(target);
}

bool OutputFile::openDevice(const OutputTarget& target) {
  const std::string name = pathOf(target);
  // Neither created nor truncated: should a regular file have taken the name since it was looked
  // at, it is left alone.
  fd_ = retryInterrupted(
      [&] { return ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd_ < 0) {
    return false;
  }
  kind_ = Kind::kDevice;
  struct stat status;
  if (retryInterrupted([&] { return fstat(fd_, &status); }) != 0 || S_ISREG(status.st_mode)) {
    abandon();
    return false;
  }
  buffer_.setFd(fd_);
  return true;
}

bool OutputFile::openReplacement(const OutputTarget& target) {
  kind_ = Kind::kReplacement;
  name_ = target.name;
  replacesFile_ = target.exists;
  const std::string directory = directoryOf(target);
  directory_ = retryInterrupted(
      [&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (directory_ < 0 && errno == EACCES) {
    // A directory that may be written but not listed; it can then not be synced either.
    directory_ = retryInterrupted(
        [&] { return ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  }
  if (directory_ < 0) {
    abandon();
    return false;
  }
  // Replace only what could have been truncated in place.
  if (replacesFile_ &&
      faccessat(directory_, name_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
    abandon();
    return false;
  }
  // A new file gets what a plain create gives (0666 less the umask, or the directory's default
  // ACL); the temporary for an existing one stays private until it has the file's owner and mode.
  const mode_t createMode = replacesFile_ ? 0600 : 0666;
  bool namedInstead = true;
  if (canNameUnnamed()) {
    fd_ = retryInterrupted([&] {
      return openat(directory_, kCurrentDirectory, O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
    });
    namedInstead = fd_ < 0 && unnamedRefused(errno);
  }
  unnamed_ = fd_ >= 0;
  if (!unnamed_ && (!namedInstead || !createNamedTemporary())) {
    abandon();
    return false;
  }
  buffer_.setFd(fd_);
  if (replacesFile_) {
    if (!carryOwner(fd_, target.status) ||
        retryInterrupted([&] { return fchmod(fd_, target.status.st_mode & 07777); }) != 0) {
      abandon();
      return false;
    }
  }
  return true;
}

bool OutputFile::createNamedTemporary() {
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    const std::string name = temporaryName();
    fd_ = retryInterrupted([&] {
      return openat(directory_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
    });
    if (fd_ >= 0) {
      temporary_ = name;
      break;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  if (fd_ < 0) {
    return false;
  }
  // What a plain create would give; the private 0600 kept others out while it had no content.
  return replacesFile_ ||
         retryInterrupted([&] { return fchmod(fd_, 0666 & ~currentUmask()); }) == 0;
}

bool OutputFile::commit() {
  const bool written = static_cast<bool>(stream_.flush());
  switch (kind_) {
    case Kind::kNone:
      return false;
    case Kind::kDescriptor:
      // The caller's descriptor: neither synced nor closed.
      kind_ = Kind::kNone;
      fd_ = -1;
      return written;
    case Kind::kDevice: {
      // Pipes and terminals cannot be synced, and need not be.
      const bool closed = close(fd_) == 0;
      fd_ = -1;
      kind_ = Kind::kNone;
      return written && closed;
    }
    case Kind::kReplacement:
      if (written && commitReplacement()) {
        return true;
      }
      abandon();
      return false;
  }
  return false;
}

bool OutputFile::commitReplacement() {
  if (retryInterrupted([&] { return fsync(fd_); }) != 0) {
    return false;
  }
  if (unnamed_) {
    // A new file takes its name at once: the link fails rather than replace a file that appeared
    // meanwhile.
    if (!replacesFile_) {
      if (!linkUnnamed(fd_, directory_, name_)) {
        return false;
      }
    } else {
      // Named only just before the rename, so that a kill leaves a stray temporary only between
      // the two.
      for (int tries = 0; temporary_.empty(); ++tries) {
        const std::string name = temporaryName();
        if (linkUnnamed(fd_, directory_, name)) {
          temporary_ = name;
        } else if (errno != EEXIST || tries + 1 >= kTemporaryNameTries) {
          return false;
        }
      }
    }
  } else {
    // Some file systems report a failed write only when the file is closed.
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!closed) {
      return false;
    }
  }
  if (!temporary_.empty()) {
    if (retryInterrupted([&] {
          return renameat(directory_, temporary_.c_str(), directory_, name_.c_str());
        }) != 0) {
      return false;
    }
    temporary_.clear();
  }
  // The file is complete and in place, synced before it got its name. Syncing the directory makes
  // the name durable, and closing the unnamed temporary's descriptor only lets it go; a failure of
  // either is no failure to write the file.
  fsync(directory_);
  abandon();
  return true;
}

void OutputFile::abandon() {
  if (kind_ != Kind::kDescriptor && fd_ >= 0) {
    close(fd_);
  }
  fd_ = -1;
  if (!temporary_.empty()) {
    unlinkat(directory_, temporary_.c_str(), 0);
    temporary_.clear();
  }
  if (directory_ >= 0) {
    close(directory_);
    directory_ = -1;
  }
  kind_ = Kind::kNone;
}
