// SPDX-License-Identifier: MIT
// Writing a document to the output a run names.
#include "write_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <sstream>
#include <string_view>
#include <vector>

#include "output/output_file.h"
#include "posix/descriptor.h"
#include "posix/retry_interrupted.h"

namespace {

// The output names the file read, but what it names now is another file, or nothing.
constexpr char kNotTheFileRead[] = "not the file that was read";

// Whether the file open as `fd` holds exactly `bytes`. A read that fails counts as a difference,
// so that the file is written.
bool holdsExactly(int fd, std::string_view bytes) {
  std::vector<char> block(kBufferSize);
  off_t offset = 0;
  for (;;) {
    const ssize_t size =
        retryInterrupted([&] { return pread(fd, block.data(), block.size(), offset); });
    if (size < 0) {
      return false;
    }
    const std::string_view read(block.data(), static_cast<std::size_t>(size));
    if (size == 0 || bytes.substr(static_cast<std::size_t>(offset), read.size()) != read) {
      return size == 0 && static_cast<std::size_t>(offset) == bytes.size();
    }
    offset += size;
  }
}

}  // namespace

WriteOutcome writeConfig(const ConfigFile& config, const std::string& path,
                         const InputFile* input) {
  OutputFile output;
  if (Status opened = output.open(path); !opened) {
    return {WriteResult::kOpenFailed, opened};
  }
  struct stat read;
  const bool readable = input != nullptr && input->status(read);
  if (input != nullptr && (path == input->path() || samePlace(input->target(), output.target())) &&
      !(readable && output.found(read))) {
    return {WriteResult::kOpenFailed, Status::refused(kNotTheFileRead)};
  }
  try {
    // Written in place, the document is first held whole to see whether anything changes: nothing
    // to change is nothing to write, so the file keeps its inode, its times and its other links.
    std::ostringstream inPlace;
    const bool isInput = readable && output.isFile(read);
    if (isInput) {
      // A string stream fails only for want of memory.
      if (!config.write(inPlace)) {
        return {WriteResult::kWriteFailed, Status::refused(kOutOfMemory)};
      }
      if (holdsExactly(output.replacedFile(), inPlace.view())) {
        return {WriteResult::kUnchanged, Status()};
      }
    }
    if (Status started = output.start(); !started) {
      return {WriteResult::kOpenFailed, started};
    }
    std::ostream& out = output.stream();
    if (isInput) {
      out << inPlace.view();
    } else {
      config.write(out);
    }
    // A failed write fails the stream for good: the commit reports it first.
    if (Status committed = output.commit(); !committed) {
      return {WriteResult::kWriteFailed, committed};
    }
    return {WriteResult::kWritten, Status()};
  } catch (const std::bad_alloc&) {
    // A stream takes a failed allocation for a failed write; so does the rest of the write.
    return {WriteResult::kWriteFailed, Status::refused(kOutOfMemory)};
  }
}
