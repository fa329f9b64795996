// SPDX-License-Identifier: MIT
// Test support: comparing texts too long to print whole.
#include "testing/same_bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

namespace {

// How many bytes the message shows on either side of the first difference.
constexpr std::size_t kContext = 24;

// The bytes of `text` around `offset`, quoted, with line breaks, tabs and unprintable bytes
// escaped so that the message stays on its lines.
std::string around(std::string_view text, std::size_t offset) {
  const std::size_t begin = offset > kContext ? offset - kContext : 0;
  const std::size_t end = std::min(text.size(), offset + kContext);
  std::string shown = begin > 0 ? "...\"" : "\"";
  for (std::size_t i = begin; i < end; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '\t') {
      shown += "\\t";
    } else if (byte == '"' || byte == '\\') {
      shown += '\\';
      shown += static_cast<char>(byte);
    } else if (byte < 0x20 || byte >= 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    } else {
      shown += static_cast<char>(byte);
    }
  }
  shown += end < text.size() ? "\"..." : "\"";
  return shown;
}

}  // namespace

testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) {
    return testing::AssertionSuccess();
  }
  const std::size_t shorter = std::min(actual.size(), expected.size());
  const std::size_t offset =
      std::mismatch(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(shorter),
                    expected.begin())
          .first -
      actual.begin();
  return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                     << " were expected; the first difference is at offset "
                                     << offset << "\n  actual:   " << around(actual, offset)
                                     << "\n  expected: " << around(expected, offset);
}
