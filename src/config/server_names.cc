// SPDX-License-Identifier: MIT
// Names in a configuration line, read and compared the way the X server reads and compares them.
#include "config/server_names.h"

#include <algorithm>

#include "config/vocabulary.h"
#include "text/text_util.h"

namespace {

// The bytes the server skips when it compares two names.
constexpr std::string_view kNameFillers = "_ \t";

// The bytes that end a quoted value; the NUL byte needs the explicit length.
constexpr std::string_view kValueEnds("\"\r\0", 3);

}  // namespace

std::optional<std::string_view> lineValue(std::string_view line) {
  // One search for each byte, each over the line at memchr's speed: find_first_of would call
  // memchr once for every byte of the line, and every Section and Identifier line is read.
  const std::string_view::size_type open = line.find(kQuoteChar);
  if (open == std::string_view::npos ||
      line.substr(0, open).find(kCommentChar) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view rest = line.substr(open + 1);
  std::string_view::size_type end = rest.size();
  for (const char stop : kValueEnds) {
    end = std::min(end, rest.substr(0, end).find(stop));
  }
  return rest.substr(0, end);
}

std::string nameForm(std::string_view name) {
  std::string form;
  form.reserve(name.size());
  for (const char ch : name) {
    if (kNameFillers.find(ch) == std::string_view::npos) {
      form += upperChar(ch);
    }
  }
  return form;
}

bool sameName(std::string_view a, std::string_view b) {
  const std::string form = nameForm(a);
  return !form.empty() && form == nameForm(b);
}
