// SPDX-License-Identifier: MIT
// Tests of the add edit.
#include <gtest/gtest.h>

#include <string>

#include "config/config_file.h"
#include "testing/added_texts.h"
#include "testing/config_text.h"

namespace {

// Runs the add edit on short configuration texts and compares the whole resulting file, so a stray
// or missing byte fails as surely as a wrong decision. Tables of rows go through expectCases,
// which hands each input to add; that parses the text, edits the ConfigFile in place and writes it
// back. Expected outputs end in shared constants for the appended sections, so the tail of a row
// tells what the edit found missing: kAllSections where the file had neither device nor layout,
// kDriverSection + kClassSection where a layout was there, kClassSection alone where only the
// class lacked. A few tests work on a ConfigFile directly, to see its blocks or to build one that
// parsing cannot give. Each run starts from a fresh ConfigFile, so rows and tests do not depend on
// their order.
struct AddResult {
  // What addDriver returned: false when it refused because nothing was left to do.
  bool accepted = false;
  // Written from the same ConfigFile after the edit, also on refusal, so that a refusal which
  // altered the document would show up here.
  std::string text;
};

// Parses `input`, applies the add edit and writes the document, whatever the edit returned.
AddResult add(const std::string& input) {
  ConfigFile config = parseText(input);
  AddResult result;
  result.accepted = config.addDriver();
  // Must come after addDriver, which changes `config` itself; written earlier, the text would be
  // the input again.
  result.text = writeText(config);
  return result;
}

// One row of a table: a text to edit and what must come out of it. Rows are brace-initialized in
// member order, so a new member belongs at the end, with a default, or the existing rows shift.
struct Case {
  // States the rule the row stands for; it is printed when the row fails, as the long texts alone
  // do not tell which row it was.
  const char* name;
  std::string input;
  std::string output;  // The whole written file.
  // Rows leave this out when the edit must accept the file; a row for a refusal has to say false
  // itself.
  bool accepted = true;
};

// Runs the rows from `begin` up to but not including `end`. The pointer pair lets tables of any
// length share this one function, as a plain array passed alone would lose its length.
void expectCases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    const AddResult result = add(c->input);
    // EXPECT rather than ASSERT: a wrong text does not hide a wrong return value, and the rows
    // after a failing one still run.
    EXPECT_EQ(result.text, c->output);
    EXPECT_EQ(result.accepted, c->accepted);
  }
}

}  // namespace

// The one input without a single block, so nothing separates the appended sections from what stood
// before: the output is kAllSections itself, while a file ending with a line break has an empty
// line in front of them.
TEST(AddDriverTest, EmptyFileGetsTheThreeSections) {
  ConfigFile config;
  // A file that lacks everything is accepted; being empty is no reason to refuse.
  EXPECT_TRUE(config.addDriver());
  // The flags are set by parsing only. The empty last line ends the sections with a line break.
  EXPECT_EQ(describe(config),
            "INPUTDEVICE/KWELP:7 INPUTCLASS/KWELPTOUCHPAD:6 SERVERLAYOUT/DEFAULTLAYOUT:5 /:1");
  // The last block holds one empty line. Lines are joined by line breaks, so that line is what
  // gives the final EndSection its own break without adding a visible line.
  EXPECT_EQ(writeText(config), kAllSections);
}

