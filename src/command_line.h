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

enum class Mode { kAdd, kRemove, kCreate, kHelp, kVersion };

struct CommandLine {
  Mode mode = Mode::kAdd;
  std::string inputPath = kDefaultInputPath;
  std::string outputPath = kDefaultOutputPath;
};

// Only the first argument can be an option, compared whole; every other argument is a file name
// by position, and arguments past those the mode uses are ignored. `args` excludes the program
// name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

#endif  // KWELP_XCONFIG_COMMAND_LINE_H_
