// Properties of the add edit over many documents: generated ones, and the configuration files of
// a directory named by KWELP_XCONFIG_CORPUS when it is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "testing/config_text.h"
#include "testing/end_to_end.h"

namespace {

const char* const kMarks[] = {"kwelp_LINE_ADDED", "kwelp_LINE_COMMENTED_OUT",
                              "kwelp_SECTION_COMMENTED_OUT", "kwelp_SECTION_ADDED"};
const std::string kReference = "\tInputDevice\t\"kwelp\"\t#kwelp_LINE_ADDED";
const std::string kLineRetiredEnding = " #kwelp_LINE_COMMENTED_OUT";

std::vector<std::string> allLines(const ConfigFile& config) {
  std::vector<std::string> lines;
  for (const ConfigSection& section : config.sections) {
    lines.insert(lines.end(), section.lines.begin(), section.lines.end());
  }
  return lines;
}

bool hasMark(const std::string& line) {
  return std::any_of(std::begin(kMarks), std::end(kMarks),
                     [&line](const char* mark) { return line.find(mark) != std::string::npos; });
}

// A ServerLayout section whose Section line is not commented out.
bool isLiveLayout(const ConfigSection& section) {
  if (section.name != "SERVERLAYOUT" || section.lines.empty()) {
    return false;
  }
  const std::string& first = section.lines.front();
  const std::size_t start = first.find_first_not_of(" \t\r\n");
  return start == std::string::npos || first[start] != '#';
}

// Applies the add edit to `input` and checks what must hold whatever the input:
// - every input line is still there, in order, as it was or behind "#";
// - every line changed or added carries a mark, or belongs to a block that reads back as
//   appended or retired;
// - every inserted reference stands inside a live ServerLayout section of the written file;
// - when the edit accepted the input, adding again to the written file refuses and changes nothing.
// Returns whether the edit accepted the input.
bool expectAddProperties(const std::string& input) {
  ConfigFile config = parseText(input);
  const std::vector<std::string> before = allLines(config);
  const bool accepted = config.addDriver();
  const std::vector<std::string> after = allLines(config);
  const std::string written = writeText(config);

  const ConfigFile readBack = parseText(written);
  std::vector<const ConfigSection*> blockOfLine;  // Indexed like `after`, plus one empty line.
  for (const ConfigSection& section : readBack.sections) {
    blockOfLine.insert(blockOfLine.end(), section.lines.size(), &section);
  }

  // Each written line is matched to the next input line when it is one of that line's forms;
  // any other written line was added.
  std::size_t next = 0;
  for (std::size_t j = 0; j < after.size(); ++j) {
    const std::string& line = after[j];
    bool kept = false;
    bool changed = false;
    if (next < before.size()) {
      kept = line == before[next];
      changed =
          !kept && (line == "#" + before[next] || line == "#" + before[next] + kLineRetiredEnding);
    }
    if (kept || changed) {
      ++next;
    }
    if (kept) {
      continue;
    }
    const ConfigSection& block = *blockOfLine[j];
    EXPECT_TRUE(hasMark(line) || block.added || block.commentedOut)
        << "unmarked change at written line " << j + 1 << ": " << line;
    if (!changed && line == kReference) {
      EXPECT_TRUE(isLiveLayout(block)) << "reference outside a layout at written line " << j + 1;
    }
  }
  EXPECT_EQ(next, before.size()) << "input line lost: "
                                 << (next < before.size() ? before[next] : "");

  if (accepted) {
    const std::string unedited = writeText(parseText(written));
    ConfigFile again = parseText(written);
    EXPECT_FALSE(again.addDriver());
    EXPECT_EQ(writeText(again), unedited);
  }
  return accepted;
}

// Random documents made of the lines that matter to the edit: sections of the kinds it looks for,
// in any case, indented or commented out, with or without EndSection, holding Driver, Identifier
// and InputDevice lines that name the same few devices, and now and then an edit mark.
class DocumentGenerator {
 public:
  explicit DocumentGenerator(std::uint32_t seed) : random_(seed) {}

