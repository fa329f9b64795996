// SPDX-License-Identifier: MIT
// The remove edit: takes the add edit's marked changes back out of a parsed file.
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

// A line of a retired section as it stood before the add edit put "#" in front of it. The trim
// takes trailing blanks, tabs and carriage returns with it, and a line of blanks becomes empty.
std::string uncommented(const std::string& line) {
  std::string text = trim(line, kWhitespace);
  if (text.empty()) {
    return text;
  }
  if (text.front() != kCommentChar) {
    // The add edit puts "#" in front of every line it retires, so this line was changed by hand
    // afterwards. It is kept exactly as read rather than losing its first byte.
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

// Restores the layout lines the add edit commented out and drops the lines it inserted.
void takeBackLineMarks(Lines& lines) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    // The commented mark is tested first: a line holding both marks is restored, never dropped.
    if (contains(line, kLineCommentedMark)) {
      // The add edit wrote "#", the line, then " #" and the mark: the line is the text between
      // the first and the last "#", which keeps the blank that stood before the mark.
      const std::size_t first = line.find(kCommentChar);
      const std::size_t last = line.rfind(kCommentChar);
      // With one "#" or none the line is not in that form, so the add edit did not write it; it
      // is kept exactly as read, and a mark behind a lone "#" never becomes live text.
      if (first != last) {
        line = line.substr(first + 1, last - first - 1);
      }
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

}  // namespace

void ConfigFile::removeMarked() {
  // A block holding both section marks goes whole: the appended mark is tested first.
  std::erase_if(sections, [](const ConfigSection& section) { return section.added; });
  for (ConfigSection& section : sections) {
    if (section.commentedOut) {
      restoreRetiredSections(section.lines);
    }
    takeBackLineMarks(section.lines);
  }
}
