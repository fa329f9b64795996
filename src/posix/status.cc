// SPDX-License-Identifier: MIT
// How a step ended: done, or the reason it failed, carried to the one place that reports it.
#include "posix/status.h"

#include <string.h>

std::string Status::reason() const {
  if (refusal_ != nullptr) {
    return refusal_;
  }
  return error_ == 0 ? std::string() : strerror(error_);
}
