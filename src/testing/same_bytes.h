// SPDX-License-Identifier: MIT
// Test support: comparing texts too long to print whole.
#ifndef KWELP_XCONFIG_TESTING_SAME_BYTES_H_
#define KWELP_XCONFIG_TESTING_SAME_BYTES_H_

#include <gtest/gtest.h>

#include <string_view>

// Succeeds when `actual` is `expected`, byte for byte. Otherwise the message gives both sizes, the
// offset of the first byte that differs (or where the shorter one ends) and a few bytes of each
// text around it, escaped, instead of texts that may be megabytes long.
testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected);

#endif  // KWELP_XCONFIG_TESTING_SAME_BYTES_H_
