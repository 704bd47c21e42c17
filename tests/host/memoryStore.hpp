// An in-memory key-value store for tests, which can also be made to fail.
#pragma once

#include <map>
#include <stdexcept>

#include "lib/circuit/platform.hpp"

namespace sparkbench::test {

class MemoryStore : public KeyValueStore {
 public:
  std::optional<std::string> get(const std::string& key) override {
    if (broken) throw std::runtime_error("storage cannot be read");
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  bool set(const std::string& key, const std::string& value) override {
    ++writes;
    values[key] = value;
    return true;
  }
  bool remove(const std::string& key) override { return values.erase(key) > 0; }

  std::map<std::string, std::string> values;
  bool broken = false;
  int writes = 0;
};

}  // namespace sparkbench::test
