// SPDX-License-Identifier: MIT
// Names in a configuration line, read and compared the way the X server reads and compares them.
#include "config/server_names.h"

#include "config/vocabulary.h"
#include "text/text_util.h"

namespace {

// The bytes the server skips when it compares two names. Compared one by one: a search in a set
// of bytes would cost a call for every byte of every name.
constexpr bool isNameFiller(char ch) { return ch == '_' || ch == ' ' || ch == '\t'; }

// Whether `key` holds none of the bytes nameForm drops: then it is its own name form, and a section
// name held in that form equals it exactly when the server takes the two names for one.
consteval bool isNameForm(std::string_view key) {
  for (const char ch : key) {
    if (isNameFiller(ch)) {
      return false;
    }
  }
  return true;
}
static_assert(isNameForm(kInputDeviceKey) && isNameForm(kInputClassKey) &&
              isNameForm(kServerLayoutKey));

// The bytes that end a quoted value.
bool endsValue(char ch) { return ch == kQuoteChar || ch == '\r' || ch == '\0'; }

}  // namespace

std::optional<std::string_view> lineValue(std::string_view line) {
  // The opening quote is found at memchr's speed, and only then is the text before it searched
  // for a comment: a search for either byte at once would call memchr for every byte.
  const std::string_view::size_type open = line.find(kQuoteChar);
  if (open == std::string_view::npos ||
      line.substr(0, open).find(kCommentChar) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view::size_type end = open + 1;
  while (end < line.size() && !endsValue(line[end])) {
    ++end;
  }
  return line.substr(open + 1, end - open - 1);
}

std::string nameForm(std::string_view name) {
  std::string form;
  form.reserve(name.size());
  for (const char ch : name) {
    if (!isNameFiller(ch)) {
      form += upperChar(ch);
    }
  }
  return form;
}

bool sameName(std::string_view a, std::string_view b) {
  const std::string form = nameForm(a);
  return !form.empty() && form == nameForm(b);
}
