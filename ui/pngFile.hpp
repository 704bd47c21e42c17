// An opaque cairo image written as a PNG file with a light compression: a circuit picture is
// mostly flat background, which a fast setting packs nearly as small as the slowest, and
// cairo's own PNG writer spends four fifths of a picture's time searching for better filters.
#pragma once

#include <cairomm/surface.h>

#include <optional>
#include <string>

namespace sparkbench {

// Writes the image's colour channels (its alpha is taken as opaque) to `path`; returns why it
// could not be written, or nothing.
std::optional<std::string> writeOpaquePng(const Cairo::RefPtr<Cairo::ImageSurface>& image,
                                          const std::string& path);

}  // namespace sparkbench
