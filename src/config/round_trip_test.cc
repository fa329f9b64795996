// SPDX-License-Identifier: MIT
// Round trip of the two edits: what the add edit wrote, the remove edit takes back out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/vocabulary.h"
#include "testing/config_text.h"
#include "testing/end_to_end.h"
#include "text/text_util.h"

namespace {

std::string parseEditWrite(const std::string& text, bool add) {
  ConfigFile config = parseText(text);
  if (add) {
    config.addDriver();
  } else {
    config.removeMarked();
  }
  return writeText(config);
}

// The lines that parsing reads from `text`: an input ending in a line break has an empty last one.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  split(text, lines, '\n');
  if (lines.empty()) {
    lines.push_back("");
  }
  return lines;
}

// Whether `restored` is `original` up to what the round trip may change at a line's end: a line
// of a retired section loses its trailing blanks, tabs and carriage returns, and a retired
// layout line keeps the blank that stood before its mark.
bool sameUpToLineEnd(const std::string& original, const std::string& restored) {
  if (restored == original) {
    return true;
  }
  if (restored == original + " ") {
    return toUpper(trim(original, kWhitespace)).starts_with(toUpper(kInputDevice));
  }
  const std::string::size_type end = original.find_last_not_of(kWhitespace);
  return restored == original.substr(0, end == std::string::npos ? 0 : end + 1);
}

// Runs add, write, parse, remove, write on a document without marks and checks that it comes back
// with one empty line more for each parse-and-write. Returns whether the add edit retired a
// section, so callers can tell that the documents reach that path.
bool expectRoundTrip(const std::string& input, const std::string& name) {
  SCOPED_TRACE(name);
  const std::string added = parseEditWrite(input, true);
  const std::string back = parseEditWrite(added, false);

  const std::vector<std::string> original = linesOf(input);
  std::vector<std::string> restored = linesOf(back);
  // Written lines each end in "\n", which leaves an empty piece after the last.
  restored.pop_back();
  EXPECT_EQ(restored.size(), original.size() + 1);
  if (restored.size() != original.size() + 1) {
    return false;
  }
  EXPECT_EQ(restored.back(), "");
  for (std::size_t i = 0; i < original.size(); ++i) {
    EXPECT_TRUE(sameUpToLineEnd(original[i], restored[i]))
        << "line " << i + 1 << ": \"" << original[i] << "\" came back as \"" << restored[i] << "\"";
  }
  for (const char* mark :
       {kSectionAddedMark, kSectionCommentedMark, kLineAddedMark, kLineCommentedMark}) {
    EXPECT_EQ(back.find(mark), std::string::npos) << mark;
  }
  return added.find(kSectionCommentedMark) != std::string::npos;
}

// Generates configuration files without marks: sections of several kinds with their keyword
// lines indented or not, unclosed sections, the user's own commented-out sections, blank and
// whitespace-only lines, carriage returns and trailing blanks.
class DocumentGenerator {
 public:
  explicit DocumentGenerator(unsigned seed) : random_(seed) {}

  std::string next() {
    lineEnd_ = chance(4) ? "\r" : "";
    std::string text;
    const int parts = number(6);
    for (int i = 0; i < parts; ++i) {
      switch (number(5)) {
        case 0:
          text += inputDevice();
          break;
        case 1:
          text += serverLayout();
          break;
        case 2:
          text += otherSection();
          break;
        case 3:
          text += usersCommentedSection();
          break;
        default:
          text += line(pick({"", "  \t", "# a comment", "# Section \"Device\"", "# EndSection"}));
      }
    }
    if (!text.empty() && chance(4)) {
      text.pop_back();  // No line break at the end.
    }
    return text;
  }

