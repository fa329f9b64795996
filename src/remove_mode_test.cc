// SPDX-License-Identifier: MIT
// End-to-end tests of the remove mode: the built tool run with -r in a scratch directory.
#include <gtest/gtest.h>

#include <string>

#include "testing/added_texts.h"
#include "testing/end_to_end.h"

namespace {

// Runs `-r in.conf back.conf` on `input`, expects a clean run and returns the file written.
std::string removeMode(const std::string& input) {
  // Each call works in its own scratch directory, so one case never reads a back.conf left by the
  // case before it.
  ScopedTempDir dir;
  dir.writeFile("in.conf", input);
  const ToolResult result = runTool(dir.path(), {"-r", "in.conf", "back.conf"});
  // These checks are EXPECT and not ASSERT because googletest's ASSERT macros return without a
  // value, which a function returning a string does not allow. After a failed check the run
  // therefore goes on to read back.conf.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  // The output has a name of its own, so the input must still hold the same bytes after the run.
  EXPECT_EQ(dir.readFile("in.conf"), input);
  return dir.readFile("back.conf");
}

}  // namespace

// This starts from a fixed text instead of the add mode's output. If both modes changed their
// marks in the same way, the round trip below could still pass, while this comparison would not.
TEST(RemoveModeTest, TakesTheAddRunBackOut) { EXPECT_EQ(removeMode(kLaptopAdded), kLaptop); }

// The add mode and then the remove mode, each run by the tool on the file the other wrote, give
// back the file byte for byte.
TEST(RemoveModeTest, UndoesTheAddModeExactly) {
  struct Case {
    const char* name;
    const char* input;
  } const cases[] = {
      {"the laptop file", kLaptop},
      {"carriage returns at every line's end",
       "Section \"ServerLayout\"\r\n"
       "\tInputDevice \"Pad\" \"CorePointer\"\r\n"
       "EndSection\r\n"
       "Section \"InputDevice\"\r\n"
       "\tIdentifier \"Pad\"\r\n"
       "\tDriver \"korrindal\"\r\n"
       "EndSection\r\n"},
      {"trailing blanks and tabs in a retired section",
       "Section \"InputDevice\"  \n"
       "\tIdentifier \"Pad\"\t\n"
       "\tDriver \"korrindal\" \t \n"
       "\t\n"
       "EndSection \n"},
      {"a retired layout line with a comment of its own",
       "Section \"ServerLayout\"\n"
       "\tInputDevice \"Pad\" \"CorePointer\" # the touchpad\n"
       "EndSection\n"
       "Section \"InputDevice\"\n"
       "\tIdentifier \"Pad\"\n"
       "\tDriver \"korrindal\"\n"
       "EndSection\n"},
      {"no final line break",
       "Section \"InputDevice\"\n\tIdentifier \"Pad\"\n\tDriver \"korrindal\"\nEndSection"},
      {"a section still open at the end", "Section \"InputDevice\"\n\tDriver \"korrindal\"\n"},
      {"empty lines at the end", "# nothing to retire\n\n\n"},
      {"an empty file", ""},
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
       "# EndSection\n"},
  };
  for (const Case& c : cases) {
    // The trace adds the case's name to every failure in this pass of the loop, whichever of the
    // two runs it comes from.
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    dir.writeFile("xorg.conf", c.input);
    const ToolResult add = runTool(dir.path(), {"xorg.conf", "added.conf"});
    // Status 0 also shows that the add run had something to write: when addDriver() returns false,
    // the tool ends with status 1 before it opens an output.
    EXPECT_EQ(add.status, 0);
    const ToolResult remove = runTool(dir.path(), {"-r", "added.conf", "back.conf"});
    EXPECT_EQ(remove.status, 0);
    // The joined text is empty only if both streams are, so one check covers them.
    EXPECT_EQ(remove.out + remove.err, "");
    EXPECT_EQ(dir.readFile("back.conf"), c.input);
  }
}

// The create mode applies the add edit to an empty document, so taking the edit out must leave
// zero bytes, without even a lone line break.
TEST(RemoveModeTest, LeavesNothingOfTheCreatedFile) {
  ScopedTempDir dir;
  EXPECT_EQ(runTool(dir.path(), {"-c", "created.conf"}).status, 0);
  const ToolResult remove = runTool(dir.path(), {"-r", "created.conf", "back.conf"});
  EXPECT_EQ(remove.status, 0);
  EXPECT_EQ(remove.out + remove.err, "");
  EXPECT_EQ(dir.readFile("back.conf"), "");
}

