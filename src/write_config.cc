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

WriteResult writeConfig(const ConfigFile& config, const std::string& path, const InputFile* input) {
  OutputFile output;
  if (!output.open(path)) {
    return WriteResult::kOpenFailed;
  }
  struct stat read;
  const bool readable = input != nullptr && input->status(read);
  if (input != nullptr && (path == input->path() || samePlace(input->target(), output.target())) &&
      !(readable && output.found(read))) {
    return WriteResult::kOpenFailed;
  }
  try {
    // Written in place, the document is first held whole to see whether anything changes: nothing
    // to change is nothing to write, so the file keeps its inode, its times and its other links.
    std::ostringstream inPlace;
    const bool isInput = readable && output.isFile(read);
    if (isInput) {
      if (!config.write(inPlace)) {
        return WriteResult::kWriteFailed;
      }
      if (holdsExactly(output.replacedFile(), inPlace.view())) {
        return WriteResult::kUnchanged;
      }
    }
    if (!output.start()) {
      return WriteResult::kOpenFailed;
    }
    std::ostream& out = output.stream();
    const bool written = isInput ? static_cast<bool>(out << inPlace.view()) : config.write(out);
    if (!written || !output.commit()) {
      return WriteResult::kWriteFailed;
    }
    return WriteResult::kWritten;
  } catch (const std::bad_alloc&) {
    // A stream takes a failed allocation for a failed write; so does the rest of the write.
    return WriteResult::kWriteFailed;
  }
}
