// SPDX-License-Identifier: MIT
// End-to-end tests: the built tool run in a scratch directory.
#include <gtest/gtest.h>

#include "testing/end_to_end.h"

namespace {

const char kHelpTail[] =
    " [OPTION] <infile> <outfile>\n"
    "\tinfile:  The file to be processed. Default = xorg.conf\n"
    "\toutfile: The file where the results are stored. Default = xorg.conf.kwelp\n"
    "\n"
    "Options:\n"
    "\t-h: Show Help Options\n"
    "\t-r: Remove All Korrindal Specific Lines and Sections\n"
    "\t-c: Create xorg.conf file with Korrindal Section. note: <infile> is not needed\n";

}  // namespace

TEST(RunTest, HelpNamesTheProgramAsInvokedAndTouchesNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-h"}, std::vector<std::string>{"-h", "in", "out"},
        std::vector<std::string>{"--help", "in", "out"}}) {
    ScopedTempDir dir;
    const ToolResult result = runTool(dir.path(), args, "./some/kx");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string("Usage: ./some/kx") + kHelpTail);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(dir.list().empty());
  }
}

TEST(RunTest, VersionIsOneLineWithTheInstalledNameAndTouchesNothing) {
  ScopedTempDir dir;
  dir.writeFile("xorg.conf", kPlainConfig);
  const ToolResult result = runTool(dir.path(), {"--version", "xorg.conf", "out"}, "./some/kx");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "kwelp-xconfig " KWELP_XCONFIG_VERSION "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"xorg.conf"});
}

// A file-size limit on the standard streams fails the run with status 1; the signal that it
// raises by default would end the process before any output is opened.
TEST(RunTest, StandardStreamPastAFileSizeLimitFailsTheRun) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
    const char* err;
  } const cases[] = {
      {{"-h"}, "Usage: kx [OPTION", ""},
      {{"missing.conf"}, "", "Failed to open xo"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    ToolOptions options;
    options.programName = "kx";
    options.fileSizeLimit = 17;
    const ToolResult result = runTool(dir.path(), c.args, options);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(dir.list().empty());
  }
}

TEST(RunTest, DefaultsToXorgConfInTheCurrentDirectory) {
  ScopedTempDir dir;
  dir.writeFile("xorg.conf", kPlainConfig);
  const ToolResult result = runTool(dir.path(), {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(dir.exists("xorg.conf.kwelp"));
  EXPECT_EQ(dir.readFile("xorg.conf"), kPlainConfig);
}

TEST(RunTest, OptionInSecondPlaceIsTheOutputName) {
  ScopedTempDir dir;
  dir.writeFile("in", kPlainConfig);
  const ToolResult result = runTool(dir.path(), {"in", "-h", "ignored"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(dir.exists("-h"));
  EXPECT_FALSE(dir.exists("ignored"));
}

TEST(RunTest, SameNameForInputAndOutputReplacesTheFile) {
  ScopedTempDir dir;
  dir.writeFile("xorg.conf", "A\nB");
  const ToolResult result = runTool(dir.path(), {"-r", "xorg.conf", "xorg.conf"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.readFile("xorg.conf"), "A\nB");
}

TEST(RunTest, RemoveModeReadsTheNamedFileIntoTheDefaultOutput) {
  ScopedTempDir dir;
  dir.writeFile("mine.conf", "A\nB\n");
  const ToolResult result = runTool(dir.path(), {"-r", "mine.conf"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.readFile("xorg.conf.kwelp"), "A\nB\n");
}
