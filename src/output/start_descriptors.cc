// SPDX-License-Identifier: MIT
// Which descriptors the process was started with, and the standard ones kept taken.
#include "output/start_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kStandardDescriptors = 3;
constexpr char kNullDevice[] = "/dev/null";

// What a descriptor was at start; kUnknown until settleStandardDescriptors() has run.
enum class StartState { kUnknown, kClosed, kReadOnly, kWritable };

StartState gStandard[kStandardDescriptors] = {StartState::kUnknown, StartState::kUnknown,
                                              StartState::kUnknown};

// What fcntl(F_GETFL) gave for an open descriptor.
bool writable(int statusFlags) {
  const int access = statusFlags & O_ACCMODE;
  return access == O_WRONLY || access == O_RDWR;
}

}  // namespace

bool settleStandardDescriptors() {
  for (int fd = 0; fd < kStandardDescriptors; ++fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
      gStandard[fd] = StartState::kClosed;
    } else {
      gStandard[fd] = writable(flags) ? StartState::kWritable : StartState::kReadOnly;
    }
  }
  for (int fd = 0; fd < kStandardDescriptors; ++fd) {
    if (gStandard[fd] != StartState::kClosed) {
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

bool openForWritingAtStart(int fd) {
  if (fd < 0) {
    return false;
  }
  if (fd < kStandardDescriptors && gStandard[fd] != StartState::kUnknown) {
    return gStandard[fd] == StartState::kWritable;
  }
  const int descriptorFlags = fcntl(fd, F_GETFD);
  if (descriptorFlags < 0 || (descriptorFlags & FD_CLOEXEC) != 0) {
    return false;
  }
  const int statusFlags = fcntl(fd, F_GETFL);
  return statusFlags >= 0 && writable(statusFlags);
}
