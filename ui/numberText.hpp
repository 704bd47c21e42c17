// What a learner types into a number field: "220", "4.7k", "4,7", "10 m", "1e-3".
#pragma once

#include <optional>
#include <string_view>

namespace sparkbench {

// The number a field's text stands for: 0 for an empty field, nothing for text that is not a
// finite number (it is then not stored, since a stored file cannot hold it). A decimal comma
// reads like a point, and one engineering suffix may follow the number, with or without a
// blank before it: p n u µ m k M G (K is taken for k, since it means nothing else).
std::optional<double> parseNumberText(std::string_view text);

}  // namespace sparkbench
