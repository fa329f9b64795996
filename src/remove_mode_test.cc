// End-to-end tests of the remove mode: the built tool run with -r in a scratch directory.
#include <gtest/gtest.h>

#include <string>

#include "testing/end_to_end.h"

namespace {

// A laptop configuration before the add mode ran on it.
const char kOriginal[] =
    "Section \"ServerLayout\"\n"
    "\tIdentifier \"Layout0\"\n"
    "\tInputDevice \"Touchpad0\" \"CorePointer\"\n"
    "\tInputDevice \"Keyboard0\" \"CoreKeyboard\"\n"
    "EndSection\n"
    "\n"
    "Section \"InputDevice\"\n"
    "\tIdentifier \"Touchpad0\"\n"
    "\tDriver \"korrindal\"\n"
    "EndSection\n";

// What the add mode writes for it.
const char kAdded[] =
    "Section \"ServerLayout\"\n"
    "\tIdentifier \"Layout0\"\n"
    "#\tInputDevice \"Touchpad0\" \"CorePointer\" #kwelp_LINE_COMMENTED_OUT\n"
    "\tInputDevice \"Keyboard0\" \"CoreKeyboard\"\n"
    "\tInputDevice\t\"kwelp\"\t#kwelp_LINE_ADDED\n"
    "EndSection\n"
    "\n"
    "#Section \"InputDevice\"\n"
    "#kwelp_SECTION_COMMENTED_OUT\n"
    "#\tIdentifier \"Touchpad0\"\n"
    "#\tDriver \"korrindal\"\n"
    "#EndSection\n"
    "\n"
    "Section\t\"InputDevice\"\n"
    "#kwelp_SECTION_ADDED\n"
    "\tIdentifier\t\"kwelp\"\n"
    "\tDriver\t\"kwelp\"\n"
    "\tOption\t\"Device\"\t\"/dev/input/mice\"\n"
    "\tOption\t\"SendCoreEvents\"\t\"true\"\n"
    "EndSection\n";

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
  // Each parse-and-write adds one empty line; the retired layout line keeps the blank that stood
  // before its mark.
  std::string expected = kOriginal;
  expected.replace(expected.find("\"CorePointer\"\n"), 14, "\"CorePointer\" \n");
  EXPECT_EQ(removeMode(kAdded), expected + "\n\n");
}

TEST(RemoveModeTest, GivesBackAFileWithoutMarks) {
  const char* const inputs[] = {
      kOriginal,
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
