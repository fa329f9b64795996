// SPDX-License-Identifier: MIT
// What a file name stands for, found through directory descriptors the tool holds.
#ifndef KWELP_XCONFIG_POSIX_PATH_LOOKUP_H_
#define KWELP_XCONFIG_POSIX_PATH_LOOKUP_H_

#include <sys/stat.h>

#include <string>

#include "posix/descriptor.h"
#include "posix/status.h"

struct PathTarget {
  // One of the process's own descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N...), or -1.
  int ownDescriptor = -1;
  // Otherwise the directory that holds the file, held open (O_PATH), and the file's name in it:
  // never "." or "..", and not a symbolic link when it was looked at. The file need not exist.
  UniqueFd directory;
  std::string name;
};

// Looks `path` up one component at a time, each opened relative to the descriptor of the
// directory before it, so that every later step works on the directories that were checked,
// whatever is renamed meanwhile. A name starts at the tool's root or working directory.
// - ".." must land on the directory the walk came down from (by device and inode), or the lookup
//   fails: a directory renamed elsewhere meanwhile leads nowhere. Above where the walk started,
//   the kernel finds the parent; at the root, ".." stays there.
// Symbolic links are followed as the kernel follows them:
// - a link on /proc (/proc/self, /dev/fd...) by the kernel itself, since it stands for what the
//   kernel finds and not for its text;
// - /proc/PID/root and /proc/PID/cwd (or a task's) as that process would go on: the rest of the
//   name resolves in its root, where absolute links start over and ".." stays; past its working
//   directory ".." stays there, and an absolute link starts over at its root. Past either, a link
//   of /proc is refused, as that process would not reach this /proc's links as the tool does;
// - any other link by its text, read from the link that was checked, and only when it may be
//   followed: in a shared directory (isSharedDirectory) such as /tmp, a link belongs to this user
//   or to the directory's owner (the rule fs.protected_symlinks turns on, kept whatever the sysctl
//   says), and has one name, since a hard link of another user's link keeps that user's ownership
//   (whatever fs.protected_hardlinks says). A relative link goes on from its directory, an absolute
//   one starts over at the root.
// A name whose directory is the process's own descriptor directory (/proc/self/fd or
// /proc/thread-self/fd, however it was reached) stands for that descriptor.
// Holds a few descriptors at a time, however long the name. Fails, with the reason, when the name
// stands for nothing that can be read or replaced: an empty name, one ending in "/", "." or "..", a
// link that may not be followed, a link of /proc in the last place other than the process's own
// descriptors, a loop of links, a component that is not a directory, a ".." that lands elsewhere,
// or any lookup that fails other than by the last component not existing.
Status lookUpPath(const std::string& path, PathTarget& target);

// Whether others may have planted what a directory holds: it has the sticky bit and its group or
// everyone may write it, as /tmp. Links there are followed only as lookUpPath says, and the input
// and output refuse some files there (input/input_file.h, output/output_file.h).
bool isSharedDirectory(const struct stat& directory);

// Whether two lookups found the same place: the same descriptor of the process, or the same name
// in the same directory (by device and inode).
bool samePlace(const PathTarget& first, const PathTarget& second);

#endif  // KWELP_XCONFIG_POSIX_PATH_LOOKUP_H_
