// The file a run writes its result to, written whole or not at all.
#ifndef KWELP_XCONFIG_OUTPUT_OUTPUT_FILE_H_
#define KWELP_XCONFIG_OUTPUT_OUTPUT_FILE_H_

#include <sys/stat.h>

#include <ostream>
#include <string>

#include "output/fd_stream_buf.h"

// A regular file, or a name that does not exist yet, is never truncated in place: the result goes
// to a new temporary file in the same directory, which replaces the file only once it is complete
// and on disk. A symbolic link keeps being a link; the file it points to is replaced. Anything
// else (a terminal, a pipe, /dev/stdout, /dev/null) is opened and written directly.
class OutputFile {
 public:
  OutputFile();
  // An output that was not committed is abandoned: its temporary file is removed and the file it
  // was to replace stays as it was.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Returns false when `path` cannot be written: the name cannot be created, an existing file is
  // not writable by this process, or its directory does not let it create the temporary file.
  bool open(const std::string& path);

  // Where the result is written, between open() and commit().
  std::ostream& stream() { return stream_; }

  // Flushes the result to the disk and puts it in place. Returns false when any step failed
  // (write, flush, fsync, close or rename); the file to be replaced then stays as it was.
  bool commit();

 private:
  bool openInPlace(const std::string& path);
  // `existing` is the file to be replaced, or null when `target` names none yet.
  bool openReplacement(const std::string& target, const struct stat* existing);
  void abandon();

  FdStreamBuf buffer_;
  std::ostream stream_;
  int fd_ = -1;
  // Both empty when the output is written in place.
  std::string target_;
  std::string temporary_;
};

#endif  // KWELP_XCONFIG_OUTPUT_OUTPUT_FILE_H_
