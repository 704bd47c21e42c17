/*
 * Parses valid sketches and compares the resulting trees in their printed form, so the parser and
 * the tree printer are tested together and a change to the printer's notation breaks these
 * expectations as well. Whole sketches go through expectTrees; single statements and expressions
 * go through a helper that wraps them in a function and prints the first statement of its body.
 * Source positions and the ownership of nodes by a program's arena do not show in the printed
 * text, so separate tests read the nodes directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/runtime/parser.hpp"
#include "lib/runtime/treePrinter.hpp"

namespace sparkbench {
namespace {

const char* const DEFAULT_SKETCH_TEXT =
    "void setup() {\n"
    "  pinMode(D13, OUTPUT);\n"
    "}\n"
    "\n"
    "void loop() {\n"
    "  digitalWrite(D13, HIGH);\n"
    "  delay(1000);\n"
    "  digitalWrite(D13, LOW);\n"
    "  delay(1000);\n"
    "}\n";

// A whole sketch and its exact printed tree, in which each top-level declaration or function ends
// with a line feed.
struct TreeCase {
  const char* name;
  std::string sketch;
  std::string expected;  // printProgram of the result
};

// Checks a half-open range of cases, parsing and printing each one and comparing the full text.
void expectTrees(const TreeCase* begin, const TreeCase* end) {
  for (const TreeCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    try {
      EXPECT_EQ(printProgram(parseSketch(c->sketch)), c->expected);
    } catch (const SketchSourceError& error) {
      // Turns a parse error into a failure of this one case that shows the parser's message;
      // uncaught, the exception would end the test and skip the cases after it.
      ADD_FAILURE() << error.what();
    }
  }
}

// The statement inside `void f() { ... }`, printed.
std::string statement(const std::string& text) {
  // The program stays in a local variable because the printed node belongs to it and must live
  // until printTree has returned.
  SketchProgram program = parseSketch("void f() { " + text + " }");
  // Only the first statement is printed, so any further ones in the text would go unchecked. The
  // calls to `at` throw if the function or its first statement is missing, where `[]` would read
  // out of range.
  return printTree(program.functions.at(0).body->body.at(0));
}

TEST(FrontParser, DefaultSketch) {
  SketchProgram program = parseSketch(DEFAULT_SKETCH_TEXT);
  EXPECT_TRUE(program.topLevel.empty());
  // ASSERT and not EXPECT, because the lines below index functions[0] and functions[1] and must
  // not run if there are fewer.
  ASSERT_EQ(program.functions.size(), 2u);
  EXPECT_EQ(
      printFunction(program.functions[0]),
      "(function setup () (block (exprStmt (call (ident pinMode) (ident D13) (ident OUTPUT)))))");
  EXPECT_EQ(program.functions[1].name, "loop");
  EXPECT_EQ(program.functions[1].body->body.size(), 4u);
  // Index 1 is the second statement of loop, the first of the two `delay(1000)` calls. The
  // statement's position is that of its first token, while the call expression inside it is placed
  // at its parenthesis, five columns further on.
  const auto& delayStmt = as<ExprStmt>(*program.functions[1].body->body[1]);
  EXPECT_EQ(delayStmt.line, 7);
  EXPECT_EQ(delayStmt.col, 3);
  EXPECT_EQ(delayStmt.expr->line, 7);  // the call's "("
  EXPECT_EQ(delayStmt.expr->col, 8);
}

TEST(FrontParser, Declarations) {
  // The printed form has variables and objects first and functions after them, each group in
  // source order, whatever their order in the sketch. A varDecl shows no type, an objectDecl shows
  // type and name but drops its arguments, and each declarator of a list becomes its own varDecl.
  // A struct definition prints nothing, while an enum yields one variable per name: in `A, B = 5,
  // C` the values are 0, 5 and then 5 + 1 = 6.
  const TreeCase cases[] = {
      {"qualified variables", "const int LED = 2;\nunsigned long last = 0;\nString name = \"x\";",
       "(varDecl LED (num 2))\n(varDecl last (num 0))\n(varDecl name (str \"x\"))\n"},
      {"variable without initialiser", "String name;", "(varDecl name)\n"},
      {"arrays and several declarators", "int a[3] = {1, 2}, b, m[2][] = {{1}, {2}};",
       "(varDecl a [(num 3)] (initList (num 1) (num 2)))\n(varDecl b)\n(varDecl m [(num 2)] [] "
       "(initList (initList (num 1)) (initList (num 2))))\n"},
      {"qualifiers and integer type names",
       "static volatile unsigned long t = 0;\nlong long n;\nunsigned k = 1;\nconst char *s = "
       "\"x\";",
       "(varDecl t (num 0))\n(varDecl n)\n(varDecl k (num 1))\n(varDecl s (str \"x\"))\n"},
      {"struct and enum definitions declare their values",
       "struct Point { int x; int y; };\nPoint p = {1, 2};\nenum Mode { A, B = 5, C };",
       "(varDecl p (initList (num 1) (num 2)))\n(varDecl A (num 0))\n(varDecl B (num 5))\n"
       "(varDecl C (num 6))\n"},
      {"constructor arguments of a built-in type make its value, of others objects",
       "String name(\"x\");\nint n(5);\nString hex(255, HEX);\nServo s(3);\nint f();\n"
       "void g(int pin);",
       "(varDecl name (call (ident String) (str \"x\")))\n(varDecl n (num 5))\n"
       "(varDecl hex (call (ident String) (num 255) (ident HEX)))\n(objectDecl Servo s)\n"
       "(objectDecl int f)\n(objectDecl void g)\n"},
      {"object with skipped arguments",
       "OledDisplay display(SCREEN_WIDTH, SCREEN_HEIGHT, &Wire, -1);",
       "(objectDecl OledDisplay display)\n"},
      {"prototype", "void blink();", "(objectDecl void blink)\n"},
      {"unknown type words declare objects", "Servo s;\nuint8_t n;\nconst Servo t;",
       "(objectDecl Servo s)\n(varDecl n)\n(objectDecl Servo t)\n"},
      {"initialiser is one assignment expression", "int a = b = 3;",
       "(varDecl a (assign = (ident b) (num 3)))\n"},
      {"source order within each list", "int a;\nvoid f() {}\nint b;\nvoid g() {}",
       "(varDecl a)\n(varDecl b)\n(function f () (block))\n(function g () (block))\n"},
      {"parameter names",
       "void f(int a, const char *msg, int &r, int a2[], Servo s, String t = \"x\") {}",
       "(function f (a msg r a2 s t) (block))\n"},
      {"default value that is a name", "void f(int x = LOW) {}", "(function f (LOW) (block))\n"},
      {"local declarations", "void f() { int x = 1; Servo s; long t(3); const int k; }",
       "(function f () (block (varDecl x (num 1)) (objectDecl Servo s) (varDecl t (num 3)) "
       "(varDecl k)))\n"},
  };
  expectTrees(std::begin(cases), std::end(cases));
}

TEST(FrontParser, Statements) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // A '-' stands for a part that was left out, such as the missing else of an `if` or an empty
  // clause of a `for`. The else in `if (a) if (b) x; else y;` goes to the inner `if`, so the '-'
  // appears on the outer one. An empty statement becomes an empty block, so `for (;;);` prints the
  // same as `for (;;) {}`. In a `switch`, each label owns the statements up to the next label,
  // which leaves `case 1:` empty when it falls through to `case 2:`.
  const Case cases[] = {
      {"if with else", "if (a) b(); else { c = 1; }",
       "(if (ident a) (exprStmt (call (ident b))) (block (exprStmt (assign = (ident c) (num "
       "1)))))"},
      {"dangling else binds to the inner if", "if (a) if (b) x; else y;",
       "(if (ident a) (if (ident b) (exprStmt (ident x)) (exprStmt (ident y))) -)"},
      {"while", "while (i < 3) i++;",
       "(while (binary < (ident i) (num 3)) (exprStmt (unary post++ (ident i))))"},
      {"for with a declaration", "for (int i = 0; i < 10; i++) {}",
       "(for (varDecl i (num 0)) (binary < (ident i) (num 10)) (unary post++ (ident i)) (block))"},
      {"for with an expression", "for (i = 0; ; ) x;",
       "(for (exprStmt (assign = (ident i) (num 0))) - - (exprStmt (ident x)))"},
      {"for with nothing", "for (;;) {}", "(for - - - (block))"},
      {"return with and without value", "return;", "(return)"},
      {"return a value", "return a + 1;", "(return (binary + (ident a) (num 1)))"},
      {"break and continue", "while (x) { break; continue; }",
       "(while (ident x) (block (break) (continue)))"},
      {"switch with fall-through and default",
       "switch (x) { case 1: case 2: a; break; default: b; }",
       "(switch (ident x) (case (num 1)) (case (num 2) (exprStmt (ident a)) (break)) (default "
       "(exprStmt (ident b))))"},
      {"do while", "do { x++; } while (x < 3);",
       "(doWhile (block (exprStmt (unary post++ (ident x)))) (binary < (ident x) (num 3)))"},
      {"empty statement", "for (;;);", "(for - - - (block))"},
      {"nested block", "{ { } }", "(block (block))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(statement(c.text), c.expected);
  }
}

TEST(FrontParser, Expressions) {
  struct Case {
    const char* text;
    std::string expected;
  };
  // The nesting of the output shows precedence and grouping. In `1 + 2 * 3 << 1 == 14 && f()` the
  // product is innermost, then the sum, the shift, the comparison and last the `&&`. Binary
  // operators group to the left, assignments and conditionals to the right, and postfix binds
  // tighter than prefix, so `-x++` negates the result of `x++`. The parser does not ask whether a
  // target can be assigned to: `5 = x` is a valid tree. A cast to `unsigned long` is printed with
  // its first word only.
  const Case cases[] = {
      {"1 + 2 * 3", "(binary + (num 1) (binary * (num 2) (num 3)))"},
      {"1 + 2 * 3 << 1 == 14 && f()",
       "(logical && (binary == (binary << (binary + (num 1) (binary * (num 2) (num 3))) (num 1)) "
       "(num 14)) (call (ident f)))"},
      {"a - b - c", "(binary - (binary - (ident a) (ident b)) (ident c))"},
      {"a = b = 1", "(assign = (ident a) (assign = (ident b) (num 1)))"},
      {"a ? b : c = d", "(conditional (ident a) (ident b) (assign = (ident c) (ident d)))"},
      {"a = b ? c : d", "(assign = (ident a) (conditional (ident b) (ident c) (ident d)))"},
      {"a ? b : c ? d : e",
       "(conditional (ident a) (ident b) (conditional (ident c) (ident d) (ident e)))"},
      {"a || b && c | d ^ e & f",
       "(logical || (ident a) (logical && (ident b) (binary | (ident c) (binary ^ (ident d) "
       "(binary & (ident e) (ident f))))))"},
      {"a != b < c >> d % e",
       "(binary != (ident a) (binary < (ident b) (binary >> (ident c) (binary % (ident d) (ident "
       "e)))))"},
      {"a <= b >= c > d",
       "(binary > (binary >= (binary <= (ident a) (ident b)) (ident c)) (ident d))"},
      {"n += 2", "(assign += (ident n) (num 2))"},
      {"x -= y *= z /= w %= v",
       "(assign -= (ident x) (assign *= (ident y) (assign /= (ident z) (assign %= (ident w) (ident "
       "v)))))"},
      {"- -x", "(unary - (unary - (ident x)))"},
      {"!!x", "(unary ! (unary ! (ident x)))"},
      {"-x++", "(unary - (unary post++ (ident x)))"},
      {"++x + &y + +z",
       "(binary + (binary + (unary ++ (ident x)) (unary & (ident y))) (unary + (ident z)))"},
      {"--x--", "(unary -- (unary post-- (ident x)))"},
      {"a.b.c()", "(call (member (member (ident a) b) c))"},
      {"f()(1)(2, 3)", "(call (call (call (ident f)) (num 1)) (num 2) (num 3))"},
      {"display.drawPixel(1, 2, 1)",
       "(call (member (ident display) drawPixel) (num 1) (num 2) (num 1))"},
      {"(a + b) * c", "(binary * (binary + (ident a) (ident b)) (ident c))"},
      {"(int)x + (unsigned long)y", "(binary + (cast int (ident x)) (cast unsigned (ident y)))"},
      {"m[i][j] + ~k",
       "(binary + (index (index (ident m) (ident i)) (ident j)) (unary ~ (ident k)))"},
      {"x |= y <<= 2", "(assign |= (ident x) (assign <<= (ident y) (num 2)))"},
      {"f(a = 1, b ? c : d)",
       "(call (ident f) (assign = (ident a) (num 1)) (conditional (ident b) (ident c) (ident d)))"},
      {"'A' + 0x1F + 1000UL + 0x",
       "(binary + (binary + (binary + (str \"A\") (num 31)) (num 1000)) (num NaN))"},
      {"true && false", "(logical && (ident true) (ident false))"},
      {"5 = x", "(assign = (num 5) (ident x))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The table holds bare expressions; the semicolon and the surrounding exprStmt are added here,
    // since the helper parses and prints whole statements.
    EXPECT_EQ(statement(std::string(c.text) + ";"), "(exprStmt " + c.expected + ")");
  }
}

TEST(FrontParser, NodesCarryTheirPosition) {
  SketchProgram program = parseSketch("int x =\n  a +\n  b;\nvoid f() {\n  if (x)\n    g(1);\n}");
  const auto& decl = as<VarDecl>(*program.topLevel.at(0));
  EXPECT_EQ(decl.line, 1);
  // A plain pointer into the program's nodes, valid only as long as `program` is alive.
  const Expr* sum = decl.init;
  EXPECT_EQ(sum->kind, NodeKind::Binary);
  // A binary node carries the position of its operator, not of its left operand: in `  a +` the
  // operand is at column 3 and the '+' at column 5.
  EXPECT_EQ(sum->line, 2);
  EXPECT_EQ(sum->col, 5);
  EXPECT_EQ(as<BinaryExpr>(*sum).right->line, 3);
  const SketchFunction& f = program.functions.at(0);
  EXPECT_EQ(f.line, 4);
  const auto& ifStmt = as<IfStmt>(*f.body->body.at(0));
  EXPECT_EQ(ifStmt.line, 5);
  EXPECT_EQ(ifStmt.col, 3);
  EXPECT_EQ(ifStmt.consequent->line, 6);
  EXPECT_EQ(ifStmt.consequent->col, 5);
}

// Programs move by their arena; replacing one releases the nodes it held (the sanitizer build
// reports any text left behind) and leaves the moved-to tree intact.
TEST(FrontParser, ProgramsMoveWithTheirNodes) {
  // Common string implementations keep short texts inside the object itself. A text this long
  // needs its own heap block, so a node dropped without running its destructor would show up as a
  // leak.
  const std::string longText = "a text long enough to live outside the string object";
  SketchProgram program = parseSketch("String s = \"" + longText + "\";");
  // Move construction: the tree has to print correctly from its new owner, so pointers between
  // nodes must still be valid after the arena has changed hands.
  SketchProgram moved = std::move(program);
  EXPECT_EQ(printProgram(moved), "(varDecl s (str \"" + longText + "\"))\n");
  // Move assignment onto a program that already holds nodes, the case in which the old tree has to
  // be released.
  moved = parseSketch("void f() { g(\"" + longText + "\"); }");
  EXPECT_EQ(printProgram(moved),
            "(function f () (block (exprStmt (call (ident g) (str \"" + longText + "\")))))\n");
  // The count covers the new tree alone, so nodes of the replaced program left in the arena would
  // raise it above five. The function record is not one of the counted nodes.
  EXPECT_EQ(moved.arena.size(), 5u);  // block, statement, call, name, text
}

}  // namespace
}  // namespace sparkbench
