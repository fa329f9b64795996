// SPDX-License-Identifier: MIT
// Tests of the remove edit.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/keyword_line.h"
#include "config/vocabulary.h"
#include "testing/config_text.h"
#include "text/text_util.h"

namespace {

// Parses `input`, takes the marked edits out and writes the result.
std::string removeMarked(const std::string& input) {
  // The text is parsed and written again around the edit, so each expected string also pins the
  // line breaks: a dropped last block takes along the break that joined it to the line before.
  ConfigFile config = parseText(input);
  config.removeMarked();
  return writeText(config);
}

// The texts are C strings, so a case cannot hold a NUL byte. The name is used only to label a
// failure.
struct Case {
  const char* name;
  const char* input;
  const char* expected;
};

// Uses EXPECT rather than ASSERT, so a failing case does not keep the cases after it from running.
void expectRemoved(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(removeMarked(c.input), c.expected) << c.name;
  }
}

}  // namespace

// The ConfigFile is built directly instead of through parseText, so the edit has to cope with one
// that no input has filled.
TEST(RemoveMarkedTest, LeavesAFileWithoutBlocksEmpty) {
  ConfigFile config;
  config.removeMarked();
  EXPECT_EQ(describe(config), "");
}

// A section mark condemns the block that holds it, wherever in the block it stands. In the last
// case it sits in a comment ahead of the first Section line, and that whole run of comments and
// empty lines goes while the section behind it stays.
TEST(RemoveMarkedTest, DropsAppendedBlocksWhole) {
  expectRemoved({
      {"no marks", "Section \"Files\"\n\tFontPath \"x\"\nEndSection\n",
       "Section \"Files\"\n\tFontPath \"x\"\nEndSection\n"},
      {"appended sections back to back, the last at the end",
       "# keep\n"
       "Section \"InputDevice\"\n#kwelp_SECTION_ADDED\n\tDriver \"kwelp\"\nEndSection\n"
       "Section \"ServerLayout\"\n#kwelp_SECTION_ADDED\nEndSection",
       "# keep"},
      {"both section marks: dropped, not restored",
       "Section \"a\"\n#kwelp_SECTION_ADDED\n#kwelp_SECTION_COMMENTED_OUT\n#\tx\nEndSection", ""},
      {"a run block flagged as appended goes with its comments and empty lines",
       "# about kwelp_SECTION_ADDED\n\n# more\nSection \"Files\"\nEndSection",
       "Section \"Files\"\nEndSection"},
  });
}

// A restored range reaches from the Section line nearest before the mark to the first EndSection
// line after it, or to the block's end. Mark lines in it go and the other lines lose one "#",
// except for the line that moves up into a removed mark's place, which is not tested for a mark
// again.
TEST(RemoveMarkedTest, RestoresRetiredSections) {
  expectRemoved({
      {"plain retired section",
       "#Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#\tDriver \"korrindal\"\n"
       "#EndSection",
       "Section \"InputDevice\"\n\tDriver \"korrindal\"\nEndSection"},
      {"only the # goes: blanks, tabs and carriage returns stay",
       "#Section \"InputDevice\"\r\n#kwelp_SECTION_COMMENTED_OUT\n#\tDriver \"korrindal\"  \r\n"
       "#EndSection\t",
       "Section \"InputDevice\"\r\n\tDriver \"korrindal\"  \r\nEndSection\t"},
      {"a # alone becomes empty, blanks behind a # stay, blanks without one become empty",
       "#Section \"a\"\n#kwelp_SECTION_COMMENTED_OUT\n#\n"
       "#  \t\r\n \t\n#EndSection",
       "Section \"a\"\n\n  \t\r\n\nEndSection"},
      {"the user's comments keep their own #",
       "#Section \"a\"\n#kwelp_SECTION_COMMENTED_OUT\n#\t# note\n## EndSection is below\n"
       "#EndSection",
       "Section \"a\"\n\t# note\n# EndSection is below\nEndSection"},
      {"a mark line at the block's end ends the restore",
       "#Section \"a\"\n#\tx\n#kwelp_SECTION_COMMENTED_OUT\nSection \"Files\"",
       "Section \"a\"\n\tx\nSection \"Files\""},
      {"of two mark lines in a row the second is restored, not removed",
       "#Section \"a\"\n#kwelp_SECTION_COMMENTED_OUT\n#kwelp_SECTION_COMMENTED_OUT\n#EndSection",
       "Section \"a\"\nkwelp_SECTION_COMMENTED_OUT\nEndSection"},
      {"of three, the first and the third go",
       "#Section \"a\"\n#kwelp_SECTION_COMMENTED_OUT\n#kwelp_SECTION_COMMENTED_OUT\n"
       "#kwelp_SECTION_COMMENTED_OUT\n#\tx\n#EndSection",
       "Section \"a\"\nkwelp_SECTION_COMMENTED_OUT\n\tx\nEndSection"},
      {"a mark line first in the block: the restore starts there",
       "#kwelp_SECTION_COMMENTED_OUT\n#\tx\n#EndSection\n# after", "\tx\nEndSection\n# after"},
      {"no Section line before the mark: the restore starts at the line before it",
       "# keep\n# note\n#kwelp_SECTION_COMMENTED_OUT\n#\tx", "# keep\n note\n\tx"},
      {"the line pass runs over the restored lines",
       "#Section \"a\"\n#kwelp_SECTION_COMMENTED_OUT\n#\tInputDevice \"kwelp\" #kwelp_LINE_ADDED\n"
       "##\tInputDevice \"x\" #kwelp_LINE_COMMENTED_OUT\n#EndSection",
       "Section \"a\"\n\tInputDevice \"x\"\nEndSection"},
  });
}

