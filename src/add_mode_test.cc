// SPDX-License-Identifier: MIT
// End-to-end tests of the add and create modes: the built tool run in a scratch directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/added_texts.h"
#include "testing/end_to_end.h"

namespace {

void expectSilentSuccess(const ToolResult& result) {
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

struct Case {
  const char* name;
  std::string input;
  std::string output;
};

// Runs the add mode on each input and expects its output; then the remove mode on that output,
// which gives back the input byte for byte.
void expectAddAndRemove(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    dir.writeFile("in", c.input);
    expectSilentSuccess(runTool(dir.path(), {"in", "out"}));
    EXPECT_EQ(dir.readFile("out"), c.output);
    expectSilentSuccess(runTool(dir.path(), {"-r", "out", "back"}));
    EXPECT_EQ(dir.readFile("back"), c.input);
  }
}

}  // namespace

TEST(AddModeTest, WholeAddRun) {
  ScopedTempDir dir;
  dir.writeFile("xorg.conf", kLaptop);
  const ToolResult result = runTool(dir.path(), {"xorg.conf", "out.conf"});
  expectSilentSuccess(result);
  EXPECT_EQ(dir.readFile("out.conf"), kLaptopAdded);
  EXPECT_EQ(dir.readFile("xorg.conf"), kLaptop);
}

