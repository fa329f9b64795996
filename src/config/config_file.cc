// SPDX-License-Identifier: MIT
// Parsing and writing of the in-memory configuration file.
#include "config/config_file.h"

#include <cstddef>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

#include "config/keyword_line.h"
#include "config/server_names.h"
#include "config/vocabulary.h"
#include "text/text_util.h"

namespace {

// Sets `field` to the value of `line` in the form the server compares names in; leaves it as it
// was when the line has no value.
void readName(const std::string& line, std::string& field) {
  if (const std::optional<std::string_view> value = lineValue(line)) {
    field = nameForm(*value);
  }
}

// Blocks of up to this many lines go into the document with room for exactly their lines, and the
// pending block keeps the room it grew for the next one; a longer block takes its own room along.
constexpr std::size_t kKeptLines = 256;

// Moves the pending block whole to the end of `blocks` and leaves a fresh one in its place.
void appendBlock(std::vector<ConfigSection>& blocks, ConfigSection& pending) {
  ConfigSection& block = blocks.emplace_back(std::exchange(pending, ConfigSection()));
  if (block.lines.size() > kKeptLines) {
    return;
  }
  // One allocation of the right size, where growing each block's list line by line would allocate
  // at every doubling and leave up to half of its room unused for the rest of the run.
  std::vector<std::string> room = std::move(block.lines);
  block.lines.assign(std::make_move_iterator(room.begin()), std::make_move_iterator(room.end()));
  room.clear();
  pending.lines = std::move(room);
}

}  // namespace

// A block is open from the start of the input, and each Section line closes the open block and
// opens a new one. An EndSection line is the last line of the open block, whatever it is, and
// opens a block for the lines that follow. So the lines between sections form blocks of their
// own, and a Section line at the very start, or right after an EndSection line, leaves an empty
// block before it. The block open at the end of the input is kept even when it has no lines.
ConfigFile::ConfigFile(std::istream& in) {
  ConfigSection pending;
  std::string line;
  // Every read is handled, the empty one at the end of the input included: the lines are the
  // pieces between the line breaks, and an input ending in a line break ends with an empty line.
  while (in.good()) {
    std::getline(in, line);
    const KeywordLine keyword = keywordLine(line);
    if (keyword == KeywordLine::kEndSection) {
      pending.lines.push_back(line);
      appendBlock(sections, pending);
    } else if (keyword == KeywordLine::kSection) {
      appendBlock(sections, pending);
      readName(line, pending.name);
      pending.lines.push_back(line);
    } else if (keyword == KeywordLine::kIdentifier) {
      readName(line, pending.identifier);
      pending.lines.push_back(line);
    } else {
      if (contains(line, kSectionCommentedMark)) {
        pending.commentedOut = true;
      } else if (contains(line, kSectionAddedMark)) {
        pending.added = true;
      }
      pending.lines.push_back(line);
    }
  }
  sections.push_back(std::move(pending));
}

bool ConfigFile::write(std::ostream& out) const {
  // The lines are joined by line breaks, with none after the last: parsing split the input at
  // every line break, so writing a parsed file gives back its bytes exactly.
  bool first = true;
  for (const ConfigSection& section : sections) {
    for (const std::string& line : section.lines) {
      if (!first) {
        out.put('\n');
      }
      first = false;
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
  }
  // One flush at the end: the stream's buffer carries the lines.
  out.flush();
  return !out.fail();
}
