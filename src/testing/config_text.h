// SPDX-License-Identifier: MIT
// Test support: a configuration file parsed from, and written to, a string.
#ifndef KWELP_XCONFIG_TESTING_CONFIG_TEXT_H_
#define KWELP_XCONFIG_TESTING_CONFIG_TEXT_H_

#include <sstream>
#include <string>

#include "config/config_file.h"

inline ConfigFile parseText(const std::string& text) {
  std::istringstream in(text);
  return ConfigFile(in);
}

// What the document writes, whether or not the stream reported a failure.
inline std::string writeText(const ConfigFile& config) {
  std::ostringstream out;
  config.write(out);
  return out.str();
}

#endif  // KWELP_XCONFIG_TESTING_CONFIG_TEXT_H_
