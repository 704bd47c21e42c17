// Splits preprocessed sketch text into located tokens. Lenient by design: the only error is a
// character that no token can start with; unclosed literals simply end the text.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sparkbench {

enum class TokenType { Num, Ident, Str, Punct, Eof };

// "num", "ident", "str", "punct" or "eof".
const char* tokenTypeName(TokenType type);

struct Token {
  TokenType type = TokenType::Eof;
  // Num: the literal as written, suffix letters included ("1000UL"). Ident: the word (keywords
  // are plain identifiers). Str: the decoded content without quotes ('A' gives "A"). Punct: one
  // of PUNCTUATORS. Eof: empty.
  std::string value;
  int line = 1;  // of the token's first character, from 1
  int col = 1;   // from 1; a line feed resets it, a carriage return counts as a column

  bool operator==(const Token&) const = default;
};

// Tried longest first.
// clang-format off
inline constexpr std::array<std::string_view, 44> PUNCTUATORS = {
    "<<=", ">>=",
    "==", "!=", "<=", ">=", "&&", "||", "++", "--", "+=", "-=", "*=", "/=", "%=", "<<", ">>",
    "&=", "|=", "^=",
    "(", ")", "{", "}", "[", "]", ";", ",", ".", "=", "+", "-", "*", "/", "%",
    "<", ">", "!", "&", "|", "^", "~", "?", ":"};
// clang-format on

// Expects preprocessed text. The list always ends with exactly one Eof token, placed just after
// the last character. Throws SketchLexError.
std::vector<Token> tokenizeSketch(std::string_view text);

// The numeric value of a "num" token's text: decimal with optional fraction and exponent ("5.",
// ".5", "1e3", "007" is 7, no octal), 0x-hexadecimal or 0b-binary, after dropping the
// f/F/u/U/l/L suffix; NaN for any other shape the tokenizer can produce ("5x", "0x", "1.5x2").
double numberTokenValue(std::string_view text);

}  // namespace sparkbench
