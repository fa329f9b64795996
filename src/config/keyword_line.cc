// Recognising the lines that cut a configuration file into blocks.
#include "config/keyword_line.h"

#include "config/vocabulary.h"
#include "text/text_util.h"

namespace {

// Whether `key`, upper-case, begins the text from `begin` to `end` of `line` once that text is
// upper-cased. Compared in place: every line of the file is tested, and a copy of each would cost
// more than the test.
bool beginsWithKey(const std::string& line, std::string::size_type begin,
                   std::string::size_type end, const std::string& key) {
  if (end - begin < key.size()) {
    return false;
  }
  for (std::string::size_type i = 0; i < key.size(); ++i) {
    if (upperChar(line[begin + i]) != key[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

KeywordLine keywordLine(const std::string& line) {
  static const std::string kSectionKey = toUpper(kSection);
  static const std::string kEndSectionKey = toUpper(kEndSection);
  static const std::string kIdentifierKey = toUpper(kIdentifier);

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

  if (beginsWithKey(line, begin, end, kEndSectionKey)) {
    return KeywordLine::kEndSection;
  }
  if (beginsWithKey(line, begin, end, kSectionKey)) {
    return KeywordLine::kSection;
  }
  if (beginsWithKey(line, begin, end, kIdentifierKey)) {
    return KeywordLine::kIdentifier;
  }
  return KeywordLine::kOther;
}