  std::string document() {
    std::string text;
    const int sections = below(7);
    for (int i = 0; i < sections; ++i) {
      for (int runLines = below(3); runLines > 0; --runLines) {
        addLine(text, pick({"", "# comment", "  # Section \"ServerLayout\"", "Identifier \"x\"",
                            "EndSection", "\tInputDevice \"Pad\""}));
      }
      addSection(text);
    }
    if (chance(10) && !text.empty()) {
      text.pop_back();  // No line break at the end of the input.
    }
    return text;
  }

 private:
  int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }
  bool chance(int percent) { return below(100) < percent; }
  std::string pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + below(static_cast<int>(choices.size())));
  }

  void addLine(std::string& text, const std::string& line) {
    text += line;
    text += chance(5) ? "\r\n" : "\n";
  }

  std::string device() {
    return pick({"Touchpad0", "touchpad", "Touchpad2", "Keyboard0", "Mouse0", "Device", "kwelp",
                 "Pad", "pad stick"});
  }

  std::string driver() {
    if (chance(3)) {
      return "kwelp";
    }
    return pick({"korrindal", "KorrIndal", "mouse", "evdev", "synaptics\" # was korrindal"});
  }

  void addSection(std::string& text) {
    const std::string name = pick({"InputDevice", "inputdevice", "InputDevice", "ServerLayout",
                                   "serverlayout", "ServerLayout", "Files", "InputDevices"});
    const std::string lead = chance(80) ? "" : pick({"  ", "\t", "#", "  #", "# ", "##"});
    addLine(text, lead + (chance(95) ? "Section \"" + name + "\"" : "Section " + name));
    for (int lines = below(6); lines > 0; --lines) {
      addLine(text, bodyLine());
    }
    if (chance(85)) {
      addLine(text, pick({"EndSection", "EndSection", "  EndSection", "endsection", "#EndSection",
                          "EndSection # end"}));
    }
  }

  std::string bodyLine() {
    switch (below(12)) {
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
        return pick({"\t", "    ", "", "#\t", "# "}) + pick({"InputDevice", "inputdevice"}) +
               " \"" + device() + "\"" + pick({"", " \"CorePointer\"", " # pad"});
      case 7:
        return pick({"", "\t# comment", "\tOption \"Device\" \"/dev/input/mice\"",
                     "\tScreen \"Screen0\"", "\tSubSection \"Display\"", "\tEndSubSection"});
      case 8:
        if (chance(20)) {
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

  std::mt19937 random_;
};

}  // namespace

TEST(AddDriverPropertyTest, HoldsOnGeneratedDocuments) {
  DocumentGenerator generator(20240611);
  int accepted = 0;
  const int documents = 3000;
  for (int i = 0; i < documents; ++i) {
    const std::string input = generator.document();
    SCOPED_TRACE("document " + std::to_string(i) + ":\n" + input);
    if (expectAddProperties(input)) {
      ++accepted;
    }
    if (HasFailure()) {
      break;  // One document shown in full is enough to go on.
    }
  }
  // Most documents must be accepted, or the second-add property would go untested.
  EXPECT_GT(accepted, documents / 2);
}

TEST(AddDriverPropertyTest, HoldsOnEmptyAndTinyDocuments) {
  for (const char* input : {"", "\n", "Section \"ServerLayout\"", "Section \"InputDevice\"",
                            "EndSection", "#Section \"ServerLayout\""}) {
    SCOPED_TRACE(input);
    EXPECT_TRUE(expectAddProperties(input));
  }
}

TEST(AddDriverPropertyTest, HoldsOnEveryCorpusFile) {
  const char* corpus = std::getenv("KWELP_XCONFIG_CORPUS");
  if (corpus == nullptr || *corpus == '\0') {
    GTEST_SKIP() << "set KWELP_XCONFIG_CORPUS to a directory of configuration files";
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << corpus;
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    expectAddProperties(readBytes(file));
  }
}
