// Tests of the set of strings searched for all at once.
#include "text/substring_set.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

TEST(SubstringSetTest, FindsAnyStringOfTheSet) {
  struct Case {
    std::vector<std::string> strings;
    std::string text;
    bool found;
  } const cases[] = {
      {{}, "anything", false},
      {{}, "", false},
      {{""}, "", true},  // the empty string occurs everywhere
      {{"PAD"}, "INPUTDEVICE \"TOUCHPAD2\"", true},
      {{"PAD"}, "INPUTDEVICE \"PA D\"", false},
      {{"TOUCHPAD0", "STICK"}, "INPUTDEVICE \"STICK\"", true},
      {{"ABCD", "BC"}, "XABCX", true},  // found only through a fallback
      {{"ABCE", "BCD"}, "ABCD", true},  // the walk falls back mid-way
      {{"AAB"}, "AAAAB", true},         // repeated prefix
      {{"AAB"}, "AABA", true},
      {{"AAB"}, "ABAAC", false},
      {{"\xff\x01", "\x80"}, "x\xff\x01y", true},                 // bytes above 0x7f
      {{std::string("\0N", 2)}, std::string("a\0NUL", 5), true},  // a NUL byte is a byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SubstringSet(c.strings).foundIn(c.text), c.found) << c.text;
  }
}

TEST(SubstringSetTest, AgreesWithFindOnRandomStrings) {
  std::mt19937 random(7);
  const auto randomText = [&random](int maxLength) {
    std::string text(std::uniform_int_distribution<int>(0, maxLength)(random), 'a');
    for (char& ch : text) {
      ch = static_cast<char>('a' + std::uniform_int_distribution<int>(0, 2)(random));
    }
    return text;
  };
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::string> strings;
    for (int count = std::uniform_int_distribution<int>(1, 4)(random); count > 0; --count) {
      strings.push_back(randomText(5));
    }
    const std::string text = randomText(12);
    bool expected = false;
    for (const std::string& s : strings) {
      expected = expected || text.find(s) != std::string::npos;
    }
    EXPECT_EQ(SubstringSet(strings).foundIn(text), expected) << text;
  }
}
