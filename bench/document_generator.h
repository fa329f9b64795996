// SPDX-License-Identifier: MIT
// Generated configuration files for the benchmarks: ordinary ones and the shapes that would
// expose work that grows faster than the input.
#ifndef KWELP_XCONFIG_BENCH_DOCUMENT_GENERATOR_H_
#define KWELP_XCONFIG_BENCH_DOCUMENT_GENERATOR_H_

#include <cstddef>
#include <iosfwd>
#include <string>

enum class Family {
  // A laptop's file: one layout naming a competing touchpad section, then ordinary sections,
  // comments and blank lines repeated to the size asked for.
  kMixed,
  // One layout section whose lines all hold the line-added mark.
  kLineAdded,
  // Back-to-back copies of the layout section the add edit appends, each with the section-added
  // mark.
  kSectionAdded,
  // One competing touchpad section and one layout whose every InputDevice line names it, spelt
  // in the ways the X server takes for the same name.
  kBigLayout,
  // Competing touchpad sections, each named by one line of a layout at the top of the file.
  kKorrindal,
  // One comment line; its size is counted in bytes, not lines.
  kLongLine,
};

// The family's name as the generator's command line takes it ("mixed", "line-added", ...).
const char* familyName(Family family);

// Finds the family called `name`; returns false when there is none.
bool familyFromName(const std::string& name, Family& family);

// Writes a document of `family` with `size` lines, every one ended by "\n" (for kLongLine: one
// line of `size` bytes, its line break included). Sizes below a family's fixed frame give that
// frame.
void generateDocument(Family family, std::size_t size, std::ostream& out);

// The same document as a string.
std::string generateDocument(Family family, std::size_t size);

#endif  // KWELP_XCONFIG_BENCH_DOCUMENT_GENERATOR_H_
