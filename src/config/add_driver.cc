// SPDX-License-Identifier: MIT
// The add edit: retires the competing driver's InputDevice and InputClass sections, appends the
// tool's own and makes the server layout refer to it.
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "config/config_file.h"
#include "config/keyword_line.h"
#include "config/server_names.h"
#include "config/vocabulary.h"
#include "text/text_util.h"

namespace {

// Whether the line, past its leading blanks, begins with the upper-case `key` in any letter case.
// Unlike the parser's test it does not skip "#", so a commented-out line never begins with a
// keyword.
bool beginsWithKeyword(const std::string& line, std::string_view key) {
  const std::string::size_type start = line.find_first_not_of(kWhitespace);
  return start != std::string::npos && beginsWithUpper(std::string_view(line).substr(start), key);
}

std::string commented(const std::string& text) { return kCommentChar + text; }

// What the first Driver line that names either driver says about a section. Only the value the
// server reads counts: a Driver line naming some other driver, or none, decides nothing, even
// when its comment mentions one of the two.
enum class DriverUse { kNeither, kRetired, kOwn };

DriverUse driverUse(const ConfigSection& section) {
  for (const std::string& line : section.lines) {
    if (!beginsWithKeyword(line, kDriverKey)) {
      continue;
    }
    const std::optional<std::string_view> value = lineValue(line);
    if (!value) {
      continue;
    }
    if (sameName(*value, kRetiredDriverName)) {
      return DriverUse::kRetired;
    }
    if (sameName(*value, kDriverName)) {
      return DriverUse::kOwn;
    }
  }
  return DriverUse::kNeither;
}

// The mark line stands right after the Section line; from it, later runs read the block back as
// retired.
void retireSection(ConfigSection& section) {
  // Room for exactly one more line, and each line rebuilt at its new length: growing a vector or a
  // string in place doubles its room, which would nearly double the memory of a file whose
  // sections are all retired.
  std::vector<std::string>& lines = section.lines;
  lines.reserve(lines.size() + 1);
  lines.insert(lines.begin() + 1, kSectionCommentedMark);
  for (std::string& line : lines) {
    line = commented(line);
  }
}

// A layout line that named a retired device: "#", the line, " #" and the mark, built at its final
// length.
std::string retiredLayoutLine(const std::string& line) {
  const std::string mark = commented(kLineCommentedMark);
  std::string retired;
  retired.reserve(line.size() + 2 + mark.size());
  retired += kCommentChar;
  retired += line;
  retired += ' ';
  retired += mark;
  return retired;
}

// Whether the server reads the block as a section: its Section line is not commented out. A block
// without lines can only be built in memory and is no section either.
bool hasLiveSectionLine(const ConfigSection& section) {
  return !section.lines.empty() &&
         !trim(section.lines.front(), kWhitespace).starts_with(kCommentChar);
}

// A ServerLayout block whose Section line is itself commented out is no layout: a live line put
// into it would stand outside any section, and the X server refuses such a file. A block without
// lines has no place for a reference either.
bool isLiveLayout(const ConfigSection& section) {
  return section.name == kServerLayoutKey && hasLiveSectionLine(section);
}

// The class the tool appends, as a later run finds it: marked as added, not retired, read by the
// server.
bool isToolsClass(const ConfigSection& section) {
  return section.name == kInputClassKey && section.added && !section.commentedOut &&
         hasLiveSectionLine(section) && section.identifier == nameForm(kClassIdentifier);
}

// The name a layout refers to the device by: the value of the Identifier line that parsing took
// the section's identifier from, as written there. None when no such line has a value.
std::optional<std::string_view> deviceName(const ConfigSection& section) {
  std::optional<std::string_view> name;
  for (const std::string& line : section.lines) {
    if (keywordLine(line) == KeywordLine::kIdentifier) {
      if (const std::optional<std::string_view> value = lineValue(line)) {
        name = value;
      }
    }
  }
  return name;
}

// Whether a layout can refer to the section: it has an identifier, one that puts no edit mark into
// the reference line (where the mark would make a later run read the layout as the tool's own
// section or a retired line), and a live EndSection line closes it. The server refuses a section
// that none closes, and once a section retired right after it has a "#" before its indented
// Section line, a later run reads the two as one retired block.
bool isReferable(const ConfigSection& section) {
  if (section.identifier.empty() || section.lines.empty() ||
      !beginsWithKeyword(section.lines.back(), kEndSectionKey)) {
    return false;
  }
  const std::optional<std::string_view> name = deviceName(section);
  return name && !contains(*name, kLineAddedMark) && !contains(*name, kLineCommentedMark) &&
         !contains(*name, kSectionAddedMark) && !contains(*name, kSectionCommentedMark);
}

std::string referenceLine(std::string_view name) {
  std::string line = std::string("\t") + kInputDevice + "\t\"";
  line += name;
  return line + "\"\t" + commented(kLineAddedMark);
}

// A section the tool appends: its Section line, the mark that tells later runs it is the tool's
// own, then `body`.
ConfigSection addedSection(const char* nameKey, const char* identifier, std::string sectionLine,
                           std::initializer_list<std::string> body) {
  ConfigSection section;
  section.name = nameKey;
  section.identifier = nameForm(identifier);
  section.lines.reserve(body.size() + 2);
  section.lines.push_back(std::move(sectionLine));
  section.lines.push_back(commented(kSectionAddedMark));
  section.lines.insert(section.lines.end(), body);
  return section;
}

ConfigSection driverSection() {
  return addedSection(
      kInputDeviceKey, kDriverIdentifier, std::string(kSection) + "\t\"" + kInputDevice + "\"",
      {
          std::string("\t") + kIdentifier + "\t\"" + kDriverIdentifier + "\"",
          std::string("\t") + kDriver + "\t\"" + kDriverName + "\"",
          std::string("\t") + kOption + "\t\"" + kDevice + "\"\t\"" + kMouseDevice + "\"",
          std::string("\t") + kOption + "\t\"" + kSendCoreEvents + "\"\t\"true\"",
          kEndSection,
      });
}

// No Driver line: no pass of either edit takes the class for a device, and a second instance of
// the tool's driver, hotplugged, would read the touchpad twice.
ConfigSection classSection() {
  return addedSection(kInputClassKey, kClassIdentifier,
                      std::string(kSection) + "\t\"" + kInputClass + "\"",
                      {
                          std::string("\t") + kIdentifier + "\t\"" + kClassIdentifier + "\"",
                          std::string("\t") + kMatchIsTouchpad + "\t\"" + kOn + "\"",
                          std::string("\t") + kOption + "\t\"" + kIgnore + "\"\t\"" + kOn + "\"",
                          kEndSection,
                      });
}

ConfigSection layoutSection(std::string_view device) {
  return addedSection(kServerLayoutKey, kDefaultLayout,
                      std::string(kSection) + " \"" + kServerLayout + "\"",
                      {
                          std::string("\t") + kIdentifier + " \"" + kDefaultLayout + "\"",
                          referenceLine(device),
                          kEndSection,
                      });
}

// What the retire pass leaves to the rest of the edit.
struct RetireResult {
  // The identifiers of the retired InputDevice sections, in the form the server compares names in;
  // an empty identifier names nothing and is left out.
  std::unordered_set<std::string> retiredDevices;
  // The tool's device: the first live InputDevice section that names the tool's driver and that a
  // layout can refer to, written by hand or appended by a run of the tool. A section without an
  // identifier names nothing a layout could refer to, and counts as absent.
  std::optional<std::size_t> device;
  // Whether the file holds the tool's class (isToolsClass).
  bool classPresent = false;
  // Whether any section was retired.
  bool retiredAny = false;
};

// Retires every live InputDevice and InputClass section whose driver is the competing one, and
// returns the devices it retired, the tool's device if there is one and whether its class is
// there. A section retired by an earlier run is flagged by its mark and passed over.
// An InputClass section hands matching devices to its driver just as an InputDevice section does,
// so it is retired alike; but a class is no device: its identifier is no layout name, and a class
// naming the tool's driver does not configure the tool's device.
// Every retired device's name is kept: the layout must stop naming each of the devices, since the
// X server refuses a layout that names a device no live section defines.
RetireResult retireCompetingSections(std::vector<ConfigSection>& sections) {
  RetireResult result;
  std::vector<std::string> retiredNames;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    ConfigSection& section = sections[i];
    const bool isDevice = section.name == kInputDeviceKey;
    if (section.commentedOut || (!isDevice && section.name != kInputClassKey)) {
      continue;
    }
    result.classPresent = result.classPresent || isToolsClass(section);
    switch (driverUse(section)) {
      case DriverUse::kRetired:
        retireSection(section);
        result.retiredAny = true;
        if (isDevice && !section.identifier.empty()) {
          retiredNames.push_back(section.identifier);
        }
        break;
      case DriverUse::kOwn:
        if (isDevice && !result.device && isReferable(section)) {
          result.device = i;
        }
        break;
      case DriverUse::kNeither:
        break;
    }
  }

