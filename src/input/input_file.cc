// SPDX-License-Identifier: MIT
// The file a run reads its document from.
#include "input/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "posix/descriptor.h"
#include "posix/path_lookup.h"
#include "posix/retry_interrupted.h"
#include "posix/start_descriptors.h"

InputFile::InputFile() : buffer_(kBufferSize), stream_(this) {}

InputFile::~InputFile() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

bool InputFile::open(const std::string& path) {
  path_ = path;
  if (!lookUpPath(path, target_)) {
    return false;
  }
  if (target_.ownDescriptor >= 0) {
    if (!openForReadingAtStart(target_.ownDescriptor)) {
      return false;
    }
    fd_ = fcntl(target_.ownDescriptor, F_DUPFD_CLOEXEC, 0);
  } else {
    fd_ = retryInterrupted([&] {
      return openat(target_.directory.get(), target_.name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    });
  }
  return fd_ >= 0;
}

bool InputFile::status(struct stat& status) const { return fd_ >= 0 && fstat(fd_, &status) == 0; }

bool InputFile::readFailed() const {
  return readError_ || stream_.bad() || (stream_.fail() && !stream_.eof());
}

InputFile::int_type InputFile::underflow() {
  // A terminal may give more after an end of file; the document ends at the first.
  if (fd_ < 0 || ended_) {
    return traits_type::eof();
  }
  const ssize_t size = retryInterrupted([&] { return read(fd_, buffer_.data(), buffer_.size()); });
  size_ += size < 0 ? 0 : size;
  if (size <= 0 || size_ > kInputLimit) {
    ended_ = true;
    readError_ = size != 0;
    return traits_type::eof();
  }
  setg(buffer_.data(), buffer_.data(), buffer_.data() + size);
  return traits_type::to_int_type(buffer_[0]);
}