TEST(AddModeTest, RefusesItsOwnOutputSilentlyAndWritesNothing) {
  for (const bool outputExists : {false, true}) {
    SCOPED_TRACE(outputExists ? "output exists" : "no output");
    ScopedTempDir dir;
    dir.writeFile("xorg.conf", kLaptopAdded);
    if (outputExists) {
      dir.writeFile("out.conf", "keep me\n");
    }
    const ToolResult result = runTool(dir.path(), {"xorg.conf", "out.conf"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.exists("out.conf"), outputExists);
    if (outputExists) {
      EXPECT_EQ(dir.readFile("out.conf"), "keep me\n");
    }
    EXPECT_EQ(dir.readFile("xorg.conf"), kLaptopAdded);
  }
}

TEST(AddModeTest, CreateWritesTheThreeSectionsWhateverXorgConfHolds) {
  for (const bool inputExists : {false, true}) {
    SCOPED_TRACE(inputExists ? "xorg.conf exists" : "no xorg.conf");
    ScopedTempDir dir;
    if (inputExists) {
      dir.writeFile("xorg.conf", kLaptop);
    }
    expectSilentSuccess(runTool(dir.path(), {"-c", "out"}));
    EXPECT_EQ(dir.readFile("out"), kAllSections);
    expectSilentSuccess(runTool(dir.path(), {"-c"}));
    EXPECT_EQ(dir.readFile("xorg.conf.kwelp"), kAllSections);
    if (inputExists) {
      EXPECT_EQ(dir.readFile("xorg.conf"), kLaptop);
    }
  }
}

TEST(AddModeTest, WritesTheExpectedFile) {
  expectAddAndRemove({
      {"neither section: both appended after the last line, the driver section first",
       "Section \"Files\"\n\tFontPath \"/usr/share/fonts\"\nEndSection",
       std::string("Section \"Files\"\n\tFontPath \"/usr/share/fonts\"\nEndSection\n") +
           kAllSections},
      {"two layouts: each gets its reference, none appended",
       "Section \"ServerLayout\"\n\tIdentifier \"A\"\nEndSection\n"
       "Section \"ServerLayout\"\n\tIdentifier \"B\"\nEndSection\n",
       std::string("Section \"ServerLayout\"\n\tIdentifier \"A\"\n") + kReferenceLine +
           "EndSection\nSection \"ServerLayout\"\n\tIdentifier \"B\"\n" + kReferenceLine +
           "EndSection\n\n" + kDriverSection + kClassSection},
      {"a layout without EndSection: the reference goes before its last line",
       "Section \"InputDevice\"\n\tIdentifier \"Pad\"\n\tDriver \"korrindal\"\nEndSection\n"
       "Section \"ServerLayout\"\n\tInputDevice \"Pad\"\n\tInputDevice \"Keys\"",
       std::string("#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#\tIdentifier "
                   "\"Pad\"\n#\tDriver \"korrindal\"\n#EndSection\n"
                   "Section \"ServerLayout\"\n#\tInputDevice \"Pad\" #kwelp_LINE_COMMENTED_OUT\n") +
           kReferenceLine + "\tInputDevice \"Keys\"\n" + kDriverSection + kClassSection},
      {"two korrindal sections: the layout names neither any more",
       "Section \"ServerLayout\"\n"
       "\tInputDevice \"Touchpad0\" \"CorePointer\"\n"
       "\tInputDevice \"Stick0\" \"SendCoreEvents\"\n"
       "EndSection\n"
       "Section \"InputDevice\"\n\tIdentifier \"Touchpad0\"\n\tDriver \"korrindal\"\nEndSection\n"
       "Section \"InputDevice\"\n\tIdentifier \"Stick0\"\n\tDriver \"korrindal\"\nEndSection\n",
       std::string("Section \"ServerLayout\"\n"
                   "#\tInputDevice \"Touchpad0\" \"CorePointer\" #kwelp_LINE_COMMENTED_OUT\n"
                   "#\tInputDevice \"Stick0\" \"SendCoreEvents\" #kwelp_LINE_COMMENTED_OUT\n") +
           kReferenceLine +
           "EndSection\n"
           "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#\tIdentifier "
           "\"Touchpad0\"\n#\tDriver \"korrindal\"\n#EndSection\n"
           "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#\tIdentifier "
           "\"Stick0\"\n#\tDriver \"korrindal\"\n#EndSection\n\n" +
           kDriverSection + kClassSection},
      {"a layout commented out by hand stays as it is and a live one is appended",
       "#Section \"ServerLayout\"\n#\tInputDevice \"Touchpad0\"\n#EndSection\n",
       std::string("#Section \"ServerLayout\"\n#\tInputDevice \"Touchpad0\"\n#EndSection\n\n") +
           kAllSections},
  });
}

// Section and Identifier lines read as the server reads them: the first quoted value, a quote in a
// comment ignored, and section names compared without regard to case, "_" and blanks. Each file
// comes back whole from the remove mode.
TEST(AddModeTest, ReadsSectionNamesAndIdentifiersAsTheServerDoes) {
  const std::string layout =
      "Section \"ServerLayout\"\n"
      "\tIdentifier \"L\"\n"
      "\tInputDevice \"Touchpad\" \"CorePointer\"\n"
      "EndSection\n";
  const std::string layoutEdited =
      "Section \"ServerLayout\"\n"
      "\tIdentifier \"L\"\n"
      "#\tInputDevice \"Touchpad\" \"CorePointer\" #kwelp_LINE_COMMENTED_OUT\n" +
      kReferenceLine + "EndSection\n";
  expectAddAndRemove({
      {"a quote in the comment of an Identifier line",
       layout + "Section \"InputDevice\"\n\tIdentifier \"Touchpad\" # \"x\"\n"
                "\tDriver \"korrindal\"\nEndSection\n",
       layoutEdited +
           "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n"
           "#\tIdentifier \"Touchpad\" # \"x\"\n#\tDriver \"korrindal\"\n#EndSection\n\n" +
           kDriverSection + kClassSection},
      {"a quote in the comment of a Section line",
       layout + "Section \"InputDevice\" # \"pad\"\n\tIdentifier \"Touchpad\"\n"
                "\tDriver \"korrindal\"\nEndSection\n",
       layoutEdited +
           "#Section \"InputDevice\" # \"pad\"\n#kwelp_SECTION_COMMENTED_OUT\n"
           "#\tIdentifier \"Touchpad\"\n#\tDriver \"korrindal\"\n#EndSection\n\n" +
           kDriverSection + kClassSection},
      {"\"input device\"",
       layout + "Section \"input device\"\n\tIdentifier \"Touchpad\"\n"
                "\tDriver \"korrindal\"\nEndSection\n",
       layoutEdited +
           "#Section \"input device\"\n#kwelp_SECTION_COMMENTED_OUT\n"
           "#\tIdentifier \"Touchpad\"\n#\tDriver \"korrindal\"\n#EndSection\n\n" +
           kDriverSection + kClassSection},
      {"\"Server_Layout\": no second layout appended",
       "Section \"Server_Layout\"\n\tIdentifier \"L\"\n\tInputDevice \"Touchpad\" \"CorePointer\"\n"
       "EndSection\n"
       "Section \"InputDevice\"\n\tIdentifier \"Touchpad\"\n\tDriver \"korrindal\"\nEndSection\n",
       "Section \"Server_Layout\"\n\tIdentifier \"L\"\n"
       "#\tInputDevice \"Touchpad\" \"CorePointer\" #kwelp_LINE_COMMENTED_OUT\n" +
           kReferenceLine +
           "EndSection\n"
           "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n"
           "#\tIdentifier \"Touchpad\"\n#\tDriver \"korrindal\"\n#EndSection\n\n" +
           kDriverSection + kClassSection},
      {"\"Input_Class\" naming korrindal",
       "Section \"Input_Class\"\n\tIdentifier \"touchpad catchall\"\n\tDriver \"korrindal\"\n"
       "\tMatchIsTouchpad \"on\"\nEndSection\n",
       "#Section \"Input_Class\"\n#kwelp_SECTION_COMMENTED_OUT\n"
       "#\tIdentifier \"touchpad catchall\"\n#\tDriver \"korrindal\"\n"
       "#\tMatchIsTouchpad \"on\"\n#EndSection\n\n" +
           kAllSections},
  });
}

// Files that an earlier version of the tool configured, typed out as it wrote them: its driver
// section without the class. The add mode puts the class right after that section, whatever else
// it changes, and ends with status 0; the remove mode gives back what that version read, and a
// second add refuses.
TEST(AddModeTest, GivesAFileAnEarlierVersionConfiguredTheClass) {
  const std::string earlierDriverSection =
      "Section\t\"InputDevice\"\n"
      "#kwelp_SECTION_ADDED\n"
      "\tIdentifier\t\"kwelp\"\n"
      "\tDriver\t\"kwelp\"\n"
      "\tOption\t\"Device\"\t\"/dev/input/mice\"\n"
      "\tOption\t\"SendCoreEvents\"\t\"true\"\n"
      "EndSection\n";
  const std::string earlierLaptop =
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
      "\n";
  const std::string earlierLayoutSection =
      "Section \"ServerLayout\"\n"
      "#kwelp_SECTION_ADDED\n"
      "\tIdentifier \"Default Layout\"\n"
      "\tInputDevice\t\"kwelp\"\t#kwelp_LINE_ADDED\n"
      "EndSection\n";
  const std::string stick =
      "Section \"InputDevice\"\n\tIdentifier \"Stick\"\n\tDriver \"korrindal\"\nEndSection\n";
  const std::string stickRetired =
      "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#\tIdentifier \"Stick\"\n"
      "#\tDriver \"korrindal\"\n#EndSection\n";
  struct EarlierCase {
    const char* name;
    std::string earlier;  // What the earlier version wrote, perhaps edited by hand since.
    std::string read;     // What it read: the remove mode's result.
    std::string output;
  } const cases[] = {
      {"the laptop", earlierLaptop + earlierDriverSection, kLaptop,
       earlierLaptop + earlierDriverSection + kClassSection},
      {"the create mode's file", earlierDriverSection + earlierLayoutSection, "",
       earlierDriverSection + kClassSection + earlierLayoutSection},
      {"its layout deleted by hand since: one appended after the class, ended by the line break "
       "that ended the earlier sections",
       "# keyboard only\n\n" + earlierDriverSection, "# keyboard only\n",
       "# keyboard only\n\n" + earlierDriverSection + kClassSection + kLayoutSection},
      {"a korrindal section added by hand since: retired along",
       earlierLaptop + earlierDriverSection + stick, kLaptop + std::string("\n") + stick,
       earlierLaptop + earlierDriverSection + kClassSection + stickRetired},
  };
  for (const EarlierCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    dir.writeFile("earlier", c.earlier);
    expectSilentSuccess(runTool(dir.path(), {"-r", "earlier", "read"}));
    ASSERT_EQ(dir.readFile("read"), c.read);
    expectSilentSuccess(runTool(dir.path(), {"earlier", "out"}));
    EXPECT_EQ(dir.readFile("out"), c.output);
    expectSilentSuccess(runTool(dir.path(), {"-r", "out", "back"}));
    EXPECT_EQ(dir.readFile("back"), c.read);
    const ToolResult again = runTool(dir.path(), {"out", "again"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "");
    EXPECT_FALSE(dir.exists("again"));
  }
}

// Only the tool's own driver section, which carries the section-added mark, makes a file one that
// an earlier version configured: a kwelp section written by hand is refused as ever.
TEST(AddModeTest, RefusesAKwelpSectionWrittenByHand) {
  ScopedTempDir dir;
  const std::string byHand =
      "Section \"InputDevice\"\n\tIdentifier \"kwelp\"\n\tDriver \"kwelp\"\nEndSection\n"
      "Section \"ServerLayout\"\n\tInputDevice \"kwelp\" \"CorePointer\"\nEndSection\n";
  dir.writeFile("xorg.conf", byHand);
  const ToolResult result = runTool(dir.path(), {"xorg.conf", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(dir.exists("out"));
}