// A section naming korrindal is retired whole: "#" goes before each of its lines, even those that
// are comments or empty already, so "# pad" becomes "## pad" and an empty line becomes "#". Taking
// one "#" off each line and dropping the mark line therefore gives the section back exactly. The
// mark stands second, right after the Section line, which is where the expected texts have it in
// every retired section.
TEST(AddDriverTest, RetiresKorrindalSections) {
  // An input ending in a line break has an empty last line. Where EndSection closed the section,
  // that line lies outside it and stays empty, hence the "\n\n" before the appended sections. In
  // the row with "Drivers" nothing closes the section, so the empty line belongs to it and is
  // retired too: the output has "#\n" there instead. The same row shows that a Driver line is
  // known by the start of its keyword, and that "mouse", being neither driver, does not settle the
  // matter. In the row passing over retired sections, "Pad" stays in the layout, as this run did
  // not retire its device.
  const Case cases[] = {
      {"every line behind #, the mark second, comments, empty lines and line ends kept",
       "Section \"InputDevice\"\n"
       "\tIdentifier \"Touchpad\"\n"
       "# pad\n"
       "\n"
       "\tDriver \"korrindal\"\r\n"
       "EndSection\n",
       "#Section \"InputDevice\"\n"
       "#kwelp_SECTION_COMMENTED_OUT\n"
       "#\tIdentifier \"Touchpad\"\n"
       "## pad\n"
       "#\n"
       "#\tDriver \"korrindal\"\r\n"
       "#EndSection\n"
       "\n" +
           kAllSections},
      {"any case, with blanks and underscores in the name",
       "section \"inputdevice\"\n  DRIVER \"_Korr Indal\" # touchpad\nEndSection\n",
       "#section \"inputdevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#  DRIVER \"_Korr Indal\" # "
       "touchpad\n#EndSection\n\n" +
           kAllSections},
      {"a later Driver line, after one naming another driver",
       "Section \"InputDevice\"\nDriver \"mouse\"\nDrivers \"korrindal\"\n",
       "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Driver \"mouse\"\n#Drivers "
       "\"korrindal\"\n#\n" +
           kAllSections},
      {"a section without EndSection, closed by the next one",
       "Section \"InputDevice\"\nDriver \"korrindal\"\nSection \"Files\"\nEndSection\n",
       "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Driver \"korrindal\"\nSection "
       "\"Files\"\nEndSection\n\n" +
           kAllSections},
      {"a Driver line led by # is ignored",
       "Section \"InputDevice\"\n  #Driver \"korrindal\"\n # Driver \"kwelp\"\nEndSection\n",
       "Section \"InputDevice\"\n  #Driver \"korrindal\"\n # Driver \"kwelp\"\nEndSection\n\n" +
           kAllSections},
      {"the first Driver line naming either driver decides",
       "Section \"InputDevice\"\nDriver \"korrindal\"\nDriver \"kwelp\"\nEndSection\n",
       "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Driver \"korrindal\"\n#Driver "
       "\"kwelp\"\n#EndSection\n\n" +
           kAllSections},
      {"a section retired by an earlier run is passed over",
       "Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\nIdentifier \"Pad\"\nDriver "
       "\"korrindal\"\nEndSection\n"
       "Section \"InputDevice\"\nkwelp_SECTION_COMMENTED_OUT\nDriver \"kwelp\"\nEndSection\n"
       "Section \"ServerLayout\"\nInputDevice \"Pad\"\nEndSection\n",
       "Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\nIdentifier \"Pad\"\nDriver "
       "\"korrindal\"\nEndSection\n"
       "Section \"InputDevice\"\nkwelp_SECTION_COMMENTED_OUT\nDriver \"kwelp\"\nEndSection\n"
       "Section \"ServerLayout\"\nInputDevice \"Pad\"\n" +
           kReferenceLine + "EndSection\n\n" + kDriverSection + kClassSection},
      {"only blocks the server takes for InputDevice sections",
       "Section \"InputDevices\"\nDriver \"korrindal\"\nEndSection\n"
       "Section \"input_device\"\nDriver \"korrindal\"\nEndSection\n"
       "Driver \"korrindal\"\n",
       "Section \"InputDevices\"\nDriver \"korrindal\"\nEndSection\n"
       "#Section \"input_device\"\n#kwelp_SECTION_COMMENTED_OUT\n#Driver \"korrindal\"\n"
       "#EndSection\n"
       "Driver \"korrindal\"\n\n" +
           kAllSections},
  };
  expectCases(std::begin(cases), std::end(cases));
}

