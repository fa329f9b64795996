// SPDX-License-Identifier: MIT
// Byte-string helpers for comparing keywords without regard to case or blanks.
#ifndef KWELP_XCONFIG_TEXT_TEXT_UTIL_H_
#define KWELP_XCONFIG_TEXT_TEXT_UTIL_H_

#include <string>
#include <string_view>
#include <vector>

// The blanks stripped around keywords and quoted values.
inline constexpr char kWhitespace[] = " \t\n\r";

// Upper-cases the letters a to z only; every other byte comes back unchanged.
char upperChar(char ch);

// Returns `text` with every byte passed through upperChar.
std::string toUpper(const std::string& text);

// Returns `text` without the leading and trailing bytes that occur in `set`.
std::string trim(const std::string& text, const std::string& set);

// Whether `text`, upper-cased with upperChar, begins with `key`, which is upper-case already.
// Compared in place: the tests run on every line, and a copy of each would cost more than the test.
bool beginsWithUpper(std::string_view text, std::string_view key);

// Whether `part` occurs anywhere in `text`, byte for byte.
bool contains(std::string_view text, std::string_view part);

// Appends the pieces of `text` between the `delimiter` bytes to `pieces`, empty ones included.
// An empty text appends nothing.
void split(const std::string& text, std::vector<std::string>& pieces, char delimiter);

#endif  // KWELP_XCONFIG_TEXT_TEXT_UTIL_H_
