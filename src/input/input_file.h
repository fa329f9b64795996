// SPDX-License-Identifier: MIT
// The file a run reads its document from.
#ifndef KWELP_XCONFIG_INPUT_INPUT_FILE_H_
#define KWELP_XCONFIG_INPUT_INPUT_FILE_H_

#include <sys/stat.h>

#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include "posix/path_lookup.h"

// The most bytes an input may have: far above any real configuration, and bounded so that an
// endless input (/dev/zero, a pipe that never ends) is refused instead of filling the memory.
inline constexpr long long kInputLimit = 1LL << 30;

// Reads a file through a close-on-exec descriptor of its own, so that the input can never be
// taken for a descriptor the process was started with (see posix/start_descriptors.h).
class InputFile : private std::streambuf {
 public:
  InputFile();
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file that `path` stands for, looked up as the output is (posix/path_lookup.h), so
  // that the same links are refused. A name of one of the process's descriptors is read through
  // a duplicate of it, which also works for a socket. Returns false when `path` cannot be looked
  // up or opened for reading, or names a descriptor that the process was not started with open
  // for reading.
  bool open(const std::string& path);

  // After open(): the status of the file read, its name as given and where its lookup ended.
  bool status(struct stat& status) const;
  const std::string& path() const { return path_; }
  const PathTarget& target() const { return target_; }

  // The file's bytes, between open() and destruction. A read error ends the stream as the end of
  // the file would; readFailed() tells the two apart.
  std::istream& stream() { return stream_; }

  // Once the stream has been read until it stopped: true when it stopped before the end of the
  // file, because read(2) failed (an I/O error, or a directory), the file went on past
  // kInputLimit bytes (counted as they are read, so an endless file stops there), or the stream
  // failed on its own (a line it could not hold).
  bool readFailed() const;

 private:
  int_type underflow() override;

  std::string path_;
  PathTarget target_;
  int fd_ = -1;
  long long size_ = 0;
  bool ended_ = false;
  bool readError_ = false;
  std::vector<char> buffer_;
  std::istream stream_;
};

#endif  // KWELP_XCONFIG_INPUT_INPUT_FILE_H_