// A live InputDevice section of the tool's driver that a layout can refer to is the tool's device,
// whether the tool appended it or not: the edit appends no second one, refers the layouts to it by
// its own identifier and adds only what is missing.
TEST(AddDriverTest, TakesALiveKwelpDeviceForItsOwn) {
  // Stands in both the input and the expected output of its rows: the edit must leave a device it
  // takes for its own exactly as written, without adding a mark.
  const std::string myPad =
      "Section \"InputDevice\"\n\tIdentifier \"MyPad\"\n\tDriver \"kwelp\"\nEndSection\n";
  // The layout the edit builds when the file has none, with MyPad where its usual one names the
  // tool's appended device. The marks on the section and on the reference are the same as ever,
  // since the tool wrote both even though it did not write the device.
  const std::string myPadLayout =
      "Section \"ServerLayout\"\n#kwelp_SECTION_ADDED\n\tIdentifier \"Default Layout\"\n"
      "\tInputDevice\t\"MyPad\"\t#kwelp_LINE_ADDED\nEndSection\n";
  // No output here but the last holds kDriverSection, as a device was found. The name is copied as
  // the Identifier line spells it, "My Pad", without the comment after it. Where A and B both
  // qualify, A wins by coming first. That row also puts the layout before the devices, so neither
  // the line to comment out nor the name to refer to can be known until the later sections have
  // been looked at. With kClassSection already at the end, new sections follow without an empty
  // line between, because the file's empty last line moves on to end them as well.
  const Case cases[] = {
      {"any case and indentation, after a Driver line naming another driver: the class, and a "
       "layout naming the device as its Identifier line writes it",
       "Section \"InputDevice\"\n\tIdentifier \"My Pad\" # hand\n\tDriver \"mouse\"\n"
       "  driver   \"KWELP\"\nEndSection\n",
       "Section \"InputDevice\"\n\tIdentifier \"My Pad\" # hand\n\tDriver \"mouse\"\n"
       "  driver   \"KWELP\"\nEndSection\n\n" +
           kClassSection +
           "Section \"ServerLayout\"\n#kwelp_SECTION_ADDED\n\tIdentifier \"Default Layout\"\n"
           "\tInputDevice\t\"My Pad\"\t#kwelp_LINE_ADDED\nEndSection\n"},
      {"the first of two: the layout refers to it, and korrindal's device leaves the layout",
       "Section \"ServerLayout\"\nInputDevice \"Pad\"\nEndSection\n"
       "Section \"InputDevice\"\nIdentifier \"Pad\"\nDriver \"korrindal\"\nEndSection\n"
       "Section \"InputDevice\"\nIdentifier \"A\"\nDriver \"kwelp\"\nEndSection\n"
       "Section \"InputDevice\"\nIdentifier \"B\"\nDriver \"kwelp\"\nEndSection\n",
       "Section \"ServerLayout\"\n#InputDevice \"Pad\" #kwelp_LINE_COMMENTED_OUT\n"
       "\tInputDevice\t\"A\"\t#kwelp_LINE_ADDED\nEndSection\n"
       "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Identifier \"Pad\"\n#Driver "
       "\"korrindal\"\n#EndSection\n"
       "Section \"InputDevice\"\nIdentifier \"A\"\nDriver \"kwelp\"\nEndSection\n"
       "Section \"InputDevice\"\nIdentifier \"B\"\nDriver \"kwelp\"\nEndSection\n\n" +
           kClassSection},
      {"a layout naming it in another spelling refers to it already: only the class",
       "Section \"ServerLayout\"\n\tInputDevice \"my_pad\"\nEndSection\n" + myPad,
       "Section \"ServerLayout\"\n\tInputDevice \"my_pad\"\nEndSection\n" + myPad + "\n" +
           kClassSection},
      {"its class there too, but no layout: the layout appended after the file's own ending",
       myPad + kClassSection, myPad + kClassSection + myPadLayout},
      {"the tool's class alone is no switch: the device and a second class appended", kClassSection,
       kClassSection + kAllSections},
  };
  expectCases(std::begin(cases), std::end(cases));
}

// What a layout cannot refer to, or a later run could not find again, is no device of the tool's:
// the tool's own is appended beside it.
TEST(AddDriverTest, AppendsItsDeviceBesideAKwelpSectionThatNamesNothing) {
  // These texts have no layout and end with a line break, so one expectation fits them all: the
  // input untouched, then the three sections. An input added here must keep to that shape, or the
  // comparison below no longer holds for it.
  const char* const inputs[] = {
      // No identifier, or one of nothing but "_" and blanks.
      "Section \"InputDevice\"\n\tDriver \"kwelp\"\nEndSection\n",
      "Section \"InputDevice\"\n\tIdentifier \"_ \"\n\tDriver \"kwelp\"\nEndSection\n",
      // Retired by an earlier run.
      "Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\nIdentifier \"P\"\nDriver \"kwelp\"\n"
      "EndSection\n",
      // Not closed: a korrindal section retired right after it would read back as part of it.
      "Section \"InputDevice\"\nIdentifier \"P\"\nDriver \"kwelp\"\n#EndSection\n",
      // An edit mark in the name would go into the reference line.
      "Section \"InputDevice\"\n\tIdentifier \"kwelp_LINE_COMMENTED_OUT\"\n\tDriver \"kwelp\"\n"
      "EndSection\n",
      // A class is no device.
      "Section \"InputClass\"\n\tIdentifier \"P\"\n\tDriver \"kwelp\"\nEndSection\n",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    const AddResult result = add(input);
    EXPECT_TRUE(result.accepted);
    // Being told apart from a usable device must not alter the section: the output starts with the
    // input as it was. The std::string around "\n" is needed, since two plain character pointers
    // cannot be added.
    EXPECT_EQ(result.text, input + std::string("\n") + kAllSections);
  }
}

// Only a file in which nothing is left to do is refused, and it comes through unchanged.
TEST(AddDriverTest, RefusesOnlyAFileWithNothingLeftToDo) {
  // Complete without a mark on its layout or its device: the reference lacks the added mark and
  // carries "CorePointer" after the name, yet counts. So what decides is whether device, class and
  // reference are there, not whether the tool wrote them. The layout also comes before the device
  // it names.
  const std::string byHand =
      "Section \"ServerLayout\"\n\tInputDevice \"MyPad\" \"CorePointer\"\nEndSection\n"
      "Section \"InputDevice\"\n\tIdentifier \"MyPad\"\n\tDriver \"kwelp\"\nEndSection\n" +
      kClassSection;
  // Input and output are the same string in both rows, so even a change in the final line break
  // would fail. The first row is the second run on a file: without the refusal, each run would add
  // its sections once more.
  const Case cases[] = {
      {"the tool's own output", kLaptopAdded, kLaptopAdded, false},
      {"a device written by hand, the tool's class and a layout naming the device", byHand, byHand,
       false},
  };
  expectCases(std::begin(cases), std::end(cases));
}

