// An opaque cairo image encoded as a PNG file with a light compression: a circuit picture is
// mostly flat background, which a fast setting packs nearly as small as the slowest, and
// cairo's own PNG writer spends four fifths of a picture's time searching for better filters.
#pragma once

#include <cairomm/surface.h>

#include <optional>
#include <string>

namespace sparkbench {

// The PNG file of the image's colour channels (its alpha is taken as opaque), appended to
// `out`; returns why it could not be made, or nothing.
std::optional<std::string> encodeOpaquePng(const Cairo::RefPtr<Cairo::ImageSurface>& image,
                                           std::string& out);

}  // namespace sparkbench
