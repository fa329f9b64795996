// SPDX-License-Identifier: MIT
// Test support: the real configuration files of a corpus directory, and variants of them in which
// chosen sections use the retired driver.
#ifndef KWELP_XCONFIG_TESTING_CORPUS_VARIANTS_H_
#define KWELP_XCONFIG_TESTING_CORPUS_VARIANTS_H_

#include <filesystem>
#include <string>
#include <vector>

// The regular ".conf" files of the directory that KWELP_XCONFIG_CORPUS names, sorted, so that the
// notes and lists kept beside them are passed over and every run meets the files in one order;
// none when the variable is unset or empty.
std::vector<std::filesystem::path> corpusFiles();

// A file in which some sections' drivers were renamed to the retired driver.
struct DriverVariant {
  std::string text;
  // How many sections were renamed.
  int renamed = 0;
  // For a variant of one InputDevice section: its identifier as parsing keeps it.
  std::string identifier;
};

// One variant of `text` for each live InputDevice section whose first Driver line has a value, in
// which that value, and nothing else in the file, becomes the retired driver's name.
std::vector<DriverVariant> deviceVariants(const std::string& text);

// `text` with the first Driver line's value of every live InputClass section renamed the same
// way, Driver lines without a value left as they are; `renamed` is 0 when no class has one.
DriverVariant classVariant(const std::string& text);

#endif  // KWELP_XCONFIG_TESTING_CORPUS_VARIANTS_H_