// Once a device's section is retired, a layout line still naming it would refer to nothing. Such a
// line gets "#" in front and the line mark behind, and the layout then gets a reference to the
// tool's device before its EndSection. Both ends matter: the "#" disables the line, and the mark
// tells it from a line the user commented out.
TEST(AddDriverTest, RetiresLayoutLinesNamingRetiredDevices) {
  // Two devices on the retired driver, so that keeping just one retired name, whether the first or
  // the last, would fail the rows.
  const std::string pads =
      "Section \"InputDevice\"\nIdentifier \"Pad\"\nDriver \"korrindal\"\nEndSection\n"
      "Section \"InputDevice\"\nIdentifier \"Stick\"\nDriver \"korrindal\"\nEndSection\n";
  // What `pads` must become. The sections stay where they were; only the new ones go to the end of
  // the file.
  const std::string padsRetired =
      "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Identifier \"Pad\"\n#Driver "
      "\"korrindal\"\n#EndSection\n"
      "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Identifier \"Stick\"\n#Driver "
      "\"korrindal\"\n#EndSection\n";
  // Names match when they are equal after dropping blanks and underscores and ignoring case: "p_A
  // d" and "Pad" both come to PAD, while "Pad2" does not. Only the value of an InputDevice line
  // counts, so "Stick" in a comment and the layout's own Identifier "Pad" retire nothing. The row
  // with a retired device called kwelp fixes the order of steps: retired lines must be out before
  // the layout is searched for a reference. Searched first, the line naming "kwelp" would pass for
  // one, then be commented out, and the layout would be left with no reference.
  const Case cases[] = {
      {"each retired device leaves the layout, not only the last one",
       "Section \"ServerLayout\"\n\tInputDevice \"Pad\" \"CorePointer\"\n\tInputDevice "
       "\"Stick\"\n\tInputDevice \"Keys\"\nEndSection\n" +
           pads,
       "Section \"ServerLayout\"\n#\tInputDevice \"Pad\" \"CorePointer\" "
       "#kwelp_LINE_COMMENTED_OUT\n#\tInputDevice \"Stick\" #kwelp_LINE_COMMENTED_OUT\n"
       "\tInputDevice \"Keys\"\n" +
           kReferenceLine + "EndSection\n" + padsRetired + "\n" + kDriverSection + kClassSection},
      {"a retired section without identifier does not hide the others'",
       "Section \"ServerLayout\"\nInputDevice \"Pad\"\nEndSection\n"
       "Section \"InputDevice\"\nIdentifier \"Pad\"\nDriver \"korrindal\"\nEndSection\n"
       "Section \"InputDevice\"\nDriver \"korrindal\"\nEndSection\n",
       "Section \"ServerLayout\"\n#InputDevice \"Pad\" #kwelp_LINE_COMMENTED_OUT\n" +
           kReferenceLine +
           "EndSection\n"
           "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Identifier \"Pad\"\n#Driver "
           "\"korrindal\"\n#EndSection\n"
           "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Driver "
           "\"korrindal\"\n#EndSection\n\n" +
           kDriverSection + kClassSection},
      {"names compared as the server does, by the keyword's prefix and the line's value",
       "Section \"ServerLayout\"\ninputdevice \"p_A d\"\n  InputDevice \"Keys\" # Stick\n"
       "InputDevices \"STICK\"\nInputDevice \"Pad2\"\nIdentifier \"Pad\"\nEndSection\n" +
           pads,
       "Section \"ServerLayout\"\n#inputdevice \"p_A d\" #kwelp_LINE_COMMENTED_OUT\n"
       "  InputDevice \"Keys\" # Stick\n#InputDevices \"STICK\" #kwelp_LINE_COMMENTED_OUT\n"
       "InputDevice \"Pad2\"\nIdentifier \"Pad\"\n" +
           kReferenceLine + "EndSection\n" + padsRetired + "\n" + kDriverSection + kClassSection},
      {"lines retired before, or carrying the mark, are not retired again",
       "Section \"ServerLayout\"\n#InputDevice \"Pad\" #kwelp_LINE_COMMENTED_OUT\n"
       "InputDevice \"Pad\" # kwelp_LINE_COMMENTED_OUT\nEndSection\n" +
           pads,
       "Section \"ServerLayout\"\n#InputDevice \"Pad\" #kwelp_LINE_COMMENTED_OUT\n"
       "InputDevice \"Pad\" # kwelp_LINE_COMMENTED_OUT\n" +
           kReferenceLine + "EndSection\n" + padsRetired + "\n" + kDriverSection + kClassSection},
      {"a retired device called kwelp leaves the layout, which then refers to nothing",
       "Section \"ServerLayout\"\nInputDevice \"kwelp\"\nEndSection\n"
       "Section \"InputDevice\"\nIdentifier \"kwelp\"\nDriver \"korrindal\"\nEndSection\n",
       "Section \"ServerLayout\"\n#InputDevice \"kwelp\" #kwelp_LINE_COMMENTED_OUT\n" +
           kReferenceLine +
           "EndSection\n"
           "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Identifier \"kwelp\"\n"
           "#Driver \"korrindal\"\n#EndSection\n\n" +
           kDriverSection + kClassSection},
  };
  expectCases(std::begin(cases), std::end(cases));
}