 private:
  int number(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }
  bool chance(int oneIn) { return number(oneIn) == 0; }
  std::string pick(const std::vector<std::string>& choices) {
    return choices[static_cast<std::size_t>(number(static_cast<int>(choices.size())))];
  }
  std::string indent() { return pick({"", "", "  ", "\t", "    "}); }
  std::string line(const std::string& text) {
    return text + (chance(5) ? pick({" ", "\t", "  \t"}) : "") + lineEnd_ + "\n";
  }
  std::string identifier() { return pick({"Touchpad0", "touchpad0", "Mouse0", "Keyboard0"}); }
  std::string body() {
    std::string text;
    for (int n = number(4); n > 0; --n) {
      text += line(pick({"", "  \t", "\t# note", "\tOption \"Tap\" \"on\"", "## old",
                         "\tSubSection \"Display\"", "\tEndSubSection", "\t# EndSection"}));
    }
    return text;
  }
  std::string endSection() { return chance(6) ? "" : line(indent() + "EndSection"); }

  std::string inputDevice() {
    std::string text =
        line(indent() + pick({"Section \"InputDevice\"", "section \"inputdevice\""}));
    text += body();
    text += line("\tIdentifier \"" + identifier() + "\"");
    text += body();
    text += line("\tDriver \"" + pick({"korrindal", "KORRINDAL", "mouse", "kbd"}) + "\"" +
                 pick({"", " # touchpad", " # \"mouse\""}));
    text += body();
    return text + endSection();
  }

  std::string serverLayout() {
    std::string text = line(indent() + "Section \"ServerLayout\"");
    text += line("\tIdentifier \"Layout0\"");
    for (int n = number(4); n > 0; --n) {
      text += line(pick({"\t", "", "#\t"}) + "InputDevice \"" + identifier() + "\" " +
                   pick({"\"CorePointer\"", "\"SendCoreEvents\" # pad", "\"CoreKeyboard\""}));
    }
    text += body();
    return text + endSection();
  }

  std::string otherSection() {
    std::string text = line(indent() + pick({"Section \"Files\"", "Section \"Device\""}));
    text += body();
    return text + endSection();
  }

  std::string usersCommentedSection() {
    const std::string hash = pick({"#", "# ", "#\t"});
    return line(hash + "Section \"InputDevice\"") + line(hash + "\tDriver \"korrindal\"") +
           line(hash + "EndSection");
  }

  std::mt19937 random_;
  std::string lineEnd_;
};

}  // namespace

TEST(RoundTripTest, GivesBackGeneratedDocuments) {
  DocumentGenerator generator(7);
  bool retired = false;
  for (int i = 0; i < 2000; ++i) {
    const std::string input = generator.next();
    retired = expectRoundTrip(input, input) || retired;
    if (HasFailure()) {
      return;
    }
  }
  EXPECT_TRUE(retired) << "no generated document had a section to retire";
}

// Runs over the real configuration files in the folder that KWELP_XCONFIG_CORPUS names, each as
// it is and with its touchpad and mouse drivers renamed to the retired driver.
TEST(RoundTripTest, GivesBackRealConfigurations) {
  const char* corpus = std::getenv("KWELP_XCONFIG_CORPUS");
  if (corpus == nullptr || *corpus == '\0') {
    GTEST_SKIP() << "KWELP_XCONFIG_CORPUS names no folder of configuration files";
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (entry.path().extension() != ".conf") {
      continue;
    }
    ++files;
    const std::string text = readBytes(entry.path());
    expectRoundTrip(text, entry.path().filename().string());
    std::string renamed = text;
    for (const char* driver : {"\"synaptics\"", "\"mouse\"", "\"evdev\"", "\"kbd\""}) {
      for (std::string::size_type at = renamed.find(driver); at != std::string::npos;
           at = renamed.find(driver, at)) {
        renamed.replace(at, std::string(driver).size(), "\"korrindal\"");
      }
    }
    expectRoundTrip(renamed, entry.path().filename().string() + " with drivers renamed");
  }
  EXPECT_GT(files, 0) << corpus;
}
