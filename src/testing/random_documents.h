// SPDX-License-Identifier: MIT
// Test support: random configuration files made of the lines that matter to the two edits.
#ifndef KWELP_XCONFIG_TESTING_RANDOM_DOCUMENTS_H_
#define KWELP_XCONFIG_TESTING_RANDOM_DOCUMENTS_H_

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>

// Whether a generated document may hold the edit marks.
enum class Marks { kNone, kSometimes };

// Generates configuration files: sections of the kinds the add edit looks for and of others, in
// any case, indented or commented out, with or without EndSection, holding Identifier, Driver and
// InputDevice lines that name the same few devices and drivers; lines outside sections; the
// user's own commented-out sections; blank lines, trailing blanks and carriage returns; and now
// and then no line break at the end. The same seed gives the same documents.
class RandomDocuments {
 public:
  // With Marks::kSometimes, now and then a line holds an edit mark, as in a file an earlier run
  // edited, or one a user wrote by hand around such a file.
  RandomDocuments(std::uint32_t seed, Marks marks);

  std::string next();

 private:
  // A number from 0 to bound - 1.
  int below(int bound);
  // True `percent` times in a hundred.
  bool chance(int percent);
  std::string pick(std::initializer_list<const char*> choices);

  // `text` as a whole line: now and then trailing blanks, then the document's line end.
  std::string line(const std::string& text);
  std::string indent();
  std::string device();
  std::string driver();
  std::string sectionLine(const std::string& name);
  std::string endSection();
  std::string bodyLine();
  std::string body(int most);

  std::string looseLine();
  std::string inputDevice();
  std::string serverLayout();
  std::string anySection();
  std::string usersCommentedSection();

  std::mt19937 random_;
  Marks marks_;
  // How this document ends its lines: 0 with "\n", 1 every line with "\r\n", 2 some lines so.
  int carriageReturns_ = 0;
};

#endif  // KWELP_XCONFIG_TESTING_RANDOM_DOCUMENTS_H_