// Files as earlier versions of the tool wrote them, spelled out byte for byte: the remove mode
// gives back exactly what they read.
TEST(RemoveModeTest, UndoesWhatEarlierVersionsWrote) {
  // The texts are std::string because they are joined at run time from literals and the shared
  // section texts. In the first case the retired layout line loses its leading # and the mark
  // together with the one blank before it, but keeps its own "# touchpad". In the carriage return
  // case the blank before \r stays, since it belongs to the user's line.
  struct Case {
    const char* name;
    std::string written;
    std::string read;
  } const cases[] = {
      {"a layout line with its own comment, a carriage return and blanks in the retired section",
       "Section \"ServerLayout\"\n"
       "#\tInputDevice \"Pad\" # touchpad #kwelp_LINE_COMMENTED_OUT\n" +
           kReferenceLine +
           "EndSection\n"
           "#Section \"InputDevice\"\r\n"
           "#kwelp_SECTION_COMMENTED_OUT\n"
           "#\tIdentifier \"Pad\"  \r\n"
           "#\tDriver \"korrindal\"\t\r\n"
           "#EndSection\r\n"
           "\n" +
           kDriverSection,
       "Section \"ServerLayout\"\n"
       "\tInputDevice \"Pad\" # touchpad\n"
       "EndSection\n"
       "Section \"InputDevice\"\r\n"
       "\tIdentifier \"Pad\"  \r\n"
       "\tDriver \"korrindal\"\t\r\n"
       "EndSection\r\n"},
      {"both sections after a file without a final line break",
       "Section \"Files\"\nEndSection\n" + kDriverSection + kLayoutSection,
       "Section \"Files\"\nEndSection"},
      {"both sections after an empty file", "\n" + kDriverSection + kLayoutSection, ""},
      {"the class, added to such a file by a later version, right after the driver section",
       "\n" + kDriverSection + kClassSection + kLayoutSection, ""},
      {"what a build whose remove mode added line breaks wrote for carriage returns, a trailing "
       "blank and no final line break, copied from its output",
       "Section \"ServerLayout\"\r\n"
       "#\tInputDevice \"Pad\" \"CorePointer\" \r #kwelp_LINE_COMMENTED_OUT\n"
       "\tInputDevice\t\"kwelp\"\t#kwelp_LINE_ADDED\n"
       "EndSection\r\n"
       "#Section \"InputDevice\"\r\n"
       "#kwelp_SECTION_COMMENTED_OUT\n"
       "#\tIdentifier \"Pad\"\r\n"
       "#\tDriver \"korrindal\"\t\r\n"
       "#EndSection\n"
       "Section\t\"InputDevice\"\n"
       "#kwelp_SECTION_ADDED\n"
       "\tIdentifier\t\"kwelp\"\n"
       "\tDriver\t\"kwelp\"\n"
       "\tOption\t\"Device\"\t\"/dev/input/mice\"\n"
       "\tOption\t\"SendCoreEvents\"\t\"true\"\n"
       "EndSection\n",
       "Section \"ServerLayout\"\r\n"
       "\tInputDevice \"Pad\" \"CorePointer\" \r\n"
       "EndSection\r\n"
       "Section \"InputDevice\"\r\n"
       "\tIdentifier \"Pad\"\r\n"
       "\tDriver \"korrindal\"\t\r\n"
       "EndSection"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(removeMode(c.written), c.read) << c.name;
  }
}

// Only the one empty line that the add mode writes after its sections, ending the file, goes
// with them; what anyone wrote after them stays.
TEST(RemoveModeTest, KeepsWhatFollowsTheAppendedSections) {
  // The text after a final line break counts as an empty line here. Once the section is gone, the
  // first case is left with "# a" and two empty lines; neither is dropped, which gives "# a\n\n".
  // In the last case no empty line follows the section, and the break that set it off from "# a"
  // goes with it, leaving "# a".
  struct Case {
    const char* name;
    std::string written;
    std::string back;
  } const cases[] = {
      {"two empty lines", "# a\n" + kDriverSection + "\n", "# a\n\n"},
      {"two empty lines after the class", "# a\n" + kDriverSection + kClassSection + "\n",
       "# a\n\n"},
      {"a comment", "# a\n" + kDriverSection + "# b\n", "# a\n# b\n"},
      {"no line break after them", "# a\n" + kDriverSection.substr(0, kDriverSection.size() - 1),
       "# a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(removeMode(c.written), c.back) << c.name;
  }
}

TEST(RemoveModeTest, GivesBackAFileWithoutMarks) {
  // With no appended section to take out, a final line break must stay, and a missing one must not
  // be added. The byte \xff can't occur in UTF-8, so the last input also shows that bytes pass
  // through without being decoded.
  const char* const inputs[] = {
      kLaptop,
      "",
      "# only a comment",  // no final line break
      "Section \"Files\"\r\n\tFontPath \"/usr/share/fonts\"  \r\nEndSection\r\n",
      "  Section \"InputDevice\"\n# Section \"Device\"\n    EndSection\t\n\n\xc3\xa9\xff\n",
  };
  for (const char* input : inputs) {
    // The cases have no names, so the input itself labels a failure.
    EXPECT_EQ(removeMode(input), input) << input;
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
  // The first input line goes because it contains the line mark, and the whole Files section goes
  // because of the mark in its comment. The Pad0 line is cut to what stands between its first and
  // last #, blanks included. The Mouse0 line has only one #, so there is nothing between two of
  // them to restore, and it stays whole.
  const char expected[] =
      "# kwelp_line_added in small letters is no mark.\n"
      "Section \"ServerLayout\"\n"
      "\tIdentifier \"Layout0\"\n"
      "\tInputDevice \"Mouse0\" \"CorePointer\" # kwelp_LINE_COMMENTED_OUT once\n"
      " was # kwelp_LINE_COMMENTED_OUT \n"
      "EndSection";  // The empty line after the last section read as appended goes with it.
  EXPECT_EQ(removeMode(input), expected);
}