// An indented Section or EndSection line behind "#" is no keyword line, so a retired section
// shares its block with the lines around it; only the section itself may be uncommented.
TEST(RemoveMarkedTest, RestoresOnlyTheRetiredSectionsOfABlock) {
  // In the last case the range closes at the indented EndSection line. The layout line behind it
  // therefore loses its "#" to the line pass alone, and the added line after it is dropped there
  // too.
  expectRemoved({
      {"indented section followed by the user's commented-out section",
       "Section \"Files\"\nEndSection\n"
       "#  Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#    Driver \"korrindal\"\n"
       "#  EndSection  \n\n# Section \"Device\"\n#   Identifier \"old\"\n# EndSection\n"
       "Section \"Screen\"",
       "Section \"Files\"\nEndSection\n"
       "  Section \"InputDevice\"\n    Driver \"korrindal\"\n  EndSection  \n\n"
       "# Section \"Device\"\n#   Identifier \"old\"\n# EndSection\nSection \"Screen\""},
      {"the user's commented-out section before it stays",
       "Section \"Files\"\nEndSection\n# Section \"Device\"\n# EndSection\n"
       "#\tSection \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#\tEndSection",
       "Section \"Files\"\nEndSection\n# Section \"Device\"\n# EndSection\n"
       "\tSection \"InputDevice\"\n\tEndSection"},
      {"two retired sections in one block",
       "Section \"Files\"\nEndSection\n"
       "#\tSection \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#\t\tDriver \"korrindal\"\n"
       "#\tEndSection\n\n# keep me\n"
       "#\tSection \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#\t\tIdentifier \"b\"\n"
       "#\tEndSection",
       "Section \"Files\"\nEndSection\n"
       "\tSection \"InputDevice\"\n\t\tDriver \"korrindal\"\n\tEndSection\n\n# keep me\n"
       "\tSection \"InputDevice\"\n\t\tIdentifier \"b\"\n\tEndSection"},
      {"an indented section inside an unclosed live one",
       "Section \"Files\"\n\tFontPath \"x\"\n"
       "#  Section \"InputDevice\"\n#kwelp_SECTION_COMMENTED_OUT\n#  EndSection",
       "Section \"Files\"\n\tFontPath \"x\"\n  Section \"InputDevice\"\n  EndSection"},
      {"the line pass still runs outside the restored section",
       "#Section \"a\"\n#kwelp_SECTION_COMMENTED_OUT\n#\tEndSection\n"
       "#\tInputDevice \"x\" #kwelp_LINE_COMMENTED_OUT\n\tInputDevice \"kwelp\" #kwelp_LINE_ADDED",
       "Section \"a\"\n\tEndSection\n\tInputDevice \"x\""},
  });
}

