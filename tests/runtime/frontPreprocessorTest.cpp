/*
 * Checks the text steps that run before tokenizing: first comment stripping, constant expansion
 * and directive removal by themselves, then all of them in sequence through preprocessSketch. Each
 * step maps a string to a string, and the expected texts are compared exactly, blanks included.
 * Removed text leaves its line feeds behind, which is what lets later stages report line numbers
 * of the sketch as written. The last test covers definitions whose expansion would grow out of
 * bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lib/runtime/preprocessor.hpp"
#include "lib/runtime/sketchErrors.hpp"

namespace sparkbench {
namespace {

// One input text and the exact output of the step under test; blanks left behind by removed text
// count.
struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(FrontPreprocessor, StripComments) {
  const TextCase cases[] = {
      {"line comment", "a; // note\nb;", "a; \nb;"},
      {"line comment at the end", "a; // note", "a; "},
      {"block comment keeps its line feeds", "/* one\ntwo\nthree */x", "\n\nx"},
      {"block comment inside a line", "x = 1; /* note */ y = 2;", "x = 1;  y = 2;"},
      {"slash star slash does not close itself", "a /*/ b */ c", "a  c"},
      {"unclosed block comment drops the rest", "a /* b\nc", "a \n"},
      {"markers inside a string are text", "p(\"// not a comment\");", "p(\"// not a comment\");"},
      {"block marker inside a char literal", "c = '/*'; d", "c = '/*'; d"},
      {"escaped quote stays inside the string", "s = \"a\\\"//b\"; // c", "s = \"a\\\"//b\"; "},
      {"quote inside a comment starts nothing", "// it's\nx = 'y';", "\nx = 'y';"},
      {"unclosed literal is copied to the end", "s = \"abc // d\ne", "s = \"abc // d\ne"},
      {"division is not a comment", "a / b", "a / b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stripComments(c.input), c.expected);
  }
}

