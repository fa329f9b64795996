// SPDX-License-Identifier: MIT
// Test support: random configuration files made of the lines that matter to the two edits.
#include "testing/random_documents.h"

// Builds a document from sections and loose lines drawn at random: next() picks the parts, the
// section builders pick their lines, and line() gives a line its end. The draws share one
// generator, random_, so a draw added or removed shifts what the same seed yields afterwards.
// Where a builder calls sectionLine() and endSection(), the opening and the end are drawn
// independently, so a commented-out opening can meet a live end.
RandomDocuments::RandomDocuments(std::uint32_t seed, Marks marks) : random_(seed), marks_(marks) {}

std::string RandomDocuments::next() {
  // Settled once per document, before line() reads it: 60 in 100 documents get 0, and the rest
  // split evenly between 1 and 2.
  carriageReturns_ = chance(60) ? 0 : below(2) + 1;
  std::string text;
  // The count is drawn once, from 0 to 7, so an empty document is among the results.
  for (int parts = below(8); parts > 0; --parts) {
    switch (below(7)) {
      case 0:
        for (int lines = below(3) + 1; lines > 0; --lines) {
          text += looseLine();
        }
        break;
      case 1:
      case 2:
        text += inputDevice();
        break;
      case 3:
        text += serverLayout();
        break;
      case 4:
        text += usersCommentedSection();
        break;
      default:
        text += anySection();
    }
  }
  // Text that is not empty ends with "\n" here, as its pieces come from line(). After "\r\n" the
  // cut leaves a lone "\r" at the end.
  if (!text.empty() && chance(15)) {
    text.pop_back();  // No line break at the end.
  }
  return text;
}

int RandomDocuments::below(int bound) {
  // The distribution includes both ends, hence bound - 1; `bound` must be at least 1.
  return std::uniform_int_distribution<int>(0, bound - 1)(random_);
}

bool RandomDocuments::chance(int percent) { return below(100) < percent; }

std::string RandomDocuments::pick(std::initializer_list<const char*> choices) {
  // Each entry has the same chance, so listing a choice twice doubles its odds. The list must not
  // be empty.
  return *(choices.begin() + below(static_cast<int>(choices.size())));
}

std::string RandomDocuments::line(const std::string& text) {
  std::string whole = text;
  if (chance(15)) {
    whole += pick({" ", "\t", "  \t"});
  }
  // The carriage return goes on after the trailing blanks, so it stands right before the line
  // break. In style 2 each line draws anew, with 20 in 100 getting one.
  if (carriageReturns_ == 1 || (carriageReturns_ == 2 && chance(20))) {
    whole += "\r";
  }
  return whole + "\n";
}

std::string RandomDocuments::indent() { return pick({"", "", "  ", "\t", "    "}); }

// Mostly a few names, so that layouts often name the devices the document defines.
std::string RandomDocuments::device() {
  if (chance(60)) {
    return pick({"Touchpad0", "touchpad0", "Mouse0", "Keyboard0"});
  }
  return pick({"touchpad", "Touchpad2", "Device", "kwelp", "Pad", "pad stick"});
}

std::string RandomDocuments::driver() {
  if (chance(20)) {
    return "kwelp";
  }
  return pick({"korrindal", "KorrIndal", "KORRINDAL", "mouse", "evdev", "kbd",
               "synaptics\" # was korrindal"});
}

std::string RandomDocuments::sectionLine(const std::string& name) {
  const std::string lead = chance(80) ? indent() : pick({"#", "  #", "# ", "##"});
  return line(lead + (chance(95) ? "Section \"" + name + "\"" : "Section " + name));
}

std::string RandomDocuments::endSection() {
  if (chance(15)) {
    // No line at all rather than a blank one, so whatever comes next in the document follows an
    // unclosed section.
    return "";
  }
  return line(pick({"EndSection", "EndSection", "  EndSection", "\tEndSection", "endsection",
                    "#EndSection", "EndSection # end"}));
}

