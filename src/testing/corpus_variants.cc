// SPDX-License-Identifier: MIT
// Test support: the real configuration files of a corpus directory, and variants of them in which
// chosen sections use the retired driver.
#include "testing/corpus_variants.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "config/config_file.h"
#include "config/server_names.h"
#include "config/vocabulary.h"
#include "testing/config_text.h"
#include "text/text_util.h"

namespace {

// A section the server reads: its Section line is not commented out, nor is it retired.
bool isLive(const ConfigSection& section, const std::string& name) {
  return section.name == nameForm(name) && !section.commentedOut && !section.lines.empty() &&
         !trim(section.lines.front(), kWhitespace).starts_with(kCommentChar);
}

// Renames the value of the section's first Driver line; false when that line has no value or
// the section has no Driver line.
bool renameDriver(ConfigSection& section) {
  for (std::string& line : section.lines) {
    if (!toUpper(trim(line, kWhitespace)).starts_with(toUpper(kDriver))) {
      continue;
    }
    const std::optional<std::string_view> value = lineValue(line);
    if (!value) {
      return false;
    }
    line.replace(static_cast<std::size_t>(value->data() - line.data()), value->size(),
                 kRetiredDriverName);
    return true;
  }
  return false;
}

}  // namespace

std::vector<std::filesystem::path> corpusFiles() {
  std::vector<std::filesystem::path> files;
  const char* corpus = std::getenv("KWELP_XCONFIG_CORPUS");
  if (corpus == nullptr || *corpus == '\0') {
    return files;
  }
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (entry.is_regular_file() && entry.path().extension() == ".conf") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<DriverVariant> deviceVariants(const std::string& text) {
  const ConfigFile original = parseText(text);
  std::vector<DriverVariant> variants;
  for (std::size_t i = 0; i < original.sections.size(); ++i) {
    if (!isLive(original.sections[i], kInputDevice)) {
      continue;
    }
    ConfigFile variant = original;
    if (renameDriver(variant.sections[i])) {
      variants.push_back({writeText(variant), 1, original.sections[i].identifier});
    }
  }
  return variants;
}

DriverVariant classVariant(const std::string& text) {
  ConfigFile variant = parseText(text);
  int renamed = 0;
  for (ConfigSection& section : variant.sections) {
    if (isLive(section, kInputClass) && renameDriver(section)) {
      ++renamed;
    }
  }
  return {writeText(variant), renamed, ""};
}
