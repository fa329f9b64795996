// SPDX-License-Identifier: MIT
// Tests of the choice of mode and file names.
#include "command_line.h"

#include <gtest/gtest.h>

namespace {

const char* modeName(Mode mode) {
  switch (mode) {
    case Mode::kAdd:
      return "add";
    case Mode::kRemove:
      return "remove";
    case Mode::kCreate:
      return "create";
    case Mode::kHelp:
      return "help";
    case Mode::kVersion:
      return "version";
  }
  return "?";
}

}  // namespace

TEST(CommandLineTest, ChoosesModeAndFileNames) {
  struct Case {
    std::vector<std::string> args;
    const char* mode;
    const char* input;
    const char* output;
  } const cases[] = {
      {{}, "add", "xorg.conf", "xorg.conf.kwelp"},
      {{"in"}, "add", "in", "xorg.conf.kwelp"},
      {{"in", "out"}, "add", "in", "out"},
      {{"in", "out", "extra"}, "add", "in", "out"},
      {{"in", "-h"}, "add", "in", "-h"},  // an option after the first place is a file name
      {{"-h"}, "help", "xorg.conf", "xorg.conf.kwelp"},
      {{"-h", "in", "out"}, "help", "xorg.conf", "xorg.conf.kwelp"},
      {{"-r"}, "remove", "xorg.conf", "xorg.conf.kwelp"},
      {{"-r", "in"}, "remove", "in", "xorg.conf.kwelp"},
      {{"-r", "in", "out", "extra"}, "remove", "in", "out"},
      {{"-r", "-c"}, "remove", "-c", "xorg.conf.kwelp"},
      {{"-c"}, "create", "xorg.conf", "xorg.conf.kwelp"},
      {{"-c", "out"}, "create", "xorg.conf", "out"},
      {{"-c", "out", "ignored"}, "create", "xorg.conf", "out"},
      {{"--help"}, "help", "xorg.conf", "xorg.conf.kwelp"},
      {{"--help", "in", "out"}, "help", "xorg.conf", "xorg.conf.kwelp"},
      {{"--version"}, "version", "xorg.conf", "xorg.conf.kwelp"},
      {{"--version", "in", "out"}, "version", "xorg.conf", "xorg.conf.kwelp"},
      {{"in", "--version"}, "add", "in", "--version"},
      {{"-r", "--help"}, "remove", "--help", "xorg.conf.kwelp"},
      // Anything else that begins with a hyphen is an input file name.
      {{"--help=x"}, "add", "--help=x", "xorg.conf.kwelp"},
      {{"--versio"}, "add", "--versio", "xorg.conf.kwelp"},
      {{"--Version"}, "add", "--Version", "xorg.conf.kwelp"},
      {{"-hh"}, "add", "-hh", "xorg.conf.kwelp"},
      {{"-x", "out"}, "add", "-x", "out"},
      {{"-R"}, "add", "-R", "xorg.conf.kwelp"},
      {{""}, "add", "", "xorg.conf.kwelp"},
  };
  for (const Case& c : cases) {
    const CommandLine result = parseCommandLine(c.args);
    std::string joined;
    for (const std::string& arg : c.args) joined += "[" + arg + "]";
    SCOPED_TRACE(joined);
    EXPECT_STREQ(modeName(result.mode), c.mode);
    EXPECT_EQ(result.inputPath, c.input);
    EXPECT_EQ(result.outputPath, c.output);
  }
}
