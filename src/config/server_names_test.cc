// SPDX-License-Identifier: MIT
// Tests of reading and comparing names as the X server does.
#include "config/server_names.h"

#include <gtest/gtest.h>

#include <string>

TEST(LineValueTest, EndsWhereTheServerEndsAQuotedString) {
  struct Case {
    std::string line;
    const char* value;  // nullptr: the line has no value.
  } const cases[] = {
      {"\tDriver \"korrindal\"", "korrindal"},
      {"Driver \"evdev\" # replaced \"korrindal\"", "evdev"},  // the first quoted value only
      {"InputDevice \"Touch_Pad 0\" \"CorePointer\"", "Touch_Pad 0"},
      {"Driver \"korrindal", "korrindal"},                    // unclosed: to the end of the line
      {"Driver \"korrin\rdal\"", "korrin"},                   // a carriage return ends it
      {std::string("Driver \"korrin\0dal\"", 18), "korrin"},  // so does a NUL byte
      {"Driver \"\"", ""},
      {"Driver korrindal", nullptr},
      {"Driver # \"korrindal\"", nullptr},  // a comment holds the quote
      {"#Driver \"korrindal\"", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> value = lineValue(c.line);
    if (c.value == nullptr) {
      EXPECT_FALSE(value) << c.line;
    } else {
      ASSERT_TRUE(value) << c.line;
      EXPECT_EQ(*value, c.value) << c.line;
    }
  }
}

TEST(SameNameTest, IgnoresCaseUnderscoresBlanksAndTabs) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } const cases[] = {
      {"korrin dal", "korrindal", true},
      {"Lib_Input", "libinput", true},
      {"Touch_Pad 0", "touchpad0", true},
      {"\tK_O R\tR_INDAL_", "korrindal", true},
      {"notkwelp", "kwelp", false},
      {"evdev_mouse0", "Mouse0", false},
      {"Keypad", "Pad", false},
      {"korrin-dal", "korrindal", false},  // only "_", blanks and tabs are dropped
      {"korrindal\r", "korrindal", false},
      {"_ \t", "", false},  // empty once dropped: equal to nothing
      {"_ ", "_ ", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sameName(c.a, c.b), c.same) << '"' << c.a << "\" \"" << c.b << '"';
    EXPECT_EQ(sameName(c.b, c.a), c.same) << '"' << c.b << "\" \"" << c.a << '"';
  }
}