// Each row is a file on which matching by substring went wrong: a live device left its layout, a
// working section was retired, a driver was taken for the tool's own, or a name the server reads
// as the retired one was missed.
TEST(AddDriverTest, ComparesNamesAsTheServerDoes) {
  // Whole names are compared, never parts: evdev_mouse0 comes to EVDEVMOUSE0, which contains
  // MOUSE0 but does not equal it, whereas "Touch_Pad 0" comes to TOUCHPAD0 and matches touchpad0.
  // A value is the quoted text, provided no "#" stands before the first quote; so Driver # "kwelp"
  // decides nothing and the next Driver line retires that section. An identifier such as "_ _"
  // comes to nothing at all. It must be left out of the retired names, or it would equal the
  // values "" and " " and take those layout lines with it, although its section is still retired.
  const Case cases[] = {
      {"evdev_mouse0 stays in its layout when Mouse0 is retired",
       "Section \"ServerLayout\"\n\tInputDevice \"evdev_mouse0\" \"CorePointer\"\nEndSection\n"
       "Section \"ServerLayout\"\n\tInputDevice \"Mouse0\" \"CorePointer\"\nEndSection\n"
       "Section \"InputDevice\"\n\tIdentifier \"evdev_mouse0\"\n\tDriver \"evdev\"\nEndSection\n"
       "Section \"InputDevice\"\n\tIdentifier \"Mouse0\"\n\tDriver \"korrindal\"\nEndSection\n",
       "Section \"ServerLayout\"\n\tInputDevice \"evdev_mouse0\" \"CorePointer\"\n" +
           kReferenceLine +
           "EndSection\n"
           "Section \"ServerLayout\"\n#\tInputDevice \"Mouse0\" \"CorePointer\" "
           "#kwelp_LINE_COMMENTED_OUT\n" +
           kReferenceLine +
           "EndSection\n"
           "Section \"InputDevice\"\n\tIdentifier \"evdev_mouse0\"\n\tDriver "
           "\"evdev\"\nEndSection\n"
           "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#\tIdentifier \"Mouse0\"\n"
           "#\tDriver \"korrindal\"\n#EndSection\n\n" +
           kDriverSection + kClassSection},
      {"Keypad stays when Pad is retired",
       "Section \"ServerLayout\"\nInputDevice \"Keypad\"\nInputDevice \"Pad\"\nEndSection\n"
       "Section \"InputDevice\"\nIdentifier \"Pad\"\nDriver \"korrindal\"\nEndSection\n",
       "Section \"ServerLayout\"\nInputDevice \"Keypad\"\n#InputDevice \"Pad\" "
       "#kwelp_LINE_COMMENTED_OUT\n" +
           kReferenceLine +
           "EndSection\n"
           "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Identifier \"Pad\"\n"
           "#Driver \"korrindal\"\n#EndSection\n\n" +
           kDriverSection + kClassSection},
      {"a retired device called Device takes no other line with it",
       "Section \"ServerLayout\"\nInputDevice \"a\"\nInputDevice \"device\"\nEndSection\n"
       "Section \"InputDevice\"\nIdentifier \"Device\"\nDriver \"korrindal\"\nEndSection\n",
       "Section \"ServerLayout\"\nInputDevice \"a\"\n#InputDevice \"device\" "
       "#kwelp_LINE_COMMENTED_OUT\n" +
           kReferenceLine +
           "EndSection\n"
           "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Identifier \"Device\"\n"
           "#Driver \"korrindal\"\n#EndSection\n\n" +
           kDriverSection + kClassSection},
      {"a comment naming korrindal retires nothing",
       "Section \"ServerLayout\"\nInputDevice \"Mouse0\"\nEndSection\n"
       "Section \"InputDevice\"\nIdentifier \"Mouse0\"\nDriver \"evdev\" # replaced korrindal\n"
       "EndSection\n",
       "Section \"ServerLayout\"\nInputDevice \"Mouse0\"\n" + kReferenceLine +
           "EndSection\n"
           "Section \"InputDevice\"\nIdentifier \"Mouse0\"\nDriver \"evdev\" # replaced korrindal\n"
           "EndSection\n\n" +
           kDriverSection + kClassSection},
      {"notkwelp is not the tool's driver",
       "Section \"InputDevice\"\nIdentifier \"Pad\"\nDriver \"notkwelp\"\nEndSection\n",
       "Section \"InputDevice\"\nIdentifier \"Pad\"\nDriver \"notkwelp\"\nEndSection\n\n" +
           kAllSections},
      {"korrin dal is korrindal to the server",
       "Section \"InputDevice\"\nIdentifier \"Pad\"\nDriver \"korrin dal\"\nEndSection\n",
       "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Identifier \"Pad\"\n"
       "#Driver \"korrin dal\"\n#EndSection\n\n" +
           kAllSections},
      {"Touch_Pad 0 names the device touchpad0",
       "Section \"ServerLayout\"\n\tInputDevice \"Touch_Pad 0\" \"CorePointer\"\nEndSection\n"
       "Section \"InputDevice\"\n\tIdentifier \"touchpad0\"\n\tDriver \"korrindal\"\nEndSection\n",
       "Section \"ServerLayout\"\n#\tInputDevice \"Touch_Pad 0\" \"CorePointer\" "
       "#kwelp_LINE_COMMENTED_OUT\n" +
           kReferenceLine +
           "EndSection\n"
           "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#\tIdentifier \"touchpad0\"\n"
           "#\tDriver \"korrindal\"\n#EndSection\n\n" +
           kDriverSection + kClassSection},
      {"a # before the first quote: the quoted name is part of a comment",
       "Section \"ServerLayout\"\nInputDevice # \"Pad\"\nInputDevice # \"kwelp\"\nEndSection\n"
       "Section \"InputDevice\"\nIdentifier \"Stick\"\nDriver # \"kwelp\"\nDriver \"korrindal\"\n"
       "EndSection\n"
       "Section \"InputDevice\"\nIdentifier \"Pad\"\nDriver # \"korrindal\"\nEndSection\n",
       "Section \"ServerLayout\"\nInputDevice # \"Pad\"\nInputDevice # \"kwelp\"\n" +
           kReferenceLine +
           "EndSection\n"
           "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Identifier \"Stick\"\n"
           "#Driver # \"kwelp\"\n#Driver \"korrindal\"\n#EndSection\n"
           "Section \"InputDevice\"\nIdentifier \"Pad\"\nDriver # \"korrindal\"\nEndSection\n\n" +
           kDriverSection + kClassSection},
      {"an identifier of only _ and blanks names no device",
       "Section \"ServerLayout\"\nInputDevice \"_ _\"\nInputDevice \"\"\nInputDevice \" \"\n"
       "EndSection\n"
       "Section \"InputDevice\"\nIdentifier \"_ _\"\nDriver \"korrindal\"\nEndSection\n",
       "Section \"ServerLayout\"\nInputDevice \"_ _\"\nInputDevice \"\"\nInputDevice \" \"\n" +
           kReferenceLine +
           "EndSection\n"
           "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Identifier \"_ _\"\n"
           "#Driver \"korrindal\"\n#EndSection\n\n" +
           kDriverSection + kClassSection},
  };
  expectCases(std::begin(cases), std::end(cases));
}

