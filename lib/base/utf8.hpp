// UTF-8 checks shared by the readers of stored text and the sketch tokenizer.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace sparkbench {

// The length of the well-formed UTF-8 sequence that starts at byte `i` (1 for ASCII), or 0 when
// the bytes there are not UTF-8: a stray continuation byte, a truncated sequence, an overlong
// form, a surrogate or a code point past U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

bool isValidUtf8(std::string_view text);
// Where the first byte sequence that is not UTF-8 starts, or nothing for valid text.
std::optional<std::size_t> firstInvalidUtf8(std::string_view text);

}  // namespace sparkbench
