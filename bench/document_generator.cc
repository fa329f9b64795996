// SPDX-License-Identifier: MIT
// Generated configuration files for the benchmarks.
#include "document_generator.h"

#include <iterator>
#include <ostream>
#include <sstream>
#include <string>

#include "config/vocabulary.h"

namespace {

// Builds configuration text of a requested size whose content depends only on the family and that
// size. Generation goes through one dispatcher, which hands a LineWriter to the function for the
// family; the writer's running count tells most of those functions when to stop, and comment lines
// then fill what is left. The long-line family bypasses the writer because its size is in bytes. A
// small table ties the families to their command-line names and is searched in both directions.
struct NamedFamily {
  Family family;
  const char* name;
};

// Both name lookups search this table, so a new family needs an entry here to be found. The usage
// text in generate_main.cc repeats the names by hand and has to be kept in step.
constexpr NamedFamily kFamilies[] = {
    {Family::kMixed, "mixed"},
    {Family::kLineAdded, "line-added"},
    {Family::kSectionAdded, "section-added"},
    {Family::kBigLayout, "big-layout"},
    {Family::kKorrindal, "korrindal"},
    {Family::kLongLine, "long-line"},
};

// Writes whole lines and counts them, so that each family can fill the size it is given.
class LineWriter {
 public:
  explicit LineWriter(std::ostream& out) : out_(out) {}

  // The count goes up by one per call, so `text` must hold no line break of its own; otherwise the
  // loops that compare the count with the size would overshoot.
  void line(const std::string& text) {
    out_ << text << '\n';
    ++count_;
  }
  std::size_t count() const { return count_; }
  // Comment lines up to `size` lines in all.
  void padTo(std::size_t size) {
    // Does nothing when a family's fixed frame has already reached or passed `size`.
    while (count_ < size) {
      line("# padding");
    }
  }

