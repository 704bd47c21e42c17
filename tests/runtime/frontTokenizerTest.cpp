/*
 * Checks how a sketch is split into tokens: their types and texts, their positions, the errors for
 * characters that start no token and for literals left open, and the numeric value of number
 * tokens. Most tests run preprocessSketch first, as the positions and some of the splits depend on
 * its output; the test of character pairs calls the tokenizer directly. Tokens keep the source
 * text of a number, and numberTokenValue turns that text into a double as a separate step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/runtime/preprocessor.hpp"
#include "lib/runtime/sketchErrors.hpp"
#include "lib/runtime/tokenizer.hpp"

namespace sparkbench {
namespace {

// "type:value" per token, the final eof included, separated by spaces.
std::string describe(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& token : tokens) {
    // The separator goes before every token but the first, so the text has no trailing blank. The
    // closing token has an empty value and reads `eof:`.
    if (!out.empty()) out += ' ';
    out += tokenTypeName(token.type);
    out += ':';
    out += token.value;
  }
  return out;
}

// A sketch and the text that describe must give for its tokens.
struct TokenCase {
  const char* name;
  std::string sketch;  // preprocessed first
  std::string expected;
};

TEST(FrontTokenizer, Tokens) {
  // A number takes an exponent or binary part only if a fitting digit follows: `1e` splits into
  // `1` and the name `e`, and `0b2` into `0` and `b2`. Trailing letters like those of `5x` stay in
  // the token all the same, and it is left to numberTokenValue to find no value in it. `->` and
  // `::` are not operators here and come out as two tokens each.
  const TokenCase cases[] = {
      {"empty sketch", "", "eof:"},
      {"define then use", "#define LED 2\npinMode(LED, OUTPUT);",
       "ident:pinMode punct:( num:2 punct:, ident:OUTPUT punct:) punct:; eof:"},
      {"type alias reaches the parser", "#define uint8_t int\nuint8_t x = 5;",
       "ident:int ident:x punct:= num:5 punct:; eof:"},
      {"valueless define leaves the next line", "#define DEBUG\nDEBUG = 1;",
       "ident:DEBUG punct:= num:1 punct:; eof:"},
      {"comment marker inside a string", "Serial.println(\"// not a comment\");",
       "ident:Serial punct:. ident:println punct:( str:// not a comment punct:) punct:; eof:"},
      {"escapes become their characters", "p(\"a\\nb\\tc\");",
       "ident:p punct:( str:a\nb\tc punct:) punct:; eof:"},
      {"escaped quote and backslash", "\"q\\\"\\\\\"", "str:q\"\\ eof:"},
      {"character literal is a text", "'A' + 1", "str:A punct:+ num:1 eof:"},
      {"shift assignments are the only three-character operators", "a <<= 1; b === c; p->q; x::y",
       "ident:a punct:<<= num:1 punct:; ident:b punct:== punct:= ident:c punct:; "
       "ident:p punct:- punct:> ident:q punct:; ident:x punct:: punct:: ident:y eof:"},
      {"every two-character operator", "== != <= >= && || ++ -- += -= *= /= %= << >>",
       "punct:== punct:!= punct:<= punct:>= punct:&& punct:|| punct:++ punct:-- punct:+= "
       "punct:-= punct:*= punct:/= punct:%= punct:<< punct:>> eof:"},
      {"one-character operators", "()[]{};,.=+-*/%<>!&|^~?:",
       "punct:( punct:) punct:[ punct:] punct:{ punct:} punct:; punct:, punct:. punct:= "
       "punct:+ punct:- punct:* punct:/ punct:% punct:< punct:> punct:! punct:& punct:| "
       "punct:^ punct:~ punct:? punct::"
       " eof:"},
      {"number shapes", "1000UL 0x1F .5 5. 2.5f 0xFFu 007 0X",
       "num:1000UL num:0x1F num:.5 num:5. num:2.5f num:0xFFu num:007 num:0X eof:"},
      {"exponent and binary forms", "1e3 0b101 2.5E-2 1e 0b2",
       "num:1e3 num:0b101 num:2.5E-2 num:1 ident:e num:0 ident:b2 eof:"},
      {"bitwise assignments", "a &= 1; b |= 2; c ^= 3; d >>= 4;",
       "ident:a punct:&= num:1 punct:; ident:b punct:|= num:2 punct:; ident:c punct:^= num:3 "
       "punct:; ident:d punct:>>= num:4 punct:; eof:"},
      {"two points make two numbers", "1.2.3", "num:1.2 num:.3 eof:"},
      {"point without digit is punctuation", "a.b .x",
       "ident:a punct:. ident:b punct:. ident:x eof:"},
      {"hex digits then suffix", "5x 1.5x2 00x1F 0x1Fful",
       "num:5x num:1.5x2 num:00x1F num:0x1Fful eof:"},
      {"identifiers", "_a1 B_2 if", "ident:_a1 ident:B_2 ident:if eof:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(tokenizeSketch(preprocessSketch(c.sketch))), c.expected);
  }
}

