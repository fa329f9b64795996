// SPDX-License-Identifier: MIT
// A stream buffer that writes to a POSIX file descriptor.
#include "posix/fd_stream_buf.h"

#include <errno.h>
#include <unistd.h>

#include <cstddef>

#include "posix/descriptor.h"

FdStreamBuf::FdStreamBuf() : buffer_(kBufferSize) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

// write(2) may take fewer bytes than asked or be interrupted; both mean "go on".
bool FdStreamBuf::writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd_, data, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      error_ = written < 0 ? errno : EIO;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

void FdStreamBuf::setFd(int fd) { fd_ = fd; }

bool FdStreamBuf::drain() {
  const bool written = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return written;
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
  if (!drain()) {
    return traits_type::eof();
  }
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

// A piece larger than the buffer, such as a very long line, goes straight to the descriptor
// instead of through the buffer in slices.
std::streamsize FdStreamBuf::xsputn(const char* data, std::streamsize size) {
  if (size > epptr() - pptr()) {
    if (!drain()) {
      return 0;
    }
    if (size > epptr() - pptr()) {
      return writeAll(data, static_cast<std::size_t>(size)) ? size : 0;
    }
  }
  traits_type::copy(pptr(), data, static_cast<std::size_t>(size));
  pbump(static_cast<int>(size));
  return size;
}

int FdStreamBuf::sync() { return drain() ? 0 : -1; }
