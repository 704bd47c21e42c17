// Text written by the assistant service, made fit to stand in the program's own views. The
// service may send anything: control characters would show as boxes, and explicit direction
// overrides would reverse the program's own words and numbers around them.
#pragma once

#include <string>
#include <string_view>

namespace sparkbench {

// The text without C0 and C1 control characters other than line feed and tab, and without the
// explicit direction embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069);
// invalid UTF-8 becomes U+FFFD. Each paragraph still takes its direction from its own letters.
// A text of more than `limit` characters is cut there and ends in "…".
std::string cleanServiceText(std::string_view text, std::size_t limit = std::string_view::npos);

// Each line of the text between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, after a
// LEFT-TO-RIGHT MARK: set inside a line of the program's own, a right-to-left text keeps its
// reading order without pulling the marks and measured values after it out of place. (The mark
// is needed because Pango takes a paragraph's direction from its first strong letter, also
// when that letter is inside an isolate.) Expects text cleaned as above.
std::string isolatedText(std::string_view text);

// The text as it reads: without the zero-width spaces, marks and isolates that only steer its
// layout (see isolatedText and the views' breakable text).
std::string withoutLayoutMarks(std::string_view text);

// Whether the text holds anything but white space once cleaned: an answer without it is
// treated as unreadable rather than shown as an empty box.
bool hasVisibleText(std::string_view text);

}  // namespace sparkbench
