// SPDX-License-Identifier: MIT
// Recognising the lines that cut a configuration file into blocks.
#ifndef KWELP_XCONFIG_CONFIG_KEYWORD_LINE_H_
#define KWELP_XCONFIG_CONFIG_KEYWORD_LINE_H_

#include <string>

enum class KeywordLine { kOther, kSection, kEndSection, kIdentifier };

// Which keyword, if any, begins the line once blanks and then any run of "#" are stripped from
// both ends, compared without regard to case. Stripping "#" lets a section the tool commented out
// read back as one block; a blank between "#" and the keyword still hides it. A keyword counts as
// a prefix: "Sections" is a Section line, "EndSubSection" is not an EndSection line.
KeywordLine keywordLine(const std::string& line);

#endif  // KWELP_XCONFIG_CONFIG_KEYWORD_LINE_H_
