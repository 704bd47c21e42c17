// Menu entries show stored lower-case keys ("red", "fast") with a capital first letter.
#pragma once

#include <string>

namespace sparkbench {

inline std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

}  // namespace sparkbench
