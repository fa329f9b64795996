// SPDX-License-Identifier: MIT
// Writing a document to the output a run names.
#include "write_config.h"

#include "output/output_file.h"

WriteResult writeConfig(const ConfigFile& config, const std::string& path) {
  OutputFile output;
  if (!output.open(path)) {
    return WriteResult::kOpenFailed;
  }
  if (!config.write(output.stream()) || !output.commit()) {
    return WriteResult::kWriteFailed;
  }
  return WriteResult::kWritten;
}
