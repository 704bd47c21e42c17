// What a learner types into a number field: "220", "4.7k", "4,7", "10 m", "1e-3", "9V".
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace sparkbench {

// The number a field's text stands for: 0 for an empty field, nothing for text that is not a
// finite number (it is then not stored, since a stored file cannot hold it). A decimal comma
// reads like a point, and one engineering suffix may follow the number, with or without a
// blank before it: p n u µ m k M G (K is taken for k, since it means nothing else).
//
// A field for a quantity also reads its unit after the number and suffix, as written on a part
// or in a book: "9V", "4.7 kΩ", "20 mA". `units` are its spellings; the first that ends the
// text is taken away.
std::optional<double> parseNumberText(std::string_view text,
                                      std::span<const std::string_view> units = {});

// The spellings of the units of the inspector's quantities.
inline constexpr std::string_view OHM_UNITS[] = {"\u03a9", "\u2126", "ohms", "ohm"};
inline constexpr std::string_view VOLT_UNITS[] = {"V", "v"};
inline constexpr std::string_view AMPERE_UNITS[] = {"A", "a"};
inline constexpr std::string_view CENTIMETRE_UNITS[] = {"cm"};

}  // namespace sparkbench
