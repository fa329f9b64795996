// SPDX-License-Identifier: MIT
// End-to-end tests of the add and create modes: the built tool run in a scratch directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/added_texts.h"
#include "testing/end_to_end.h"

namespace {

// Runs the tool on files in a scratch directory and compares exit status, both output streams and
// the written files with exact expected text. Most tests are tables of whole input and output
// files, run row by row in a fresh directory under a trace that names the row. The usual path is
// an add from `in` to `out`, then a `-r` run on that output, which shows that the marks left in
// the file are enough to undo the edit. Success means status 0 with nothing printed; a refusal
// means status 1, equally silent, with no output file made.
void expectSilentSuccess(const ToolResult& result) {
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

// One row of a table: `input` and `output` are whole files, compared byte for byte, so line breaks
// at the end count.
struct Case {
  const char* name;
  std::string input;
  std::string output;
};

// Runs the add mode on each input and expects its output; then the remove mode on that output,
// which gives back the input byte for byte.
void expectAddAndRemove(const std::vector<Case>& cases) {
  // The remove run reads the file the add run really wrote, not the expected text. If the add goes
  // wrong, the remove is therefore judged on the wrong output too, and both expectations may fail
  // for one cause.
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

// Besides the result, this checks that the input file still holds its original bytes when the
// output has another name.
TEST(AddModeTest, WholeAddRun) {
  ScopedTempDir dir;
  dir.writeFile("xorg.conf", kLaptop);
  const ToolResult result = runTool(dir.path(), {"xorg.conf", "out.conf"});
  expectSilentSuccess(result);
  EXPECT_EQ(dir.readFile("out.conf"), kLaptopAdded);
  EXPECT_EQ(dir.readFile("xorg.conf"), kLaptop);
}

// The refusal is tried with and without a file already at the output path. A tool that opened the
// output before deciding would either leave an empty file behind or wipe the existing one, and one
// of the two rounds would catch it.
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
    // Covers both rounds at once: an absent output must not appear, and an existing one must not
    // be deleted.
    EXPECT_EQ(dir.exists("out.conf"), outputExists);
    if (outputExists) {
      EXPECT_EQ(dir.readFile("out.conf"), "keep me\n");
    }
    EXPECT_EQ(dir.readFile("xorg.conf"), kLaptopAdded);
  }
}

// The create mode is run twice in the same directory: with a name it writes there, and without one
// it writes xorg.conf.kwelp. The sections are the same whether or not an xorg.conf is present, and
// a present one keeps its content.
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
  // The appended text starts after one added line break. In the first row that break ends an
  // unfinished last line; where the input already ends with one, as in the two-layout row, it
  // shows up as a blank line. A retired section gets "#" before each of its lines and a mark line
  // after its first, while a retired layout line carries its mark at its own end. The last row
  // expects a full set of sections, because a commented-out layout does not count as a layout.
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
  // Shared by the first three rows, which vary only the InputDevice section that follows it. Its
  // one touchpad line must be retired in each of them, which happens only if the section's name
  // and identifier were read correctly.
  const std::string layout =
      "Section \"ServerLayout\"\n"
      "\tIdentifier \"L\"\n"
      "\tInputDevice \"Touchpad\" \"CorePointer\"\n"
      "EndSection\n";
  // The retired line stays in its place, and the reference to the tool's own device goes in just
  // before EndSection.
  const std::string layoutEdited =
      "Section \"ServerLayout\"\n"
      "\tIdentifier \"L\"\n"
      "#\tInputDevice \"Touchpad\" \"CorePointer\" #kwelp_LINE_COMMENTED_OUT\n" +
      kReferenceLine + "EndSection\n";
  // In the first row, taking "x" as the identifier would leave the layout's "Touchpad" line live.
  // In the second, taking "pad" as the section name would leave the section itself live. The next
  // two rows spell the section names with a blank, an underscore or lower case; missing
  // "Server_Layout" would show as an extra layout at the end. The last row has a class but no
  // layout, so the class is retired and the whole set is appended. Original spellings are kept in
  // the retired lines, since the remove mode has to give them back.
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
  // Holds the section-added mark, by which the remove mode can tell it from a section the user
  // wrote.
  const std::string earlierDriverSection =
      "Section\t\"InputDevice\"\n"
      "#kwelp_SECTION_ADDED\n"
      "\tIdentifier\t\"kwelp\"\n"
      "\tDriver\t\"kwelp\"\n"
      "\tOption\t\"Device\"\t\"/dev/input/mice\"\n"
      "\tOption\t\"SendCoreEvents\"\t\"true\"\n"
      "EndSection\n";
  // The blank line at the end is the line break added before the appended section, so it belongs
  // to the edit. The remove mode takes it away again when nothing else follows, as the first row
  // of the table expects.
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
  // Carries two marks, one for the section as a whole and one for the reference line in it.
  const std::string earlierLayoutSection =
      "Section \"ServerLayout\"\n"
      "#kwelp_SECTION_ADDED\n"
      "\tIdentifier \"Default Layout\"\n"
      "\tInputDevice\t\"kwelp\"\t#kwelp_LINE_ADDED\n"
      "EndSection\n";
  const std::string stick =
      "Section \"InputDevice\"\n\tIdentifier \"Stick\"\n\tDriver \"korrindal\"\nEndSection\n";
  // Four lines become five: each original line gains a "#", and the mark line goes in second.
  const std::string stickRetired =
      "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#\tIdentifier \"Stick\"\n"
      "#\tDriver \"korrindal\"\n#EndSection\n";
  // `read` is the expected result of two removals, one from the `earlier` file and one from the
  // add mode's output. That the two agree shows that the class and any newly retired section are
  // undone along with the older edits. In the last row it keeps the blank line before `stick`,
  // because a section of the user's now follows it.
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
  // Four runs in order: remove from the earlier file, add to that same file, remove from the
  // result, and add to the result. The first run writes to `read`, so the second still finds
  // `earlier` as it was written.
  for (const EarlierCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    dir.writeFile("earlier", c.earlier);
    expectSilentSuccess(runTool(dir.path(), {"-r", "earlier", "read"}));
    // An assertion rather than an expectation: if the earlier file does not reduce to the stated
    // text, the row's premise is wrong. A failure here ends the whole test, so the rows after it
    // do not run.
    ASSERT_EQ(dir.readFile("read"), c.read);
    expectSilentSuccess(runTool(dir.path(), {"earlier", "out"}));
    EXPECT_EQ(dir.readFile("out"), c.output);
    expectSilentSuccess(runTool(dir.path(), {"-r", "out", "back"}));
    EXPECT_EQ(dir.readFile("back"), c.read);
    // The output now has its device, class and references and no live korrindal section, so there
    // is nothing left to add.
    const ToolResult again = runTool(dir.path(), {"out", "again"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "");
    EXPECT_FALSE(dir.exists("again"));
  }
}

// A file is refused only when nothing is left to do: a device of the tool's driver, written by
// hand or left unmarked, is the device the layout is made to refer to, by its own name, and
// whatever else the switch lacks is done. Each output comes back from the remove mode as the
// input does.
TEST(AddModeTest, RefusesOnlyWhenNothingIsLeftToDo) {
  // A competing device that no layout in these rows names, so only the section itself has to be
  // retired.
  const std::string stick =
      "Section \"InputDevice\"\n\tIdentifier \"Stick\"\n\tDriver \"korrindal\"\nEndSection\n";
  const std::string stickRetired =
      "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#\tIdentifier \"Stick\"\n"
      "#\tDriver \"korrindal\"\n#EndSection\n";
  // Competes through an InputClass instead of a device; it is retired in the same way, with no
  // layout line to follow.
  const std::string padClass =
      "Section \"InputClass\"\n\tIdentifier \"pads\"\n\tMatchIsTouchpad \"on\"\n"
      "\tDriver \"korrindal\"\nEndSection\n";
  const std::string padClassRetired =
      "#Section \"InputClass\"\n#kwelp_SECTION_COMMENTED_OUT\n#\tIdentifier \"pads\"\n"
      "#\tMatchIsTouchpad \"on\"\n#\tDriver \"korrindal\"\n#EndSection\n";
  // The laptop's layout and touchpad as the add mode leaves them, without the appended sections;
  // and with the layout referring to MyPad instead.
  const std::string laptopEdited = kLaptopAdded.substr(
      0, kLaptopAdded.size() - kDriverSection.size() - kClassSection.size() - 1);
  // The cut above also drops one character more than the two sections, the line break before them,
  // and the rows put it back themselves. The position found in `laptopEdited` fits this copy
  // because the two are still equal. The reference line must be present: otherwise find returns
  // npos and replace throws std::out_of_range.
  std::string laptopEditedForMyPad = laptopEdited;
  laptopEditedForMyPad.replace(laptopEdited.find(kReferenceLine), kReferenceLine.size(),
                               "\tInputDevice\t\"MyPad\"\t#kwelp_LINE_ADDED\n");
  // The tool's driver section with its mark line deleted by hand; the remove mode then kept it
  // and gave back everything else, the file's end without its line break.
  const std::string unmarkedDriverSection =
      "Section\t\"InputDevice\"\n"
      "\tIdentifier\t\"kwelp\"\n"
      "\tDriver\t\"kwelp\"\n"
      "\tOption\t\"Device\"\t\"/dev/input/mice\"\n"
      "\tOption\t\"SendCoreEvents\"\t\"true\"\n"
      "EndSection";
  // Its driver is the tool's but its identifier is not, so a reference that always said "kwelp"
  // would point at no device in this file.
  const std::string myPad =
      "Section \"InputDevice\"\n\tIdentifier \"MyPad\"\n\tDriver \"kwelp\"\nEndSection\n";
  // Complete without any mark on the device or the layout, which shows that the refusal depends on
  // what the sections say and not on who wrote them.
  const std::string byHand =
      "Section \"InputDevice\"\n\tIdentifier \"kwelp\"\n\tDriver \"kwelp\"\nEndSection\n"
      "Section \"ServerLayout\"\n\tInputDevice \"kwelp\" \"CorePointer\"\nEndSection\n" +
      kClassSection;
  // Names the driver but is an InputClass, so it must not be taken for the device; the expected
  // output still gains all the sections.
  const std::string kwelpClass =
      "Section \"InputClass\"\n\tIdentifier \"pads\"\n\tDriver \"kwelp\"\nEndSection\n";
  // An empty `output` stands for a refusal. That is unambiguous here because each accepted row
  // writes a non-empty file. Where a kwelp device is already present, the expected output gains
  // the class but no second driver section, and a layout that names the device as "my_pad" gets no
  // second reference to MyPad.
  struct Row {
    const char* name;
    std::string input;
    std::string output;  // The whole file written; empty when the add mode refuses.
  } const rows[] = {
      {"the laptop", kLaptop, kLaptopAdded},
      {"the laptop's add output", kLaptopAdded, ""},
      {"that, and a korrindal device added by hand since", kLaptopAdded + stick,
       kLaptopAdded + stickRetired},
      {"that, and a korrindal class added by hand since", kLaptopAdded + padClass,
       kLaptopAdded + padClassRetired},
      {"the tool's driver section unmarked by hand, the rest removed",
       kLaptop + std::string("\n") + unmarkedDriverSection,
       laptopEdited + "\n" + unmarkedDriverSection + "\n" + kClassSection},
      {"a kwelp device written by hand beside the laptop's", kLaptop + std::string("\n") + myPad,
       laptopEditedForMyPad + "\n" + myPad + "\n" + kClassSection},
      {"a layout naming it in another spelling, and that device alone",
       "Section \"ServerLayout\"\n\tInputDevice \"my_pad\"\nEndSection\n" + myPad,
       "Section \"ServerLayout\"\n\tInputDevice \"my_pad\"\nEndSection\n" + myPad + "\n" +
           kClassSection},
      {"the tool's class alone", kClassSection, kClassSection + kAllSections},
      {"a kwelp device, the tool's class and a layout naming the device, no korrindal", byHand, ""},
      {"a class naming kwelp, which is no device", kwelpClass, kwelpClass + "\n" + kAllSections},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedTempDir dir;
    dir.writeFile("in", row.input);
    const ToolResult result = runTool(dir.path(), {"in", "out"});
    // A refused row has no output to feed to the remove mode, so its checks end here.
    if (row.output.empty()) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "");
      EXPECT_FALSE(dir.exists("out"));
      continue;
    }
    expectSilentSuccess(result);
    EXPECT_EQ(dir.readFile("out"), row.output);
    expectSilentSuccess(runTool(dir.path(), {"-r", "out", "back"}));
    // The input goes through the remove mode as well, because some rows start from files that
    // already hold marks. For the laptop's add output followed by `stick`, removal would not give
    // back the input itself, so the two removed files are compared with each other.
    expectSilentSuccess(runTool(dir.path(), {"-r", "in", "in-back"}));
    EXPECT_EQ(dir.readFile("back"), dir.readFile("in-back"));
  }
}

