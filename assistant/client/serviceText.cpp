/*
 * Filters and marks up UTF-8 text one code point at a time, for display inside other text.
 * Cleaning decodes, drops and re-encodes; the visibility test runs on the cleaned result with the
 * same decoder. Cleaning has to come before isolating, because it would strip the isolates that
 * isolatedText adds. The functions share no state, and each loop moves on by at least one byte per
 * pass, so malformed input cannot stall it.
 */
#include "assistant/client/serviceText.hpp"

#include <algorithm>
#include <cstdint>

namespace sparkbench {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// The code point at `p` and its length in bytes; a malformed sequence is one replaced byte.
char32_t decode(std::string_view text, std::size_t p, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[p + i]); };
  const unsigned char lead = byte(0);
  // Stays 1 on every malformed path, so the caller skips one byte and tries again at the next.
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t count = 0;
  char32_t c = 0;
  char32_t least = 0;
  // The lead byte gives the length and the top bits; `least` is the smallest value that needs that
  // length. E2 80 A6 starts with 2, becomes 0x80, then 0x2026.
  if ((lead & 0xE0) == 0xC0) {
    count = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return REPLACEMENT;
  }
  // Checked before the continuation bytes are read, as a text may end in the middle of a sequence.
  if (p + count > text.size()) return REPLACEMENT;
  for (std::size_t i = 1; i < count; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return REPLACEMENT;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  // Refuses overlong forms, values past the Unicode range and surrogates. C0 80 would give 0,
  // below 0x80, so it ends as two replacement characters.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return REPLACEMENT;
  length = count;
  return c;
}

// Expects a value that decode can return, as it checks no range itself. U+00E9 becomes C3 A9.
void encode(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Carriage return is among the dropped ones, so a CR LF line end becomes a plain line feed.
bool isDroppedControl(char32_t c) {
  if (c == '\n' || c == '\t') return false;
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool isExplicitDirection(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string cleanServiceText(std::string_view text, std::size_t limit) {
  std::string out;
  out.reserve(std::min(text.size(), limit));
  std::size_t kept = 0;
  std::size_t p = 0;
  while (p < text.size()) {
    // Tested only while input remains: with a limit of 2, "abc" becomes "ab…" but "ab" stays
    // whole. The ellipsis comes on top of the limit, and dropped characters do not count towards
    // it.
    if (kept == limit) {
      out += "\u2026";
      return out;
    }
    // Plain ASCII, the bulk of any answer, is copied as it is.
    const auto ascii = static_cast<unsigned char>(text[p]);
    if (ascii >= 0x20 && ascii < 0x7F) {
      out += text[p++];
      ++kept;
      continue;
    }
    std::size_t length = 1;
    const char32_t c = decode(text, p, length);
    p += length;
    if (isDroppedControl(c) || isExplicitDirection(c)) continue;
    encode(out, c);
    ++kept;
  }
  return out;
}

std::string isolatedText(std::string_view text) {
  static constexpr std::string_view LEFT_TO_RIGHT_MARK = "\u200E";
  static constexpr std::string_view FIRST_STRONG_ISOLATE = "\u2068";
  static constexpr std::string_view POP_DIRECTIONAL_ISOLATE = "\u2069";
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t start = 0;
  while (true) {
    // The isolate is closed before each line feed because its effect ends with the paragraph. An
    // empty line, or an empty text, still gets its three marks.
    const std::size_t end = text.find('\n', start);
    out += LEFT_TO_RIGHT_MARK;
    out += FIRST_STRONG_ISOLATE;
    out += text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    out += POP_DIRECTIONAL_ISOLATE;
    if (end == std::string_view::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

std::string withoutLayoutMarks(std::string_view text) {
  static constexpr std::string_view MARKS[] = {"\u200B", "\u200E", "\u2068", "\u2069"};
  std::string out;
  out.reserve(text.size());
  for (std::size_t p = 0; p < text.size();) {
    bool mark = false;
    for (std::string_view m : MARKS) {
      if (text.substr(p, m.size()) == m) {
        p += m.size();
        mark = true;
        break;
      }
    }
    // Copying single bytes is sound here: a mark's first byte cannot occur inside another valid
    // UTF-8 character.
    if (!mark) out += text[p++];
  }
  return out;
}

bool hasVisibleText(std::string_view text) {
  const std::string cleaned = cleanServiceText(text);
  for (std::size_t p = 0; p < cleaned.size();) {
    std::size_t length = 1;
    const char32_t c = decode(cleaned, p, length);
    p += length;
    // Zero-width characters and direction marks count as space too, since cleaning leaves them in.
    // U+FFFD counts as visible, so a text of malformed bytes alone gives true.
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == 0xA0 || c == 0x200B ||
                       c == 0x3000 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
                       c == 0x202F || c == 0x205F || c == 0xFEFF || c == 0x200C || c == 0x200D ||
                       c == 0x200E || c == 0x200F;
    if (!space) return true;
  }
  return false;
}

}  // namespace sparkbench
