// SPDX-License-Identifier: MIT
// Tests of the choice of mode and file names.
#include "command_line.h"

#include <gtest/gtest.h>

namespace {

// Gives the mode as a word, so a failed check prints "remove" and not a bare enum value. The
// switch has no default, which lets a compiler that warns about unhandled enumerators point out a
// mode added later without a word here.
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
    case Mode::kUsageError:
      return "usage error";
  }
  // Reached only by a value outside the enumerators; no row expects "?", so such a mode fails its
  // check.
  return "?";
}

}  // namespace

TEST(CommandLineTest, ChoosesModeAndFileNames) {
  struct Case {
    std::vector<std::string> args;
    const char* mode;
    // The default stays here in the help, version and create rows: parsing returns before reading
    // names in the first two, and create fills in only the output path.
    const char* input;
    const char* output;
  } const cases[] = {
      {{}, "add", "xorg.conf", "xorg.conf.kwelp"},
      {{"in"}, "add", "in", "xorg.conf.kwelp"},
      {{"in", "out"}, "add", "in", "out"},
      {{"-h"}, "help", "xorg.conf", "xorg.conf.kwelp"},
      {{"-h", "in", "out", "-r"}, "help", "xorg.conf", "xorg.conf.kwelp"},  // the rest ignored
      {{"-r"}, "remove", "xorg.conf", "xorg.conf.kwelp"},
      {{"-r", "in"}, "remove", "in", "xorg.conf.kwelp"},
      {{"-r", "in", "out"}, "remove", "in", "out"},
      {{"-c"}, "create", "xorg.conf", "xorg.conf.kwelp"},
      {{"-c", "out"}, "create", "xorg.conf", "out"},
      {{"--help"}, "help", "xorg.conf", "xorg.conf.kwelp"},
      {{"--help", "in", "out", "more"}, "help", "xorg.conf", "xorg.conf.kwelp"},
      {{"--version"}, "version", "xorg.conf", "xorg.conf.kwelp"},
      {{"--version", "-c", "in", "out"}, "version", "xorg.conf", "xorg.conf.kwelp"},
      // Anything else that begins with a hyphen is a file name, in any place.
      {{"--help=x"}, "add", "--help=x", "xorg.conf.kwelp"},
      {{"--versio"}, "add", "--versio", "xorg.conf.kwelp"},
      {{"--Version"}, "add", "--Version", "xorg.conf.kwelp"},
      {{"-hh"}, "add", "-hh", "xorg.conf.kwelp"},
      {{"-x", "out"}, "add", "-x", "out"},
      {{"-R"}, "add", "-R", "xorg.conf.kwelp"},
      {{"in", "./-r"}, "add", "in", "./-r"},
      {{"-r", "-", "-C"}, "remove", "-", "-C"},
      {{"-c", "--"}, "create", "xorg.conf", "--"},
      {{""}, "add", "", "xorg.conf.kwelp"},
  };
  for (const Case& c : cases) {
    const CommandLine result = parseCommandLine(c.args);
    std::string joined;
    // The brackets keep an empty argument visible: {""} is traced as "[]", while no arguments at
    // all give an empty trace.
    for (const std::string& arg : c.args) joined += "[" + arg + "]";
    SCOPED_TRACE(joined);
    // Both sides are C strings, so the characters must be compared; EXPECT_EQ would compare the
    // pointers.
    EXPECT_STREQ(modeName(result.mode), c.mode);
    EXPECT_EQ(result.inputPath, c.input);
    EXPECT_EQ(result.outputPath, c.output);
  }
}

// A name more than the form takes, or an option past the first place, is what a user who meant
// something else types; the first such argument is named.
TEST(CommandLineTest, RefusesWhatNoFormTakes) {
  // The rows also pin the order of the checks. With "in", "out", "extra", "-r", index 2 already
  // exceeds the two names allowed, so "extra" is reported and "-r" is never reached. With "-c",
  // "out", "-r", the last argument is both an option and a second name; the option test runs first
  // and decides the message.
  struct Case {
    std::vector<std::string> args;
    const char* problem;
    const char* argument;
  } const cases[] = {
      {{"in", "out", "extra"}, "the add mode takes two file names", "extra"},
      {{"in", "out", "extra", "-r"}, "the add mode takes two file names", "extra"},
      {{"-r", "in", "out", "extra"}, "-r takes two file names", "extra"},
      {{"-c", "mine.conf", "new.conf"}, "-c takes one file name", "new.conf"},
      {{"in", "-r"}, "an option must come first", "-r"},
      {{"in", "-h"}, "an option must come first", "-h"},
      {{"in", "out", "-c"}, "an option must come first", "-c"},
      {{"in", "--help"}, "an option must come first", "--help"},
      {{"in", "--version"}, "an option must come first", "--version"},
      {{"-r", "-c"}, "an option must come first", "-c"},
      {{"-r", "-r"}, "an option must come first", "-r"},
      {{"-c", "-h"}, "an option must come first", "-h"},
      {{"-c", "out", "-r"}, "an option must come first", "-r"},
  };
  for (const Case& c : cases) {
    const CommandLine result = parseCommandLine(c.args);
    std::string joined;
    for (const std::string& arg : c.args) joined += "[" + arg + "]";
    SCOPED_TRACE(joined);
    EXPECT_STREQ(modeName(result.mode), "usage error");
    // The expected texts are spelled out in the rows, so rewording a message in the parser means
    // changing them here too.
    EXPECT_EQ(result.usageProblem, c.problem);
    EXPECT_EQ(result.usageArgument, c.argument);
  }
}
