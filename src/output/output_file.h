// SPDX-License-Identifier: MIT
// The file a run writes its result to, written whole or not at all.
#ifndef KWELP_XCONFIG_OUTPUT_OUTPUT_FILE_H_
#define KWELP_XCONFIG_OUTPUT_OUTPUT_FILE_H_

#include <ostream>
#include <string>

#include "output/fd_stream_buf.h"
#include "output/output_target.h"

// Where the result of a run goes, by what the output name stands for (output/output_target.h):
// - A name of one of the process's descriptors is written through that descriptor as it is,
//   never reopened, truncated, replaced or synced, when the process was started with it open for
//   writing; otherwise it cannot be opened.
// - A regular file, or a name that does not exist yet, is never written in place: the result goes
//   to a temporary file in the same directory, which takes the name only once it is complete and
//   on disk. The temporary has no name until then where the file system allows it (O_TMPFILE),
//   so that a process killed half way leaves none behind. A symbolic link keeps being a link; the
//   file it points to is replaced.
// - Anything else (a terminal, a pipe, /dev/null) is opened and written directly.
// A write past the process's file-size limit fails like any other only where the process ignores
// SIGXFSZ, as the run does from its start; otherwise the signal ends the process, and a named
// temporary may stay behind.
class OutputFile {
 public:
  OutputFile();
  // An output that was not committed is abandoned: its temporary file is removed and the file it
  // was to replace stays as it was.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Returns false when `path` cannot be written: it cannot be resolved (see resolveOutput), names
  // a descriptor the process was not started with open for writing, an existing file is not
  // writable by this process, or its directory does not let it create the temporary file.
  bool open(const std::string& path);

  // Where the result is written, between open() and commit().
  std::ostream& stream() { return stream_; }

  // Flushes the result and puts it in place. Returns false when any step failed (write, flush,
  // fsync, close, carrying the owner over, naming or renaming); the file to be replaced then
  // stays as it was.
  bool commit();

 private:
  enum class Kind { kNone, kDescriptor, kDevice, kReplacement };

  bool openDevice(const OutputTarget& target);
  bool openReplacement(const OutputTarget& target);
  bool createNamedTemporary();
  bool commitReplacement();
  void abandon();

  FdStreamBuf buffer_;
  std::ostream stream_;
  Kind kind_ = Kind::kNone;
  int fd_ = -1;
  // Of a replacement: the directory that holds the file, the file's name there, whether the file
  // exists already, and the temporary's name once it has one.
  int directory_ = -1;
  std::string name_;
  bool replacesFile_ = false;
  bool unnamed_ = false;
  std::string temporary_;
};

#endif  // KWELP_XCONFIG_OUTPUT_OUTPUT_FILE_H_
