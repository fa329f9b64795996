// SPDX-License-Identifier: MIT
// Byte-string helpers for comparing keywords without regard to case or blanks.
#include "text/text_util.h"

// Case-blind matching here rests on one ASCII-only mapping of single bytes. toUpper applies it to
// a whole copy, while beginsWithUpper applies it to the text alone, so a key holding a lower-case
// letter never matches.
char upperChar(char ch) {
  // Letters a-z only, so the result never depends on the locale or a character set.
  const unsigned char byte = static_cast<unsigned char>(ch);
  if (byte >= 'a' && byte <= 'z') {
    return static_cast<char>(byte - ('a' - 'A'));
  }
  return ch;
}

std::string toUpper(const std::string& text) {
  std::string result = text;
  for (char& ch : result) {
    ch = upperChar(ch);
  }
  return result;
}

std::string trim(const std::string& text, const std::string& set) {
  const std::string::size_type first = text.find_first_not_of(set);
  if (first == std::string::npos) {
    return std::string();
  }
  // Some byte outside the set exists by now, so this search succeeds and last is at least first:
  // "# Section" stripped of "#" gives 1 and 8, hence 8 bytes.
  const std::string::size_type last = text.find_last_not_of(set);
  return text.substr(first, last - first + 1);
}

bool beginsWithUpper(std::string_view text, std::string_view key) {
  // Keeps text[i] below within range; an empty key matches every text.
  if (text.size() < key.size()) {
    return false;
  }
  for (std::string_view::size_type i = 0; i < key.size(); ++i) {
    if (upperChar(text[i]) != key[i]) {
      return false;
    }
  }
  return true;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

void split(const std::string& text, std::vector<std::string>& pieces, char delimiter) {
  if (text.empty()) {
    return;
  }
  std::string::size_type start = 0;
  while (true) {
    const std::string::size_type found = text.find(delimiter, start);
    if (found == std::string::npos) {
      pieces.push_back(text.substr(start));
      return;
    }
    pieces.push_back(text.substr(start, found - start));
    // After a final delimiter start equals the length, which find and substr both accept, so "a#"
    // still yields its empty last piece.
    start = found + 1;
  }
}
