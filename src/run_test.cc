// SPDX-License-Identifier: MIT
// End-to-end tests: the built tool run in a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "testing/added_texts.h"
#include "testing/end_to_end.h"

namespace {

std::string helpText(const std::string& program) {
  const std::string indent = "       ";
  return "Usage: " + program + " [<infile> [<outfile>]]\n" +  //
         indent + program + " -r [<infile> [<outfile>]]\n" +  //
         indent + program + " -c [<outfile>]\n" +             //
         indent + program + " -h|--help\n" +                  //
         indent + program + " --version\n" +
         "Defaults: <infile> xorg.conf, <outfile> xorg.conf.kwelp, both in the current directory.\n"
         "\n"
         "  (no option)  add: retire korrindal's sections and add kwelp's\n"
         "  -r           remove: take the tool's marked edits back out\n"
         "  -c           create: write a new <outfile> with the tool's three sections\n"
         "  -h, --help   show this text\n"
         "  --version    show the name and version\n";
}

// What tells one file from another and whether it was written: its inode, its modification time
// and its bytes.
struct FileState {
  ino_t inode = 0;
  long long seconds = 0;
  long nanoseconds = 0;
  std::string bytes;

  bool operator==(const FileState&) const = default;
};

std::map<std::string, FileState> dirState(const ScopedTempDir& dir) {
  std::map<std::string, FileState> files;
  for (const std::string& name : dir.list()) {
    struct stat status {};
    EXPECT_EQ(lstat((dir.path() / name).c_str(), &status), 0) << name;
    files[name] = {status.st_ino, static_cast<long long>(status.st_mtim.tv_sec),
                   status.st_mtim.tv_nsec, dir.readFile(name)};
  }
  return files;
}

}  // namespace

TEST(RunTest, HelpNamesTheProgramAsInvokedAndTouchesNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-h"}, std::vector<std::string>{"-h", "in", "out"},
        std::vector<std::string>{"--help", "in", "out"}}) {
    ScopedTempDir dir;
    const ToolResult result = runTool(dir.path(), args, "./some/kx");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, helpText("./some/kx"));
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(dir.list().empty());
  }
}

// Every form the tool takes, and every command line it refuses, run in a directory that holds an
// input, an existing output and the user's own file. A refused command line gets one line on
// standard error and status 2, and leaves every file as it was, down to its inode and time.
TEST(RunTest, TakesItsFormsAndRefusesAnythingElseTouchingNothing) {
  const std::string added = std::string(kPlainConfig) + "\n" + kAllSections;
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;      // The whole of standard error.
    const char* written;  // The one file written, or nothing.
    std::string writtenText;
  } const cases[] = {
      {{}, 0, "", "xorg.conf.kwelp", added},
      {{"in.conf"}, 0, "", "xorg.conf.kwelp", added},
      {{"in.conf", "new.conf"}, 0, "", "new.conf", added},
      {{"in.conf", "./-r"}, 0, "", "-r", added},  // how a file called -r is named
      {{"-r"}, 0, "", "xorg.conf.kwelp", kPlainConfig},
      {{"-r", "in.conf"}, 0, "", "xorg.conf.kwelp", kPlainConfig},
      {{"-r", "in.conf", "new.conf"}, 0, "", "new.conf", kPlainConfig},
      {{"-c"}, 0, "", "xorg.conf.kwelp", kAllSections},
      {{"-c", "new.conf"}, 0, "", "new.conf", kAllSections},
      {{"-h", "in.conf", "-r"}, 0, "", nullptr, ""},
      {{"--help"}, 0, "", nullptr, ""},
      {{"--version", "-c", "new.conf", "more"}, 0, "", nullptr, ""},
      {{"in.conf", "out.conf", "new.conf"},
       2,
       "kwelp-xconfig: the add mode takes two file names: new.conf (see kwelp-xconfig --help)\n",
       nullptr,
       ""},
      {{"-r", "in.conf", "out.conf", "new.conf"},
       2,
       "kwelp-xconfig: -r takes two file names: new.conf (see kwelp-xconfig --help)\n",
       nullptr,
       ""},
      // The usage line once invited this: the user's own file would have been replaced.
      {{"-c", "mine.conf", "new.conf"},
       2,
       "kwelp-xconfig: -c takes one file name: new.conf (see kwelp-xconfig --help)\n",
       nullptr,
       ""},
      // Meant as a remove, this once wrote the add mode's result to a file called -r.
      {{"in.conf", "-r"},
       2,
       "kwelp-xconfig: an option must come first: -r (see kwelp-xconfig --help)\n",
       nullptr,
       ""},
      {{"in.conf", "out.conf", "-c"},
       2,
       "kwelp-xconfig: an option must come first: -c (see kwelp-xconfig --help)\n",
       nullptr,
       ""},
      {{"in.conf", "-h"},
       2,
       "kwelp-xconfig: an option must come first: -h (see kwelp-xconfig --help)\n",
       nullptr,
       ""},
      {{"-r", "--help"},
       2,
       "kwelp-xconfig: an option must come first: --help (see kwelp-xconfig --help)\n",
       nullptr,
       ""},
      {{"-c", "--version"},
       2,
       "kwelp-xconfig: an option must come first: --version (see kwelp-xconfig --help)\n",
       nullptr,
       ""},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += "[" + arg + "]";
    SCOPED_TRACE(joined);
    ScopedTempDir dir;
    dir.writeFile("xorg.conf", kPlainConfig);
    dir.writeFile("in.conf", kPlainConfig);
    dir.writeFile("out.conf", "old output\n");
    dir.writeFile("mine.conf", "the user's own\n");
    const std::map<std::string, FileState> before = dirState(dir);
    const ToolResult result = runTool(dir.path(), c.args, "kwelp-xconfig");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    if (c.status == 2) {
      EXPECT_EQ(result.out, "");
    }
    std::map<std::string, FileState> after = dirState(dir);
    if (c.written != nullptr) {
      ASSERT_TRUE(after.contains(c.written));
      EXPECT_EQ(after[c.written].bytes, c.writtenText);
      after.erase(c.written);
    }
    EXPECT_EQ(after, before);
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
      {{"-h"}, "Usage: kx [<infil", ""},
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
