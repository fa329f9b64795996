// SPDX-License-Identifier: MIT
// Tests of the byte-string helpers.
#include "text/text_util.h"

#include <gtest/gtest.h>

// A sweep over all 256 byte values and tables of literal cases pin down how the helpers treat
// bytes outside ASCII, empty input and delimiters at either end.
TEST(UpperCharTest, ChangesOnlyLettersAToZ) {
  for (int value = 0; value < 256; ++value) {
    const char ch = static_cast<char>(value);
    // The range is tested on the int, because ch may be negative from 128 up where char is signed.
    const bool lower = value >= 'a' && value <= 'z';
    EXPECT_EQ(upperChar(ch), lower ? static_cast<char>(value - 32) : ch) << value;
  }
}

TEST(ToUpperTest, KeepsBytesOutsideAsciiAndLength) {
  EXPECT_EQ(toUpper(""), "");
  EXPECT_EQ(toUpper("Section \"inputdevice\""), "SECTION \"INPUTDEVICE\"");
  // In UTF-8 the bytes \xc3\xa9 form a lower-case letter, but both lie above 'z', so they must
  // come back as they are.
  const std::string accented = "caf\xc3\xa9 \xff";
  EXPECT_EQ(toUpper(accented), "CAF\xc3\xa9 \xff");
}

TEST(TrimTest, StripsSetFromBothEnds) {
  struct Case {
    const char* text;
    const char* set;
    const char* expected;
  } const cases[] = {
      {"", kWhitespace, ""},
      {" \t\r\n", kWhitespace, ""},  // only bytes of the set
      {"  a b ", "", "  a b "},      // empty set keeps everything
      {"\tIdentifier\t\"x\"\r", kWhitespace, "Identifier\t\"x\""},
      {"a\tb", kWhitespace, "a\tb"},    // inner bytes of the set stay
      {"###Section#", "#", "Section"},  // any run of the set at either end
      {"# Section", "#", " Section"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim(c.text, c.set), c.expected) << '"' << c.text << '"';
  }
}

TEST(SplitTest, KeepsEmptyPieces) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  } const cases[] = {
      {"", {}},  // nothing, not one empty piece
      {"abc", {"abc"}},  {"#a", {"", "a"}},
      {"a#", {"a", ""}}, {"a##b", {"a", "", "b"}},
      {"#", {"", ""}},   {"#\tline #mark", {"", "\tline ", "mark"}},
  };
  for (const Case& c : cases) {
    // A fresh list for each case, since split appends and earlier pieces would otherwise spoil the
    // next comparison.
    std::vector<std::string> pieces;
    split(c.text, pieces, '#');
    EXPECT_EQ(pieces, c.expected) << '"' << c.text << '"';
  }
}

TEST(SplitTest, AppendsToWhatTheListHolds) {
  std::vector<std::string> pieces = {"x"};
  // The quote at index 1 cuts the text into a and b, which must land behind the x already held.
  split("a\"b", pieces, '"');
  EXPECT_EQ(pieces, (std::vector<std::string>{"x", "a", "b"}));
}
