// SPDX-License-Identifier: MIT
// Giving a replacement file the owner, mode and extended attributes of the file it replaces.
#include "output/file_attributes.h"

#include <errno.h>
#include <linux/capability.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "posix/capability.h"
#include "posix/retry_interrupted.h"

namespace {

constexpr std::string_view kSecurityNamespace = "security.";
// The file capability: the privileges a program runs with, given only by its owner.
constexpr char kFileCapability[] = "security.capability";
// The access ACL, which also holds the permission bits of the owner, the group and others.
constexpr char kAccessAcl[] = "system.posix_acl_access";

// Only a privileged process may give a file away: a user who may write a file it does not own
// keeps at least its group where it belongs to it, and otherwise the file becomes the user's.
Status carryOwner(int fd, const struct stat& status) {
  if (retryInterrupted([&] { return fchown(fd, status.st_uid, status.st_gid); }) == 0) {
    return Status();
  }
  // Unknown capabilities take the strict side, where a refused change fails the run.
  if (errno != EPERM) {
    return Status::failedCall();
  }
  if (hasCapability(CAP_CHOWN, true)) {
    return Status::failedCall(EPERM);
  }
  if (retryInterrupted([&] { return fchown(fd, static_cast<uid_t>(-1), status.st_gid); }) == 0 ||
      errno == EPERM) {
    return Status();
  }
  return Status::failedCall();
}

bool notSupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// A refusal that leaves the attribute as a new file would have it, rather than failing the run.
bool mayGoWithout(const std::string& name, int error) {
  return notSupported(error) || (error == EPERM && name.starts_with(kSecurityNamespace) &&
                                 !hasCapability(CAP_SYS_ADMIN, true));
}

// Calls `get(buffer, size)` (flistxattr, fgetxattr) until the buffer holds the whole answer,
// which may grow between the call that sizes it and the one that fills it. No attributes where
// the file system has none.
template <typename Get>
bool readSized(Get get, std::vector<char>& bytes) {
  for (;;) {
    const ssize_t size = retryInterrupted([&] { return get(nullptr, 0); });
    if (size < 0) {
      bytes.clear();
      return notSupported(errno);
    }
    bytes.resize(static_cast<std::size_t>(size));
    const ssize_t got = retryInterrupted([&] { return get(bytes.data(), bytes.size()); });
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) {
      return false;
    }
  }
}

bool attributeNames(int fd, std::vector<std::string>& names) {
  std::vector<char> list;
  if (!readSized([&](char* buffer, std::size_t size) { return flistxattr(fd, buffer, size); },
                 list)) {
    return false;
  }
  names.clear();
  for (std::size_t start = 0; start < list.size();) {
    names.emplace_back(list.data() + start);
    start += names.back().size() + 1;
  }
  return true;
}

// Every extended attribute of `original` but its access ACL, which carryAttributes sets last;
// what `replacement` inherited and `original` lacks goes. `acl` receives the access ACL, empty when
// `original` has none.
Status carryExtendedAttributes(int original, int replacement, bool ownerCarried,
                               std::vector<char>& acl) {
  std::vector<std::string> wanted;
  std::vector<std::string> inherited;
  if (!attributeNames(original, wanted) || !attributeNames(replacement, inherited)) {
    return Status::failedCall();
  }
  if (!ownerCarried) {
    std::erase(wanted, kFileCapability);
  }
  for (const std::string& name : inherited) {
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
        retryInterrupted([&] { return fremovexattr(replacement, name.c_str()); }) != 0 &&
        errno != ENODATA && !mayGoWithout(name, errno)) {
      return Status::failedCall();
    }
  }
  acl.clear();
  std::vector<char> value;
  for (const std::string& name : wanted) {
    const auto get = [&](char* buffer, std::size_t size) {
      return fgetxattr(original, name.c_str(), buffer, size);
    };
    if (!readSized(get, value)) {
      // Gone since it was listed: as if it had not been there.
      if (errno == ENODATA) {
        continue;
      }
      return Status::failedCall();
    }
    if (name == kAccessAcl) {
      acl = value;
      continue;
    }
    if (retryInterrupted([&] {
          return fsetxattr(replacement, name.c_str(), value.data(), value.size(), 0);
        }) != 0 &&
        !mayGoWithout(name, errno)) {
      return Status::failedCall();
    }
  }
  return Status();
}

}  // namespace

Status carryAttributes(int original, const struct stat& status, int replacement) {
  // First of all, the ACL the replacement inherited from its directory goes: it may name users
  // that a chmod would let in by widening its mask.
  if (retryInterrupted([&] { return fremovexattr(replacement, kAccessAcl); }) != 0 &&
      errno != ENODATA && !notSupported(errno)) {
    return Status::failedCall();
  }
  if (Status owned = carryOwner(replacement, status); !owned) {
    return owned;
  }
  struct stat carried;
  if (fstat(replacement, &carried) != 0) {
    return Status::failedCall();
  }
  mode_t mode = status.st_mode & 07777;
  if (carried.st_uid != status.st_uid) {
    mode &= ~S_ISUID;
  }
  if (carried.st_gid != status.st_gid) {
    mode &= ~S_ISGID;
  }
  std::vector<char> acl;
  if (Status attributes =
          carryExtendedAttributes(original, replacement, carried.st_uid == status.st_uid, acl);
      !attributes) {
    return attributes;
  }
  // Last, what grants anyone but the owner anything: with an ACL, the mode's other bits come with
  // it in one call, since the ACL holds them (its mask stands for the group's bits).
  if (!acl.empty()) {
    if (retryInterrupted([&] { return fchmod(replacement, mode & ~(S_IRWXG | S_IRWXO)); }) != 0) {
      return Status::failedCall();
    }
    if (retryInterrupted(
            [&] { return fsetxattr(replacement, kAccessAcl, acl.data(), acl.size(), 0); }) == 0) {
      return Status();
    }
    if (!mayGoWithout(kAccessAcl, errno)) {
      return Status::failedCall();
    }
  }
  return retryInterrupted([&] { return fchmod(replacement, mode); }) == 0 ? Status()
                                                                          : Status::failedCall();
}
