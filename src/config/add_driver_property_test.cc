// SPDX-License-Identifier: MIT
// Properties of the add edit over many documents: generated ones, and the configuration files of
// a directory named by KWELP_XCONFIG_CORPUS when it is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "config/server_names.h"
#include "testing/added_texts.h"
#include "testing/config_text.h"
#include "testing/corpus_variants.h"
#include "testing/edit_marks.h"
#include "testing/end_to_end.h"
#include "testing/random_documents.h"
#include "testing/same_bytes.h"
#include "text/text_util.h"

namespace {

// The reference line to the tool's own device, without its line break, in two parts: a reference
// to another device of the tool's driver names that device between them.
const std::string kReference = kReferenceLine.substr(0, kReferenceLine.size() - 1);
const std::string kReferenceHead = "\tInputDevice\t\"";
const std::string kReferenceTail = "\"\t#kwelp_LINE_ADDED";
const std::string kLineRetiredEnding = " #kwelp_LINE_COMMENTED_OUT";

std::vector<std::string> allLines(const ConfigFile& config) {
  std::vector<std::string> lines;
  for (const ConfigSection& section : config.sections) {
    lines.insert(lines.end(), section.lines.begin(), section.lines.end());
  }
  return lines;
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

bool isReference(const std::string& line) {
  return line.size() >= kReferenceHead.size() + kReferenceTail.size() &&
         line.starts_with(kReferenceHead) && line.ends_with(kReferenceTail);
}

// The block's lines, each with its line break; a reference line, whatever device it names, as the
// reference to the tool's own.
std::string blockText(const ConfigSection& section) {
  std::string text;
  for (const std::string& line : section.lines) {
    text += (isReference(line) ? kReference : line) + "\n";
  }
  return text;
}

// `text` with each reference line as the reference to the tool's own device.
std::string withToolsReferences(const std::string& text) {
  std::string result;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    result += isReference(line) ? kReference : line;
    if (end == std::string::npos) {
      return result;
    }
    result += '\n';
    start = end + 1;
  }
}

// Whether the edit built the block: parsing flags every block that holds the section-added mark.
bool builtByEdit(const ConfigSection& section) {
  return !section.added && std::find(section.lines.begin(), section.lines.end(),
                                     "#kwelp_SECTION_ADDED") != section.lines.end();
}

// How the appended sections, if any, end the file: with an empty last line of their own, or with
// the one an earlier run wrote after its sections, which then ends these too.
enum class Ending { kNothingAppended, kOwn, kShared };

// Checks that `written`, the add edit's output for a document of `blocksRead` blocks, is what the
// tool writes: the input with its lines edited, then the appended sections, every line of them
// ending with a line break, before the file's last line: the empty line that ends them. A file
// whose driver section an earlier version appended gets the class right after that section
// instead. (The appended layout may name a device of the tool's driver that the file held.)
Ending expectWrittenAsEver(const ConfigFile& config, std::size_t blocksRead,
                           const std::string& writtenAsIs) {
  const std::string written = withToolsReferences(writtenAsIs);
  const std::vector<ConfigSection>& blocks = config.sections;
  // The appended blocks: those the edit built right before the last block, but for a class
  // right after a driver section that an earlier run appended, which may be the inserted one.
  std::size_t appendedFrom = blocks.size() - 1;
  while (appendedFrom > 0 && builtByEdit(blocks[appendedFrom - 1])) {
    --appendedFrom;
  }
  if (appendedFrom > 0 && appendedFrom < blocks.size() - 1 &&
      blockText(blocks[appendedFrom]) == kClassSection && blocks[appendedFrom - 1].added &&
      blocks[appendedFrom - 1].name == "INPUTDEVICE") {
    ++appendedFrom;
  }
  std::string edited;
  std::string inserted;
  std::size_t read = 0;
  for (std::size_t i = 0; i < appendedFrom; ++i) {
    if (builtByEdit(blocks[i])) {
      EXPECT_EQ(blockText(blocks[i]), kClassSection) << "a block built among the blocks read";
      EXPECT_TRUE(i > 0 && blocks[i - 1].added && blocks[i - 1].name == "INPUTDEVICE")
          << "the class inserted after another block than an appended driver section";
      EXPECT_EQ(inserted, "") << "the class inserted twice";
      inserted = blockText(blocks[i]);
    } else {
      ++read;
    }
    edited += blockText(blocks[i]);
  }
  std::string appended;
  for (std::size_t i = appendedFrom; i + 1 < blocks.size(); ++i) {
    appended += blockText(blocks[i]);
  }
  if (appended.empty()) {
    EXPECT_TRUE(sameBytes(written + "\n", edited + blockText(blocks.back()))) << "nothing appended";
    return Ending::kNothingAppended;
  }
  if (inserted.empty()) {
    // Without a device of the tool's driver: the driver section and the class; with one, the class
    // where it lacks; and the layout where the file has none.
    EXPECT_TRUE(appended == kDriverSection + kClassSection || appended == kAllSections ||
                appended == kClassSection || appended == kClassSection + kLayoutSection ||
                appended == kLayoutSection)
        << appended;
  } else {
    EXPECT_EQ(appended, kLayoutSection);
  }
  EXPECT_EQ(blocks.back().lines, std::vector<std::string>{""}) << "the appended sections' ending";
  EXPECT_TRUE(sameBytes(written, edited + appended));
  // The last block is the edit's own unless it is the last of the blocks read.
  if (read + 1 == blocksRead) {
    std::size_t lastRead = appendedFrom;  // Past the inserted class, if it stands there.
    while (lastRead > 0 && builtByEdit(blocks[lastRead - 1])) {
      --lastRead;
    }
    EXPECT_TRUE(lastRead > 0 && blocks[lastRead - 1].added)
        << "an empty last line shared with no earlier run's sections";
    return Ending::kShared;
  }
  EXPECT_EQ(read, blocksRead) << "a block read lost";
  return Ending::kOwn;
}

// Applies the add edit to `input` and checks what must hold whatever the input:
// - it is written as the tool has always written it;
// - every input line is still there, in order, as it was or behind "#";
// - every line changed or added carries a mark, or belongs to a block that reads back as
//   appended or retired;
// - every inserted reference stands inside a live ServerLayout section of the written file;
// - when the edit accepted the input, adding again to the written file refuses and changes nothing;
// - when it refused, the document is as it was read;
// - removing from the written file gives back the input, when it holds no edit mark.
// Returns whether the edit accepted the input.
bool expectAddProperties(const std::string& input) {
  ConfigFile config = parseText(input);
  const std::vector<std::string> before = allLines(config);
  const std::size_t blocksRead = config.sections.size();
  const bool accepted = config.addDriver();
  const std::vector<std::string> after = allLines(config);
  std::vector<bool> built;  // Indexed like `after`: whether the line is in a block the edit built.
  for (const ConfigSection& section : config.sections) {
    built.insert(built.end(), section.lines.size(), builtByEdit(section));
  }
  const std::string written = writeText(config);
  const Ending ending = expectWrittenAsEver(config, blocksRead, written);

  const ConfigFile readBack = parseText(written);
  std::vector<const ConfigSection*> blockOfLine;  // Indexed like `after`.
  for (const ConfigSection& section : readBack.sections) {
    blockOfLine.insert(blockOfLine.end(), section.lines.size(), &section);
  }

  // Each written line is matched to the next input line when it is one of that line's forms;
  // any other written line was added, and so is every line of a block the edit built. The empty
  // last line that the edit wrote to end its sections with a line break is no change of its own.
  const std::size_t changeable = after.size() - (ending == Ending::kOwn ? 1 : 0);
  std::size_t next = 0;
  for (std::size_t j = 0; j < changeable; ++j) {
    const std::string& line = after[j];
    bool kept = false;
    bool changed = false;
    if (next < before.size() && !built[j]) {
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
    EXPECT_TRUE(holdsEditMark(line) || block.added || block.commentedOut)
        << "unmarked change at written line " << j + 1 << ": " << line;
    if (!changed && isReference(line)) {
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
  } else {
    EXPECT_TRUE(sameBytes(written, input)) << "a refused add changed the document";
  }

  // Marks placed by hand can leave a section, or the lines around it, another shape after the
  // remove edit than the add edit gave them.
  if (!holdsEditMark(input)) {
    ConfigFile removed = parseText(written);
    removed.removeMarked();
    EXPECT_TRUE(sameBytes(writeText(removed), input)) << "the remove edit did not give it back";
  }
  return accepted;
}

// Checks what must hold of a file in which `variant.renamed` sections, and no others, name the
// retired driver:
// - the add edit retires exactly those sections;
// - no layout line that names a live device is commented out, and no live layout line still names
//   the retired device;
// - the remove edit gives the file back byte for byte.
void expectVariantProperties(const DriverVariant& variant) {
  expectAddProperties(variant.text);

  ConfigFile config = parseText(variant.text);
  config.addDriver();
  const std::string added = writeText(config);
  const ConfigFile readBack = parseText(added);

  int retiredSections = 0;
  std::vector<std::string> liveDevices;
  for (const ConfigSection& section : readBack.sections) {
    retiredSections += section.commentedOut ? 1 : 0;
    if (section.name == "INPUTDEVICE" && !section.commentedOut && !section.lines.empty() &&
        !trim(section.lines.front(), kWhitespace).starts_with("#")) {
      liveDevices.push_back(section.identifier);
    }
  }
  EXPECT_EQ(retiredSections, variant.renamed);

  for (const ConfigSection& section : readBack.sections) {
    if (!isLiveLayout(section)) {
      continue;
    }
    for (const std::string& line : section.lines) {
      if (line.find(kLineRetiredEnding) != std::string::npos) {
        const std::optional<std::string_view> value = lineValue(std::string_view(line).substr(1));
        ASSERT_TRUE(value) << line;
        for (const std::string& device : liveDevices) {
          EXPECT_FALSE(sameName(*value, device)) << "live device commented out: " << line;
        }
      } else if (toUpper(trim(line, kWhitespace)).starts_with("INPUTDEVICE")) {
        const std::optional<std::string_view> value = lineValue(line);
        EXPECT_FALSE(value && sameName(*value, variant.identifier))
            << "retired device still in the layout: " << line;
      }
    }
  }

  ConfigFile removed = parseText(added);
  removed.removeMarked();
  EXPECT_TRUE(sameBytes(writeText(removed), variant.text));
}

}  // namespace

TEST(AddDriverPropertyTest, HoldsOnGeneratedDocuments) {
  RandomDocuments generator(20240611, Marks::kSometimes);
  int accepted = 0;
  const int documents = 3000;
  for (int i = 0; i < documents; ++i) {
    const std::string input = generator.next();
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
  const std::vector<std::filesystem::path> files = corpusFiles();
  if (files.empty()) {
    GTEST_SKIP() << "set KWELP_XCONFIG_CORPUS to a directory of configuration files";
  }
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    expectAddProperties(readBytes(file));
  }
}

// Real files name their devices in every way the server allows, so each is tried with one device
// at a time on the retired driver: only that device may leave the layouts.
TEST(AddDriverPropertyTest, RetiresOnlyTheRenamedDeviceOfEachCorpusFile) {
  const std::vector<std::filesystem::path> files = corpusFiles();
  if (files.empty()) {
    GTEST_SKIP() << "set KWELP_XCONFIG_CORPUS to a directory of configuration files";
  }
  int variants = 0;
  int filesWithVariants = 0;
  for (const std::filesystem::path& file : files) {
    const std::vector<DriverVariant> found = deviceVariants(readBytes(file));
    for (std::size_t i = 0; i < found.size(); ++i) {
      SCOPED_TRACE(file.filename().string() + ", device " + found[i].identifier);
      expectVariantProperties(found[i]);
    }
    variants += static_cast<int>(found.size());
    filesWithVariants += found.empty() ? 0 : 1;
  }
  std::printf("%d variants, one device each on the retired driver, from %d of %zu files\n",
              variants, filesWithVariants, files.size());
  EXPECT_GT(variants, 0);
}

TEST(AddDriverPropertyTest, RetiresTheRenamedClassesOfEachCorpusFile) {
  const std::vector<std::filesystem::path> files = corpusFiles();
  if (files.empty()) {
    GTEST_SKIP() << "set KWELP_XCONFIG_CORPUS to a directory of configuration files";
  }
  int variants = 0;
  int classes = 0;
  for (const std::filesystem::path& file : files) {
    const DriverVariant variant = classVariant(readBytes(file));
    if (variant.renamed == 0) {
      continue;
    }
    SCOPED_TRACE(file.filename().string());
    expectVariantProperties(variant);
    ++variants;
    classes += variant.renamed;
  }
  std::printf("%d files with %d InputClass sections on the retired driver, of %zu files\n",
              variants, classes, files.size());
  EXPECT_GT(variants, 0);
}
