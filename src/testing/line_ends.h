// SPDX-License-Identifier: MIT
// Test support: whether the remove edit gave a file back, up to what it may change at a line's end.
#ifndef KWELP_XCONFIG_TESTING_LINE_ENDS_H_
#define KWELP_XCONFIG_TESTING_LINE_ENDS_H_

#include <string>

// Compares `restored` with `original` line by line and returns where they first differ by more
// than the round trip through the add and the remove edit may change, or an empty string when
// they do not. Both must have the same number of lines, and each line of `restored` must be its
// line of `original`:
// - as it was;
// - without its trailing blanks, tabs and carriage returns, as a line of a retired section comes
//   back;
// - or, for an InputDevice line, with one blank more, as a retired layout line keeps the blank
//   that stood before its mark.
std::string lineEndMismatch(const std::string& original, const std::string& restored);

#endif  // KWELP_XCONFIG_TESTING_LINE_ENDS_H_
