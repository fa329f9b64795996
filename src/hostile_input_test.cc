// SPDX-License-Identifier: MIT
// End-to-end runs on inputs no configuration file should hold: every byte passes through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/added_texts.h"
#include "testing/end_to_end.h"
#include "testing/same_bytes.h"

namespace {

struct Input {
  const char* name;
  std::string bytes;
};

std::vector<Input> hostileInputs() {
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) {
    everyByte += static_cast<char>(byte);
  }
  return {
      {"NUL bytes", std::string("Section \"Files\"\0\n\0\0\nEndSection\0\n", 32)},
      {"every byte value", everyByte},
      {"CRLF line ends", "Section \"Files\"\r\n\tFontPath \"x\"\r\nEndSection\r\n"},
      {"no final line break", "Section \"Files\"\nEndSection"},
      {"lines of only #", "#\n##\n###\n#"},
      {"unclosed section", "Section \"InputDevice\"\n\tIdentifier \"x\""},
      {"stray EndSection lines", "EndSection\nEndSection\n"},
      {"a 16 MB line", std::string(16 << 20, 'x')},
  };
}

}  // namespace

// None of these inputs holds a mark, so the remove mode gives each back byte for byte; the add mode
// keeps it whole, and a line break, ahead of what it appends.
TEST(HostileInputTest, PassesEveryByteThrough) {
  for (const Input& input : hostileInputs()) {
    SCOPED_TRACE(input.name);
    ScopedTempDir dir;
    dir.writeFile("in", input.bytes);

    const ToolResult removed = runTool(dir.path(), {"-r", "in", "out"});
    EXPECT_EQ(removed.status, 0);
    EXPECT_EQ(removed.err, "");
    EXPECT_TRUE(sameBytes(dir.readFile("out"), input.bytes));

    const ToolResult added = runTool(dir.path(), {"in", "out"});
    EXPECT_EQ(added.status, 0);
    EXPECT_EQ(added.err, "");
    const std::string kept = input.bytes + "\n";
    EXPECT_TRUE(sameBytes(dir.readFile("out").substr(0, kept.size()), kept));
  }
}

// Thousands of sections and lines carrying marks: the remove mode takes every one back out, and
// the add mode refuses the file, in which nothing is left to do.
TEST(HostileInputTest, HandlesThousandsOfMarks) {
  const int kCopies = 2000;
  std::string input;
  std::string expected;
  for (int copy = 0; copy < kCopies; ++copy) {
    input += kLaptopAdded;
    expected += kLaptop;
    expected += "\n";  // the empty line that stood before the appended section
  }
  // The line break after the last appended section goes with it.
  expected.pop_back();
  ScopedTempDir dir;
  dir.writeFile("in", input);

  const ToolResult removed = runTool(dir.path(), {"-r", "in", "out"});
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.err, "");
  EXPECT_TRUE(sameBytes(dir.readFile("out"), expected));

  const ToolResult added = runTool(dir.path(), {"in", "again"});
  EXPECT_EQ(added.status, 1);
  EXPECT_EQ(added.err, "");
  EXPECT_FALSE(dir.exists("again"));
}
