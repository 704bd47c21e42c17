// Decoding of the Brotli streams in which the built-in resources are stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sparkbench {

// The decoded bytes, or nothing when the stream is corrupt or truncated.
std::optional<std::string> brotliDecode(std::string_view compressed);

}  // namespace sparkbench
