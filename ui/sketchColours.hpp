// The sketch editor's syntax colours: the stock scheme's layout with colours that read at 4.5:1
// or more on the editor's white page (its magenta numbers and white-on-grey bracket match did
// not).
#pragma once

// gtksourceviewmm includes the C library's headers one by one, which they warn about unless
// the library's umbrella header came first.
#include <gtksourceview/gtksource.h>
// clang-format off: the umbrella header must stay first
#include <gtksourceviewmm/stylescheme.h>
// clang-format on

namespace sparkbench {

inline constexpr const char* SKETCH_STYLE_SCHEME = "sparkbench";

// The editor's scheme, written once per run into the user cache folder where the scheme
// manager finds it; empty when that folder cannot be written, and the stock colours stay.
Glib::RefPtr<Gsv::StyleScheme> sketchStyleScheme();

}  // namespace sparkbench
