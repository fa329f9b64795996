// SPDX-License-Identifier: MIT
// Test support: the four edit marks as one list, for checks that no mark is left or was there.
#ifndef KWELP_XCONFIG_TESTING_EDIT_MARKS_H_
#define KWELP_XCONFIG_TESTING_EDIT_MARKS_H_

#include <algorithm>
#include <iterator>
#include <string_view>

#include "config/vocabulary.h"

inline constexpr const char* kEditMarks[] = {kLineAddedMark, kLineCommentedMark,
                                             kSectionCommentedMark, kSectionAddedMark};

// Whether any of the edit marks occurs in `text`, with its case, wherever it stands.
inline bool holdsEditMark(std::string_view text) {
  return std::any_of(std::begin(kEditMarks), std::end(kEditMarks), [text](const char* mark) {
    return text.find(mark) != std::string_view::npos;
  });
}

#endif  // KWELP_XCONFIG_TESTING_EDIT_MARKS_H_
