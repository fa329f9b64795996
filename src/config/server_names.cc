// SPDX-License-Identifier: MIT
// Names in a configuration line, read and compared the way the X server reads and compares them.
#include "config/server_names.h"

#include "config/vocabulary.h"
#include "text/text_util.h"

namespace {

// What may come first in a line before its value: a quote opens it, a comment hides it.
constexpr char kValueOpeners[] = {kQuoteChar, kCommentChar, '\0'};

// The bytes the server skips when it compares two names.
constexpr std::string_view kNameFillers = "_ \t";

// The bytes that end a quoted value; the NUL byte needs the explicit length.
constexpr std::string_view kValueEnds("\"\r\0", 3);

}  // namespace

std::optional<std::string_view> lineValue(std::string_view line) {
  const std::string_view::size_type open = line.find_first_of(kValueOpeners);
  if (open == std::string_view::npos || line[open] != kQuoteChar) {
    return std::nullopt;
  }
  const std::string_view rest = line.substr(open + 1);
  return rest.substr(0, rest.find_first_of(kValueEnds));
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
