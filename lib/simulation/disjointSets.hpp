#pragma once

#include <cstddef>
#include <vector>

namespace sparkbench {

// Union-find over the entries 0..size-1, used to join terminals into nodes and nodes into the
// pieces of a circuit. `find` is iterative with path compression, so a chain of 200,000 parts
// cannot exhaust the stack.
class DisjointSets {
 public:
  explicit DisjointSets(std::size_t size) : parent_(size) {
    for (std::size_t i = 0; i < size; ++i) parent_[i] = i;
  }

  std::size_t size() const { return parent_.size(); }

  std::size_t find(std::size_t item) {
    std::size_t root = item;
    while (parent_[root] != root) root = parent_[root];
    while (parent_[item] != root) {
      const std::size_t next = parent_[item];
      parent_[item] = root;
      item = next;
    }
    return root;
  }

  void join(std::size_t a, std::size_t b) {
    const std::size_t rootA = find(a);
    const std::size_t rootB = find(b);
    if (rootA != rootB) parent_[rootA] = rootB;
  }

 private:
  std::vector<std::size_t> parent_;
};

}  // namespace sparkbench
