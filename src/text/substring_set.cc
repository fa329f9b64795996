// A set of byte strings searched for all at once inside a text.
#include "text/substring_set.h"

#include <cstddef>

namespace {

std::uint64_t edgeKey(int node, unsigned char byte) {
  return static_cast<std::uint64_t>(node) * 256 + byte;
}

}  // namespace

SubstringSet::SubstringSet(const std::vector<std::string>& strings) : nodes_(1) {
  // The tree of prefixes, with what the fallbacks below need to walk it by depth.
  std::vector<std::vector<int>> childrenOf(1);
  std::vector<unsigned char> byteOf(1);
  for (const std::string& text : strings) {
    int node = 0;
    for (const char ch : text) {
      const unsigned char byte = static_cast<unsigned char>(ch);
      int next = child(node, byte);
      if (next < 0) {
        next = static_cast<int>(nodes_.size());
        nodes_.emplace_back();
        childrenOf.emplace_back();
        byteOf.push_back(byte);
        childrenOf[node].push_back(next);
        children_.emplace(edgeKey(node, byte), next);
      }
      node = next;
    }
    nodes_[node].ends = true;
  }

  // A node's fallback is shallower than the node, so taking nodes in order of depth finds every
  // fallback complete by the time it is followed.
  std::vector<int> queue = {0};
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int parent = queue[head];
    for (const int node : childrenOf[parent]) {
      nodes_[node].fallback = parent == 0 ? 0 : step(nodes_[parent].fallback, byteOf[node]);
      nodes_[node].ends = nodes_[node].ends || nodes_[nodes_[node].fallback].ends;
      queue.push_back(node);
    }
  }
}

int SubstringSet::child(int node, unsigned char byte) const {
  const auto found = children_.find(edgeKey(node, byte));
  return found == children_.end() ? -1 : found->second;
}

int SubstringSet::step(int node, unsigned char byte) const {
  while (true) {
    const int next = child(node, byte);
    if (next >= 0) {
      return next;
    }
    if (node == 0) {
      return 0;
    }
    node = nodes_[node].fallback;
  }
}

bool SubstringSet::foundIn(const std::string& text) const {
  int node = 0;
  if (nodes_[node].ends) {
    return true;
  }
  for (const char ch : text) {
    node = step(node, static_cast<unsigned char>(ch));
    if (nodes_[node].ends) {
      return true;
    }
  }
  return false;
}
