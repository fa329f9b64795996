// Recognising the lines that cut a configuration file into blocks.
#include "config/keyword_line.h"

#include "config/vocabulary.h"
#include "text/text_util.h"

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

KeywordLine keywordLine(const std::string& line) {
  static const std::string kSectionKey = toUpper(kSection);
  static const std::string kEndSectionKey = toUpper(kEndSection);
  static const std::string kIdentifierKey = toUpper(kIdentifier);

  const std::string key = toUpper(trim(trim(line, kWhitespace), "#"));
  if (startsWith(key, kEndSectionKey)) {
    return KeywordLine::kEndSection;
  }
  if (startsWith(key, kSectionKey)) {
    return KeywordLine::kSection;
  }
  if (startsWith(key, kIdentifierKey)) {
    return KeywordLine::kIdentifier;
  }
  return KeywordLine::kOther;
}