std::string RandomDocuments::bodyLine() {
  // The number of case labels sets the weights: InputDevice lines come 3 times in 14, the
  // well-formed lines under default 4 times. The text has no line end yet; body() adds it through
  // line().
  switch (below(14)) {
    case 0:
    case 1:
      return pick({"\t", "  ", "", "#", "# "}) + "Identifier \"" + device() + "\"";
    case 2:
    case 3:
      return pick({"\t", "  ", "", "#", "\t# "}) + pick({"Driver", "driver", "Drivers"}) + " \"" +
             driver() + "\"";
    case 4:
    case 5:
    case 6:
      return pick({"\t", "    ", "", "#\t", "# "}) + pick({"InputDevice", "inputdevice"}) + " \"" +
             device() + "\"" +
             pick({"", " \"CorePointer\"", " \"SendCoreEvents\" # pad", " # pad"});
    case 7:
    case 8:
      return pick({"", "  \t", "\t# note", "## old", "\t# EndSection", "\tOption \"Tap\" \"on\"",
                   "\tOption \"Device\" \"/dev/input/mice\"", "\tScreen \"Screen0\"",
                   "\tSubSection \"Display\"", "\tEndSubSection"});
    case 9:
      // With kSometimes a mark comes about once in 70 body lines (1 in 14, then 20 in 100). With
      // kNone the second draw is skipped, so the same seed can give different documents under the
      // two settings.
      if (marks_ == Marks::kSometimes && chance(20)) {
        return pick({"#kwelp_SECTION_COMMENTED_OUT", "#kwelp_SECTION_ADDED",
                     "#\tInputDevice \"Pad\" #kwelp_LINE_COMMENTED_OUT",
                     "\tInputDevice\t\"kwelp\"\t#kwelp_LINE_ADDED"});
      }
      return "\t# nothing to see";
    default:
      return pick({"\tIdentifier \"Touchpad0\"", "\tDriver \"korrindal\"",
                   "\tInputDevice \"Touchpad0\" \"CorePointer\""});
  }
}

std::string RandomDocuments::body(int most) {
  std::string text;
  // The added 1 makes `most` itself possible: body(2) gives 0, 1 or 2 lines.
  for (int lines = below(most + 1); lines > 0; --lines) {
    text += line(bodyLine());
  }
  return text;
}

std::string RandomDocuments::looseLine() {
  return line(pick({"", "  \t", "# a comment", "# Section \"Device\"", "# EndSection",
                    "  # Section \"ServerLayout\"", "Identifier \"x\"", "EndSection",
                    "\tInputDevice \"Pad\""}));
}

// A device section that always names a device and a driver, between other lines.
std::string RandomDocuments::inputDevice() {
  std::string text = sectionLine(pick({"InputDevice", "inputdevice", "InputClass"}));
  // The lines around the fixed two may bring further Identifier and Driver lines, so a section can
  // name more than one of either.
  text += body(2);
  text += line(indent() + "Identifier \"" + device() + "\"");
  text += body(2);
  text +=
      line(indent() + "Driver \"" + driver() + "\"" + pick({"", " # touchpad", " # \"mouse\""}));
  text += body(2);
  return text + endSection();
}

// A layout that names a few of the devices.
std::string RandomDocuments::serverLayout() {
  std::string text = sectionLine(pick({"ServerLayout", "serverlayout"}));
  text += line("\tIdentifier \"Layout0\"");
  for (int lines = below(4) + 1; lines > 0; --lines) {
    text += line(pick({"\t", "", "#\t", "  "}) + "InputDevice \"" + device() + "\" " +
                 pick({"\"CorePointer\"", "\"SendCoreEvents\" # pad", "\"CoreKeyboard\""}));
  }
  text += body(2);
  return text + endSection();
}

// A section of any kind, with any of the lines a body may hold.
std::string RandomDocuments::anySection() {
  std::string text = sectionLine(pick({"InputDevice", "inputdevice", "ServerLayout", "serverlayout",
                                       "Files", "Device", "InputDevices", "InputClass"}));
  text += body(5);
  return text + endSection();
}

std::string RandomDocuments::usersCommentedSection() {
  // Drawn once, so the three lines share one comment prefix.
  const std::string hash = pick({"#", "# ", "#\t"});
  return line(hash + "Section \"InputDevice\"") + line(hash + "\tDriver \"korrindal\"") +
         line(hash + "EndSection");
}
