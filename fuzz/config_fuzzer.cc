// SPDX-License-Identifier: MIT
// libFuzzer target: the promises of the parse, the write and the two edits, on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config_file.h"
#include "testing/config_text.h"
#include "testing/edit_marks.h"

namespace {

// Aborts, naming the promise and saying where it broke when `detail` tells, unless it holds.
void check(bool holds, const char* promise, const std::string& detail = "") {
  if (!holds) {
    std::fprintf(stderr, "broken: %s\n%s\n", promise, detail.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  check(writeText(parseText(input)) == input, "parse and write give the input back");

  ConfigFile added = parseText(input);
  if (!added.addDriver()) {
    check(writeText(added) == input, "a refused add leaves the document unchanged");
    return 0;
  }
  const std::string addedText = writeText(added);

  ConfigFile again = parseText(addedText);
  check(!again.addDriver(), "a second add refuses");
  check(writeText(again) == addedText, "a second add changes nothing");

  if (!holdsEditMark(input)) {
    // Two cycles: the second starts from what the first gave back.
    std::string text = input;
    for (int cycle = 0; cycle < 2; ++cycle) {
      ConfigFile cycled = parseText(text);
      check(cycled.addDriver(), "the add accepts what the remove gave back");
      ConfigFile removed = parseText(writeText(cycled));
      removed.removeMarked();
      text = writeText(removed);
      check(text == input, "add then remove gives the input back byte for byte", text);
    }
  }
  return 0;
}
