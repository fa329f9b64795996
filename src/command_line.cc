// SPDX-License-Identifier: MIT
// Choosing the mode and the two file names from the command line.
#include "command_line.h"

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  if (args.empty()) {
    return result;
  }
  // Index of the first file name: after the option, if the first argument is one.
  std::size_t next = 1;
  if (args[0] == kHelpOption || args[0] == kLongHelpOption) {
    result.mode = Mode::kHelp;
    return result;
  } else if (args[0] == kVersionOption) {
    result.mode = Mode::kVersion;
    return result;
  } else if (args[0] == kRemoveOption) {
    result.mode = Mode::kRemove;
  } else if (args[0] == kCreateOption) {
    result.mode = Mode::kCreate;
  } else {
    next = 0;
  }
  // The create mode reads no file: its one name is the output.
  if (result.mode != Mode::kCreate && next < args.size()) {
    result.inputPath = args[next++];
  }
  if (next < args.size()) {
    result.outputPath = args[next];
  }
  return result;
}
