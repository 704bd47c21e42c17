// Compile errors of the sketch front end. Both carry the position of the offending token and a
// message of the form "Line N: text", which the board shows as its compile error.
#pragma once

#include <stdexcept>
#include <string>

namespace sparkbench {

class SketchSourceError : public std::runtime_error {
 public:
  SketchSourceError(int line, int col, const std::string& text)
      : std::runtime_error("Line " + std::to_string(line) + ": " + text),
        line(line),
        col(col),
        text(text) {}

  int line;          // from 1
  int col;           // from 1, in characters of the preprocessed text
  std::string text;  // the message without its "Line N: " prefix
};

// The tokenizer met a character that no token can start with.
class SketchLexError : public SketchSourceError {
 public:
  using SketchSourceError::SketchSourceError;
};

// The parser met a token that its grammar does not allow there, or nesting beyond its limit.
class SketchSyntaxError : public SketchSourceError {
 public:
  using SketchSourceError::SketchSourceError;
};

}  // namespace sparkbench
