// SPDX-License-Identifier: MIT
// What the process is privileged to do.
#include "posix/capability.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Asks capget(2) about the calling thread, pid 0, and falls back on the caller's `unknown` if that
// fails.
bool hasCapability(int capability, bool unknown) {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) {
    return unknown;
  }
  // Each element holds 32 capabilities: number 33 is bit 1 of data[1].
  return (data[CAP_TO_INDEX(capability)].effective & CAP_TO_MASK(capability)) != 0;
}
