// SPDX-License-Identifier: MIT
// A stream buffer that writes to a POSIX file descriptor.
#ifndef KWELP_XCONFIG_POSIX_FD_STREAM_BUF_H_
#define KWELP_XCONFIG_POSIX_FD_STREAM_BUF_H_

#include <cstddef>
#include <streambuf>
#include <vector>

#include "posix/status.h"

// Buffers what a stream writes and hands it to write(2) on a descriptor it does not own. A failed
// write(2) fails the stream's flush or put, which sets the stream's bad bit; the bytes not yet
// written are dropped.
class FdStreamBuf : public std::streambuf {
 public:
  FdStreamBuf();
  FdStreamBuf(const FdStreamBuf&) = delete;
  FdStreamBuf& operator=(const FdStreamBuf&) = delete;

  void setFd(int fd);

  // Why the stream failed: the error of the write(2) that failed (EIO when it wrote nothing).
  Status failure() const { return Status::failedCall(error_); }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  // Writes out the buffered bytes. Returns false when write(2) failed.
  bool drain();
  // Writes all of `data`, as often as write(2) takes part of it. Returns false, with its error
  // kept, when it failed.
  bool writeAll(const char* data, std::size_t size);

  int fd_ = -1;
  int error_ = 0;
  std::vector<char> buffer_;
};

#endif  // KWELP_XCONFIG_POSIX_FD_STREAM_BUF_H_
