// SPDX-License-Identifier: MIT
// The file a run reads its document from.
#include "input/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "posix/descriptor.h"
#include "posix/path_lookup.h"
#include "posix/retry_interrupted.h"
#include "posix/start_descriptors.h"

namespace {

// Why an input is refused where no call failed.
constexpr char kNotReadableAtStart[] = "a descriptor not open for reading at start";
constexpr char kFileWithOtherNames[] = "a file with more than one name in a shared directory";
constexpr char kTooLarge[] = "larger than 256 MiB";
constexpr char kTooManyLines[] = "more than 4194304 lines";
static_assert(kInputLimit == 256LL << 20 && kLineLimit == 4194304, "the reasons name the limits");

}  // namespace

InputFile::InputFile() : buffer_(kBufferSize), stream_(this) {}

InputFile::~InputFile() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

Status InputFile::open(const std::string& path) {
  path_ = path;
  if (Status found = lookUpPath(path, target_); !found) {
    return found;
  }
  if (target_.ownDescriptor >= 0) {
    if (!openForReadingAtStart(target_.ownDescriptor)) {
      return Status::refused(kNotReadableAtStart);
    }
    fd_ = fcntl(target_.ownDescriptor, F_DUPFD_CLOEXEC, 0);
    return fd_ >= 0 ? Status() : Status::failedCall();
  }
  fd_ = retryInterrupted([&] {
    return openat(target_.directory.get(), target_.name.c_str(),
                  O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  });
  if (fd_ < 0) {
    return Status::failedCall();
  }
  // Whoever owns it: root's own file, named again in /tmp by another user, would otherwise be
  // read into an output that user may read.
  struct stat file;
  struct stat directory;
  if (fstat(fd_, &file) != 0 || fstat(target_.directory.get(), &directory) != 0) {
    return Status::failedCall();
  }
  if (S_ISREG(file.st_mode) && file.st_nlink > 1 && isSharedDirectory(directory)) {
    return Status::refused(kFileWithOtherNames);
  }
  return Status();
}

bool InputFile::status(struct stat& status) const { return fd_ >= 0 && fstat(fd_, &status) == 0; }

Status InputFile::readStatus() const {
  if (!stopped_) {
    return stopped_;
  }
  // A stream takes a failed allocation for a failed read.
  return stream_.bad() || (stream_.fail() && !stream_.eof()) ? Status::refused(kOutOfMemory)
                                                             : Status();
}

InputFile::int_type InputFile::underflow() {
  // A terminal may give more after an end of file; the document ends at the first.
  if (fd_ < 0 || ended_) {
    return traits_type::eof();
  }
  const ssize_t size = retryInterrupted([&] { return read(fd_, buffer_.data(), buffer_.size()); });
  if (size < 0) {
    stopped_ = Status::failedCall();
  } else {
    size_ += size;
    lineBreaks_ += std::count(buffer_.data(), buffer_.data() + size, '\n');
    if (size_ > kInputLimit) {
      stopped_ = Status::refused(kTooLarge);
    } else if (lineBreaks_ > kLineLimit) {
      stopped_ = Status::refused(kTooManyLines);
    }
  }
  if (size <= 0 || !stopped_) {
    ended_ = true;
    return traits_type::eof();
  }
  setg(buffer_.data(), buffer_.data(), buffer_.data() + size);
  return traits_type::to_int_type(buffer_[0]);
}
