// SPDX-License-Identifier: MIT
// Tests of parsing and writing the configuration file.
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "config/vocabulary.h"
#include "testing/config_text.h"

namespace {

std::string write(const ConfigFile& config) {
  std::ostringstream out;
  EXPECT_TRUE(config.write(out));
  return out.str();
}

}  // namespace

TEST(ParseTest, WriteGivesBackTheInput) {
  const std::string inputs[] = {
      "",
      "\n",
      "A\nB\n",
      "A\nB",
      "Section \"Files\"\r\n\tFontPath \"x\"\r\nEndSection\r\n",
      "# caf\xc3\xa9 \xff\x01\n\n\n",
      std::string("nul\0byte\n", 9),
      "EndSection\nEndSection\nSection\nSection \"a\" \"b\"\n",
  };
  for (const std::string& input : inputs) {
    EXPECT_EQ(write(parseText(input)), input) << '"' << input << '"';
  }
}

TEST(ParseTest, StreamAtEndGivesOneEmptyBlock) {
  std::istringstream in("");
  in.get();  // Puts the stream at its end before the parse begins.
  const ConfigFile config(in);
  EXPECT_EQ(describe(config), "/:0");
  EXPECT_EQ(write(config), "");
}

TEST(ParseTest, SplitsIntoBlocks) {
  struct Case {
    const char* name;
    const char* input;
    const char* blocks;
  } const cases[] = {
      {"empty input", "", "/:1"},
      {"lines outside sections", "# a\n\n", "/:3"},
      {"section first", "Section \"Files\"\nEndSection\n", "/:0 FILES/:2 /:1"},
      {"sections back to back", "Section \"A\"\nEndSection\nSection \"B\"\nEndSection",
       "/:0 A/:2 /:0 B/:2 /:0"},
      {"lines between sections", "Section \"A\"\nEndSection\n\n# c\nSection \"B\"\nEndSection\n",
       "/:0 A/:2 /:2 B/:2 /:1"},
      {"open at end of input", "Section \"A\"\n\tIdentifier \"x\"", "/:0 A/X:2"},
      {"section closed by the next", "Section \"A\"\nSection \"B\"\nEndSection\n",
       "/:0 A/:1 B/:2 /:1"},
      {"stray EndSection ends a run block", "# c\nEndSection\n# d\n", "/:2 /:2"},
      {"keywords any case, prefix, blanks", "  section \"a\"\nendsectionXYZ\nSections\n",
       "/:0 A/:2 /:0 /:2"},  // "Sections" opens a block without a name
      {"subsections are ordinary lines",
       "Section \"Screen\"\nSubSection \"Display\"\nEndSubSection\nEndSection\n",
       "/:0 SCREEN/:4 /:1"},
      {"# right before a keyword is stripped", "#Section \"InputDevice\"\n##EndSection\n",
       "/:0 /:2 /:1"},  // a block, but no name: the server reads a comment
      {"a blank after # hides the keyword",
       "# Section \"Files\"\n#\tIdentifier \"T\"\n# EndSection\n", "/:4"},
      {"carriage return ignored by keyword and value", "Section \"Files\"\r\nEndSection\r\n",
       "/:0 FILES/:2 /:1"},
      {"# stripped at both ends, after the blanks", "##\n  #Section \"A\"##  \n###\n#EndSection#\n",
       "/:1 /:3 /:1"},
      {"keywords cut short are ordinary lines", "Sectio\nEndSectio\n\"Section\"\n", "/:4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(parseText(c.input)), c.blocks) << c.name;
  }
}

TEST(ParseTest, KeepsEveryLineOfLongAndShortBlocks) {
  std::string input = "Section \"Long\"\n";
  for (int i = 0; i < 1000; ++i) {
    input += "\tOption \"line" + std::to_string(i) + "\"\n";
  }
  input += "EndSection\nSection \"Short\"\nEndSection\n# after\n";
  const ConfigFile config = parseText(input);
  EXPECT_EQ(describe(config), "/:0 LONG/:1002 /:0 SHORT/:2 /:2");
  EXPECT_EQ(write(config), input);
}

// The Section and Identifier lines' values are read and held as the server reads and compares
// them: the first quoted value, none when a "#" comes first, without "_", blanks and tabs, with
// the letters a to z upper-cased.
TEST(ParseTest, TakesNameAndIdentifierAsTheServerReadsThem) {
  struct Case {
    const char* input;
    const char* blocks;
  } const cases[] = {
      {"Section \"  Input Device \"", "/:0 INPUTDEVICE/:1"},
      {"section \"inputdevice\"", "/:0 INPUTDEVICE/:1"},
      {"Section \"Server_Layout\"", "/:0 SERVERLAYOUT/:1"},
      {"Section \"Input_Class\"", "/:0 INPUTCLASS/:1"},
      {"Section InputDevice", "/:0 /:1"},                           // no quotes
      {"Section \"InputDevice\" # \"pad\"", "/:0 INPUTDEVICE/:1"},  // a quote in the comment
      {"Section # \"InputDevice\"", "/:0 /:1"},                     // the value is a comment
      {"#Section \"InputDevice\"", "/:0 /:1"},            // the server reads the line as a comment
      {"Section \"InputDevice", "/:0 INPUTDEVICE/:1"},    // the end of the line closes the value
      {"Section \"InputDevice\r", "/:0 INPUTDEVICE/:1"},  // so does a carriage return
      {"Section \"x\"\nIdentifier \"first\"\nIdentifier \"second\"", "/:0 X/SECOND:3"},
      {"Section \"x\"\nIdentifier \"Touchpad\" # \"x\"", "/:0 X/TOUCHPAD:2"},
      {"Section \"x\"\nIdentifier \"a\" \"b\"", "/:0 X/A:2"},
      {"Section \"x\"\nIdentifier \"kept\"\nIdentifier none", "/:0 X/KEPT:3"},
      {"Section \"x\"\nIdentifier \"kept\"\nIdentifier # \"comment\"", "/:0 X/KEPT:3"},
      {"Section \"x\"\nIdentifier \"Touch_Pad 0\"", "/:0 X/TOUCHPAD0:2"},
      {"Identifier \"outside\"", "/OUTSIDE:1"},
      {"Section \"caf\xc3\xa9\"", "/:0 CAF\xc3\xa9/:1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(parseText(c.input)), c.blocks) << c.input;
  }
}

TEST(ParseTest, SetsFlagsFromSectionMarks) {
  struct Case {
    const char* input;
    const char* blocks;
  } const cases[] = {
      {"Section \"a\"\n#kwelp_SECTION_ADDED\nEndSection", "/:0 A:A/:3 /:0"},
      {"Section \"a\"\n# KWELP_SECTION_ADDED\nEndSection", "/:0 A/:3 /:0"},  // case matters
      {"Section \"a\"\nx kwelp_SECTION_COMMENTED_OUT y\nEndSection", "/:0 C:A/:3 /:0"},
      {"Section \"a\"\n#kwelp_SECTION_ADDED kwelp_SECTION_COMMENTED_OUT\nEndSection",
       "/:0 C:A/:3 /:0"},  // both marks on one line: commented out only
      {"Section \"a\"\n#kwelp_SECTION_ADDED\n#kwelp_SECTION_COMMENTED_OUT\nEndSection",
       "/:0 AC:A/:4 /:0"},  // on two lines: both flags
      {"Section \"a\" #kwelp_SECTION_ADDED\nEndSection #kwelp_SECTION_ADDED", "/:0 A/:2 /:0"},
      {"Section \"a\"\nIdentifier \"x\" #kwelp_SECTION_ADDED\nEndSection", "/:0 A/X:3 /:0"},
      {"# kwelp_SECTION_ADDED\n", "A:/:2"},  // outside any section
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(parseText(c.input)), c.blocks) << c.input;
  }
}

TEST(ParseTest, StopsAtAReadError) {
  std::istringstream in("Section \"a\"\nEndSection\n");
  in.setstate(std::ios::badbit);
  const ConfigFile config(in);
  EXPECT_EQ(describe(config), "/:0");
}
