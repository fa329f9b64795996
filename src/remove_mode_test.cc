// SPDX-License-Identifier: MIT
// End-to-end tests of the remove mode: the built tool run with -r in a scratch directory.
#include <gtest/gtest.h>

#include <string>

#include "testing/added_texts.h"
#include "testing/end_to_end.h"

namespace {

// Runs `-r in.conf back.conf` on `input`, expects a clean run and returns the file written.
std::string removeMode(const std::string& input) {
  ScopedTempDir dir;
  dir.writeFile("in.conf", input);
  const ToolResult result = runTool(dir.path(), {"-r", "in.conf", "back.conf"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.readFile("in.conf"), input);
  return dir.readFile("back.conf");
}

}  // namespace

TEST(RemoveModeTest, TakesTheAddRunBackOut) {
  // Each parse-and-write adds one empty line.
  EXPECT_EQ(removeMode(kLaptopAdded), std::string(kLaptopRestored) + "\n\n");
}

// The add mode and then the remove mode, each run by the tool on the file the other wrote.
TEST(RemoveModeTest, UndoesTheAddModeRunByTheTool) {
  struct Case {
    const char* name;
    const char* input;
    const char* back;  // Without the two empty lines that the two runs add.
  } const cases[] = {
      {"the laptop file", kLaptop, kLaptopRestored},
      {"indented keyword lines, the user's commented-out section after them",
       "Section \"ServerLayout\"\n"
       "\tInputDevice \"Pad\" \"CorePointer\"\n"
       "EndSection\n"
       "  Section \"InputDevice\"\n"
       "    Identifier \"Pad\"\n"
       "    Driver \"korrindal\"\t\n"
       "  EndSection\n"
       "# Section \"InputDevice\"\n"
       "#   Driver \"mouse\"\n"
       "# EndSection\n",
       "Section \"ServerLayout\"\n"
       "\tInputDevice \"Pad\" \"CorePointer\" \n"
       "EndSection\n"
       "  Section \"InputDevice\"\n"
       "    Identifier \"Pad\"\n"
       "    Driver \"korrindal\"\n"
       "  EndSection\n"
       "# Section \"InputDevice\"\n"
       "#   Driver \"mouse\"\n"
       "# EndSection\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    dir.writeFile("xorg.conf", c.input);
    const ToolResult add = runTool(dir.path(), {"xorg.conf", "added.conf"});
    EXPECT_EQ(add.status, 0);
    const ToolResult remove = runTool(dir.path(), {"-r", "added.conf", "back.conf"});
    EXPECT_EQ(remove.status, 0);
    EXPECT_EQ(remove.out + remove.err, "");
    EXPECT_EQ(dir.readFile("back.conf"), std::string(c.back) + "\n\n");
  }
}

TEST(RemoveModeTest, GivesBackAFileWithoutMarks) {
  const char* const inputs[] = {
      kLaptop,
      "",
      "# only a comment",  // no final line break
      "Section \"Files\"\r\n\tFontPath \"/usr/share/fonts\"  \r\nEndSection\r\n",
      "  Section \"InputDevice\"\n# Section \"Device\"\n    EndSection\t\n\n\xc3\xa9\xff\n",
  };
  for (const char* input : inputs) {
    EXPECT_EQ(removeMode(input), std::string(input) + "\n") << input;
  }
}

// Mark texts count wherever they stand, also in the user's comments; only the case must match.
TEST(RemoveModeTest, ActsOnMarkTextInTheUsersComments) {
  const char input[] =
      "# Lines ending in kwelp_LINE_ADDED were written by the tool.\n"
      "# kwelp_line_added in small letters is no mark.\n"
      "Section \"ServerLayout\"\n"
      "\tIdentifier \"Layout0\"\n"
      "\tInputDevice \"Mouse0\" \"CorePointer\" # kwelp_LINE_COMMENTED_OUT once\n"
      "\tInputDevice \"Pad0\" # was # kwelp_LINE_COMMENTED_OUT # here\n"
      "EndSection\n"
      "Section \"Files\"\n"
      "\t# this section says kwelp_SECTION_ADDED\n"
      "\tFontPath \"/usr/share/fonts\"\n"
      "EndSection\n";
  const char expected[] =
      "# kwelp_line_added in small letters is no mark.\n"
      "Section \"ServerLayout\"\n"
      "\tIdentifier \"Layout0\"\n"
      "\tInputDevice \"Mouse0\" \"CorePointer\" # kwelp_LINE_COMMENTED_OUT once\n"
      " was # kwelp_LINE_COMMENTED_OUT \n"
      "EndSection\n"
      "\n";
  EXPECT_EQ(removeMode(input), expected);
}