  // Built in one go at its final size: a set grown section by section is rehashed again and again
  // and scatters its nodes among the retired lines, which made a file of many retired devices
  // markedly slower.
  result.retiredDevices = std::unordered_set<std::string>(
      std::make_move_iterator(retiredNames.begin()), std::make_move_iterator(retiredNames.end()),
      retiredNames.size());
  return result;
}

// What the layout pass found and did.
struct LayoutResult {
  bool layoutFound = false;
  bool changed = false;
};

// Makes every live ServerLayout section stop naming the retired devices and refer to the tool's
// device, called `name`. Once one layout refers to that device, the layouts after it are left
// without a reference of their own; the ones before it have each received one.
LayoutResult referToDevice(std::vector<ConfigSection>& sections,
                           const std::unordered_set<std::string>& retiredDevices,
                           std::string_view name) {
  const std::string reference = referenceLine(name);
  bool layoutReferenced = false;
  LayoutResult result;
  for (ConfigSection& section : sections) {
    if (!isLiveLayout(section)) {
      continue;
    }
    for (std::string& line : section.lines) {
      if (!beginsWithKeyword(line, kInputDeviceKey)) {
        continue;
      }
      const std::optional<std::string_view> value = lineValue(line);
      if (!value) {
        continue;
      }
      // Looked up by form, so that many retired devices and a long layout still cost time in
      // proportion to the file.
      if (!contains(line, kLineCommentedMark) && retiredDevices.contains(nameForm(*value))) {
        line = retiredLayoutLine(line);
        result.changed = true;
      } else if (sameName(*value, name)) {
        layoutReferenced = true;
      }
    }
    if (!layoutReferenced) {
      // Before the last line, which closes a complete section. A block holding nothing but its
      // Section line takes the reference after it, where it still belongs to the section.
      std::vector<std::string>& lines = section.lines;
      lines.insert(lines.size() > 1 ? lines.end() - 1 : lines.end(), reference);
      result.changed = true;
    }
    result.layoutFound = true;
  }
  return result;
}

