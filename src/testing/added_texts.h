// The texts the add edit writes, spelled out byte for byte rather than built from the vocabulary,
// so that a changed constant shows up as a failing test.
#ifndef KWELP_XCONFIG_TESTING_ADDED_TEXTS_H_
#define KWELP_XCONFIG_TESTING_ADDED_TEXTS_H_

inline constexpr char kDriverSectionText[] =
    "Section\t\"InputDevice\"\n"
    "#kwelp_SECTION_ADDED\n"
    "\tIdentifier\t\"kwelp\"\n"
    "\tDriver\t\"kwelp\"\n"
    "\tOption\t\"Device\"\t\"/dev/input/mice\"\n"
    "\tOption\t\"SendCoreEvents\"\t\"true\"\n"
    "EndSection\n";

inline constexpr char kLayoutSectionText[] =
    "Section \"ServerLayout\"\n"
    "#kwelp_SECTION_ADDED\n"
    "\tIdentifier \"Default Layout\"\n"
    "\tInputDevice\t\"kwelp\"\t#kwelp_LINE_ADDED\n"
    "EndSection\n";

// The line that refers a ServerLayout section to the tool's device.
inline constexpr char kReferenceLineText[] = "\tInputDevice\t\"kwelp\"\t#kwelp_LINE_ADDED\n";

#endif  // KWELP_XCONFIG_TESTING_ADDED_TEXTS_H_
