// SPDX-License-Identifier: MIT
// Test support: a configuration file parsed from, and written to, a string.
#include "testing/config_text.h"

#include <sstream>

ConfigFile parseText(const std::string& text) {
  std::istringstream in(text);
  return ConfigFile(in);
}

std::string writeText(const ConfigFile& config) {
  std::ostringstream out;
  config.write(out);
  return out.str();
}

std::string describe(const ConfigFile& config) {
  std::string text;
  for (const ConfigSection& section : config.sections) {
    // Even an empty block adds "/:0", so the text is empty only before the first block and later
    // ones always get their blank.
    if (!text.empty()) {
      text += " ";
    }
    if (section.added) {
      text += "A";
    }
    if (section.commentedOut) {
      text += "C";
    }
    // One colon ends the flags however many are set: a block with both starts "AC:", an unflagged
    // one with its name.
    if (section.added || section.commentedOut) {
      text += ":";
    }
    text += section.name + "/" + section.identifier + ":" + std::to_string(section.lines.size());
  }
  return text;
}
