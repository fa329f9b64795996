// SPDX-License-Identifier: MIT
// Writing a document to the output a run names.
#ifndef KWELP_XCONFIG_WRITE_CONFIG_H_
#define KWELP_XCONFIG_WRITE_CONFIG_H_

#include <sys/stat.h>

#include <string>

#include "config/config_file.h"

// How writing a document to a named output ended.
enum class WriteResult {
  kWritten,
  kUnchanged,    // the output is the input, which holds the document already; nothing was written
  kOpenFailed,   // the output could not be opened; nothing was written
  kWriteFailed,  // writing, flushing or putting the file in place failed
};

// Writes every line of `config` to the output named `path`, which is opened and put in place as
// output/output_file.h describes. When `input` describes the file the document was read from and
// the output is that same file (by device and inode, whatever its name), holding exactly the bytes
// to write, the file is left as it is. On either failure a regular file at `path` stays as it
// was; what a descriptor, pipe or device already took stays taken.
WriteResult writeConfig(const ConfigFile& config, const std::string& path,
                        const struct stat* input = nullptr);

#endif  // KWELP_XCONFIG_WRITE_CONFIG_H_
