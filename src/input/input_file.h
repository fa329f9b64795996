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
#include "posix/status.h"

// The most bytes and lines an input may have: far above any real configuration (thousands of lines,
// kilobytes), and bounded so that an endless input (/dev/zero, a pipe that never ends) is refused
// instead of filling the memory, and so that a run on any input it accepts needs well under 4 GiB
// whatever the shape of its lines: each line costs memory of its own, whatever its length.
inline constexpr long long kInputLimit = 256LL << 20;
inline constexpr long long kLineLimit = 4LL << 20;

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
  // a duplicate of it, which also works for a socket. Fails when `path` cannot be looked up or
  // opened for reading, names a descriptor that the process was not started with open for
  // reading, or names a regular file with more than one name in a shared directory
  // (isSharedDirectory): another user may have made that name for a file only its owner may read.
  Status open(const std::string& path);

  // After open(): the status of the file read, its name as given and where its lookup ended.
  bool status(struct stat& status) const;
  const std::string& path() const { return path_; }
  const PathTarget& target() const { return target_; }

  // The file's bytes, between open() and destruction. A read error ends the stream as the end of
  // the file would; readStatus() tells the two apart.
  std::istream& stream() { return stream_; }

  // Once the stream has been read until it stopped: success when it stopped at the end of the
  // file; otherwise why it stopped before: read(2) failed (an I/O error, or a directory), the file
  // went on past kInputLimit bytes or kLineLimit line breaks (counted as they are read, so an
  // endless file stops there), or the stream failed on its own (memory for a line ran out).
  Status readStatus() const;

 private:
  int_type underflow() override;

  std::string path_;
  PathTarget target_;
  int fd_ = -1;
  long long size_ = 0;
  long long lineBreaks_ = 0;
  bool ended_ = false;
  // Why the reading stopped before the end of the file.
  Status stopped_;
  std::vector<char> buffer_;
  std::istream stream_;
};

#endif  // KWELP_XCONFIG_INPUT_INPUT_FILE_H_
