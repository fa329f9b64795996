// SPDX-License-Identifier: MIT
// Test support: whether the remove edit gave a file back, up to what it may change at a line's end.
#include "testing/line_ends.h"

#include <cstddef>
#include <vector>

#include "config/vocabulary.h"
#include "text/text_util.h"

namespace {

// Judges a round trip line by line: the texts are split at line breaks, the counts compared first
// so that one index serves both lists, and each pair tried against the accepted forms, from exact
// equality to a stripped end. The first pair that fits none becomes the message.
bool sameLineUpToItsEnd(const std::string& original, const std::string& restored) {
  if (restored == original) {
    return true;
  }
  if (restored == original + " ") {
    return toUpper(trim(original, kWhitespace)).starts_with(toUpper(kInputDevice));
  }
  const std::string::size_type end = original.find_last_not_of(kWhitespace);
  // `end` is the index of the last character kept, so "ab  " gives 1 and keeps two. A line of
  // whitespace alone gives npos and must come back empty.
  return restored == original.substr(0, end == std::string::npos ? 0 : end + 1);
}

}  // namespace

std::string lineEndMismatch(const std::string& original, const std::string& restored) {
  std::vector<std::string> originalLines;
  std::vector<std::string> restoredLines;
  split(original, originalLines, '\n');
  split(restored, restoredLines, '\n');
  if (restoredLines.size() != originalLines.size()) {
    return std::to_string(restoredLines.size()) + " lines came back for " +
           std::to_string(originalLines.size());
  }
  for (std::size_t i = 0; i < originalLines.size(); ++i) {
    if (!sameLineUpToItsEnd(originalLines[i], restoredLines[i])) {
      return "line " + std::to_string(i + 1) + ": \"" + originalLines[i] + "\" came back as \"" +
             restoredLines[i] + "\"";
    }
  }
  return "";
}
