// The pictures, font and style sheet built into the program. Each is stored Brotli-compressed
// in a GResource bundle and decoded when asked for; nothing is read from disk.
#pragma once

#include <gdkmm/pixbuf.h>
#include <glibmm/refptr.h>

#include <stdexcept>
#include <string>

namespace sparkbench {

inline constexpr const char* ICON_32 = "sparkbench-icon-32.png";
inline constexpr const char* ICON_192 = "sparkbench-icon-192.png";
inline constexpr const char* ICON_512 = "sparkbench-icon-512.png";
inline constexpr const char* BRAND_MARK = "sparkbench-mark.png";
inline constexpr const char* THEME_STYLE_SHEET = "theme.css";
inline constexpr const char* MONO_FONT_FILE = "JetBrainsMono-Regular.ttf";
inline constexpr const char* MONO_FONT_FAMILY = "JetBrains Mono";

class ResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The decoded bytes of a built-in resource, by file name. Throws ResourceError when it is
// missing or does not decode.
std::string loadResource(const std::string& name);

// A built-in picture as a pixbuf. Throws ResourceError when it cannot be read as an image.
Glib::RefPtr<Gdk::Pixbuf> loadResourceImage(const std::string& name);

}  // namespace sparkbench
