// SPDX-License-Identifier: MIT
// The file a run reads its document from.
#ifndef KWELP_XCONFIG_INPUT_INPUT_FILE_H_
#define KWELP_XCONFIG_INPUT_INPUT_FILE_H_

#include <istream>
#include <streambuf>
#include <string>
#include <vector>

// Reads a file through a close-on-exec descriptor of its own, so that the input can never be
// taken for a descriptor the process was started with (see output/start_descriptors.h).
class InputFile : private std::streambuf {
 public:
  InputFile();
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Returns false when `path` cannot be opened for reading.
  bool open(const std::string& path);

  // The file's bytes, between open() and destruction. A read error ends the stream as the end of
  // the file would; readFailed() tells the two apart.
  std::istream& stream() { return stream_; }

  // True when a read failed before the end of the file (an I/O error, or a directory).
  bool readFailed() const { return readFailed_; }

 private:
  int_type underflow() override;

  int fd_ = -1;
  bool ended_ = false;
  bool readFailed_ = false;
  std::vector<char> buffer_;
  std::istream stream_;
};

#endif  // KWELP_XCONFIG_INPUT_INPUT_FILE_H_
