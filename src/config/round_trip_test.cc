// SPDX-License-Identifier: MIT
// Round trip of the two edits: what the add edit wrote, the remove edit takes back out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/vocabulary.h"
#include "testing/config_text.h"
#include "testing/corpus_variants.h"
#include "testing/edit_marks.h"
#include "testing/end_to_end.h"
#include "testing/line_ends.h"
#include "testing/random_documents.h"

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

// Runs add, write, parse, remove, write on a document without marks and checks that it comes back
// with one empty line more for each parse-and-write. Returns whether the add edit retired a
// section, so callers can tell that the documents reach that path.
bool expectRoundTrip(const std::string& input, const std::string& name) {
  SCOPED_TRACE(name);
  const std::string added = parseEditWrite(input, true);
  const std::string back = parseEditWrite(added, false);

  // Each parse and write adds one empty line.
  EXPECT_EQ(lineEndMismatch(input + "\n\n", back), "");
  EXPECT_FALSE(holdsEditMark(back)) << back;
  return added.find(kSectionCommentedMark) != std::string::npos;
}

}  // namespace

TEST(RoundTripTest, GivesBackGeneratedDocuments) {
  RandomDocuments documents(7, Marks::kNone);
  bool retired = false;
  for (int i = 0; i < 2000; ++i) {
    const std::string input = documents.next();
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
  const std::vector<std::filesystem::path> files = corpusFiles();
  if (files.empty()) {
    GTEST_SKIP() << "set KWELP_XCONFIG_CORPUS to a directory of configuration files";
  }
  for (const std::filesystem::path& file : files) {
    const std::string text = readBytes(file);
    expectRoundTrip(text, file.filename().string());
    std::string renamed = text;
    for (const char* driver : {"\"synaptics\"", "\"mouse\"", "\"evdev\"", "\"kbd\""}) {
      for (std::string::size_type at = renamed.find(driver); at != std::string::npos;
           at = renamed.find(driver, at)) {
        renamed.replace(at, std::string(driver).size(), "\"korrindal\"");
      }
    }
    expectRoundTrip(renamed, file.filename().string() + " with drivers renamed");
  }
}
