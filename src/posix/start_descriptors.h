// SPDX-License-Identifier: MIT
// Which descriptors the process was started with, and the standard ones kept taken.
#ifndef KWELP_XCONFIG_POSIX_START_DESCRIPTORS_H_
#define KWELP_XCONFIG_POSIX_START_DESCRIPTORS_H_

// Notes which of descriptors 0, 1 and 2 are open and for what, then opens /dev/null on each
// closed one, so that no file the tool opens later takes its number and receives what was meant
// for that stream. Call it once, before anything is opened. Returns false when /dev/null cannot
// be opened.
bool settleStandardDescriptors();

// Whether descriptor `fd` was open for reading, or for writing, when the process started.
// Descriptors 0, 1 and 2 are judged by what settleStandardDescriptors() noted (by their state now
// when it was not called). Every other descriptor is judged by its close-on-exec flag: the tool
// opens all of its own descriptors close-on-exec, and none that survived the exec that started
// the process can be.
bool openForReadingAtStart(int fd);
bool openForWritingAtStart(int fd);

#endif  // KWELP_XCONFIG_POSIX_START_DESCRIPTORS_H_