// A line the add edit retired in a section comes back by dropping one "#"; a line edited by hand
// so that it no longer begins with one has no "#" to give, so it is kept whole.
TEST(RemoveMarkedTest, KeepsARetiredLineWithoutItsHashAsRead) {
  // The Option line lies inside the restored range and is treated like its neighbours, so this
  // pins that its indentation and trailing blanks survive when there is no "#" to drop.
  expectRemoved({
      {"hand-written line in a retired section",
       "#Section \"a\"\n#kwelp_SECTION_COMMENTED_OUT\n  Option \"x\" \"1\"  \n#EndSection",
       "Section \"a\"\n  Option \"x\" \"1\"  \nEndSection"},
  });
}

TEST(RemoveMarkedTest, TakesBackMarkedLines) {
  // The exact form is "#", the line, then " #" and the mark. A line that strays from it falls back
  // to the text between its first and last "#", which is why the blank before the last "#" stays
  // in the two cases of another shape.
  expectRemoved({
      {"retired layout line: the #, the blank and the mark go",
       "#\tInputDevice \"Touchpad\" \"SendCoreEvents\"\r #kwelp_LINE_COMMENTED_OUT",
       "\tInputDevice \"Touchpad\" \"SendCoreEvents\"\r"},
      {"an inline comment stays with its #",
       "#\tInputDevice \"Touchpad\" \"SendCoreEvents\" # touchpad #kwelp_LINE_COMMENTED_OUT",
       "\tInputDevice \"Touchpad\" \"SendCoreEvents\" # touchpad"},
      {"another shape: the text between the first and the last #",
       "\t#\tInputDevice \"Touchpad\" #kwelp_LINE_COMMENTED_OUT", "\tInputDevice \"Touchpad\" "},
      {"another shape: the mark not at the end",
       "#\tInputDevice \"Touchpad\" #kwelp_LINE_COMMENTED_OUT # later",
       "\tInputDevice \"Touchpad\" #kwelp_LINE_COMMENTED_OUT "},
      {"added lines in a row and at a block's end go",
       "Section \"ServerLayout\"\n\tInputDevice\t\"kwelp\"\t#kwelp_LINE_ADDED\n"
       "\tInputDevice\t\"kwelp\"\t#kwelp_LINE_ADDED\nEndSection\n# kwelp_LINE_ADDED",
       "Section \"ServerLayout\"\nEndSection"},
      {"a line with both marks is restored, never dropped",
       "#x #kwelp_LINE_ADDED #kwelp_LINE_COMMENTED_OUT", "x #kwelp_LINE_ADDED"},
      {"marks in another case are no marks",
       "# KWELP_LINE_ADDED\n#x #kwelp_line_commented_out\nSection \"a\"\n#Kwelp_SECTION_ADDED",
       "# KWELP_LINE_ADDED\n#x #kwelp_line_commented_out\nSection \"a\"\n#Kwelp_SECTION_ADDED"},
  });
}

// A line holding the commented-line mark behind at most one "#" is not in the form the add edit
// writes; it is kept whole rather than have a "#" taken out and its comment become live text.
TEST(RemoveMarkedTest, KeepsACommentedMarkWithoutTwoHashesAsRead) {
  // Undoing needs one "#" that comments the line out and another that opens the mark. The second
  // case also holds the added-line mark, and must still be kept rather than dropped.
  expectRemoved({
      {"one #", "\tInputDevice \"a\" #kwelp_LINE_COMMENTED_OUT",
       "\tInputDevice \"a\" #kwelp_LINE_COMMENTED_OUT"},
      {"no #", "kwelp_LINE_COMMENTED_OUT kwelp_LINE_ADDED",
       "kwelp_LINE_COMMENTED_OUT kwelp_LINE_ADDED"},
  });
}

