// SPDX-License-Identifier: MIT
// The texts the add edit writes, and a laptop's file before and after each mode, spelled out byte
// for byte rather than built from the vocabulary, so that a changed constant shows up as a failing
// test.
#ifndef KWELP_XCONFIG_TESTING_ADDED_TEXTS_H_
#define KWELP_XCONFIG_TESTING_ADDED_TEXTS_H_

#include <string>

inline const std::string kDriverSection =
    "Section\t\"InputDevice\"\n"
    "#kwelp_SECTION_ADDED\n"
    "\tIdentifier\t\"kwelp\"\n"
    "\tDriver\t\"kwelp\"\n"
    "\tOption\t\"Device\"\t\"/dev/input/mice\"\n"
    "\tOption\t\"SendCoreEvents\"\t\"true\"\n"
    "EndSection\n";

// The class that makes the server ignore the touchpads it hotplugs; it follows the driver section
// wherever that is appended.
inline const std::string kClassSection =
    "Section\t\"InputClass\"\n"
    "#kwelp_SECTION_ADDED\n"
    "\tIdentifier\t\"kwelp touchpad\"\n"
    "\tMatchIsTouchpad\t\"on\"\n"
    "\tOption\t\"Ignore\"\t\"on\"\n"
    "EndSection\n";

inline const std::string kLayoutSection =
    "Section \"ServerLayout\"\n"
    "#kwelp_SECTION_ADDED\n"
    "\tIdentifier \"Default Layout\"\n"
    "\tInputDevice\t\"kwelp\"\t#kwelp_LINE_ADDED\n"
    "EndSection\n";

// The line that refers a ServerLayout section to the tool's device.
inline const std::string kReferenceLine = "\tInputDevice\t\"kwelp\"\t#kwelp_LINE_ADDED\n";

// The three sections, as the create mode writes them and the add edit appends them to a file that
// has neither the driver section nor a layout.
inline const std::string kAllSections = kDriverSection + kClassSection + kLayoutSection;

// A laptop configuration whose touchpad uses the retired driver, and what the add mode writes for
// it.
inline constexpr char kLaptop[] =
    "Section \"ServerLayout\"\n"
    "\tIdentifier \"Layout0\"\n"
    "\tInputDevice \"Touchpad0\" \"CorePointer\"\n"
    "\tInputDevice \"Keyboard0\" \"CoreKeyboard\"\n"
    "EndSection\n"
    "\n"
    "Section \"InputDevice\"\n"
    "\tIdentifier \"Touchpad0\"\n"
    "\tDriver \"korrindal\"\n"
    "EndSection\n";

inline const std::string kLaptopAdded =
    "Section \"ServerLayout\"\n"
    "\tIdentifier \"Layout0\"\n"
    "#\tInputDevice \"Touchpad0\" \"CorePointer\" #kwelp_LINE_COMMENTED_OUT\n"
    "\tInputDevice \"Keyboard0\" \"CoreKeyboard\"\n"
    "\tInputDevice\t\"kwelp\"\t#kwelp_LINE_ADDED\n"
    "EndSection\n"
    "\n"
    "#Section \"InputDevice\"\n"
    "#kwelp_SECTION_COMMENTED_OUT\n"
    "#\tIdentifier \"Touchpad0\"\n"
    "#\tDriver \"korrindal\"\n"
    "#EndSection\n"
    "\n" +
    kDriverSection + kClassSection;

#endif  // KWELP_XCONFIG_TESTING_ADDED_TEXTS_H_
