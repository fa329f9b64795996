// SPDX-License-Identifier: MIT
// Inputs and outputs that name a descriptor, and closed standard streams, as a shell user meets
// them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/end_to_end.h"

namespace {

const char kConfig[] =
    "Section \"InputDevice\"\n"
    "\tIdentifier \"Touchpad0\"\n"
    "\tDriver \"korrindal\"\n"
    "EndSection\n";

// The remove mode's result for kConfig: it holds no mark, so it comes back byte for byte.
const std::string kRemoved = kConfig;

// A directory holding kConfig as in.conf, and the add and create modes' results for reference.
struct Fixture {
  Fixture() {
    dir.writeFile("in.conf", kConfig);
    EXPECT_EQ(runTool(dir.path(), {"in.conf", "added.ref"}).status, 0);
    EXPECT_EQ(runTool(dir.path(), {"-c", "created.ref"}).status, 0);
    added = dir.readFile("added.ref");
    created = dir.readFile("created.ref");
  }
  ScopedTempDir dir;
  std::string added;
  std::string created;
};

}  // namespace

// Written through the descriptor the shell set up, like any filter: earlier and later writes to
// it stay, appending appends, and the file behind it is not replaced.
TEST(DescriptorOutputTest, WritesThroughTheCallersDescriptor) {
  Fixture f;
  struct Case {
    const char* script;
    const char* file;  // what the script wrote
    std::string expected;
  } const cases[] = {
      {"echo LINE1 > app.log; \"$TOOL\" -c /dev/stdout >> app.log", "app.log",
       "LINE1\n" + f.created},
      {"{ echo BEFORE; \"$TOOL\" -r in.conf /dev/stdout; echo AFTER; } > f", "f",
       "BEFORE\n" + kRemoved + "AFTER\n"},
      {"echo LINE1 > err.log; \"$TOOL\" -r in.conf /dev/stderr 2>> err.log", "err.log",
       "LINE1\n" + kRemoved},
      {"\"$TOOL\" -r in.conf /dev/fd/1 > f", "f", kRemoved},
      {"\"$TOOL\" -r in.conf /proc/self/fd/1 > f", "f", kRemoved},
      {"\"$TOOL\" -r in.conf /proc/thread-self/fd/1 > f", "f", kRemoved},
      {"exec \"$TOOL\" -r in.conf /proc/$$/fd/1 > f", "f", kRemoved},  // the tool's own PID
      {"ln -s /dev/stdout link; \"$TOOL\" -r in.conf link > f", "f", kRemoved},
      {"echo LINE1 > g; \"$TOOL\" in.conf /dev/fd/3 3>> g", "g", "LINE1\n" + f.added},
      {"\"$TOOL\" -r in.conf /dev/stdout | cat > piped", "piped", kRemoved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const ToolResult result = runShell(f.dir.path(), c.script);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(f.dir.readFile(c.file), c.expected);
    EXPECT_EQ(f.dir.readFile("in.conf"), kConfig);
    f.dir.writeFile(c.file, "");
  }
}

// A descriptor the tool was not started with open for writing is not the caller's output: closed,
// read-only, or taken by the tool itself for its input. Nothing is written anywhere.
TEST(DescriptorOutputTest, RefusesADescriptorNotOpenForWritingAtStart) {
  struct Case {
    const char* script;
    const char* err;
  } const cases[] = {
      {"\"$TOOL\" in.conf /dev/fd/3",
       "Failed to open new xorg.conf file: /dev/fd/3: a descriptor not open for writing at "
       "start\n"},
      {"\"$TOOL\" -r in.conf /proc/self/fd/3",
       "Failed to open new xorg.conf file: /proc/self/fd/3: a descriptor not open for writing at "
       "start\n"},
      {"\"$TOOL\" in.conf /dev/stdout >&-",
       "Failed to open new xorg.conf file: /dev/stdout: a descriptor not open for writing at "
       "start\n"},
      {"\"$TOOL\" in.conf /dev/stdout 1< in.conf",
       "Failed to open new xorg.conf file: /dev/stdout: a descriptor not open for writing at "
       "start\n"},
      {"\"$TOOL\" in.conf /dev/fd/3 3< in.conf",
       "Failed to open new xorg.conf file: /dev/fd/3: a descriptor not open for writing at "
       "start\n"},
      {"\"$TOOL\" in.conf /dev/fd/0 <&-",
       "Failed to open new xorg.conf file: /dev/fd/0: a descriptor not open for writing at "
       "start\n"},
      {"\"$TOOL\" -c /dev/stdout >&-",
       "Failed to create xorg.conf file: /dev/stdout: a descriptor not open for writing at "
       "start\n"},
      // Another process's descriptor, or another link of /proc, is never followed to its file.
      {"\"$TOOL\" -r in.conf /proc/$$/fd/1", "Failed to open new xorg.conf file: /proc/"},
      {"\"$TOOL\" -r in.conf /proc/self/exe",
       "Failed to open new xorg.conf file: /proc/self/exe: a link of /proc that names no file "
       "here\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ScopedTempDir dir;
    dir.writeFile("in.conf", kConfig);
    const ToolResult result = runShell(dir.path(), c.script);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;  // the name, or the start of it
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    EXPECT_EQ(dir.readFile("in.conf"), kConfig);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.conf"});
  }
}

// A descriptor name as the input is read through that descriptor, whatever it is, when the tool
// was started with it open for reading; otherwise it is an input that cannot be opened, and
// nothing is written, whatever now stands in its place.
TEST(DescriptorOutputTest, ReadsADescriptorOnlyWhenItWasOpenForReadingAtStart) {
  constexpr char kStdinNotReadable[] =
      "Failed to open xorg.conf file: /dev/stdin: a descriptor not open for reading at start\n";
  Fixture f;
  struct Case {
    const char* script;
    int status;
    const char* err;
    std::string output;  // out.conf afterwards
  } const cases[] = {
      {"\"$TOOL\" /dev/stdin out.conf < in.conf", 0, "", f.added},
      {"cat in.conf | \"$TOOL\" /dev/fd/0 out.conf", 0, "", f.added},
      {"\"$TOOL\" /dev/fd/3 out.conf 3< in.conf", 0, "", f.added},
      {"\"$TOOL\" /dev/stdin out.conf <&-", 1, kStdinNotReadable, "old\n"},
      {"\"$TOOL\" /dev/stdin out.conf 0>>in.conf", 1, kStdinNotReadable, "old\n"},
      {"\"$TOOL\" /dev/fd/3 out.conf", 1,
       "Failed to open xorg.conf file: /dev/fd/3: a descriptor not open for reading at start\n",
       "old\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    f.dir.writeFile("in.conf", kConfig);
    f.dir.writeFile("out.conf", "old\n");
    const ToolResult result = runShell(f.dir.path(), c.script);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(f.dir.readFile("in.conf"), kConfig);
    EXPECT_EQ(f.dir.readFile("out.conf"), c.output);
  }
}

// A closed standard stream stays taken (by /dev/null), so neither the input nor the output can
// take its number and receive what was meant for the stream.
TEST(DescriptorOutputTest, ClosedStandardStreamsStayClosedToFiles) {
  Fixture f;
  struct Case {
    const char* script;
    int status;
    std::string input;  // in.conf afterwards
  } const cases[] = {
      {"\"$TOOL\" in.conf in.conf <&-", 0, f.added},
      {"\"$TOOL\" in.conf in.conf >&-", 0, f.added},
      {"\"$TOOL\" in.conf in.conf 2>&-", 0, f.added},
      {"\"$TOOL\" in.conf /dev/stderr 2>&-", 1, kConfig},
      {"\"$TOOL\" -r in.conf no/such/dir 2>&-", 1, kConfig},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    f.dir.writeFile("in.conf", kConfig);
    const ToolResult result = runShell(f.dir.path(), c.script);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(f.dir.readFile("in.conf"), c.input);
    EXPECT_EQ(f.dir.list(), (std::vector<std::string>{"added.ref", "created.ref", "in.conf"}));
  }
}

TEST(DescriptorOutputTest, HelpThatCannotBeWrittenFailsSilently) {
  ScopedTempDir dir;
  const ToolResult result = runShell(dir.path(), "\"$TOOL\" -h > /dev/full");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(dir.list().empty());
}