 private:
  std::ostream& out_;
  std::size_t count_ = 0;
};

// Adds the quotes without escaping anything, so the text must not contain a quote itself.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The line the add edit puts into a layout to refer to its own device.
std::string referenceLine() { return std::string("\tInputDevice\t\"kwelp\"\t#") + kLineAddedMark; }

void touchpadSection(LineWriter& out, const std::string& identifier) {
  out.line("Section \"InputDevice\"");
  out.line("\tIdentifier " + quoted(identifier));
  out.line("\tDriver \"korrindal\"");
  out.line("\tOption \"Device\" \"/dev/input/event0\"");
  out.line("EndSection");
}

void layoutLine(LineWriter& out, const std::string& identifier, const char* use) {
  out.line("\tInputDevice " + quoted(identifier) + " " + quoted(use));
}

// Sections of an ordinary file: 28 lines, averaging about 23 bytes, like real files.
void ordinaryGroup(LineWriter& out, std::size_t index) {
  // The number goes into the identifiers and the references to them, so each group's screen names
  // its own card and monitor. No driver here is korrindal, which leaves the mixed file with a
  // single competing touchpad.
  const std::string n = std::to_string(index);
  out.line("# Graphics card, monitor and screen " + n + ", as set up by the installer");
  out.line("Section \"Device\"");
  out.line("\tIdentifier \"Card" + n + "\"");
  out.line("\tDriver \"modesetting\"  # kernel mode setting");
  out.line("\tOption \"AccelMethod\" \"glamor\"");
  out.line("EndSection");
  out.line("");
  out.line("Section \"Monitor\"");
  out.line("\tIdentifier \"Built-in Monitor " + n + "\"");
  out.line("\tOption \"PreferredMode\" \"1920x1080\"");
  out.line("EndSection");
  out.line("");
  out.line("Section \"Screen\"");
  out.line("\tIdentifier \"Screen" + n + "\"");
  out.line("\tDevice \"Card" + n + "\"");
  out.line("\tMonitor \"Built-in Monitor " + n + "\"");
  out.line("\tDefaultDepth 24");
  out.line("\tSubSection \"Display\"");
  out.line("\t\tModes \"1920x1080\" \"1280x720\"");
  out.line("\tEndSubSection");
  out.line("EndSection");
  out.line("");
  out.line("Section \"InputDevice\"");
  out.line("\tIdentifier \"Internal Keyboard " + n + "\"");
  out.line("\tDriver \"evdev\"  # generic event device");
  out.line("\tOption \"XkbOptions\" \"grp:alt_shift_toggle\"");
  out.line("EndSection");
  out.line("");
}

// Must equal the number of lines ordinaryGroup writes. If it were too small, the last group could
// run past the requested size.
constexpr std::size_t kOrdinaryGroupLines = 28;

void mixed(LineWriter& out, std::size_t size) {
  out.line("# xorg.conf of a laptop");
  out.line("Section \"ServerLayout\"");
  out.line("\tIdentifier \"Layout0\"");
  out.line("\tScreen \"Screen0\"");
  layoutLine(out, "Keyboard0", "CoreKeyboard");
  layoutLine(out, "Touchpad0", "CorePointer");
  out.line("EndSection");
  out.line("");
  touchpadSection(out, "Touchpad0");
  out.line("");
  // A group is written only if it fits whole. With size 1000, the 14 lines above leave room for 35
  // groups, which makes 994 lines, and padTo adds the last 6.
  for (std::size_t group = 0; out.count() + kOrdinaryGroupLines <= size; ++group) {
    ordinaryGroup(out, group);
  }
}

void lineAdded(LineWriter& out, std::size_t size) {
  out.line("Section \"ServerLayout\"");
  out.line("\tIdentifier \"Layout0\"");
  const std::string reference = referenceLine();
  // The 1 keeps room for EndSection. Size 1000 gives 997 references between the two opening lines
  // and the closing one; size 3 or less gives none.
  while (out.count() + 1 < size) {
    out.line(reference);
  }
  out.line("EndSection");
}

void sectionAdded(LineWriter& out, std::size_t size) {
  const std::string mark = std::string("#") + kSectionAddedMark;
  const std::string reference = referenceLine();
  // The body runs before the test, so even size 0 yields one five-line section. Size 12 yields two
  // sections, and two lines are left for padding.
  do {
    out.line("Section \"ServerLayout\"");
    out.line(mark);
    out.line("\tIdentifier \"Default Layout\"");
    out.line(reference);
    out.line("EndSection");
  } while (out.count() + 5 <= size);
}

void bigLayout(LineWriter& out, std::size_t size) {
  // Spellings the X server takes for the touchpad's identifier, so that every line is retired.
  const std::string spellings[] = {"Touchpad", "touch_pad", "TOUCH PAD"};
  touchpadSection(out, spellings[0]);
  out.line("Section \"ServerLayout\"");
  out.line("\tIdentifier \"Layout0\"");
  // Seven lines precede the loop and one follows it, so size 1000 gives 992 device lines that
  // cycle through the three spellings.
  for (std::size_t device = 0; out.count() + 1 < size; ++device) {
    layoutLine(out, spellings[device % std::size(spellings)], "SendCoreEvents");
  }
  out.line("EndSection");
}

void korrindal(LineWriter& out, std::size_t size) {
  // A layout line and a five-line section for each touchpad, three more lines for the layout.
  const std::size_t touchpads = size > 9 ? (size - 3) / 6 : 1;
  // Size 1000 gives 997 / 6 = 166 touchpads and 999 lines, leaving one to pad. The test for sizes
  // up to 9 keeps at least one touchpad and stops the unsigned subtraction from wrapping below 3.
  out.line("Section \"ServerLayout\"");
  out.line("\tIdentifier \"Layout0\"");
  for (std::size_t device = 0; device < touchpads; ++device) {
    layoutLine(out, "Touchpad" + std::to_string(device), "SendCoreEvents");
  }
  out.line("EndSection");
  for (std::size_t device = 0; device < touchpads; ++device) {
    touchpadSection(out, "Touchpad" + std::to_string(device));
  }
}

void longLine(std::ostream& out, std::size_t size) {
  const std::string words = "korrindal kwelp ";
  std::string line = "# ";
  // Overshoots by up to one 16-byte step, so that the resize below only ever cuts and never fills
  // with null bytes. For size 20 the line grows from 2 to 18 to 34 bytes, is cut to 19, and the
  // line break makes 20. Size 0 still writes the line break.
  while (line.size() + 1 < size) {
    line += words;
  }
  line.resize(size > 0 ? size - 1 : 0);
  out << line << '\n';
}

}  // namespace

const char* familyName(Family family) {
  for (const NamedFamily& named : kFamilies) {
    if (named.family == family) {
      return named.name;
    }
  }
  return "";
}

bool familyFromName(const std::string& name, Family& family) {
  for (const NamedFamily& named : kFamilies) {
    // The match is exact, including case; when nothing matches, `family` keeps the value the
    // caller gave it.
    if (name == named.name) {
      family = named.family;
      return true;
    }
  }
  return false;
}

void generateDocument(Family family, std::size_t size, std::ostream& out) {
  if (family == Family::kLongLine) {
    longLine(out, size);
    return;
  }
  LineWriter writer(out);
  switch (family) {
    case Family::kMixed:
      mixed(writer, size);
      break;
    case Family::kLineAdded:
      lineAdded(writer, size);
      break;
    case Family::kSectionAdded:
      sectionAdded(writer, size);
      break;
    case Family::kBigLayout:
      bigLayout(writer, size);
      break;
    case Family::kKorrindal:
      korrindal(writer, size);
      break;
    // Not reached, since this family returned above; it is listed so that the switch names every
    // enumerator.
    case Family::kLongLine:
      break;
  }
  writer.padTo(size);
}

std::string generateDocument(Family family, std::size_t size) {
  std::ostringstream out;
  generateDocument(family, size, out);
  return out.str();
}
