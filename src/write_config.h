// SPDX-License-Identifier: MIT
// Writing a document to the output a run names.
#ifndef KWELP_XCONFIG_WRITE_CONFIG_H_
#define KWELP_XCONFIG_WRITE_CONFIG_H_

#include <string>

#include "config/config_file.h"
#include "input/input_file.h"
#include "posix/status.h"

// How writing a document to a named output ended.
enum class WriteResult {
  kWritten,
  kUnchanged,    // the output is the input, which holds the document already; nothing was written
  kOpenFailed,   // the output could not be opened; nothing was written
  kWriteFailed,  // writing, flushing or putting the file in place failed
};

// The end, and for the two failures why.
struct WriteOutcome {
  WriteResult result;
  Status reason;
};

// Writes every line of `config` to the output named `path`, which is opened and put in place as
// output/output_file.h describes. `input` is the file the document was read from, if any.
// - In place (the output name is the input's, or its lookup ends at the same name in the same
//   directory), the output must be the very file that was read, by device and inode: otherwise,
//   or when it is missing, nothing is written and the output cannot be opened (it is "not the
//   file that was read"). So what is replaced, and whose attributes the result takes, is what was
//   read, whatever was renamed between the two lookups.
// - When the output is the file read, whatever its name, and holds exactly the bytes to write,
//   the file is left as it is.
// Every failure to render or write the document, one to allocate memory included, is a failed
// write. On either failure a regular file at `path` stays as it was; what a descriptor, pipe or
// device already took stays taken.
WriteOutcome writeConfig(const ConfigFile& config, const std::string& path,
                         const InputFile* input = nullptr);

#endif  // KWELP_XCONFIG_WRITE_CONFIG_H_
