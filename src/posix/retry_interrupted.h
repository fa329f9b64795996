// SPDX-License-Identifier: MIT
// System calls made again when a signal interrupted them.
#ifndef KWELP_XCONFIG_POSIX_RETRY_INTERRUPTED_H_
#define KWELP_XCONFIG_POSIX_RETRY_INTERRUPTED_H_

#include <errno.h>

// Calls `call` until it returns something other than a negative value with errno EINTR, and
// returns that. Never for close(2): on Linux the descriptor is gone even when it was interrupted.
template <typename Call>
auto retryInterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) {
    result = call();
  }
  return result;
}

#endif  // KWELP_XCONFIG_POSIX_RETRY_INTERRUPTED_H_
