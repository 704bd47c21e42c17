// Stored text that the program could not read is never simply overwritten: before the first
// write replaces it, it is copied under "<key>:unreadable", or, when that key already holds an
// earlier copy, under "<key>:unreadable:2", ":3", and so on.
#pragma once

#include <string>

#include "lib/circuit/platform.hpp"

namespace sparkbench {

// Where the unreadable text of `key` goes first: "<key>:unreadable".
std::string unreadableKeyOf(const std::string& key);

// Copies `text` to the first free key of that series. False when storage refused the write;
// the caller must then leave the original key alone.
bool keepUnreadableText(KeyValueStore& storage, const std::string& key, const std::string& text);

}  // namespace sparkbench
