// Labels whose text wraps, set up the same way everywhere, and text that such a label can lay
// out in a bounded time whatever it holds.
//
// Pango finds the narrowest layout of a label by breaking it as often as it may; a word of a few
// thousand characters that may break between any two of them makes that quadratic, seconds of a
// frozen window. Text from outside the program (the assistant's answers) is therefore shown
// through setWrappedText: capped in length, with a zero-width break opportunity in every long
// run, and wrapped at those opportunities only.
#pragma once

#include <gtkmm/label.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace sparkbench {

enum class WrapWidth {
  Natural,  // asks for the width of its text and wraps when given less
  Column,   // asks for almost no width: wraps at the width its column gives it
  Filling,  // as Column, and takes the spare width of its row too
};

// Left-aligned, wrapping at word boundaries and inside a word that does not fit a line.
Gtk::Label& wrapLabel(Gtk::Label& label, const char* cssClass = nullptr,
                      WrapWidth width = WrapWidth::Natural);

// Characters of a text that a label shows; the rest of a longer one is left out.
inline constexpr std::size_t SHOWN_TEXT_LIMIT = 8000;
// A run of this many characters without a space gets a break opportunity after it.
inline constexpr std::size_t UNBROKEN_RUN_LIMIT = 16;
inline constexpr const char* TEXT_CUT_NOTE = "\u2026\n(The rest is too long to show here.)";

// The text with a zero-width space after every UNBROKEN_RUN_LIMIT characters of a run without
// white space (never before a combining mark or around a joiner), cut after SHOWN_TEXT_LIMIT
// characters with TEXT_CUT_NOTE. Invalid UTF-8 is replaced.
std::string breakableText(std::string_view text);

// Shows the text in a label set up by wrapLabel, as breakableText makes it, wrapping only at
// word boundaries and the break opportunities added.
void setWrappedText(Gtk::Label& label, std::string_view text);

}  // namespace sparkbench
