// Any text through preprocessing, tokenizing and parsing: the result is a tree or a located
// compile error, the line structure survives preprocessing, and the token list always ends with
// exactly one end token. Then the whole sandbox: compiling and a few ticks end without a crash,
// a hang or unbounded growth, and the serial log stays within its limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/runtime/parser.hpp"
#include "lib/runtime/preprocessor.hpp"
#include "lib/runtime/sketchRuntime.hpp"
#include "lib/runtime/treePrinter.hpp"

namespace {

// Aborting makes a broken rule count as a crash of the input, and unlike assert it stays active
// when NDEBUG is defined.
void check(bool condition) {
  if (!condition) std::abort();
}

// Nesting depth of a tree (flat chains counted once), without recursion, so a too-deep tree is
// reported instead of crashing here.
int depthOf(const sparkbench::SketchProgram& program) {
  using namespace sparkbench;
  // The depth is fixed by the parent when the child is pushed, so the order in which the stack is
  // emptied does not affect the result.
  struct Item {
    const Node* node;
    int depth;
  };
  std::vector<Item> stack;
  for (const Stmt* s : program.topLevel) stack.push_back({s, 1});
  for (const SketchFunction& f : program.functions) stack.push_back({f.body, 1});
  int deepest = 0;
  while (!stack.empty()) {
    // Copied out before the pop, since the pushes below may reallocate the vector.
    Item item = stack.back();
    stack.pop_back();
    // Children are pushed without a null test; an absent one, such as a missing else, is dropped
    // here before it can raise the depth.
    if (item.node == nullptr) continue;
    deepest = std::max(deepest, item.depth);
    auto push = [&](const Node* child) { stack.push_back({child, item.depth + 1}); };
    // For children that the tree nests but the source writes flat: they stay at the parent's
    // level.
    auto same = [&](const Node* child) { stack.push_back({child, item.depth}); };
    const Node& n = *item.node;
    switch (n.kind) {
      case NodeKind::Block:
        for (const Stmt* s : as<BlockStmt>(n).body) push(s);
        break;
      case NodeKind::ExprStmt:
        push(as<ExprStmt>(n).expr);
        break;
      case NodeKind::VarDecl:
        push(as<VarDecl>(n).init);
        for (const Expr* d : as<VarDecl>(n).dims) push(d);
        break;
      case NodeKind::ObjectDecl:
      case NodeKind::Num:
      case NodeKind::Str:
      case NodeKind::Ident:
        break;
      case NodeKind::If:
        push(as<IfStmt>(n).test);
        push(as<IfStmt>(n).consequent);
        // In a long else-if ladder every If keeps the depth of the first, and only a final plain
        // else goes one deeper.
        if (const Stmt* alternate = as<IfStmt>(n).alternate;
            alternate != nullptr && alternate->kind == NodeKind::If) {
          same(alternate);  // `else if` continues the chain
        } else {
          push(alternate);
        }
        break;
      case NodeKind::While:
        push(as<WhileStmt>(n).test);
        push(as<WhileStmt>(n).body);
        break;
      case NodeKind::For:
        push(as<ForStmt>(n).init);
        push(as<ForStmt>(n).test);
        push(as<ForStmt>(n).update);
        push(as<ForStmt>(n).body);
        break;
      case NodeKind::Return:
        push(as<ReturnStmt>(n).argument);
        break;
      case NodeKind::Member:
        push(as<MemberExpr>(n).object);
        break;
      case NodeKind::Call:
        push(as<CallExpr>(n).callee);
        for (const Expr* a : as<CallExpr>(n).args) push(a);
        break;
      case NodeKind::Unary:
        push(as<UnaryExpr>(n).argument);
        break;
      case NodeKind::Binary:
        // With (a + b) + c at depth 4, the inner sum and a stay at 4 while b and c are at 5, so a
        // longer sum gets no deeper.
        same(as<BinaryExpr>(n).left);  // a left operand continues the chain
        push(as<BinaryExpr>(n).right);
        break;
      case NodeKind::Logical:
        same(as<LogicalExpr>(n).left);
        push(as<LogicalExpr>(n).right);
        break;
      case NodeKind::Assign:
        push(as<AssignExpr>(n).target);
        push(as<AssignExpr>(n).value);
        break;
      case NodeKind::Conditional:
        push(as<ConditionalExpr>(n).test);
        push(as<ConditionalExpr>(n).consequent);
        push(as<ConditionalExpr>(n).alternate);
        break;
      case NodeKind::Switch:
        push(as<SwitchStmt>(n).test);
        // A case is not a node itself, so its value and its statements both sit one level below
        // the switch.
        for (const SwitchStmt::Case& c : as<SwitchStmt>(n).cases) {
          push(c.value);
          for (const Stmt* s : c.body) push(s);
        }
        break;
      case NodeKind::DoWhile:
        push(as<DoWhileStmt>(n).body);
        push(as<DoWhileStmt>(n).test);
        break;
      case NodeKind::Break:
      case NodeKind::Continue:
        break;
      case NodeKind::DeclGroup:
        for (const Stmt* s : as<DeclGroup>(n).decls) same(s);  // one statement's declarators
        break;
      case NodeKind::Index:
        push(as<IndexExpr>(n).object);
        push(as<IndexExpr>(n).index);
        break;
      case NodeKind::InitList:
        for (const Expr* e : as<InitListExpr>(n).items) push(e);
        break;
      case NodeKind::Cast:
        push(as<CastExpr>(n).argument);
        break;
    }
  }
  // Stays 0 for a program without statements or functions.
  return deepest;
}

// Nothing is caught here, so an exception that escapes the runtime fails the input; text that does
// not compile must show up as an error in the tick result.
void runFewTicks(std::string_view text) {
  using namespace sparkbench;
  SketchRuntime runtime{std::string(text)};
  for (int i = 0; i < 4; ++i) {
    // The first argument runs 0, 400, 800, 1200 while the other inputs stay the same.
    const SketchTickResult r = runtime.tick(i * 400.0, {{"A0", 1.2}, {"D2", 3.3}}, {{"D3", 1160}});
    check(r.serialLog.size() <= SERIAL_LOG_LIMIT);
    // Holds both ways: a tick may neither hide an error the runtime holds nor report one it does
    // not.
    check(r.error.has_value() == (runtime.compileError() || runtime.runtimeError()));
    const OledFramebufferPtr frame = runtime.getOledFramebuffer();
    check(frame != nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sparkbench;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Run on the raw text before the stages below, which return early on a lexing error, so rejected
  // sketches reach the runtime too.
  runFewTicks(text);
  std::string preprocessed;
  try {
    preprocessed = preprocessSketch(text);
  } catch (const SketchLexError& error) {
    // Positions count from 1, so a 0 means the error was not located.
    check(error.line >= 1 && error.col >= 1);
    return 0;
  }
  // Later stages see only the preprocessed text, so equal newline counts keep their line numbers
  // matching the original sketch.
  check(std::count(preprocessed.begin(), preprocessed.end(), '\n') ==
        std::count(text.begin(), text.end(), '\n'));
  std::vector<Token> tokens;
  try {
    tokens = tokenizeSketch(preprocessed);
  } catch (const SketchLexError& error) {
    check(error.line >= 1 && error.col >= 1);
    check(std::string_view(error.what()).starts_with("Line "));
    return 0;
  }
  check(!tokens.empty() && tokens.back().type == TokenType::Eof);
  // As the last token is already known to be an end token, a count of 1 rules out an earlier one.
  check(std::count_if(tokens.begin(), tokens.end(),
                      [](const Token& t) { return t.type == TokenType::Eof; }) == 1);
  try {
    // The tokens are moved away here, so the checks on them have to come first.
    SketchProgram program = SketchParser(std::move(tokens)).parseProgram();
    // The bound is on nodes, not written levels: a while with a braced body already adds two, the
    // loop and its block.
    check(depthOf(program) <= 2 * MAX_NESTING_DEPTH + 1);
    printProgram(program);
  } catch (const SketchSyntaxError& error) {
    check(error.line >= 1 && error.col >= 1);
    check(std::string_view(error.what()).starts_with("Line "));
  }
  return 0;
}
