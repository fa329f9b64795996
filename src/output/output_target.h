// SPDX-License-Identifier: MIT
// What an output name stands for: one of the process's descriptors, or a file in a directory.
#ifndef KWELP_XCONFIG_OUTPUT_OUTPUT_TARGET_H_
#define KWELP_XCONFIG_OUTPUT_OUTPUT_TARGET_H_

#include <sys/stat.h>

#include <string>

struct OutputTarget {
  // A name of one of the process's own descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N...).
  bool isDescriptor = false;
  int descriptor = -1;
  // Otherwise the file: the directory that holds it ("" for the current one, reached without
  // following any link in its last component) and its name there, which is never a link.
  std::string directory;
  std::string name;
  bool exists = false;
  struct stat status = {};  // of the file, when it exists
};

// The directory that holds the target's file as a name that can be opened ("." for the current
// one), and the file's own name as a path from the current directory.
std::string directoryOf(const OutputTarget& target);
std::string pathOf(const OutputTarget& target);

// Whether `name`, as written, names one of this process's descriptors: /dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N or /proc/PID/fd/N with the process's own
// PID. Repeated slashes and "." components count for nothing. Sets `fd` when it does.
bool descriptorName(const std::string& name, int& fd);

// Follows `path` through symbolic links, component by component as the kernel does, to the
// descriptor or the file it finally stands for; the file need not exist yet. Returns false when
// the name stands for nothing that can be replaced or written: an empty name, one ending in "/",
// "." or "..", a loop of links, a lookup that fails other than by "does not exist" (for the last
// component only), a directory that is not one, a link in a world-writable sticky directory owned
// neither by this user nor by the directory's owner, or a link of /proc other than the names of
// the process's own descriptors.
bool resolveOutput(const std::string& path, OutputTarget& target);

#endif  // KWELP_XCONFIG_OUTPUT_OUTPUT_TARGET_H_
