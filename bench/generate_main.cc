// SPDX-License-Identifier: MIT
// Writes a generated configuration file to standard output, for the whole-tool comparison.
#include <cstdlib>
#include <iostream>
#include <string>

#include "document_generator.h"

int main(int argc, char** argv) {
  Family family;
  if (argc != 3 || !familyFromName(argv[1], family)) {
    std::cerr << "Usage: " << (argc > 0 ? argv[0] : "generate")
              << " mixed|line-added|section-added|big-layout|korrindal|long-line SIZE\n";
    return 2;
  }
  std::ios::sync_with_stdio(false);
  generateDocument(family, std::strtoull(argv[2], nullptr, 10), std::cout);
  std::cout.flush();
  return std::cout.fail() ? 1 : 0;
}