// A class hands every device it matches to its driver, so one naming korrindal keeps the touchpad
// from the tool as surely as an InputDevice section does.
TEST(AddDriverTest, RetiresInputClassSectionsNamingKorrindal) {
  // Its identifier is on purpose the one the first row gives to a working libinput device. Layouts
  // refer to devices and not to classes, so retiring this class must not remove the line naming
  // "touchpad".
  const std::string touchpadClass =
      "Section \"InputClass\"\n"
      "\tIdentifier \"touchpad\"\n"
      "\tMatchIsTouchpad \"on\"\n"
      "\tDriver \"korrindal\"\n"
      "EndSection\n";
  // The form a retired class takes, the same as for a device section. The last row also uses it as
  // input, to show that a second run adds no further "#" and no second mark.
  const std::string touchpadClassRetired =
      "#Section \"InputClass\"\n"
      "#kwelp_SECTION_COMMENTED_OUT\n"
      "#\tIdentifier \"touchpad\"\n"
      "#\tMatchIsTouchpad \"on\"\n"
      "#\tDriver \"korrindal\"\n"
      "#EndSection\n";
  // The first Driver line naming either driver decides, whichever way it goes. With evdev,
  // Korrin_dal, kwelp in that order, evdev is skipped and Korrin_dal retires the class; with kwelp
  // before korrindal, the class stays. A class that stays for naming kwelp still stands for no
  // device and is not the tool's own class, so all three sections are appended. MatchDriver does
  // not begin with Driver and so never decides. The last row has the section mark both with and
  // without its "#", and either form keeps the class from being retired again.
  const Case cases[] = {
      {"a touchpad class, and no layout line for it",
       "Section \"ServerLayout\"\nInputDevice \"touchpad\"\nEndSection\n"
       "Section \"InputDevice\"\nIdentifier \"touchpad\"\nDriver \"libinput\"\nEndSection\n" +
           touchpadClass,
       "Section \"ServerLayout\"\nInputDevice \"touchpad\"\n" + kReferenceLine +
           "EndSection\n"
           "Section \"InputDevice\"\nIdentifier \"touchpad\"\nDriver \"libinput\"\nEndSection\n" +
           touchpadClassRetired + "\n" + kDriverSection + kClassSection},
      {"any class, decided by its first Driver line naming either driver",
       "section \"inputclass\"\nMatchIsPointer \"yes\"\nDriver \"evdev\"\nDRIVER \"Korrin_dal\"\n"
       "Driver \"kwelp\"\n",
       "#section \"inputclass\"\n#kwelp_SECTION_COMMENTED_OUT\n#MatchIsPointer \"yes\"\n"
       "#Driver \"evdev\"\n#DRIVER \"Korrin_dal\"\n#Driver \"kwelp\"\n#\n" +
           kAllSections},
      {"a class naming kwelp is left alone and configures no device",
       "Section \"InputClass\"\nMatchIsTouchpad \"on\"\nDriver \"kwelp\"\nDriver "
       "\"korrindal\"\nEndSection\n",
       "Section \"InputClass\"\nMatchIsTouchpad \"on\"\nDriver \"kwelp\"\nDriver "
       "\"korrindal\"\nEndSection\n\n" +
           kAllSections},
      {"a MatchDriver line is a match rule, not a Driver line",
       "Section \"InputClass\"\n\tMatchDriver \"korrindal\"\n\tOption \"Tapping\" \"on\"\n"
       "EndSection\n",
       "Section \"InputClass\"\n\tMatchDriver \"korrindal\"\n\tOption \"Tapping\" \"on\"\n"
       "EndSection\n\n" +
           kAllSections},
      {"a class retired by an earlier run is passed over",
       touchpadClassRetired + "Section \"InputClass\"\nkwelp_SECTION_COMMENTED_OUT\n"
                              "Driver \"korrindal\"\nEndSection\n",
       touchpadClassRetired +
           "Section \"InputClass\"\nkwelp_SECTION_COMMENTED_OUT\n"
           "Driver \"korrindal\"\nEndSection\n\n" +
           kAllSections},
  };
  expectCases(std::begin(cases), std::end(cases));
}

