#include "lib/runtime/tokenizer.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "lib/base/utf8.hpp"
#include "lib/runtime/sketchErrors.hpp"

namespace sparkbench {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isIdentStart(char c) {
  return isLetter(c) || c == '_';
}
bool isIdentChar(char c) {
  return isIdentStart(c) || isDigit(c);
}
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isSuffixLetter(char c) {
  return c == 'f' || c == 'F' || c == 'u' || c == 'U' || c == 'l' || c == 'L';
}

// Lengths of the parts of a number literal, as the tokenizer takes them in.
struct NumberShape {
  std::size_t body = 0;   // digits, fraction and hexadecimal part
  std::size_t total = 0;  // body plus the type suffix
};

NumberShape scanNumber(std::string_view text, std::size_t start) {
  std::size_t i = start;
  auto skip = [&](auto&& accept) {
    while (i < text.size() && accept(text[i])) ++i;
  };
  skip(isDigit);
  const bool leadingZero = i == start + 1 && text[start] == '0';
  if (leadingZero && i < text.size() && (text[i] == 'b' || text[i] == 'B') && i + 1 < text.size() &&
      (text[i + 1] == '0' || text[i + 1] == '1')) {
    ++i;
    skip([](char c) { return c == '0' || c == '1'; });
  } else {
    if (i < text.size() && text[i] == '.') {
      ++i;
      skip(isDigit);
    }
    // An exponent only where digits follow it: `1e3`, `2.5E-4`.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
      std::size_t e = i + 1;
      if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
      if (e < text.size() && isDigit(text[e])) {
        i = e;
        skip(isDigit);
      }
    }
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
      ++i;
      skip(isHexDigit);
    }
  }
  NumberShape shape;
  shape.body = i - start;
  skip(isSuffixLetter);
  shape.total = i - start;
  return shape;
}

// Characters that print as nothing or as blank space (zero-width and joining marks, direction
// marks, wide spaces, variation selectors, tags).
bool isInvisible(unsigned int code) {
  // clang-format off
  static constexpr unsigned int RANGES[][2] = {
      {0x00A0, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160},
      {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x2000, 0x200F}, {0x2028, 0x202F},
      {0x205F, 0x206F}, {0x3000, 0x3000}, {0x3164, 0x3164}, {0xFE00, 0xFE0F},
      {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0FFF},
  };
  // clang-format on
  for (const auto& range : RANGES) {
    if (code >= range[0] && code <= range[1]) return true;
  }
  return false;
}