// Every pair of printable characters splits as trying PUNCTUATORS longest first would split it.
TEST(FrontTokenizer, PunctuatorsLongestFirst) {
  // Runs over the 94 printable characters from '!' to '~' in both places, 8836 pairs in all. The
  // loops end because the character after '~' still fits in a signed char.
  for (char a = '!'; a <= '~'; ++a) {
    for (char b = '!'; b <= '~'; ++b) {
      std::string text{a, b};
      // The length of the longest punctuator that the pair starts with, found by trying them all
      // so that the order of the table does not matter. It stays 0 if the first character starts
      // none.
      std::size_t expected = 0;
      for (std::string_view p : PUNCTUATORS) {
        if (p.size() > expected && text.starts_with(p)) expected = p.size();
      }
      // A point followed by a digit starts a number such as `.5`, so such a pair says nothing
      // about punctuators.
      bool number = a == '.' && b >= '0' && b <= '9';
      if (expected == 0 || number) continue;
      std::vector<Token> tokens;
      try {
        tokens = tokenizeSketch(text);
      } catch (const SketchLexError&) {
        // the second character may start nothing
      }
      // The list is empty only after a throw, as a successful run yields at least the eof token.
      // The error must then come from the second character, so the first has to be a punctuator by
      // itself: `+@` is fine with a length of 1, but a pair that forms one operator leaves nothing
      // to fail on.
      if (tokens.empty()) {
        EXPECT_EQ(expected, 1u) << text;
        continue;
      }
      EXPECT_EQ(tokens[0].type, TokenType::Punct) << text;
      EXPECT_EQ(tokens[0].value, text.substr(0, expected)) << text;
    }
  }
}

// The expected text and place of one token, with line and col counted from 1.
struct Position {
  std::string value;
  int line;
  int col;
};

