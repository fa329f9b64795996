// SPDX-License-Identifier: MIT
// Giving a replacement file the owner, mode and extended attributes of the file it replaces.
#ifndef KWELP_XCONFIG_OUTPUT_FILE_ATTRIBUTES_H_
#define KWELP_XCONFIG_OUTPUT_FILE_ATTRIBUTES_H_

#include <sys/stat.h>

#include "posix/status.h"

// Gives `replacement` the owner, group, permission bits and extended attributes (access ACL,
// security labels, user attributes...) of `original`, whose status is `status`; both are open
// descriptors. `replacement` is private to its creator (mode 0600) when it comes, and no step
// grants anyone more than `original` grants: first the ACL it inherited from its directory's
// default ACL goes, then it takes the owner (which clears the set-id bits and a file
// capability), the other attributes, and last the permission bits, with the access ACL where
// `original` has one. Other attributes that `replacement` inherited and `original` lacks are
// removed.
//
// What the process may not do is left as a new file would have it: a user who may write a file
// but does not own it (without CAP_CHOWN) keeps the replacement, and its group where that user
// belongs to it; a security.* attribute refused without CAP_SYS_ADMIN is left out. The set-user-ID
// bit and a file capability (security.capability) are carried only with the owner, the
// set-group-ID bit only with the group, so that no one who may merely write a file makes it run
// with their own privileges. Call it after the last write to `replacement`, which would clear a
// file capability and, without CAP_FSETID, the set-id bits. A file system without extended
// attributes has none to carry. Fails with the error of any other call that failed.
Status carryAttributes(int original, const struct stat& status, int replacement);

#endif  // KWELP_XCONFIG_OUTPUT_FILE_ATTRIBUTES_H_
