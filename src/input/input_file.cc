// SPDX-License-Identifier: MIT
// The file a run reads its document from.
#include "input/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "output/interrupted.h"

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

InputFile::InputFile() : buffer_(kBufferSize), stream_(this) {}

InputFile::~InputFile() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

bool InputFile::open(const std::string& path) {
  fd_ = retryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  return fd_ >= 0;
}

bool InputFile::readFailed() const {
  return readError_ || stream_.bad() || (stream_.fail() && !stream_.eof());
}

InputFile::int_type InputFile::underflow() {
  // A terminal may give more after an end of file; the document ends at the first.
  if (fd_ < 0 || ended_) {
    return traits_type::eof();
  }
  const ssize_t size = retryInterrupted([&] { return read(fd_, buffer_.data(), buffer_.size()); });
  if (size <= 0) {
    ended_ = true;
    readError_ = size < 0;
    return traits_type::eof();
  }
  setg(buffer_.data(), buffer_.data(), buffer_.data() + size);
  return traits_type::to_int_type(buffer_[0]);
}
