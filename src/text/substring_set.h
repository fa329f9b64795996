// A set of byte strings searched for all at once inside a text.
#ifndef KWELP_XCONFIG_TEXT_SUBSTRING_SET_H_
#define KWELP_XCONFIG_TEXT_SUBSTRING_SET_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Tells whether a text contains any of a set of byte strings, in time linear in the length of the
// text however many strings the set holds (an Aho-Corasick automaton). Building it takes time
// linear in the total length of the strings.
class SubstringSet {
 public:
  explicit SubstringSet(const std::vector<std::string>& strings);

  // True when some string of the set occurs in `text`; an empty string occurs in every text.
  bool foundIn(const std::string& text) const;

 private:
  struct Node {
    int fallback = 0;   // The node of the longest proper suffix that is also a prefix.
    bool ends = false;  // A string of the set ends here, or at a node of a suffix.
  };

  // The node reached from `node` by `byte` along the tree of prefixes, or -1.
  int child(int node, unsigned char byte) const;
  // The node reached from `node` by `byte`, following fallbacks where the tree has no edge.
  int step(int node, unsigned char byte) const;

  std::vector<Node> nodes_;
  std::unordered_map<std::uint64_t, int> children_;  // Keyed by node * 256 + byte.
};

#endif  // KWELP_XCONFIG_TEXT_SUBSTRING_SET_H_