// The file that a driver package's removal leaves when the administrator had deleted the mark line
// of the tool's driver section: the section stays, unmarked, and the add mode switches the file
// again.
TEST(AddModeTest, SwitchesAgainWhatARemovalLeftOfAnUnmarkedDriverSection) {
  ScopedTempDir dir;
  std::string marked = kLaptopAdded;
  const std::string mark = "#kwelp_SECTION_ADDED\n";
  // Erases the first mark found. In the laptop's output the driver section comes before the class,
  // so it is the driver section that loses its mark while the class keeps its own. If the text
  // were absent, erase would throw std::out_of_range.
  marked.erase(marked.find(mark), mark.size());
  dir.writeFile("edited", marked);
  expectSilentSuccess(runTool(dir.path(), {"-r", "edited", "removed"}));
  const std::string removed = dir.readFile("removed");
  expectSilentSuccess(runTool(dir.path(), {"removed", "again"}));
  const std::string again = dir.readFile("again");
  // The removal had made the touchpad line live again, so finding it commented out shows that the
  // second add did its work and did not refuse because of the leftover device.
  EXPECT_NE(again.find("#\tInputDevice \"Touchpad0\" \"CorePointer\" #kwelp_LINE_COMMENTED_OUT"),
            std::string::npos);
  EXPECT_NE(again.find(kClassSection), std::string::npos);
  // Looks for the full marked text of the driver section. The unmarked one already serves as the
  // device, so adding another would give two devices with the same identifier.
  EXPECT_EQ(again.find(kDriverSection), std::string::npos) << "a second driver section";
  expectSilentSuccess(runTool(dir.path(), {"-r", "again", "back"}));
  // Compared with what the first removal left, not with the laptop's original file, since the
  // unmarked section now counts as the user's own and stays.
  EXPECT_EQ(dir.readFile("back"), removed);
}