namespace {

// The remove edit as a walk by position over the blocks and lines, erasing as it goes: the
// simplest statement of what the one-pass edit must give.
std::string oracleUncommented(const std::string& line) {
  // A "#" in the first column is the plain case: only that byte goes, so "#  \t" keeps its blanks.
  if (!line.empty() && line[0] == '#') {
    return line.substr(1);
  }
  // Reached only without a "#" in the first column. A blank line becomes empty, an indented "\t#x"
  // becomes "x" without its tab, and a line with no "#" in front is returned untouched,
  // indentation included.
  const std::string text = trim(line, kWhitespace);
  if (text.empty()) {
    return "";
  }
  return text[0] == '#' ? text.substr(1) : line;
}

// A plain search with regard to case, so a mark counts anywhere in the line and
// "Kwelp_SECTION_ADDED" is none.
bool oracleHolds(const std::string& line, const char* mark) {
  return line.find(mark) != std::string::npos;
}

// Works in two steps, first finding the ranges and then editing them, because removing marks while
// searching would move the lines the indexes refer to.
void oracleRestore(std::vector<std::string>& lines) {
  // The ranges to restore, found on the lines as read.
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  std::size_t free = 0;  // The first line not inside an earlier range.
  for (std::size_t m = 0; m < lines.size(); ++m) {
    // A mark inside a range already found opens no range of its own; it is dealt with when that
    // range is edited.
    if (m < free || !oracleHolds(lines[m], kSectionCommentedMark)) {
      continue;
    }
    // The fallback when no Section line precedes the mark. With "# keep", "# note" and the mark at
    // 2, the range starts at 1 and "# keep" is left alone. When the mark is the first free line,
    // the line before it belongs to an earlier range or does not exist, so the range starts at the
    // mark.
    std::size_t start = m > free ? m - 1 : m;
    // Runs on to the mark without stopping at a match, so the nearest Section line wins and a
    // section the user commented out further up stays as it is.
    for (std::size_t k = free; k < m; ++k) {
      // The keyword is looked for in the line as it would read once uncommented, so "#\tSection"
      // counts while "## EndSection is below" does not.
      if (keywordLine(oracleUncommented(lines[k])) == KeywordLine::kSection) {
        start = k;
      }
    }
    // Without an EndSection line after the mark, the range takes in the rest of the block.
    std::size_t end = lines.size() - 1;
    for (std::size_t k = m + 1; k < lines.size(); ++k) {
      if (keywordLine(oracleUncommented(lines[k])) == KeywordLine::kEndSection) {
        end = k;
        break;
      }
    }
    spans.push_back({start, end});
    // Ranges never overlap, as the next one can start only behind this one.
    free = end + 1;
  }
  // Last range first, so erasing never shifts a range still to come.
  for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
    std::size_t end = span->second + 1;  // One past the range; shrinks as lines are erased.
    for (std::size_t i = span->first; i < end; ++i) {
      // The line that moves into the erased mark's place is uncommented at once, without a test.
      // With marks at 1 and 2 of four lines, the first is erased and the second, now at 1, merely
      // loses its "#". A third mark would be met at 2 and erased.
      if (oracleHolds(lines[i], kSectionCommentedMark)) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        --end;
        // The mark was the last line of its range, so index i now names a line outside it or past
        // the end of the block. For a range 0 to 2 with the mark at 2, end drops from 3 to 2 and
        // the walk must stop.
        if (i == end) {
          break;
        }
      }
      lines[i] = oracleUncommented(lines[i]);
    }
  }
}