// The code point of a well-formed sequence of `length` bytes at `i`.
unsigned int codePointAt(std::string_view text, std::size_t i, std::size_t length) {
  static constexpr unsigned char LEAD_MASK[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  unsigned int code = static_cast<unsigned char>(text[i]) & LEAD_MASK[length];
  for (std::size_t k = 1; k < length; ++k) {
    code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  }
  return code;
}

// What learners paste most often by mistake, named after the code point: a blank that is not a
// space, and characters that look like a semicolon.
const char* nameOfLookAlike(unsigned int code) {
  switch (code) {
    case 0x00A0:
      return "no-break space";
    case 0x037E:
      return "Greek question mark, looks like ;";
    case 0xFF1B:
      return "fullwidth semicolon";
    default:
      return nullptr;
  }
}

std::string codePointName(unsigned int code) {
  static const char* hex = "0123456789ABCDEF";
  std::string digits;
  for (unsigned int rest = code; rest != 0 || digits.size() < 4; rest >>= 4) {
    digits.insert(digits.begin(), hex[rest & 0xF]);
  }
  if (const char* name = nameOfLookAlike(code)) return "U+" + digits + " (" + name + ")";
  return "U+" + digits;
}

// The offending character as the error message shows it: itself when it is printable text,
// an escape for control characters (a NUL would cut the message short), "U+200B" for one that
// would show as nothing, "U+00A0 (no-break space)" for a look-alike, and U+FFFD for bytes that
// are not UTF-8.
std::string describeCharacter(std::string_view text, std::size_t i) {
  std::size_t length = utf8SequenceLength(text, i);
  if (length == 0) return "\xEF\xBF\xBD";
  static const char* hex = "0123456789ABCDEF";
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (length == 1 && (c < 0x20 || c == 0x7F)) {
    return std::string("\\x") + hex[c >> 4] + hex[c & 0xF];
  }
  if (const unsigned int code = codePointAt(text, i, length);
      isInvisible(code) || nameOfLookAlike(code) != nullptr) {
    return codePointName(code);
  }
  return std::string(text.substr(i, length));
}

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

  std::vector<Token> run() {
    std::vector<Token> tokens;
    tokens.reserve(text_.size() / 5 + 1);
    while (i_ < text_.size()) {
      char c = text_[i_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        advance();
        continue;
      }
      Token token;
      token.line = line_;
      token.col = col_;
      if (isDigit(c) || (c == '.' && i_ + 1 < text_.size() && isDigit(text_[i_ + 1]))) {
        token.type = TokenType::Num;
        token.value = take(scanNumber(text_, i_).total);
      } else if (isIdentStart(c)) {
        std::size_t end = i_ + 1;
        while (end < text_.size() && isIdentChar(text_[end])) ++end;
        token.type = TokenType::Ident;
        token.value = take(end - i_);
      } else if (c == '"' || c == '\'') {
        token.type = TokenType::Str;
        token.value = literal(c, token.line, token.col);
      } else if (std::size_t length = punctuatorLength(); length > 0) {
        token.type = TokenType::Punct;
        token.value = take(length);
      } else {
        throw SketchLexError(token.line, token.col,
                             "unexpected character '" + describeCharacter(text_, i_) + "'");
      }
      tokens.push_back(std::move(token));
    }
    Token eof;
    eof.line = line_;
    eof.col = col_;
    tokens.push_back(std::move(eof));
    return tokens;
  }

 private:
  // Columns count characters: continuation bytes of UTF-8 sequences take no column.
  void advance() {
    unsigned char c = static_cast<unsigned char>(text_[i_++]);
    if (c == '\n') {
      ++line_;
      col_ = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++col_;
    }
  }

  // Numbers, names and punctuation are ASCII on one line: one column per character.
  std::string take(std::size_t length) {
    std::string value(text_.substr(i_, length));
    i_ += length;
    col_ += static_cast<int>(length);
    return value;
  }

  // A literal runs to the next unescaped `quote`. The escapes of C become their characters
  // (`\n` a line feed, `\t` a tab, `\0` a zero); any other escaped character stands for itself.
  // A literal still open at the end of its line is an error on the line where it starts.
  std::string literal(char quote, int line, int col) {
    std::string value;
    advance();
    while (true) {
      if (i_ == text_.size() || text_[i_] == '\n') {
        throw SketchLexError(line, col,
                             quote == '"'
                                 ? "this text is never closed \u2014 add a \" at its end"
                                 : "this character is never closed \u2014 add a ' after it");
      }
      char c = text_[i_];
      if (c == quote) {
        advance();
        break;
      }
      if (c == '\\') {
        advance();
        if (i_ == text_.size()) continue;
        c = text_[i_];
        switch (c) {
          case 'n':
            c = '\n';
            break;
          case 't':
            c = '\t';
            break;
          case 'r':
            c = '\r';
            break;
          case '0':
            c = '\0';
            break;
          case '\n':
            // A backslash at the end of a line continues the text on the next line.
            advance();
            continue;
          default:
            break;
        }
      }
      value.push_back(c);
      advance();
    }
    return value;
  }

  // Same answer as trying PUNCTUATORS longest first, without comparing against each entry.
  std::size_t punctuatorLength() const {
    char c = text_[i_];
    char d = i_ + 1 < text_.size() ? text_[i_ + 1] : '\0';
    switch (c) {
      case '=':
      case '!':
      case '<':
      case '>':
        if (d == c && (c == '<' || c == '>')) {
          const char e = i_ + 2 < text_.size() ? text_[i_ + 2] : '\0';
          return e == '=' ? 3 : 2;
        }
        if (d == '=') return 2;
        return 1;
      case '&':
      case '|':
        return d == c || d == '=' ? 2 : 1;
      case '+':
      case '-':
        return d == c || d == '=' ? 2 : 1;
      case '*':
      case '/':
      case '%':
        return d == '=' ? 2 : 1;
      case '^':
        return d == '=' ? 2 : 1;
      case '(':
      case ')':
      case '{':
      case '}':
      case '[':
      case ']':
      case ';':
      case ',':
      case '.':
      case '~':
      case '?':
      case ':':
        return 1;
      default:
        return 0;
    }
  }

  std::string_view text_;
  std::size_t i_ = 0;
  int line_ = 1;
  int col_ = 1;
};

double decimalValue(std::string_view digits) {
  double value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::fixed);
  if (error == std::errc::result_out_of_range) {
    // Only a huge integer part overflows; a long run of leading zeros after the point rounds
    // to zero.
    for (char c : digits) {
      if (c == '.') break;
      if (c != '0') return std::numeric_limits<double>::infinity();
    }
    return 0;
  }
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return value;
}

}  // namespace

const char* tokenTypeName(TokenType type) {
  switch (type) {
    case TokenType::Num:
      return "num";
    case TokenType::Ident:
      return "ident";
    case TokenType::Str:
      return "str";
    case TokenType::Punct:
      return "punct";
    case TokenType::Eof:
      return "eof";
  }
  return "eof";
}

std::vector<Token> tokenizeSketch(std::string_view text) {
  return Tokenizer(text).run();
}

double numberTokenValue(std::string_view text) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  NumberShape shape = scanNumber(text, 0);
  if (shape.total != text.size()) return nan;
  std::string_view body = text.substr(0, shape.body);
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    double value = 0;
    for (char c : body.substr(2)) {
      if (!isHexDigit(c)) return nan;
      int digit = isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      value = value * 16 + digit;
    }
    return value;
  }
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'b' || body[1] == 'B')) {
    double value = 0;
    for (char c : body.substr(2)) {
      if (c != '0' && c != '1') return nan;
      value = value * 2 + (c - '0');
    }
    return value;
  }
  const std::size_t exponentAt = body.find_first_of("eE");
  const std::string_view mantissa = body.substr(0, exponentAt);
  bool anyDigit = false;
  for (char c : mantissa) {
    if (isDigit(c)) {
      anyDigit = true;
    } else if (c != '.') {
      return nan;
    }
  }
  if (!anyDigit) return nan;
  if (exponentAt == std::string_view::npos) return decimalValue(body);
  double value = 0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (error == std::errc::result_out_of_range) {
    return body.find("e-") != std::string_view::npos || body.find("E-") != std::string_view::npos
               ? 0
               : std::numeric_limits<double>::infinity();
  }
  if (error != std::errc() || end != body.data() + body.size()) return nan;
  return value;
}

}  // namespace sparkbench
