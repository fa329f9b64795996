// SPDX-License-Identifier: MIT
// An X configuration file held in memory as an ordered list of blocks of lines.
#ifndef KWELP_XCONFIG_CONFIG_CONFIG_FILE_H_
#define KWELP_XCONFIG_CONFIG_CONFIG_FILE_H_

#include <iosfwd>
#include <string>
#include <vector>

// One block of lines: a section from its Section line to its EndSection line, a run of lines
// outside sections, or an empty block.
struct ConfigSection {
  // The value of the Section line as the server reads it (lineValue), in the form the server
  // compares names in (nameForm), so that "input device" is INPUTDEVICE; empty for blocks outside
  // sections.
  std::string name;
  // The value of the last Identifier line that has one, in the same form.
  std::string identifier;
  // The lines exactly as read, without their line breaks (a carriage return stays).
  std::vector<std::string> lines;
  // Set by parsing only: an ordinary line of the block holds the section-commented mark.
  bool commentedOut = false;
  // Set by parsing only: an ordinary line holds the section-added mark but not the commented one.
  bool added = false;
};

class ConfigFile {
 public:
  // A file without blocks: what the create mode starts from.
  ConfigFile() = default;

  // Reads `in` until it stops giving lines and splits what it read into blocks; any bytes are
  // accepted. A read that fails before the end of the input leaves the document incomplete, its
  // last line perhaps cut short: whoever owns the input tells that apart from the end.
  explicit ConfigFile(std::istream& in);

  // Writes every line of every block, with "\n" between them and none after the last, so that a
  // parsed file is written back byte for byte. Returns false when the stream reports a failure
  // after the final flush.
  bool write(std::ostream& out) const;

  // The add edit: retires the competing driver's InputDevice sections and the layout lines that
  // named them, and its InputClass sections; appends the tool's driver section, unless a live
  // section of that driver with an identifier is there already, and an InputClass section that
  // makes the server ignore the touchpads it hotplugs (which would otherwise go to whatever driver
  // the system's own classes name), unless the tool's class is there beside such a section; and
  // refers to the driver section by its identifier from the server layout, appending a layout
  // when the file has none. What it appends ends with a line break (an empty last line). A class
  // that a driver section appended by an earlier version lacks goes right after that section.
  // Returns whether it changed the document: false means the switch is complete, and the document
  // is as it was.
  bool addDriver();

  // The remove edit: takes every marked change of the add edit back out, so that it gives back,
  // byte for byte, the file the add edit read. It never refuses, and a file without marks comes
  // through unchanged.
  void removeMarked();

  std::vector<ConfigSection> sections;
};

#endif  // KWELP_XCONFIG_CONFIG_CONFIG_FILE_H_