// A layout gets a reference line unless it has one already or an earlier layout does. A layout
// found in the file, even an empty one, means none is appended, which is why most outputs here end
// in kDriverSection + kClassSection.
TEST(AddDriverTest, GivesTheLayoutItsReference) {
  // Of three layouts where the second refers to kwelp, the first gets a line and the third none.
  // The line goes before the section's last line, which is EndSection in a closed section. In an
  // unclosed one it is whatever comes last: the empty line at the end of the file, or InputDevice
  // "a" when another section follows. A section of one line is the exception, since going before
  // it would put the reference outside the layout. A layout whose Section line is commented out
  // gets no line, and its InputDevice "kwelp" does not stop the live layout after it from getting
  // one.
  const Case cases[] = {
      {"a line whose value is kwelp, as the server compares names, is a reference",
       "Section \"ServerLayout\"\n  inputdevice \"K_WELP \" \"CorePointer\"\nEndSection\n",
       "Section \"ServerLayout\"\n  inputdevice \"K_WELP \" \"CorePointer\"\nEndSection\n\n" +
           kDriverSection + kClassSection},
      {"commented out, without the keyword, or kwelp only within the name: no reference",
       "Section \"ServerLayout\"\n# InputDevice \"kwelp\"\nScreen \"kwelp\"\n"
       "InputDevice \"my-kwelp-pad\"\nInputDevice \"Pad\" # kwelp\nEndSection\n",
       "Section \"ServerLayout\"\n# InputDevice \"kwelp\"\nScreen \"kwelp\"\n"
       "InputDevice \"my-kwelp-pad\"\nInputDevice \"Pad\" # kwelp\n" +
           kReferenceLine + "EndSection\n\n" + kDriverSection + kClassSection},
      {"two layouts without a reference each get one",
       "Section \"ServerLayout\"\nEndSection\nSection \"ServerLayout\"\nEndSection\n",
       "Section \"ServerLayout\"\n" + kReferenceLine + "EndSection\nSection \"ServerLayout\"\n" +
           kReferenceLine + "EndSection\n\n" + kDriverSection + kClassSection},
      {"layouts before the first referring one get one, those after it none",
       "Section \"ServerLayout\"\nEndSection\nSection \"ServerLayout\"\nInputDevice "
       "\"kwelp\"\nEndSection\nSection \"ServerLayout\"\nEndSection\n",
       "Section \"ServerLayout\"\n" + kReferenceLine +
           "EndSection\nSection \"ServerLayout\"\nInputDevice \"kwelp\"\nEndSection\nSection "
           "\"ServerLayout\"\nEndSection\n\n" +
           kDriverSection + kClassSection},
      {"without EndSection at the end of the file: before the last line read",
       "Section \"ServerLayout\"\nInputDevice \"a\"\n",
       "Section \"ServerLayout\"\nInputDevice \"a\"\n" + kReferenceLine + "\n" + kDriverSection +
           kClassSection},
      {"without EndSection before the next section: before its last line, whatever it is",
       "Section \"ServerLayout\"\nInputDevice \"a\"\nSection \"Files\"\nEndSection",
       "Section \"ServerLayout\"\n" + kReferenceLine +
           "InputDevice \"a\"\nSection \"Files\"\nEndSection\n" + kDriverSection + kClassSection},
      {"a layout of its Section line alone: after that line, never in front of the section",
       "Section \"ServerLayout\"",
       "Section \"ServerLayout\"\n" + kReferenceLine + kDriverSection + kClassSection},
      {"a layout commented out by hand is left alone and another is appended",
       "#Section \"ServerLayout\"\n\tInputDevice \"Pad\"\n#EndSection\n"
       "  # Section \"ServerLayout\"\n"
       "Section \"InputDevice\"\nIdentifier \"Pad\"\nDriver \"korrindal\"\nEndSection\n",
       "#Section \"ServerLayout\"\n\tInputDevice \"Pad\"\n#EndSection\n"
       "  # Section \"ServerLayout\"\n"
       "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#Identifier \"Pad\"\n#Driver "
       "\"korrindal\"\n#EndSection\n\n" +
           kAllSections},
      {"also with leading blanks and the section mark",
       "  #Section \"ServerLayout\"\n#kwelp_SECTION_COMMENTED_OUT\n#EndSection\n",
       "  #Section \"ServerLayout\"\n#kwelp_SECTION_COMMENTED_OUT\n#EndSection\n\n" + kAllSections},
      {"a hand-commented layout naming kwelp neither refers nor counts as found",
       "#Section \"ServerLayout\"\nInputDevice \"kwelp\"\n#EndSection\n"
       "Section \"ServerLayout\"\nEndSection\n",
       "#Section \"ServerLayout\"\nInputDevice \"kwelp\"\n#EndSection\n"
       "Section \"ServerLayout\"\n" +
           kReferenceLine + "EndSection\n\n" + kDriverSection + kClassSection},
  };
  // The first row is accepted although its layout refers to kwelp already: the device and the
  // class were still missing, and one missing piece is enough.
  expectCases(std::begin(cases), std::end(cases));
}

