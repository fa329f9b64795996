// SPDX-License-Identifier: MIT
// A descriptor owned by one object, and what every file access of the tool shares.
#ifndef KWELP_XCONFIG_POSIX_DESCRIPTOR_H_
#define KWELP_XCONFIG_POSIX_DESCRIPTOR_H_

#include <unistd.h>

#include <cstddef>
#include <utility>

// The size of the blocks the input is read in and the output is written in.
inline constexpr std::size_t kBufferSize = 64 * 1024;

// The names a directory gives itself and its parent.
inline constexpr char kCurrentDirectory[] = ".";
inline constexpr char kParentDirectory[] = "..";

// Closes its descriptor when it goes. A close that fails is ignored here: where it could mean a
// lost write, the writer closes the descriptor itself with release() and checks.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) {
      close(fd_);
    }
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

#endif  // KWELP_XCONFIG_POSIX_DESCRIPTOR_H_
