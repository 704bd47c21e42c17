/*
 * Feeds malformed sketches to parseSketch and checks the message, line and column of the
 * SketchSyntaxError that comes back. The tests keep their inputs in ErrorCase tables, and
 * expectErrors walks a range of such cases, going on after a failed one. Whole sketches are passed
 * as they stand, while statement fragments are first wrapped in a function body. The cases pin
 * down the exact wording, so a change to a parser message has to be made here too.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/runtime/parser.hpp"

namespace sparkbench {
namespace {

// One malformed sketch with the error it must raise. The message includes its "Line N: " prefix,
// so N there and the line field have to agree; line and col count from 1.
struct ErrorCase {
  const char* name;
  std::string sketch;
  std::string message;
  int line;
  int col;
};

// Takes a half-open pointer range rather than an array, so that a whole table and a single case
// built on the fly can both be checked.
void expectErrors(const ErrorCase* begin, const ErrorCase* end) {
  for (const ErrorCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    try {
      parseSketch(c->sketch);
      // Reached only when the sketch parsed. ADD_FAILURE does not return from the function, so the
      // remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const SketchSyntaxError& error) {
      // The message is a std::string, so this compares characters, not the addresses of two C
      // strings.
      EXPECT_EQ(error.what(), c->message);
      EXPECT_EQ(error.line, c->line);
      EXPECT_EQ(error.col, c->col);
    }
  }
}

TEST(FrontParserErrors, Declarations) {
  // An error at the end of input points one past the last character: `int x = 1` has nine
  // characters, so its missing ';' is at column 10. Errors inside a parameter list point at the
  // opening '(' instead, which is column 7 in `void f(int a, ) {}`, and a block that is never
  // closed is reported at its '{'.
  const ErrorCase cases[] = {
      {"stray semicolon after a function", "void f() { };",
       "Line 1: expected a type or declaration, found ';'", 1, 13},
      {"string at the top level", "\n\"hi\";", "Line 2: expected a type or declaration, found 'hi'",
       2, 1},
      {"qualifier at the end", "const", "Line 1: expected a type or declaration, found ''", 1, 6},
      {"type word at the end", "int", "Line 1: expected a name after 'int'", 1, 4},
      {"unterminated parameter list", "void f(int a {\n}", "Line 1: unterminated '(' after 'f'", 1,
       7},
      {"void parameter", "void setup(void) { }", "Line 1: expected a parameter name", 1, 11},
      {"empty parameter group", "void f(int a, ) {}", "Line 1: expected a parameter name", 1, 7},
      {"missing semicolon at the end", "int x = 1",
       "Line 1: expected ';' but found '<end of input>'", 1, 10},
      // A ';' left out at a line's end is reported at that line, not where the next one starts.
      {"prototype without semicolon", "void f()\nint x;",
       "Line 1: missing ';' at the end of this line", 1, 8},
      // A function inside a function: the '{' whose '}' is missing.
      {"nested function", "void f() {\n  void g() { }\n  x;\n}",
       "Line 1: the '{' on line 1 is never closed \u2014 add a '}' where its block ends", 1, 10},
      {"nested function at the end of the body", "void f() { int g() {} }",
       "Line 1: the '{' on line 1 is never closed \u2014 add a '}' where its block ends", 1, 10},
  };
  expectErrors(std::begin(cases), std::end(cases));
}

TEST(FrontParserErrors, Statements) {
  // Each sketch is the body of `void f() {` on line 1; errors are on line 2.
  const ErrorCase cases[] = {
      {"case outside a switch", "case 1: x;", "Line 2: 'case' belongs inside a 'switch'", 2, 1},
      {"switch body without a case", "switch (x) { x; }",
       "Line 2: a 'switch' block starts with 'case' or 'default'", 2, 14},
      {"do without while", "do { x; } x;", "Line 2: expected 'while' but found 'x'", 2, 11},
      {"list of values never closed", "int a[2] = {1, 2;", "Line 2: expected '}' but found ';'", 2,
       17},
      {"comma in a for initialiser", "for (i = 0, j = 0; ;) {}",
       "Line 2: expected ';' but found ','", 2, 11},
      {"triple equals", "x = y === 1;", "Line 2: unexpected token '='", 2, 9},
      {"dereference", "*p = 1;", "Line 2: unexpected token '*'", 2, 1},
      {"missing condition parenthesis", "if x) {}", "Line 2: expected '(' but found 'x'", 2, 4},
      {"assignment without a value", "x = ;", "Line 2: unexpected token ';'", 2, 5},
      {"property after a point must be a name", "Serial.\"x\";",
       "Line 2: expected a property name after '.'", 2, 11},
      {"point followed by a call", "a.(b);", "Line 2: expected a property name after '.'", 2, 4},
      {"trailing comma in a call", "f(a,);", "Line 2: unexpected token ')'", 2, 5},
      {"missing colon", "x = a ? b;", "Line 2: expected ':' but found ';'", 2, 10},
  };
  for (const auto& c : cases) {
    ErrorCase wrapped = c;
    wrapped.sketch = "void f() {\n" + c.sketch + "\n}";
    // The address one past a single object is a valid end pointer, which makes this a range of one
    // case.
    expectErrors(&wrapped, &wrapped + 1);
  }
}

TEST(FrontParserErrors, EndOfInput) {
  // For a block left open, the error goes back to a '{' and not to where the text ran out. An
  // unfinished call or expression is reported at the end itself: `  Serial.println(x` is 18
  // characters long, so the error is at column 19.
  const ErrorCase cases[] = {
      {"sketch ends inside a block", "void loop() {\n  x = 1;\n",
       "Line 1: the '{' on line 1 is never closed \u2014 add a '}' where its block ends", 1, 13},
      // The '}' at the start of line 5 lines up with loop's '{': the one of the if is missing.
      {"the indentation tells which '{' lost its '}'", "void loop() {\n  if (x) {\n    y();\n\n}\n",
       "Line 2: the '{' on line 2 is never closed \u2014 add a '}' where its block ends", 2, 10},
      {"call never closed", "void loop() {\n  Serial.println(x",
       "Line 2: expected ')' but found '<end of input>'", 2, 19},
      {"expression cut short", "void loop() { x = ", "Line 1: unexpected token '<end of input>'", 1,
       19},
      {"empty string reads as end of input", "void loop() { x = \"\" \"\";",
       "Line 1: expected ';' but found '<end of input>'", 1, 22},
      {"point at the end", "void loop() { a.", "Line 1: expected a property name after '.'", 1, 17},
      {"missing body after a parameter list", "void f()",
       "Line 1: expected ';' but found '<end of input>'", 1, 9},
  };
  expectErrors(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace sparkbench
