// SPDX-License-Identifier: MIT
// The file a run writes its result to, written whole or not at all.
#include "output/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "output/file_attributes.h"
#include "posix/capability.h"
#include "posix/retry_interrupted.h"
#include "posix/start_descriptors.h"

namespace {

// Created beside the file it replaces, so that the rename stays within one file system. The dot
// keeps it out of directory listings and out of the "*.conf" names that X servers read.
constexpr char kTemporaryPrefix[] = ".kwelp-xconfig-";
constexpr int kTemporaryNameLength = 6;
constexpr int kTemporaryNameTries = 100;

constexpr char kOwnDescriptors[] = "/proc/self/fd/";

// Why an output is refused where no call failed.
constexpr char kNotWritableAtStart[] = "a descriptor not open for writing at start";
constexpr char kPlantedFile[] = "another user's file in a shared directory";
constexpr char kStickyFile[] = "another user's file, which the sticky bit protects";
constexpr char kRestrictedFile[] = "the file is append-only or immutable";
constexpr char kRestrictedDirectory[] = "the directory is append-only or immutable";
constexpr char kNotTheFileLookedAt[] = "not the file that was looked up";

// A new file gets what a plain create gives: this less the umask, or the directory's default ACL.
// The temporary for an existing file stays private until it has that file's owner and mode.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPrivateMode = 0600;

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

// Whether an unnamed temporary can be given a name: that needs CAP_DAC_READ_SEARCH, or /proc to
// reach the file by its descriptor.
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

// Renames `from` to `to` in `directory` unless `to` exists.
bool renameWithoutReplacing(int directory, const std::string& from, const std::string& to) {
  if (retryInterrupted([&] {
        return renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE);
      }) == 0) {
    return true;
  }
  // File systems that cannot promise it refuse the flag; a link refuses a taken name too.
  if (errno != EINVAL && errno != ENOSYS) {
    return false;
  }
  return retryInterrupted(
             [&] { return linkat(directory, from.c_str(), directory, to.c_str(), 0); }) == 0 &&
         retryInterrupted([&] { return unlinkat(directory, from.c_str(), 0); }) == 0;
}

