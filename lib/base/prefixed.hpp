// Text joined to a prefix, as "D" + "13" would give it. Built by appending: GCC 12 at -O3 warns
// falsely (-Wrestrict) inside the standard library's operator+ of a literal and a string.
#pragma once

#include <string>
#include <string_view>

namespace sparkbench {

inline std::string prefixed(std::string_view prefix, std::string_view text) {
  std::string joined;
  joined.reserve(prefix.size() + text.size());
  joined.append(prefix);
  joined.append(text);
  return joined;
}

}  // namespace sparkbench
