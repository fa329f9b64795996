// SPDX-License-Identifier: MIT
// How a step ended: done, or the reason it failed, carried to the one place that reports it.
#ifndef KWELP_XCONFIG_POSIX_STATUS_H_
#define KWELP_XCONFIG_POSIX_STATUS_H_

#include <errno.h>

#include <string>

// Success, or why not: the error of the system call that failed, taken when it failed, or a refusal
// of the tool's own in a few plain words. Returned by value; only the run prints its reason.
class Status {
 public:
  // Success.
  Status() = default;

  // The call that just failed: takes errno now, before anything else can change it.
  static Status failedCall() { return failedCall(errno); }
  static Status failedCall(int error) { return Status(error == 0 ? EIO : error, nullptr); }
  // A refusal that no call made; `reason` is a string literal.
  static Status refused(const char* reason) { return Status(0, reason); }

  bool ok() const { return error_ == 0 && refusal_ == nullptr; }
  explicit operator bool() const { return ok(); }
  // The error of the failed call, or 0 for a refusal or success.
  int error() const { return error_; }

  // The system's text for the error (strerror, in the C locale the tool never leaves), or the
  // refusal's words; empty on success.
  std::string reason() const;

 private:
  Status(int error, const char* refusal) : error_(error), refusal_(refusal) {}

  int error_ = 0;
  const char* refusal_ = nullptr;
};

// The reason for every failure to allocate memory, which no call reports with an error.
inline constexpr char kOutOfMemory[] = "out of memory";

#endif  // KWELP_XCONFIG_POSIX_STATUS_H_