TEST(FrontPreprocessor, ExpandDefines) {
  // Definitions act as if applied one after another to the whole text, so a value is open only to
  // definitions further down. With `A B` defined before `B 5`, the text `A B` becomes `B B` and
  // then `5 5`; in the opposite order B is already done when A turns into B, which leaves `B 5`. A
  // line that is no definition here, for want of a value or because it has parameters, is passed
  // on unchanged.
  const TextCase cases[] = {
      {"replaces the name and blanks the line", "#define LED 2\npinMode(LED, OUTPUT);",
       "\npinMode(2, OUTPUT);"},
      {"whole words only", "#define LED 2\nLED LEDS _LED LED2 xLED LED",
       "\n2 LEDS _LED LED2 xLED 2"},
      {"inside string literals too", "#define LED 2\np(\"LED on\");", "\np(\"2 on\");"},
      {"type alias", "#define uint8_t int\nuint8_t x = 5;", "\nint x = 5;"},
      {"later definitions apply to earlier values", "#define A B\n#define B 5\nA B", "\n\n5 5"},
      {"earlier definitions do not apply to later values", "#define B 5\n#define A B\nA B",
       "\n\nB 5"},
      {"second definition of a name finds nothing", "#define N 1\n#define N 2\nN", "\n\n1"},
      {"value is trimmed, indentation allowed", "  \t#define  X \t a + b  \t\nX;", "\na + b;"},
      {"carriage return is trimmed from the value", "#define X 7\r\nX;", "\n7;"},
      {"no value is no definition", "#define DEBUG\nDEBUG;", "#define DEBUG\nDEBUG;"},
      {"blank value is no definition", "#define DEBUG   \nDEBUG;", "#define DEBUG   \nDEBUG;"},
      {"function-like macro is no definition", "#define SQ(x) ((x)*(x))\nSQ(2)",
       "#define SQ(x) ((x)*(x))\nSQ(2)"},
      {"space after the hash is no definition", "# define X 1\nX", "# define X 1\nX"},
      {"keyword must be followed by a blank", "#defineX 1\nX", "#defineX 1\nX"},
      {"value with punctuation", "#define P +\na P b", "\na + b"},
      {"value keeps the text around each use", "#define W (1 + 2)\nx=W*W;", "\nx=(1 + 2)*(1 + 2);"},
      {"chain of aliases", "#define A B\n#define B C\n#define C D\n#define D 4\nA", "\n\n\n\n4"},
      {"definition later in the text applies everywhere", "x = N;\n#define N 3\n", "x = 3;\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(expandDefines(c.input), c.expected);
  }
}

TEST(FrontPreprocessor, RemoveDirectives) {
  // Conditions are not evaluated: only the directive lines are blanked, so both branches of an
  // `#if`/`#else` stay in the text. A '#' counts only as the first thing on its line after blanks.
  const TextCase cases[] = {
      {"include and pragma", "#include <Wire.h>\n#pragma once\nx;", "\n\nx;"},
      {"indented directive", "  \t#ifdef DEBUG\nx;\n#endif", "\nx;\n"},
      {"conditional lines all stay", "#if 0\nx;\n#else\ny;\n#endif\n", "\nx;\n\ny;\n\n"},
      {"hash later in a line is left alone", "x; #y", "x; #y"},
      {"carriage return line ends", "#include <a>\r\nx;\r\n", "\nx;\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(removeDirectives(c.input), c.expected);
  }
}

TEST(FrontPreprocessor, StepsRunInOrder) {
  // Comments have to go before definitions are read; otherwise the value of X in the first case
  // would be `1 // one` and comment out the semicolon after its use. When a macro call spans
  // lines, the line feed in its arguments becomes a blank and is put back after the expansion, so
  // an argument used twice does not add a line.
  const TextCase cases[] = {
      {"comment after a definition's value", "#define X 1 // one\nX;", "\n1;"},
      {"definition inside a comment defines nothing", "/* #define A 5 */ A;", " A;"},
      {"valueless define is blanked by the last step", "#define DEBUG\nint x;", "\nint x;"},
      {"function-like macro expands its uses", "#define SQ(x) ((x)*(x))\nSQ(2);", "\n((2)*(2));"},
      {"macro arguments with commas in parentheses, uses over lines, literals untouched",
       "#define MAX2(a, b) ((a) > (b) ? (a) : (b))\nMAX2(f(1, 2),\n 3); \"MAX2(1, 2)\"",
       "\n((f(1, 2)) > (  3) ? (f(1, 2)) : (  3))\n; \"MAX2(1, 2)\""},
      {"a macro does not expand itself", "#define R(x) R(x + 1)\nR(0);", "\nR(0 + 1);"},
      {"definitions expand inside other directives first", "#define H <Wire.h>\n#include H\n",
       "\n\n"},
      {"a leading byte-order mark is skipped", "\xEF\xBB\xBF#define X 1\nX;", "\n1;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(preprocessSketch(c.input), c.expected);
  }
}

TEST(FrontPreprocessor, LineCountNeverChanges) {
  // Eight line feeds, placed inside a block comment and a string literal and at the ends of
  // directives, a line comment and a definition without a value.
  std::string sketch = "/* a\nb */\n#define X 1\n#include <x>\n// c\n\"s\nt\" X\n#define Y\n";
  std::string out = preprocessSketch(sketch);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'),
            std::count(sketch.begin(), sketch.end(), '\n'));
}

// Each definition doubles the text of the previous one, so expanding `A0` naively needs 2^40
// characters; the sketch is refused with a located error instead.
TEST(FrontPreprocessor, RunawayExpansionIsRefused) {
  std::string sketch;
  for (int i = 0; i < 40; ++i) {
    sketch += "#define A" + std::to_string(i) + " A" + std::to_string(i + 1) + " A" +
              std::to_string(i + 1) + "\n";
  }
  sketch += "int x = A0;\n";
  try {
    expandDefines(sketch);
    // FAIL leaves the test at once, so the check of the unused definitions below is skipped if
    // nothing was thrown.
    FAIL() << "expected an error";
  } catch (const SketchLexError& error) {
    EXPECT_STREQ(error.what(), "Line 41: #define constants expand to a sketch that is too long");
    EXPECT_EQ(error.col, 9);
  }
  // The same definitions, never used, cost nothing.
  sketch.resize(sketch.rfind("int x"));
  // Cutting the text at the use keeps the 40 definition lines with their line feeds, and each of
  // them is blanked.
  EXPECT_EQ(expandDefines(sketch), std::string(40, '\n'));
}

}  // namespace
}  // namespace sparkbench