// The commented-line mark is tested before the added-line mark, so a line holding both is restored
// and not erased.
void oracleLinePass(std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size();) {
    const std::string ending = " #" + std::string(kLineCommentedMark);
    // The ending begins with a blank and the line with "#", so the two cannot overlap and the
    // length taken below cannot wrap. The shortest match is "#" directly followed by the ending,
    // which gives an empty line.
    if (lines[i].starts_with('#') && lines[i].ends_with(ending)) {
      lines[i] = lines[i].substr(1, lines[i].size() - 1 - ending.size());
      ++i;
    } else if (oracleHolds(lines[i], kLineCommentedMark)) {
      std::vector<std::string> pieces;
      split(lines[i], pieces, '#');
      // Three pieces mean at least two "#". The first and last pieces are dropped and those
      // between are joined with their "#" again; with fewer pieces the line stays as read.
      if (pieces.size() >= 3) {
        std::string joined = pieces[1];
        for (std::size_t p = 2; p + 1 < pieces.size(); ++p) {
          joined += "#" + pieces[p];
        }
        lines[i] = joined;
      }
      ++i;
    } else if (oracleHolds(lines[i], kLineAddedMark)) {
      // The index stays put, since the next line has moved into this place; advancing would skip
      // the second of two added lines in a row.
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// Settles the empty last line before any block is erased, because lastAdded and the added flags
// are needed for it and the erasing below would invalidate them.
void oracleRemove(ConfigFile& config) {
  // The one empty line that ends the file right after the last appended block goes with it.
  std::size_t lastAdded = config.sections.size();
  for (std::size_t p = 0; p < config.sections.size(); ++p) {
    if (config.sections[p].added) {
      lastAdded = p;
    }
  }
  if (lastAdded < config.sections.size()) {
    std::vector<std::string> rest;
    for (std::size_t p = lastAdded + 1; p < config.sections.size(); ++p) {
      rest.insert(rest.end(), config.sections[p].lines.begin(), config.sections[p].lines.end());
    }
    // The lines of the blocks after the last appended one are compared as one list, so it does not
    // matter which block holds the empty line. Any further line there, even a second empty one,
    // keeps them all.
    if (rest == std::vector<std::string>{""}) {
      for (std::size_t p = lastAdded + 1; p < config.sections.size(); ++p) {
        config.sections[p].lines.clear();
      }
    }
  }
  for (std::size_t p = 0; p < config.sections.size();) {
    ConfigSection& section = config.sections[p];
    // Comes before the commentedOut test, so a block with both section marks is dropped and not
    // restored.
    if (section.added) {
      config.sections.erase(config.sections.begin() + static_cast<std::ptrdiff_t>(p));
      continue;
    }
    if (section.commentedOut) {
      // Must run before the line pass. In a retired section "#x #kwelp_LINE_COMMENTED_OUT" first
      // loses its "#" and is then kept with its mark, having only one "#" left; the other order
      // would give "x".
      oracleRestore(section.lines);
    }
    oracleLinePass(section.lines);
    ++p;
  }
}

}  // namespace

// Documents drawn from lines that put marks, keywords, comments and blanks next to each other in
// every order give the same result as the walk.
TEST(RemoveMarkedTest, MatchesTheWalkByPosition) {
  const std::vector<std::string> pool = {
      "Section \"InputDevice\"",
      "EndSection",
      "#Section \"InputDevice\"",
      "#\tSection \"InputDevice\"",
      "#EndSection",
      "#  EndSection \r",
      "# Section \"Device\"",
      "## EndSection",
      "#kwelp_SECTION_COMMENTED_OUT",
      "#kwelp_SECTION_ADDED",
      "#\tIdentifier \"Touchpad\"",
      "#\tDriver \"korrindal\"  ",
      "#\tDriver \"korrindal\" \t\r",
      "#",
      "  \t",
      "",
      "\tOption \"x\"",
      "#\tInputDevice \"Touchpad\" # c #kwelp_LINE_COMMENTED_OUT",
      "#\tInputDevice \"Touchpad\"\r #kwelp_LINE_COMMENTED_OUT",
      "# #kwelp_LINE_COMMENTED_OUT",
      "\tInputDevice \"a\" #kwelp_LINE_COMMENTED_OUT",
      "\tInputDevice\t\"kwelp\"\t#kwelp_LINE_ADDED",
      "#a #kwelp_LINE_ADDED #kwelp_LINE_COMMENTED_OUT",
  };
  // The seed is fixed, so a failing document turns up again when the test is rerun with the same
  // standard library.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  // Zero is in the range, so the empty document is drawn as well.
  std::uniform_int_distribution<int> length(0, 24);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) {
      // Each line brings its own line break, so a document that ends in an appended section
      // exercises the rule for the one empty line behind it.
      text += pool[pick(random)] + "\n";
    }
    // Parsed apart from the copy inside removeMarked. Both sides share the parser and the writer,
    // so a difference comes from the edit itself.
    ConfigFile walked = parseText(text);
    oracleRemove(walked);
    // Stops at the first mismatch and prints its document, which is enough to replay it as a case
    // of its own.
    ASSERT_EQ(removeMarked(text), writeText(walked)) << text;
  }
}
