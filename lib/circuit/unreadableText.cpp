/*
 * Sets unreadable text aside under a key found free by probing, so earlier copies stay.
 */
#include "lib/circuit/unreadableText.hpp"

namespace sparkbench {

std::string unreadableKeyOf(const std::string& key) {
  return key + ":unreadable";
}

bool keepUnreadableText(KeyValueStore& storage, const std::string& key, const std::string& text) {
  const std::string first = unreadableKeyOf(key);
  std::string aside = first;
  // With "k:unreadable" and "k:unreadable:2" taken, this stops at "k:unreadable:3".
  for (int n = 2; storage.get(aside); ++n) aside = first + ":" + std::to_string(n);
  return storage.set(aside, text);
}

}  // namespace sparkbench
