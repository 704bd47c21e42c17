// Sketches built to break the front end: each must end in a value or a located error, never in
// a crash, a stack overflow or a hang.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lib/runtime/parser.hpp"
#include "lib/runtime/treePrinter.hpp"

namespace sparkbench {
namespace {

std::string repeat(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

const std::string TOO_DEEP = "the sketch nests too deeply (more than 256 levels)";

std::string errorOf(const std::string& sketch) {
  try {
    parseSketch(sketch);
  } catch (const SketchSourceError& error) {
    return error.what();
  }
  return "";
}

TEST(FrontHostile, DeepNestingIsALocatedError) {
  struct Case {
    const char* name;
    std::string sketch;
    std::string message;
  };
  const int n = 100000;
  const Case cases[] = {
      {"nested parentheses", "int x = " + repeat("(", n) + "1" + repeat(")", n) + ";",
       "Line 1: " + TOO_DEEP},
      {"nested blocks, one per line", "void f() {\n" + repeat("{\n", n) + repeat("}\n", n) + "}",
       "Line 258: " + TOO_DEEP},
      {"unclosed nested blocks", "void f() {" + repeat("{", n), "Line 1: " + TOO_DEEP},
      {"prefix operators", "int x = " + repeat("-", n) + "1;", "Line 1: " + TOO_DEEP},
      {"member chain", "int x = a" + repeat(".b", n) + ";", "Line 1: " + TOO_DEEP},
      {"call chain", "int x = f" + repeat("()", n) + ";", "Line 1: " + TOO_DEEP},
      {"postfix chain", "int x = a" + repeat("++", n) + ";", "Line 1: " + TOO_DEEP},
      {"assignment chain", "int x = a" + repeat(" = a", n) + ";", "Line 1: " + TOO_DEEP},
      {"conditional chain", "int x = a" + repeat(" ? a : a", n) + ";", "Line 1: " + TOO_DEEP},
      {"nested calls", "int x = " + repeat("f(", n) + repeat(")", n) + ";", "Line 1: " + TOO_DEEP},
      {"right-deep sum", "int x = " + repeat("1 + (", n) + "1" + repeat(")", n) + ";",
       "Line 1: " + TOO_DEEP},
      {"if nested in a plain else", "void f() {" + repeat("if (a) x; else {", n) + "x; }",
       "Line 1: " + TOO_DEEP},
      {"parentheses inside long chains",
       "int x = " + repeat("(a" + repeat(".b", 200) + ")", 1) + repeat(".c", 100) + ";",
       "Line 1: " + TOO_DEEP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf(c.sketch), c.message);
  }
}

// Flat chains are not nesting: a long sum, a long && chain and a long `else if` chain parse at
// any length, and the printer walks them without recursing along the chain.
TEST(FrontHostile, FlatChainsParseAtAnyLength) {
  const int n = 100000;
  const std::string cases[] = {
      "int x = 1" + repeat(" + 1", n) + ";",
      "int x = a" + repeat(" && a || a", n) + ";",
      "void f() {" + repeat("if (a) x; else ", n) + "x; }",
  };
  for (const auto& sketch : cases) {
    SCOPED_TRACE(sketch.substr(0, 40));
    SketchProgram program = parseSketch(sketch);
    EXPECT_FALSE(printProgram(program).empty());
  }
  EXPECT_EQ(printProgram(parseSketch("int x = a - b - c;")),
            "(varDecl x (binary - (binary - (ident a) (ident b)) (ident c)))\n");
  EXPECT_EQ(printProgram(parseSketch("void f() { if (a) x; else if (b) y; else z; }")),
            "(function f () (block (if (ident a) (exprStmt (ident x)) (if (ident b) (exprStmt "
            "(ident y)) (exprStmt (ident z))))))\n");
}

// Nesting that real sketches use stays well inside the bound, and the printer (which recurses)
// copes with the deepest trees the parser accepts.
TEST(FrontHostile, NestingBelowTheBoundParses) {
  const std::string cases[] = {
      "int x = " + repeat("(", 250) + "1" + repeat(")", 250) + ";",
      "int x = 1" + repeat(" + 1", 250) + ";",
      "void f() {" + repeat("{", 250) + repeat("}", 250) + "}",
      "void f() {" + repeat("if (a) ", 200) + "x = " + repeat("-", 50) + "1; }",
  };
  for (const auto& sketch : cases) {
    SCOPED_TRACE(sketch.substr(0, 40));
    SketchProgram program = parseSketch(sketch);
    EXPECT_FALSE(printProgram(program).empty());
  }
}

TEST(FrontHostile, BrokenTextEndsInAnError) {
  struct Case {
    const char* name;
    std::string sketch;
    std::string message;
  };
  const Case cases[] = {
      {"NUL bytes", std::string(100000, '\0'), "Line 1: unexpected character '\\x00'"},
      {"unclosed string", "void f() { x = \"abc",
       "Line 1: this text is never closed \u2014 add a \" at its end"},
      {"unclosed character literal", "void f() { x = 'a; }",
       "Line 1: this character is never closed \u2014 add a ' after it"},
      {"unclosed comment", "void f() { /* x",
       "Line 1: the '{' on line 1 is never closed \u2014 add a '}' where its block ends"},
      {"invalid UTF-8 in code", "void f() { \xC3( }",
       "Line 1: unexpected character '\xEF\xBF\xBD'"},
      {"only a backslash", "\\", "Line 1: unexpected character '\\'"},
      {"unclosed parameter list at the end", "void f(", "Line 1: unterminated '(' after 'f'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf(c.sketch), c.message);
  }
  // Bytes that are not UTF-8 inside literals and comments are carried, not judged.
  EXPECT_EQ(errorOf("String s = \"\xFF\xFE\"; // \xC3\n"), "");
}

TEST(FrontHostile, HugeSketchesParse) {
  // About 5 MB of ordinary code.
  std::string big;
  for (int i = 0; big.size() < 5'000'000; ++i) {
    big += "int v" + std::to_string(i) + " = " + std::to_string(i) + " * 2 + 1;\n";
  }
  SketchProgram program = parseSketch(big);
  EXPECT_GT(program.topLevel.size(), 150000u);

  // One 5 MB string literal.
  SketchProgram literal = parseSketch("String s = \"" + std::string(5'000'000, 'x') + "\";");
  ASSERT_EQ(literal.topLevel.size(), 1u);

  // Hundreds of thousands of definitions, all used: one expansion pass, not one per definition.
  std::string defines;
  for (int i = 0; i < 300000; ++i)
    defines += "#define D" + std::to_string(i) + " " + std::to_string(i) + "\n";
  defines += "int x = D0 + D299999;\n";
  SketchProgram expanded = parseSketch(defines);
  EXPECT_EQ(printProgram(expanded), "(varDecl x (binary + (num 0) (num 299999)))\n");

  // A chain of 300,000 aliases is expanded without recursion.
  std::string chain;
  for (int i = 0; i < 300000; ++i)
    chain += "#define A" + std::to_string(i) + " A" + std::to_string(i + 1) + "\n";
  chain += "int x = A0;\n";
  EXPECT_EQ(printProgram(parseSketch(chain)), "(varDecl x (ident A300000))\n");
}

}  // namespace
}  // namespace sparkbench
