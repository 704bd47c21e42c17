// Fast writer of the stored JSON text of circuits and project lists, straight from the records
// without building a JSON value first. Its output is the same text as writeJson of
// circuitToJson; saving the whole project list after every edit depends on it being quick.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/circuit/projects.hpp"

namespace sparkbench {

void appendCircuitText(const Circuit& circuit, std::string& out);

// Writes project lists, reusing the text of every circuit whose two lists are the very ones it
// wrote last time (records never change in place, so the same lists give the same text).
class ProjectListWriter {
 public:
  std::string write(const std::vector<Project>& projects);

 private:
  struct Entry {
    ComponentList components;  // held so the addresses in the key stay taken
    WireList wires;
    std::string text;
  };
  using Key = std::pair<const void*, const void*>;
  std::map<Key, Entry> cache_;
};

}  // namespace sparkbench
