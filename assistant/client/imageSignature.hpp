// What kind of picture a file is, judged by its bytes, never by its name: a photo is sent to
// the assistant service only when it is one of the kinds a camera or an editor writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sparkbench {

// "image/png", "image/jpeg", "image/gif", "image/webp" or "image/bmp" when the bytes start with
// that format's signature and complete header (a PNG must also end with its closing chunk, so a
// cut-off download is not taken for a photo); none for anything else, an empty file included.
std::optional<std::string> imageMediaType(std::string_view bytes);

}  // namespace sparkbench