// Looks at the blocks in memory, which the comparisons of written text cannot do: the edit changes
// lines, and the name and identifier beside them must stay as parsing set them, without reading
// the text again.
TEST(AddDriverTest, KeepsTheFieldsOfTheBlocksItChanges) {
  // Parses into five blocks: an empty one before the first section, the device with 4 lines, an
  // empty one between the sections, the layout with 3, and the last holding the empty line after
  // the final break. The edit makes the 4 into 5 and the 3 into 4.
  ConfigFile config = parseText(
      "Section \"InputDevice\"\nIdentifier \"Pad\"\nDriver \"korrindal\"\nEndSection\n"
      "Section \"ServerLayout\"\nIdentifier \"L\"\nEndSection\n");
  // ASSERT, since after a refusal the comparison of blocks below would say nothing more.
  ASSERT_TRUE(config.addDriver());
  // The retired section keeps its name and identifier and gains its mark line; the layout gains
  // its reference; the driver section and its class go after the last block, an empty line after
  // them.
  EXPECT_EQ(describe(config),
            "/:0 INPUTDEVICE/PAD:5 /:0 SERVERLAYOUT/L:4 /:1 INPUTDEVICE/KWELP:7 "
            "INPUTCLASS/KWELPTOUCHPAD:6 /:1");
}

TEST(AddDriverTest, LayoutBlockWithoutLinesIsNoLayout) {
  // Parsing never gives such a block; one built in memory gets no reference line, which would
  // stand outside any section.
  ConfigFile config;
  ConfigSection layout;
  // In capitals, as parsing stores section names; otherwise the block would be passed over for its
  // name, and the test would not reach the case of missing lines.
  layout.name = "SERVERLAYOUT";
  config.sections.push_back(layout);
  // Also guards against reaching for the first or last line of a block that has none.
  EXPECT_TRUE(config.addDriver());
  // A block without lines writes nothing, and it does not count as a layout found, so the appended
  // sections include one and are the whole text.
  EXPECT_EQ(writeText(config), kAllSections);
}