// O_TMPFILE is refused by file systems that cannot hold a file without a name (EOPNOTSUPP) and
// by kernels that do not know it, which see a directory opened for writing (EISDIR, EINVAL).
bool unnamedRefused(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Whether `fd` is append-only or immutable: a directory where a file can be created but not
// renamed or removed, or a file that no rename may replace. File systems without such flags
// answer ENOTTY or EOPNOTSUPP.
Status isRestricted(int fd, bool& restricted) {
  int flags = 0;
  restricted = false;
  if (retryInterrupted([&] { return ioctl(fd, FS_IOC_GETFLAGS, &flags); }) != 0) {
    return errno == ENOTTY || errno == EOPNOTSUPP ? Status() : Status::failedCall();
  }
  restricted = (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
  return Status();
}

// In a shared directory (isSharedDirectory), such as /tmp, a regular file or FIFO that belongs
// neither to this user nor to the directory's owner may have been planted there for this user to
// write: it is refused, as fs.protected_regular and fs.protected_fifos would refuse it, whatever
// they say. In any sticky directory, another user's file that the sticky bit keeps this user from
// renaming over (neither the directory's owner nor holding CAP_FOWNER) is refused too, when it is
// to be replaced.
Status mayWriteIn(const struct stat& directory, const struct stat& file, bool replaced) {
  const uid_t user = geteuid();
  if ((directory.st_mode & S_ISVTX) == 0 || file.st_uid == user) {
    return Status();
  }
  if (file.st_uid != directory.st_uid && isSharedDirectory(directory) &&
      (S_ISREG(file.st_mode) || S_ISFIFO(file.st_mode))) {
    return Status::refused(kPlantedFile);
  }
  return !replaced || directory.st_uid == user || hasCapability(CAP_FOWNER, false)
             ? Status()
             : Status::refused(kStickyFile);
}

}  // namespace

OutputFile::OutputFile() : stream_(&buffer_) {}

OutputFile::~OutputFile() {
  // The one place a temporary goes: on every failure, and on success too where it was renamed
  // already (then it has no name left).
  if (!temporary_.empty()) {
    unlinkat(target_.directory.get(), temporary_.c_str(), 0);
  }
}

Status OutputFile::open(const std::string& path) {
  if (Status found = lookUpPath(path, target_); !found) {
    return found;
  }
  if (target_.ownDescriptor >= 0) {
    // Written through as it is: appending, shared offsets and pipes behave as with any filter. A
    // descriptor that was closed or read-only at start, or that the tool opened itself (its
    // input), is not the caller's to write to.
    kind_ = Kind::kDescriptor;
    return openForWritingAtStart(target_.ownDescriptor) ? Status()
                                                        : Status::refused(kNotWritableAtStart);
  }
  const int directory = target_.directory.get();
  const char* name = target_.name.c_str();
  replaced_ = UniqueFd(retryInterrupted([&] {
    return openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }));
  if (!replaced_) {
    kind_ = Kind::kFile;
    return errno == ENOENT ? Status() : Status::failedCall();
  }
  if (retryInterrupted([&] { return fstat(replaced_.get(), &replacedStatus_); }) != 0) {
    return Status::failedCall();
  }
  if (!S_ISREG(replacedStatus_.st_mode)) {
    // A pipe's reader must be someone else, or the result would be left in the pipe unread.
    replaced_.reset();
    kind_ = Kind::kDevice;
    return Status();
  }
  kind_ = Kind::kFile;
  return Status();
}

bool OutputFile::isFile(const struct stat& input) const { return replaced_ && found(input); }

bool OutputFile::found(const struct stat& file) const {
  struct stat status = replacedStatus_;
  if (kind_ == Kind::kNone || (kind_ == Kind::kFile && !replaced_) ||
      (kind_ == Kind::kDescriptor && fstat(target_.ownDescriptor, &status) != 0)) {
    return false;
  }
  return status.st_dev == file.st_dev && status.st_ino == file.st_ino;
}

Status OutputFile::mayWrite() const {
  struct stat directory;
  if (fstat(target_.directory.get(), &directory) != 0) {
    return Status::failedCall();
  }
  return mayWriteIn(directory, replacedStatus_, kind_ == Kind::kFile);
}

Status OutputFile::start() {
  switch (kind_) {
    case Kind::kNone:
      return Status::failedCall(EBADF);
    case Kind::kDescriptor:
      buffer_.setFd(target_.ownDescriptor);
      return Status();
    case Kind::kDevice: {
      // Neither created nor truncated, and only if it is still the file looked at.
      if (Status allowed = mayWrite(); !allowed) {
        return allowed;
      }
      fd_ = UniqueFd(retryInterrupted([&] {
        return openat(target_.directory.get(), target_.name.c_str(),
                      O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
      }));
      struct stat status;
      if (!fd_ || retryInterrupted([&] { return fstat(fd_.get(), &status); }) != 0) {
        return Status::failedCall();
      }
      if (status.st_dev != replacedStatus_.st_dev || status.st_ino != replacedStatus_.st_ino) {
        return Status::refused(kNotTheFileLookedAt);
      }
      buffer_.setFd(fd_.get());
      return Status();
    }
    case Kind::kFile:
      return startFile();
  }
  return Status::failedCall(EBADF);
}

Status OutputFile::startFile() {
  // Replace only what could have been truncated in place, and what a rename may replace.
  if (replaced_) {
    if (retryInterrupted([&] {
          return faccessat(replaced_.get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH);
        }) != 0) {
      return Status::failedCall();
    }
    if (Status allowed = mayWrite(); !allowed) {
      return allowed;
    }
    bool fixed = false;
    if (Status asked = isRestricted(replaced_.get(), fixed); !asked) {
      return asked;
    }
    if (fixed) {
      return Status::refused(kRestrictedFile);
    }
  }
  // fsync and ioctl need the directory opened for reading; one that may be written but not
  // listed can be neither synced nor asked for its flags.
  directory_ = UniqueFd(retryInterrupted([&] {
    return openat(target_.directory.get(), kCurrentDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }));
  if (!directory_ && errno != EACCES) {
    return Status::failedCall();
  }
  bool restricted = false;
  if (directory_) {
    if (Status asked = isRestricted(directory_.get(), restricted); !asked) {
      return asked;
    }
  }
  // A rename or a removal would be refused there, after the temporary took a name.
  if (restricted && replaced_) {
    return Status::refused(kRestrictedDirectory);
  }
  if (Status created = createTemporary(restricted); !created) {
    return created;
  }
  buffer_.setFd(fd_.get());
  return Status();
}

// An unnamed temporary where the file system allows it, else a named one: only then is there a
// name for a failure to remove.
Status OutputFile::createTemporary(bool restricted) {
  const int directory = target_.directory.get();
  const mode_t mode = replaced_ ? kPrivateMode : kNewFileMode;
  if (canNameUnnamed()) {
    fd_ = UniqueFd(retryInterrupted([&] {
      return openat(directory, kCurrentDirectory, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    }));
    if (fd_) {
      unnamed_ = true;
      return Status();
    }
    if (!unnamedRefused(errno)) {
      return Status::failedCall();
    }
  }
  // The named temporary needs a rename or a removal in every case.
  if (restricted) {
    return Status::refused(kRestrictedDirectory);
  }
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    const std::string name = temporaryName();
    fd_ = UniqueFd(retryInterrupted([&] {
      return openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode);
    }));
    if (fd_) {
      temporary_ = name;
      return Status();
    }
    if (errno != EEXIST) {
      return Status::failedCall();
    }
  }
  return Status::failedCall(EEXIST);
}

Status OutputFile::commit() {
  // A failed write(2) fails the stream for good, and its error is the reason.
  if (!stream_.flush()) {
    return buffer_.failure();
  }
  switch (kind_) {
    case Kind::kNone:
      return Status::failedCall(EBADF);
    case Kind::kDescriptor:
      // The caller's descriptor: neither synced nor closed.
      return Status();
    case Kind::kDevice:
      // Pipes and terminals cannot be synced, and need not be.
      return close(fd_.release()) == 0 ? Status() : Status::failedCall();
    case Kind::kFile:
      return putInPlace();
  }
  return Status::failedCall(EBADF);
}

// Carry the attributes, sync, name, rename, sync the directory: the file is complete and on disk
// before it takes the output's name, and the name is durable once the directory is synced.
Status OutputFile::putInPlace() {
  // After the last write, which would clear a file capability and, without CAP_FSETID, the
  // set-id bits.
  if (replaced_) {
    if (Status carried = carryAttributes(replaced_.get(), replacedStatus_, fd_.get()); !carried) {
      return carried;
    }
  }
  if (retryInterrupted([&] { return fsync(fd_.get()); }) != 0) {
    return Status::failedCall();
  }
  if (Status named = nameTemporary(); !named) {
    return named;
  }
  const int directory = target_.directory.get();
  if (!temporary_.empty()) {
    const bool renamed = replaced_ ? retryInterrupted([&] {
                                       return renameat(directory, temporary_.c_str(), directory,
                                                       target_.name.c_str());
                                     }) == 0
                                   : renameWithoutReplacing(directory, temporary_, target_.name);
    if (!renamed) {
      return Status::failedCall();
    }
    temporary_.clear();
  }
  // A failure to sync the directory is no failure to write the file.
  if (directory_) {
    fsync(directory_.get());
  }
  return Status();
}

// The unnamed temporary takes a name just before the rename, so that a kill leaves a stray one
// only between the two; a new file takes its own name at once, which fails rather than replace a
// file that appeared meanwhile. The named one is closed first: some file systems report a failed
// write only then.
Status OutputFile::nameTemporary() {
  const int directory = target_.directory.get();
  if (!unnamed_) {
    return close(fd_.release()) == 0 ? Status() : Status::failedCall();
  }
  if (!replaced_) {
    return linkUnnamed(fd_.get(), directory, target_.name) ? Status() : Status::failedCall();
  }
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    const std::string name = temporaryName();
    if (linkUnnamed(fd_.get(), directory, name)) {
      temporary_ = name;
      return Status();
    }
    if (errno != EEXIST) {
      return Status::failedCall();
    }
  }
  return Status::failedCall(EEXIST);
}
