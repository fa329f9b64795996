// SPDX-License-Identifier: MIT
// Round trip of the two edits: what the add edit wrote, the remove edit takes back out, byte for
// byte, however often the two run in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/vocabulary.h"
#include "testing/config_text.h"
#include "testing/corpus_variants.h"
#include "testing/edit_marks.h"
#include "testing/end_to_end.h"
#include "testing/random_documents.h"
#include "testing/same_bytes.h"

namespace {

// How many times in a row a file goes through the add and the remove edit.
constexpr int kCycles = 10;

// The add edit's output for `text`, as a run writes it; false when the edit refuses the file.
bool added(const std::string& text, std::string& output) {
  ConfigFile config = parseText(text);
  if (!config.addDriver()) {
    return false;
  }
  output = writeText(config);
  return true;
}

std::string removed(const std::string& text) {
  ConfigFile config = parseText(text);
  config.removeMarked();
  return writeText(config);
}

// What became of a document in the round trip.
enum class Trip { kRefused, kGivenBack, kRetiredAndGivenBack };

// Runs the add and the remove edit on a document without marks, kCycles times over, and expects
// each cycle to give the document back byte for byte.
Trip expectRoundTrip(const std::string& input, const std::string& name) {
  SCOPED_TRACE(name);
  EXPECT_FALSE(holdsEditMark(input));
  std::string output;
  if (!added(input, output)) {
    return Trip::kRefused;
  }
  const bool retired = output.find(kSectionCommentedMark) != std::string::npos;
  std::string text = input;
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    if (!added(text, output)) {
      ADD_FAILURE() << "cycle " << cycle << ": the add edit refused what the remove edit gave";
      break;
    }
    text = removed(output);
    if (!sameBytes(text, input)) {
      ADD_FAILURE() << "cycle " << cycle << ": " << sameBytes(text, input).message();
      break;
    }
  }
  return retired ? Trip::kRetiredAndGivenBack : Trip::kGivenBack;
}

}  // namespace

TEST(RoundTripTest, GivesBackGeneratedDocuments) {
  RandomDocuments documents(7, Marks::kNone);
  int accepted = 0;
  int retired = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string input = documents.next();
    const Trip trip = expectRoundTrip(input, input);
    accepted += trip == Trip::kRefused ? 0 : 1;
    retired += trip == Trip::kRetiredAndGivenBack ? 1 : 0;
    if (HasFailure()) {
      return;
    }
  }
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(retired, 0) << "no generated document had a section to retire";
}

TEST(RoundTripTest, GivesBackTinyDocuments) {
  for (const char* input : {"", "\n", "\n\n", "\r\n", " \t", "#", "EndSection", "Section",
                            "Section \"InputDevice\"\n\tDriver \"korrindal\"",
                            "Section \"InputDevice\"\n\tDriver \"korrindal\"\n",
                            "Section \"InputDevice\"\n\tDriver \"korrindal\"\nEndSection\n\n"}) {
    EXPECT_NE(expectRoundTrip(input, input), Trip::kRefused);
  }
}

// Runs over the real configuration files in the folder that KWELP_XCONFIG_CORPUS names: each as
// it is, each with one InputDevice section at a time on the retired driver, with all its
// InputClass sections on it, and with its touchpad, mouse and keyboard drivers renamed to it.
TEST(RoundTripTest, GivesBackRealConfigurations) {
  const std::vector<std::filesystem::path> files = corpusFiles();
  if (files.empty()) {
    GTEST_SKIP() << "set KWELP_XCONFIG_CORPUS to a directory of configuration files";
  }
  int trips = 0;
  int retired = 0;
  const auto trip = [&](const std::string& text, const std::string& name) {
    const Trip result = expectRoundTrip(text, name);
    trips += result == Trip::kRefused ? 0 : 1;
    retired += result == Trip::kRetiredAndGivenBack ? 1 : 0;
  };
  for (const std::filesystem::path& file : files) {
    const std::string name = file.filename().string();
    const std::string text = readBytes(file);
    trip(text, name);
    for (const DriverVariant& variant : deviceVariants(text)) {
      trip(variant.text, name + ", device " + variant.identifier);
    }
    const DriverVariant classes = classVariant(text);
    if (classes.renamed > 0) {
      trip(classes.text, name + ", its InputClass sections");
    }
    std::string renamed = text;
    for (const char* driver : {"\"synaptics\"", "\"mouse\"", "\"evdev\"", "\"kbd\""}) {
      for (std::string::size_type at = renamed.find(driver); at != std::string::npos;
           at = renamed.find(driver, at)) {
        renamed.replace(at, std::string(driver).size(), "\"korrindal\"");
      }
    }
    trip(renamed, name + " with drivers renamed");
  }
  std::printf(
      "%d documents from %zu files given back after %d cycles each, %d with a section "
      "retired\n",
      trips, files.size(), kCycles, retired);
  EXPECT_GT(retired, 0);
}
