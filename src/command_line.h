// SPDX-License-Identifier: MIT
// Choosing the mode and the two file names from the command line.
#ifndef KWELP_XCONFIG_COMMAND_LINE_H_
#define KWELP_XCONFIG_COMMAND_LINE_H_

#include <string>
#include <vector>

inline constexpr char kDefaultInputPath[] = "xorg.conf";
inline constexpr char kDefaultOutputPath[] = "xorg.conf.kwelp";

inline constexpr char kHelpOption[] = "-h";
inline constexpr char kRemoveOption[] = "-r";
inline constexpr char kCreateOption[] = "-c";
// The two long options every program is expected to know; no one names a file after them.
inline constexpr char kLongHelpOption[] = "--help";
inline constexpr char kVersionOption[] = "--version";

enum class Mode { kAdd, kRemove, kCreate, kHelp, kVersion, kUsageError };

struct CommandLine {
  Mode mode = Mode::kAdd;
  std::string inputPath = kDefaultInputPath;
  std::string outputPath = kDefaultOutputPath;
  // In Mode::kUsageError: what is wrong, and the argument it is wrong about.
  std::string usageProblem;
  std::string usageArgument;
};

// The forms are: [<infile> [<outfile>]], -r [<infile> [<outfile>]], -c [<outfile>], -h or
// --help, and --version. Only the first argument can be an option, compared whole; after -h,
// --help and --version anything is ignored. Any other argument that begins with "-" is a file
// name, but an option itself in a later place, or a name more than the form takes, is a usage
// error: the user meant something the tool would not do. `args` excludes the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

#endif  // KWELP_XCONFIG_COMMAND_LINE_H_
