// SPDX-License-Identifier: MIT
// Recognising the lines that cut a configuration file into blocks.
#include "config/keyword_line.h"

#include <string_view>

#include "config/vocabulary.h"
#include "text/text_util.h"

KeywordLine keywordLine(const std::string& line) {
  // The bounds of the line trimmed of blanks, then of "#".
  std::string::size_type begin = line.find_first_not_of(kWhitespace);
  if (begin == std::string::npos) {
    return KeywordLine::kOther;
  }
  std::string::size_type end = line.find_last_not_of(kWhitespace) + 1;
  while (begin < end && line[begin] == kCommentChar) {
    ++begin;
  }
  while (end > begin && line[end - 1] == kCommentChar) {
    --end;
  }
  const std::string_view text = std::string_view(line).substr(begin, end - begin);

  if (beginsWithUpper(text, kEndSectionKey)) {
    return KeywordLine::kEndSection;
  }
  if (beginsWithUpper(text, kSectionKey)) {
    return KeywordLine::kSection;
  }
  if (beginsWithUpper(text, kIdentifierKey)) {
    return KeywordLine::kIdentifier;
  }
  return KeywordLine::kOther;
}
