// SPDX-License-Identifier: MIT
// The words of the X configuration file that the tool reads and writes, and its edit marks.
#ifndef KWELP_XCONFIG_CONFIG_VOCABULARY_H_
#define KWELP_XCONFIG_CONFIG_VOCABULARY_H_

#include <string_view>

// Keywords, matched without regard to case.
inline constexpr char kSection[] = "Section";
inline constexpr char kEndSection[] = "EndSection";
inline constexpr char kIdentifier[] = "Identifier";
inline constexpr char kInputDevice[] = "InputDevice";
inline constexpr char kInputClass[] = "InputClass";
inline constexpr char kDriver[] = "Driver";
inline constexpr char kOption[] = "Option";
inline constexpr char kServerLayout[] = "ServerLayout";

// The keywords that are looked for, upper-cased: lines are compared after upper-casing, and section
// names are held in the form the server compares names in (nameForm), which for these keywords is
// the keyword upper-cased (server_names.cc checks that). Spelt out rather than built at start-up,
// so that they are ready before any code runs; the checks at the end of this file hold each to its
// keyword.
inline constexpr char kSectionKey[] = "SECTION";
inline constexpr char kEndSectionKey[] = "ENDSECTION";
inline constexpr char kIdentifierKey[] = "IDENTIFIER";
inline constexpr char kInputDeviceKey[] = "INPUTDEVICE";
inline constexpr char kInputClassKey[] = "INPUTCLASS";
inline constexpr char kDriverKey[] = "DRIVER";
inline constexpr char kServerLayoutKey[] = "SERVERLAYOUT";

// Fixed values written into the sections the tool adds.
inline constexpr char kDevice[] = "Device";
inline constexpr char kMouseDevice[] = "/dev/input/mice";
inline constexpr char kSendCoreEvents[] = "SendCoreEvents";
inline constexpr char kDefaultLayout[] = "Default Layout";
// The class the tool appends, which makes the server ignore every touchpad it adds on its own
// (hotplugs), so that the tool's device, reading every mouse's events, drives the touchpad alone.
inline constexpr char kMatchIsTouchpad[] = "MatchIsTouchpad";
inline constexpr char kIgnore[] = "Ignore";
inline constexpr char kOn[] = "on";

// The driver the tool configures (its section's identifier and its module name are separate
// constants that happen to agree) and the competing driver whose sections it retires.
inline constexpr char kDriverIdentifier[] = "kwelp";
inline constexpr char kDriverName[] = "kwelp";
// The identifier of the tool's InputClass section.
inline constexpr char kClassIdentifier[] = "kwelp touchpad";
inline constexpr char kRetiredDriverName[] = "korrindal";

// Edit marks: comments the add mode leaves behind so that the remove mode can find every change
// again. They are matched with their case, anywhere in a line as read.
inline constexpr char kLineAddedMark[] = "kwelp_LINE_ADDED";
inline constexpr char kLineCommentedMark[] = "kwelp_LINE_COMMENTED_OUT";
inline constexpr char kSectionCommentedMark[] = "kwelp_SECTION_COMMENTED_OUT";
inline constexpr char kSectionAddedMark[] = "kwelp_SECTION_ADDED";

// The comment character: put in front of the lines the tool comments out.
inline constexpr char kCommentChar = '#';
// The character that opens a quoted value.
inline constexpr char kQuoteChar = '"';

// Whether `key` is `word` with the letters a to z upper-cased, as toUpper gives it: holds each
// upper-cased keyword to its keyword.
consteval bool isUpperCased(std::string_view key, std::string_view word) {
  if (key.size() != word.size()) {
    return false;
  }
  for (std::string_view::size_type i = 0; i < word.size(); ++i) {
    const char upper = word[i] >= 'a' && word[i] <= 'z' ? word[i] - 'a' + 'A' : word[i];
    if (key[i] != upper) {
      return false;
    }
  }
  return true;
}
static_assert(isUpperCased(kSectionKey, kSection));
static_assert(isUpperCased(kEndSectionKey, kEndSection));
static_assert(isUpperCased(kIdentifierKey, kIdentifier));
static_assert(isUpperCased(kInputDeviceKey, kInputDevice));
static_assert(isUpperCased(kInputClassKey, kInputClass));
static_assert(isUpperCased(kDriverKey, kDriver));
static_assert(isUpperCased(kServerLayoutKey, kServerLayout));

#endif  // KWELP_XCONFIG_CONFIG_VOCABULARY_H_
