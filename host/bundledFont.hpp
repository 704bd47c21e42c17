// Makes the built-in monospace font available to Pango and to the style sheets.
#pragma once

#include <string>

namespace sparkbench {

// Registers the bundled font with fontconfig for this process. Must run before the first
// widget or Pango layout exists. Returns the font file's path in the user's cache folder, or an
// empty text when it could not be written there (the program then falls back to the system's
// monospace font). Throws ResourceError when the built-in font does not decode.
std::string registerBundledFont();

}  // namespace sparkbench