// Whether the file ends with the line break that an earlier run wrote after the sections it
// appended: an empty last line right after a block holding the section-added mark.
bool endsWithAppendedEnding(const std::vector<ConfigSection>& sections) {
  const std::size_t count = sections.size();
  return count >= 2 && sections[count - 2].added && sections[count - 1].lines.size() == 1 &&
         sections[count - 1].lines.front().empty();
}

}  // namespace

// Every change is made in place and carries a mark; a line is replaced or inserted, never removed,
// and new blocks go at the end, in this order: the driver section, the class that keeps the server
// from giving the touchpad to another driver as it hotplugs it, and a layout when the file has
// none. Where the file holds a device of the tool's driver already, that device stays the one the
// layouts refer to, and only what is missing is done: the class goes right after the device when
// a run of the tool appended it (a file an earlier version configured), else at the end. Each
// block gets at most one inserted line, so the edit stays linear in the size of the file.
bool ConfigFile::addDriver() {
  // Taken before any block goes in: the class may go in right before that last line.
  const bool endingShared = endsWithAppendedEnding(sections);
  const RetireResult retired = retireCompetingSections(sections);
  bool changed = retired.retiredAny;
  std::vector<ConfigSection> appended;
  std::string name = kDriverIdentifier;
  if (!retired.device) {
    appended.push_back(driverSection());
    appended.push_back(classSection());
  } else {
    const std::size_t device = *retired.device;
    name = *deviceName(sections[device]);  // Copied: inserting the class moves the blocks.
    if (!retired.classPresent && sections[device].added) {
      sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(device) + 1, classSection());
      changed = true;
    } else if (!retired.classPresent) {
      appended.push_back(classSection());
    }
  }
  const LayoutResult layouts = referToDevice(sections, retired.retiredDevices, name);
  changed = changed || layouts.changed;
  if (!layouts.layoutFound) {
    appended.push_back(layoutSection(name));
  }
  if (!appended.empty()) {
    // Every line of the appended sections ends with a line break: the bytes every earlier version
    // wrote. The break after the last one is an empty last line, which the remove edit drops with
    // the sections. Where an earlier run's sections end the file, their empty last line ends these
    // too, so that the remove edit, dropping that one line, still gives back the file it read.
    if (!endingShared) {
      appended.emplace_back().lines.emplace_back();
    }
    sections.insert(endingShared ? sections.end() - 1 : sections.end(),
                    std::make_move_iterator(appended.begin()),
                    std::make_move_iterator(appended.end()));
    changed = true;
  }
  return changed;
}
