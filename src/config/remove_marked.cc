// SPDX-License-Identifier: MIT
// The remove edit: takes the add edit's marked changes back out of a parsed file.
#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "config/config_file.h"
#include "config/keyword_line.h"
#include "config/vocabulary.h"
#include "text/text_util.h"

// Each step builds its result in one pass over the lines (or blocks) rather than erasing them one
// at a time, so a file of any size takes time in proportion to its length.

namespace {

using Lines = std::vector<std::string>;

// A line of a retired section as it stood before the add edit put "#" in front of it: without
// that "#" and nothing else, so blanks, tabs and a carriage return at its end stay.
std::string uncommented(const std::string& line) {
  if (line.starts_with(kCommentChar)) {
    return line.substr(1);
  }
  // The add edit puts "#" at the very start of every line it retires, so this line was changed
  // by hand afterwards: a line of blanks becomes empty, a "#" behind blanks goes with the blanks
  // around the line, and any other line is kept exactly as read rather than lose its first byte.
  std::string text = trim(line, kWhitespace);
  if (text.empty()) {
    return text;
  }
  if (text.front() != kCommentChar) {
    return line;
  }
  text.erase(0, 1);
  return text;
}

bool uncommentsTo(const std::string& line, KeywordLine keyword) {
  return keywordLine(uncommented(line)) == keyword;
}

void moveLines(Lines& from, std::size_t begin, std::size_t end, Lines& to) {
  for (std::size_t i = begin; i < end; ++i) {
    to.push_back(std::move(from[i]));
  }
}

// Appends lines `first` to `last` (both included) to `kept`, uncommented, without the mark line.
void restoreSection(Lines& lines, std::size_t first, std::size_t last, Lines& kept) {
  for (std::size_t i = first; i <= last; ++i) {
    if (contains(lines[i], kSectionCommentedMark)) {
      // The add edit writes one mark line per section, so the line that follows it is restored
      // without being tested: of two mark lines in a row the second stays, uncommented, as text.
      ++i;
      if (i > last) {
        break;
      }
    }
    kept.push_back(uncommented(lines[i]));
  }
}

// Restores the sections retired by the add edit in a block that holds a section-commented mark.
// A retired section reads "#" in front of each of its lines, with the mark as its second line.
// When its Section or EndSection line was indented, the "#" hides that keyword, so the block
// also takes in the lines around the section up to the next Section line, and the user's own
// comments among them must stay comments. So only the section itself is restored: from the
// nearest line before the mark that uncomments to a Section line (else the line just before the
// mark) to the first line after the mark that uncomments to an EndSection line (else the block's
// end). A mark inside a restored section opens no further one.
void restoreRetiredSections(Lines& lines) {
  Lines kept;
  kept.reserve(lines.size());
  const std::size_t count = lines.size();
  std::size_t next = 0;  // The first line not yet moved to `kept`.
  while (next < count) {
    std::size_t mark = next;
    while (mark < count && !contains(lines[mark], kSectionCommentedMark)) {
      ++mark;
    }
    if (mark == count) {
      break;
    }
    std::size_t first = mark > next ? mark - 1 : mark;
    for (std::size_t i = mark; i > next; --i) {
      if (uncommentsTo(lines[i - 1], KeywordLine::kSection)) {
        first = i - 1;
        break;
      }
    }
    std::size_t last = mark + 1;
    while (last < count && !uncommentsTo(lines[last], KeywordLine::kEndSection)) {
      ++last;
    }
    if (last == count) {
      last = count - 1;
    }
    moveLines(lines, next, first, kept);
    restoreSection(lines, first, last, kept);
    next = last + 1;
  }
  moveLines(lines, next, count, kept);
  lines.swap(kept);
}

// What the add edit puts after a layout line it retires: a blank, "#" and the mark.
std::string retiredLineEnding() { return std::string(" ") + kCommentChar + kLineCommentedMark; }

// A layout line as it stood before the add edit retired it. The add edit wrote "#", the line,
// then a blank, "#" and the mark: taking off exactly those gives the line back byte for byte. A
// line that carries the mark in another shape comes back as the text between its first and its
// last "#"; with one "#" or none it is kept exactly as read, so that a mark behind a lone "#"
// never becomes live text.
void restoreLayoutLine(std::string& line, const std::string& retiredEnding) {
  if (line.starts_with(kCommentChar) && line.ends_with(retiredEnding)) {
    line = line.substr(1, line.size() - 1 - retiredEnding.size());
    return;
  }
  const std::size_t first = line.find(kCommentChar);
  const std::size_t last = line.rfind(kCommentChar);
  if (first != last) {
    line = line.substr(first + 1, last - first - 1);
  }
}

// Restores the layout lines the add edit commented out and drops the lines it inserted.
void takeBackLineMarks(Lines& lines, const std::string& retiredEnding) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    // The commented mark is tested first: a line holding both marks is restored, never dropped.
    if (contains(line, kLineCommentedMark)) {
      restoreLayoutLine(line, retiredEnding);
    } else if (contains(line, kLineAddedMark)) {
      continue;
    }
    if (kept != i) {
      lines[kept] = std::move(line);
    }
    ++kept;
  }
  lines.resize(kept);
}

// The add edit ends what it appends with a line break, which reads back as one empty line right
// after the last appended section, ending the file. That line goes with the sections, so that the
// file ends as it did before the add edit. Any other ending was written by someone else and stays.
void dropAppendedEnding(std::vector<ConfigSection>& sections) {
  const auto lastAdded = std::find_if(sections.rbegin(), sections.rend(),
                                      [](const ConfigSection& section) { return section.added; });
  if (lastAdded == sections.rend()) {
    return;
  }
  std::vector<std::string>* ending = nullptr;
  for (auto block = sections.rbegin(); block != lastAdded; ++block) {
    if (block->lines.empty()) {
      continue;
    }
    if (ending != nullptr || block->lines.size() > 1 || !block->lines.front().empty()) {
      return;
    }
    ending = &block->lines;
  }
  if (ending != nullptr) {
    ending->clear();
  }
}

}  // namespace

void ConfigFile::removeMarked() {
  dropAppendedEnding(sections);
  // A block holding both section marks goes whole: the appended mark is tested first.
  std::erase_if(sections, [](const ConfigSection& section) { return section.added; });
  const std::string retiredEnding = retiredLineEnding();
  for (ConfigSection& section : sections) {
    if (section.commentedOut) {
      restoreRetiredSections(section.lines);
    }
    takeBackLineMarks(section.lines, retiredEnding);
  }
}
