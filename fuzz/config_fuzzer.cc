// SPDX-License-Identifier: MIT
// libFuzzer target: the promises of the parse, the write and the two edits, on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/vocabulary.h"
#include "testing/config_text.h"
#include "text/text_util.h"

namespace {

void check(bool holds, const char* promise) {
  if (!holds) {
    std::fprintf(stderr, "broken: %s\n", promise);
    std::abort();
  }
}

bool holdsMark(const std::string& text) {
  for (const char* mark :
       {kLineAddedMark, kLineCommentedMark, kSectionCommentedMark, kSectionAddedMark}) {
    if (text.find(mark) != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::string withoutTrailingBlanks(const std::string& line) {
  return line.substr(0, line.find_last_not_of(kWhitespace) + 1);
}

// The remove edit gives a line of a retired section back without its trailing blanks, tabs and
// carriage returns, and a retired layout line with the blank that stood before its mark; every
// other line comes back as it was.
bool sameUpToLineEnds(const std::string& result, const std::string& expected) {
  std::vector<std::string> resultLines;
  std::vector<std::string> expectedLines;
  split(result, resultLines, '\n');
  split(expected, expectedLines, '\n');
  if (resultLines.size() != expectedLines.size()) {
    return false;
  }
  for (std::size_t i = 0; i < resultLines.size(); ++i) {
    const std::string& line = resultLines[i];
    const std::string& original = expectedLines[i];
    if (line != original && line != withoutTrailingBlanks(original) && line != original + " ") {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  check(writeText(parseText(input)) == input + "\n", "parse and write give the input plus \"\\n\"");

  ConfigFile added = parseText(input);
  if (!added.addDriver()) {
    return 0;
  }
  const std::string addedText = writeText(added);

  ConfigFile again = parseText(addedText);
  check(!again.addDriver(), "a second add refuses");
  check(writeText(again) == addedText + "\n", "a second add changes nothing");

  if (!holdsMark(input)) {
    ConfigFile removed = parseText(addedText);
    removed.removeMarked();
    // Each parse and write adds one "\n".
    check(sameUpToLineEnds(writeText(removed), input + "\n\n"),
          "add then remove gives the input back");
  }
  return 0;
}
