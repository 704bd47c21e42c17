#include "ui/wrapLabel.hpp"

#include <glib.h>

#include <algorithm>

namespace sparkbench {

namespace {

constexpr gunichar ZERO_WIDTH_SPACE = 0x200B;
constexpr gunichar ZERO_WIDTH_JOINER = 0x200D;

// Characters that belong to the one before them: a break between the two would tear a letter
// from its accent or an emoji from its modifier.
bool continuesCluster(gunichar c) {
  return g_unichar_ismark(c) || c == ZERO_WIDTH_JOINER || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F);
}

void appendUtf8(std::string& out, gunichar c) {
  char buffer[6];
  out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
}

}  // namespace

Gtk::Label& wrapLabel(Gtk::Label& label, const char* cssClass, WrapWidth width) {
  if (cssClass != nullptr) label.get_style_context()->add_class(cssClass);
  label.set_xalign(0);
  label.set_line_wrap(true);
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  if (width != WrapWidth::Natural) label.set_max_width_chars(1);
  if (width == WrapWidth::Filling) label.set_hexpand(true);
  return label;
}

std::string breakableText(std::string_view text) {
  std::string out;
  out.reserve(std::min(text.size(), SHOWN_TEXT_LIMIT * 4) + 64);
  const char* p = text.data();
  const char* const end = text.data() + text.size();
  std::size_t shown = 0;
  std::size_t run = 0;
  gunichar previous = 0;
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    std::size_t length = 1;
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      c = 0xFFFD;  // a broken sequence: one replacement character per bad byte
    } else {
      length = static_cast<std::size_t>(g_utf8_next_char(p) - p);
    }
    p += length;
    if (shown == SHOWN_TEXT_LIMIT) {
      out += TEXT_CUT_NOTE;
      return out;
    }
    if (g_unichar_isspace(c) || c == ZERO_WIDTH_SPACE) {
      run = 0;
    } else if (run >= UNBROKEN_RUN_LIMIT && !continuesCluster(c) && previous != ZERO_WIDTH_JOINER) {
      out += "\u200B";
      run = 1;
    } else {
      ++run;
    }
    appendUtf8(out, c);
    previous = c;
    ++shown;
  }
  return out;
}

void setWrappedText(Gtk::Label& label, std::string_view text) {
  // Every long run now has its break opportunities: breaking anywhere else is what costs.
  label.set_line_wrap_mode(Pango::WRAP_WORD);
  label.set_text(breakableText(text));
}

}  // namespace sparkbench