TEST(FrontTokenizer, Positions) {
  struct Case {
    const char* name;
    std::string sketch;
    std::vector<Position> expected;  // every token, eof last
  };
  const Case cases[] = {
      {"empty sketch", "", {{"", 1, 1}}},
      {"eof just after the last character", "ab\n  c", {{"ab", 1, 1}, {"c", 2, 3}, {"", 2, 4}}},
      {"eof after a final line feed", "x;\n", {{"x", 1, 1}, {";", 1, 2}, {"", 2, 1}}},
      {"comment block keeps line numbers",
       "/* a\nb\nc */\nint x;",
       {{"int", 4, 1}, {"x", 4, 5}, {";", 4, 6}, {"", 4, 7}}},
      {"inline comment shifts later columns",
       "x = 1; /* note */ y = 2;",
       {{"x", 1, 1},
        {"=", 1, 3},
        {"1", 1, 5},
        {";", 1, 6},
        {"y", 1, 9},
        {"=", 1, 11},
        {"2", 1, 13},
        {";", 1, 14},
        {"", 1, 15}}},
      {"carriage return is a column",
       "a\r\nb\rc",
       {{"a", 1, 1}, {"b", 2, 1}, {"c", 2, 3}, {"", 2, 4}}},
      {"tab is one column", "\tx", {{"x", 1, 2}, {"", 1, 3}}},
      {"a backslash at a line's end continues the literal",
       "\"a\\\nbc\" d",
       {{"abc", 1, 1}, {"d", 2, 5}, {"", 2, 6}}},
      {"characters, not bytes",
       "\"\xC3\xA9\xC3\xA9\" x",
       {{"\xC3\xA9\xC3\xA9", 1, 1}, {"x", 1, 6}, {"", 1, 7}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Token> tokens = tokenizeSketch(preprocessSketch(c.sketch));
    // ASSERT, because the loop uses one index for both lists and would read past the shorter one.
    ASSERT_EQ(tokens.size(), c.expected.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(tokens[i].value, c.expected[i].value);
      EXPECT_EQ(tokens[i].line, c.expected[i].line);
      EXPECT_EQ(tokens[i].col, c.expected[i].col);
    }
    EXPECT_EQ(tokens.back().type, TokenType::Eof);
  }
}

TEST(FrontTokenizer, UnexpectedCharacters) {
  struct Case {
    const char* name;
    std::string sketch;
    std::string message;
    int line;
    int col;
  };
  // How a character is shown depends on whether a reader could recognise it: visible ones appear
  // as they are, control characters as a hex escape, and invisible or look-alike ones by code
  // point, some with a name. Bytes that are not UTF-8 become the replacement character. The NUL
  // case passes a length to std::string, since otherwise the text would end at the NUL.
  const Case cases[] = {
      {"dollar", "\n\nint x = 5; $", "Line 3: unexpected character '$'", 3, 12},
      {"dollar on line 7", "\n\n\n\n\n\nint x = 5; $", "Line 7: unexpected character '$'", 7, 12},
      {"at sign", "a@b", "Line 1: unexpected character '@'", 1, 2},
      {"backquote", "`", "Line 1: unexpected character '`'", 1, 1},
      {"backslash outside a literal", "x \\ y", "Line 1: unexpected character '\\'", 1, 3},
      {"hash later in a line", "x; #define Y 1", "Line 1: unexpected character '#'", 1, 4},
      {"letter outside A-Z", "int \xC3\xA9t\xC3\xA9 = 1;",
       "Line 1: unexpected character '\xC3\xA9'", 1, 5},
      {"no-break space is named", "int\xC2\xA0x;",
       "Line 1: unexpected character 'U+00A0 (no-break space)'", 1, 4},
      {"Greek question mark is named", "int x = 1\xCD\xBE",
       "Line 1: unexpected character 'U+037E (Greek question mark, looks like ;)'", 1, 10},
      {"fullwidth semicolon is named", "x\xEF\xBC\x9B",
       "Line 1: unexpected character 'U+FF1B (fullwidth semicolon)'", 1, 2},
      {"zero-width space is named", "int\xE2\x80\x8Bx;", "Line 1: unexpected character 'U+200B'", 1,
       4},
      {"byte-order mark after the start is named", "x;\xEF\xBB\xBF",
       "Line 1: unexpected character 'U+FEFF'", 1, 3},
      {"direction mark is named", "a\xE2\x80\x8F", "Line 1: unexpected character 'U+200F'", 1, 2},
      {"tag character is named", "a\xF3\xA0\x81\x81", "Line 1: unexpected character 'U+E0041'", 1,
       2},
      {"form feed is shown escaped", "a\fb", "Line 1: unexpected character '\\x0C'", 1, 2},
      {"NUL is shown escaped", std::string("x\0y", 3), "Line 1: unexpected character '\\x00'", 1,
       2},
      {"invalid UTF-8 is replaced", "x \xFF", "Line 1: unexpected character '\xEF\xBF\xBD'", 1, 3},
      {"column counts characters", "'\xC3\xA9' $", "Line 1: unexpected character '$'", 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      tokenizeSketch(preprocessSketch(c.sketch));
      ADD_FAILURE() << "no error";
    } catch (const SketchLexError& error) {
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(error.line, c.line);
      EXPECT_EQ(error.col, c.col);
    }
  }
}

TEST(FrontTokenizer, NumberValues) {
  struct Case {
    const char* text;
    double value;  // NaN where the shape has no value
  };
  const double nan = std::nan("");
  // A leading zero does not mean octal, so `010` is 10. In hexadecimal an f is a digit before it
  // is a suffix: `0x1Ffl` is 0x1FF, or 511, with only the l dropped.
  const Case cases[] = {
      {"42", 42},     {"1000UL", 1000},
      {"0xFF", 255},  {"0x1F", 31},
      {"0XaB", 171},  {".5", 0.5},
      {"5.", 5},      {"010", 10},
      {"007", 7},     {"2.5f", 2.5},
      {"0xFFu", 255}, {"0x1Ffl", 0x1FF},
      {"0x", nan},    {"5x", nan},
      {"1.5x2", nan}, {"00x1F", nan},
      {"0.x1", nan},  {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"0.1", 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double value = numberTokenValue(c.text);
    // NaN is not equal to itself, so an equality check would fail even for the right result.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(value)) << value;
    } else {
      // An exact comparison on purpose: for texts like `0.1` the result has to be the same double
      // that the compiler makes of the literal, not merely one close to it.
      EXPECT_EQ(value, c.value);
    }
  }
  // 400 nines are far above the largest double, about 1.8e308, and must give infinity and not NaN.
  // The opposite end follows: a 1 after 400 zeros is below the smallest double and becomes 0.
  std::string huge(400, '9');
  EXPECT_EQ(numberTokenValue(huge), INFINITY);
  EXPECT_EQ(numberTokenValue("0." + std::string(400, '0') + "1"), 0);
}

// A literal left open at the end of its line is reported on the line where it starts, not
// where the text that it swallowed runs out.
TEST(FrontTokenizer, UnclosedLiteralsAreErrorsWhereTheyStart) {
  struct Case {
    const char* name;
    std::string sketch;
    std::string message;
    int line;
    int col;
  };
  // The position is that of the opening quote. In `  Serial.println("hi);` two blanks and 15
  // characters come before it, which makes column 18. A backslash as the last character has
  // nothing to escape and must not make the scan run past the end of the text.
  const Case cases[] = {
      {"text", "void setup() {\n  Serial.println(\"hi);\n}\nvoid loop() {}\n",
       "Line 2: this text is never closed \u2014 add a \" at its end", 2, 18},
      {"character", "char c = 'a;\n",
       "Line 1: this character is never closed \u2014 add a ' after it", 1, 10},
      {"backslash at the very end", "\"ab\\",
       "Line 1: this text is never closed \u2014 add a \" at its end", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Comment stripping copies an unclosed literal through to the end of the text, so the
      // opening quote still reaches the tokenizer at its original place.
      tokenizeSketch(preprocessSketch(c.sketch));
      ADD_FAILURE() << "no error";
    } catch (const SketchLexError& error) {
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(error.line, c.line);
      EXPECT_EQ(error.col, c.col);
    }
  }
}

}  // namespace
}  // namespace sparkbench
