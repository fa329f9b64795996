// SPDX-License-Identifier: MIT
// Which descriptors the process was started with, and the standard ones kept taken.
#include "posix/start_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kStandardDescriptors = 3;
constexpr char kNullDevice[] = "/dev/null";
constexpr int kClosed = -1;
constexpr int kUnknown = -2;

// The access mode (O_RDONLY, O_WRONLY or O_RDWR) of each standard descriptor at start, kClosed,
// or kUnknown until settleStandardDescriptors() has run.
int gStandard[kStandardDescriptors] = {kUnknown, kUnknown, kUnknown};

// The access mode of `fd` as the process was started with it, or kClosed.
int accessAtStart(int fd) {
  if (fd < 0) {
    return kClosed;
  }
  if (fd < kStandardDescriptors && gStandard[fd] != kUnknown) {
    return gStandard[fd];
  }
  if (fd >= kStandardDescriptors) {
    const int descriptorFlags = fcntl(fd, F_GETFD);
    if (descriptorFlags < 0 || (descriptorFlags & FD_CLOEXEC) != 0) {
      return kClosed;
    }
  }
  const int statusFlags = fcntl(fd, F_GETFL);
  return statusFlags < 0 ? kClosed : statusFlags & O_ACCMODE;
}

}  // namespace

bool settleStandardDescriptors() {
  for (int fd = 0; fd < kStandardDescriptors; ++fd) {
    const int flags = fcntl(fd, F_GETFL);
    gStandard[fd] = flags < 0 ? kClosed : flags & O_ACCMODE;
  }
  for (int fd = 0; fd < kStandardDescriptors; ++fd) {
    if (gStandard[fd] != kClosed) {
      continue;
    }
    // The lowest free number is `fd` itself, since every lower one is open by now.
    const int null = open(kNullDevice, O_RDWR);
    if (null < 0) {
      return false;
    }
    if (null != fd) {
      const bool moved = dup2(null, fd) == fd;
      close(null);
      if (!moved) {
        return false;
      }
    }
  }
  return true;
}

bool openForReadingAtStart(int fd) {
  const int access = accessAtStart(fd);
  return access == O_RDONLY || access == O_RDWR;
}

bool openForWritingAtStart(int fd) {
  const int access = accessAtStart(fd);
  return access == O_WRONLY || access == O_RDWR;
}
