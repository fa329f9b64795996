// SPDX-License-Identifier: MIT
// Test support: a configuration file parsed from, and written to, a string.
#ifndef KWELP_XCONFIG_TESTING_CONFIG_TEXT_H_
#define KWELP_XCONFIG_TESTING_CONFIG_TEXT_H_

#include <string>

#include "config/config_file.h"

ConfigFile parseText(const std::string& text);

// What the document writes, whether or not the stream reported a failure.
std::string writeText(const ConfigFile& config);

// The document's blocks as a short string, one word each, separated by blanks: flags, name,
// identifier and number of lines, such as "A:INPUTDEVICE/KWELP:7" for a block flagged as added,
// "C:..." for one flagged as commented out, "/:0" for an empty block outside sections.
std::string describe(const ConfigFile& config);

#endif  // KWELP_XCONFIG_TESTING_CONFIG_TEXT_H_
