// SPDX-License-Identifier: MIT
// Names in a configuration line, read and compared the way the X server reads and compares them.
#ifndef KWELP_XCONFIG_CONFIG_SERVER_NAMES_H_
#define KWELP_XCONFIG_CONFIG_SERVER_NAMES_H_

#include <optional>
#include <string>
#include <string_view>

// The first quoted value of `line`: from its first "\"" up to the next "\"", carriage return or
// NUL byte, or to the end of the line, where the server's lexer ends a quoted string. None when
// the line holds no "\"" or a "#" stands before the first one, since the server then reads the
// quote as part of a comment. The view points into `line`.
std::optional<std::string_view> lineValue(std::string_view line);

// The form in which the server compares names: without any "_", blank or tab, with the letters
// a to z upper-cased. "Touch_Pad 0" and "touchpad0" share one form.
std::string nameForm(std::string_view name);

// Whether the server takes `a` and `b` for the same name: their forms are equal and not empty.
// A name of nothing but "_", blanks and tabs equals no name, not even itself.
bool sameName(std::string_view a, std::string_view b);

#endif  // KWELP_XCONFIG_CONFIG_SERVER_NAMES_H_
