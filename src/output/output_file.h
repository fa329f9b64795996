// SPDX-License-Identifier: MIT
// The file a run writes its result to, written whole or not at all.
#ifndef KWELP_XCONFIG_OUTPUT_OUTPUT_FILE_H_
#define KWELP_XCONFIG_OUTPUT_OUTPUT_FILE_H_

#include <sys/stat.h>

#include <ostream>
#include <string>

#include "posix/descriptor.h"
#include "posix/fd_stream_buf.h"
#include "posix/path_lookup.h"
#include "posix/status.h"

// Where the result of a run goes, by what the output name stands for (posix/path_lookup.h). Every
// step after the lookup works on the directory it found, never on the name again.
// - A name of one of the process's descriptors is written through that descriptor as it is,
//   never reopened, truncated, replaced or synced, when the process was started with it open for
//   writing; otherwise it cannot be opened.
// - A regular file, or a name that does not exist yet, is never written in place. The result goes
//   to a temporary file in the same directory, which is written, synced, named and renamed over
//   the file; then the directory is synced. Where the file system allows it (O_TMPFILE), the
//   temporary has no name until just before the rename, so that a process killed half way
//   leaves none behind. A replacement takes the replaced file's owner, mode and extended
//   attributes (output/file_attributes.h) after its last write; a new file gets what a plain
//   create gives, and never replaces a file that took its name meanwhile.
// - Anything else (a terminal, a pipe, /dev/null) is opened and written directly.
// What a failure leaves: the file to be replaced as it was, and no temporary; bytes already taken
// by a descriptor, pipe or device stay taken. A write past the process's file-size limit fails
// like any other only where the process ignores SIGXFSZ, as the run does from its start.
class OutputFile {
 public:
  OutputFile();
  // A result not committed is dropped: its temporary goes, and the old file stays as it was.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Looks the output up and opens the file it would replace, for reading only. Fails when `path`
  // cannot be written: it cannot be looked up, names a descriptor the process was not started
  // with open for writing, or names a file this process may not read.
  Status open(const std::string& path);

  // After open(): whether what the output name found is the file `file` describes (by device and
  // inode): an existing file, device or descriptor; whether it is that regular file, and its
  // descriptor open for reading; where the lookup ended.
  bool found(const struct stat& file) const;
  bool isFile(const struct stat& input) const;
  int replacedFile() const { return replaced_.get(); }
  const PathTarget& target() const { return target_; }

  // After open(): opens what the result is written to. Fails, before any temporary exists, when
  // the process may not write the file to be replaced, a rename may not replace it (an
  // append-only or immutable file, or another user's file in a sticky directory, for a user who
  // neither owns the directory nor holds CAP_FOWNER), the directory does not let it create the
  // temporary, or would not let it rename or remove one (an append-only or immutable directory). In
  // a shared directory (isSharedDirectory), such as /tmp, a regular file or FIFO that belongs
  // neither to this user nor to the directory's owner is refused, whatever fs.protected_regular and
  // fs.protected_fifos say.
  Status start();

  // Where the result is written, between start() and commit().
  std::ostream& stream() { return stream_; }

  // Flushes the result and puts it in place: a replacement takes the replaced file's attributes
  // after the last write, which would clear a file capability or set-id bits, and before it is
  // synced and renamed. Fails when any step failed, a write to the stream or carrying the
  // attributes included.
  Status commit();

 private:
  enum class Kind { kNone, kDescriptor, kDevice, kFile };

  Status mayWrite() const;
  Status startFile();
  Status createTemporary(bool restricted);
  Status nameTemporary();
  Status putInPlace();

  FdStreamBuf buffer_;
  std::ostream stream_;
  Kind kind_ = Kind::kNone;
  PathTarget target_;
  // The file the result replaces, open for reading, and its status; none for a new file.
  UniqueFd replaced_;
  struct stat replacedStatus_ = {};
  // The output's directory opened for syncing (none where it may not be read), the descriptor
  // the result is written to, and the temporary's name while it has one.
  UniqueFd directory_;
  UniqueFd fd_;
  std::string temporary_;
  bool unnamed_ = false;
};

#endif  // KWELP_XCONFIG_OUTPUT_OUTPUT_FILE_H_
