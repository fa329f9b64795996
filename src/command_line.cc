// SPDX-License-Identifier: MIT
// Choosing the mode and the two file names from the command line.
#include "command_line.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

// What is wrong, as the usage error says it.
constexpr char kOptionNotFirst[] = "an option must come first";
constexpr char kAddTakesTwo[] = "the add mode takes two file names";
constexpr char kRemoveTakesTwo[] = "-r takes two file names";
constexpr char kCreateTakesOne[] = "-c takes one file name";

bool isOption(const std::string& arg) {
  constexpr const char* kOptions[] = {kHelpOption, kRemoveOption, kCreateOption, kLongHelpOption,
                                      kVersionOption};
  return std::any_of(std::begin(kOptions), std::end(kOptions),
                     [&arg](const char* option) { return arg == option; });
}

CommandLine usageError(const char* problem, const std::string& argument) {
  CommandLine result;
  result.mode = Mode::kUsageError;
  result.usageProblem = problem;
  result.usageArgument = argument;
  return result;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  if (args.empty()) {
    return result;
  }
  const std::string& first = args[0];
  if (first == kHelpOption || first == kLongHelpOption) {
    result.mode = Mode::kHelp;
    return result;
  }
  if (first == kVersionOption) {
    result.mode = Mode::kVersion;
    return result;
  }
  // The file names start after the option, if the first argument is one.
  std::size_t firstName = 1;
  std::size_t mostNames = 2;
  const char* tooMany = kRemoveTakesTwo;
  if (first == kRemoveOption) {
    result.mode = Mode::kRemove;
  } else if (first == kCreateOption) {
    result.mode = Mode::kCreate;
    mostNames = 1;
    tooMany = kCreateTakesOne;
  } else {
    firstName = 0;
    tooMany = kAddTakesTwo;
  }
  // The first argument found wrong is the one named.
  for (std::size_t i = firstName; i < args.size(); ++i) {
    if (isOption(args[i])) {
      return usageError(kOptionNotFirst, args[i]);
    }
    if (i - firstName >= mostNames) {
      return usageError(tooMany, args[i]);
    }
  }
  std::size_t next = firstName;
  // The create mode reads no file: its one name is the output.
  if (result.mode != Mode::kCreate && next < args.size()) {
    result.inputPath = args[next++];
  }
  if (next < args.size()) {
    result.outputPath = args[next];
  }
  return result;
}
