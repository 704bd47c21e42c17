/*
 * Turns sketch source text into a syntax tree, with one method for each grammar rule and a single
 * cursor, `pos`, that all of them share over a fixed token list. Statement rules look a few tokens
 * ahead to choose a form, then hand over to the expression rules, which run from assignment
 * through the binary levels down to primaries. Nodes are built in the parser's arena and handed to
 * the caller with the finished program. Nesting is bounded in two ways: `depth` limits the
 * parser's own recursion, and each compound expression's `height` limits the tree it leaves
 * behind. An error throws at once, so a partial tree is not returned.
 */
#include "lib/runtime/parser.hpp"

#include <algorithm>
#include <utility>

#include "lib/runtime/preprocessor.hpp"

namespace sparkbench {

namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The end of the list has no text of its own, so empty text gets a visible name in error messages.
std::string shown(const Token& token) {
  return token.value.empty() ? "<end of input>" : token.value;
}

// Binary operator levels, loosest first: 3 `||`, 4 `&&`, 5 `|`, 6 `^`, 7 `&`, 8 `==` `!=`,
// 9 `<` `>` `<=` `>=`, 10 `<<` `>>`, 11 `+` `-`, 12 `*` `/` `%`; 0 for any other token text.
constexpr int FIRST_BINARY_LEVEL = 3;
constexpr int LAST_BINARY_LEVEL = 12;
// One-character and longer operators are told apart by length first, so `<` gives 9 while `<<`
// gives 10, and `|` gives 5 while `||` gives 3. Assignment operators such as `+=` give 0, which
// ends the binary loops and leaves the token for parseAssignment.
int binaryLevelOf(std::string_view op) {
  if (op.size() == 1) {
    switch (op[0]) {
      case '|':
        return 5;
      case '^':
        return 6;
      case '&':
        return 7;
      case '<':
      case '>':
        return 9;
      case '+':
      case '-':
        return 11;
      case '*':
      case '/':
      case '%':
        return 12;
      default:
        return 0;
    }
  }
  if (op == "||") return 3;
  if (op == "&&") return 4;
  if (op == "==" || op == "!=") return 8;
  if (op == "<=" || op == ">=") return 9;
  if (op == "<<" || op == ">>") return 10;
  return 0;
}

// `-`, `+` and `&` are binary operators too. Position decides: in `a - -b` the first `-` is taken
// by parseBinary after an operand, the second by parseUnary where an operand is due.
constexpr std::array<std::string_view, 6> PREFIX_OPERATORS = {"!", "-", "+", "&", "++", "--"};

std::string nestingMessage() {
  return "the sketch nests too deeply (more than " + std::to_string(MAX_NESTING_DEPTH) + " levels)";
}

}  // namespace

bool isTypeKeyword(std::string_view word) {
  return contains(TYPE_KEYWORDS, word);
}
bool isQualifier(std::string_view word) {
  return contains(QUALIFIERS, word);
}
bool isAssignmentOperator(std::string_view word) {
  return contains(ASSIGNMENT_OPERATORS, word);
}

// Counts rule methods that recurse into themselves (statements, sub-expressions, prefix
// operators) so that hostile nesting ends in an error rather than a stack overflow.
class SketchParser::DepthGuard {
 public:
  // The check comes before the increment because a throwing constructor gets no destructor call,
  // so `depth` must still be untouched at that point. The counter is shared by all guarded rules:
  // the statement `x = 1;` directly in a function body reaches depth 3, one for the statement, one
  // for the assignment and one for its right side.
  explicit DepthGuard(SketchParser& parser) : parser_(parser) {
    if (parser_.depth >= MAX_NESTING_DEPTH) parser_.error(nestingMessage());
    ++parser_.depth;
  }
  ~DepthGuard() { --parser_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  SketchParser& parser_;
};

// The parameter hides the member and is empty after the move, hence `this->` throughout. An end
// token is added where it is lacking, at the position of the last token, so that errors there have
// a place. The list is therefore never empty, which peek() relies on when it computes `size() -
// 1`.
SketchParser::SketchParser(std::vector<Token> tokens) : tokens(std::move(tokens)) {
  if (this->tokens.empty() || this->tokens.back().type != TokenType::Eof) {
    Token eof;
    if (!this->tokens.empty()) {
      eof.line = this->tokens.back().line;
      eof.col = this->tokens.back().col;
    }
    this->tokens.push_back(std::move(eof));
  }
  // Every operand passes through all ten binary levels; knowing each token's level up front
  // saves comparing it against each level's operators.
  binaryLevels.resize(this->tokens.size(), 0);
  // This runs after the end token is added so that both vectors have the same length and can share
  // `pos` as index. Only punctuation gets a level; a string literal whose text is `+` keeps 0.
  for (std::size_t i = 0; i < this->tokens.size(); ++i) {
    const Token& token = this->tokens[i];
    if (token.type == TokenType::Punct) {
      binaryLevels[i] = static_cast<std::uint8_t>(binaryLevelOf(token.value));
    }
  }
}

// ---- token access ----

const Token& SketchParser::peek(std::size_t offset) const {
  // Looking past the end yields the last token again, so callers can peek ahead without a bounds
  // check.
  std::size_t last = tokens.size() - 1;
  return tokens[std::min(pos + offset, last)];
}

bool SketchParser::at(std::string_view word) const {
  const Token& token = peek();
  // The type test keeps literals out: a string containing just `}` does not close a block.
  return (token.type == TokenType::Punct || token.type == TokenType::Ident) && token.value == word;
}

// Returns the token that was current and then advances, but never beyond the last one, which is
// returned again on every further call. The reference stays valid through later parsing because
// the list is not changed after construction; many rules keep one for the node's position.
const Token& SketchParser::next() {
  const Token& token = peek();
  if (pos + 1 < tokens.size()) ++pos;
  return token;
}

const Token& SketchParser::expect(std::string_view word) {
  if (!at(word)) {
    error("expected '" + std::string(word) + "' but found '" + shown(peek()) + "'");
  }
  return next();
}

void SketchParser::error(const std::string& text) const {
  // Reports at the current token, so a rule must call this before consuming the token it objects
  // to.
  errorAt(peek(), text);
}

void SketchParser::errorAt(const Token& token, const std::string& text) const {
  throw SketchSyntaxError(token.line, token.col, text);
}

// Finds the index of the `)` that closes the `(` at `start` without moving the cursor, or -1 when
// there is none. For `f(a(b))` with `start` 1 the count goes 1, 2, 1, 0 and the result is 6.
long SketchParser::matchParen(std::size_t start) const {
  long count = 0;
  for (std::size_t i = start; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.type != TokenType::Punct) continue;
    if (token.value == "(") {
      ++count;
    } else if (token.value == ")") {
      if (--count == 0) return static_cast<long>(i);
    }
  }
  return -1;
}

// Needed besides DepthGuard because operator and postfix chains are read in loops, which deepen
// the tree without deepening the parser's recursion.
void SketchParser::checkHeight(const Expr* node, const Token& token) const {
  if (node->height > MAX_NESTING_DEPTH) errorAt(token, nestingMessage());
}

// ---- declarations ----

// program := topLevelDecl*
SketchProgram SketchParser::parseProgram() {
  // Functions and other declarations go to separate lists, each in source order; their order
  // relative to each other is not kept.
  SketchProgram program;
  while (peek().type != TokenType::Eof) {
    TopLevelDecl decl = parseTopLevelDecl();
    if (decl.isFunction) {
      program.functions.push_back(std::move(decl.function));
    } else {
      program.topLevel.push_back(decl.declaration);
    }
  }
  // The tree's nodes point into the arena, so it has to move along with the program. This leaves
  // the parser without it, hence a single use per parser.
  program.arena = std::move(arena);
  return program;
}

// topLevelDecl := qualifier* type name ( '(' ... ')' ( block | ';' ) | ('=' assignment)? ';' )
SketchParser::TopLevelDecl SketchParser::parseTopLevelDecl() {
  // The start is taken before the qualifiers, so `const int x` is located at `const`. Qualifiers
  // are then skipped and leave no trace in the tree.
  const Token& start = peek();
  while (peek().type == TokenType::Ident && isQualifier(peek().value)) next();
  if (peek().type != TokenType::Ident) {
    error("expected a type or declaration, found '" + peek().value + "'");
  }
  std::string typeWord = next().value;
  bool builtInType = isTypeKeyword(typeWord);
  if (peek().type != TokenType::Ident) error("expected a name after '" + typeWord + "'");
  std::string name = next().value;

  TopLevelDecl result;
  if (at("(")) {
    std::size_t open = pos;
    // What follows the matching `)` decides the form before anything inside is read: `void f(int
    // a) {` is a function, `Servo s(9);` an object declaration.
    long close = matchParen(open);
    if (close < 0) error("unterminated '(' after '" + name + "'");
    std::size_t after = static_cast<std::size_t>(close) + 1;
    const Token& following = tokens[std::min(after, tokens.size() - 1)];
    if (following.type == TokenType::Punct && following.value == "{") {
      result.isFunction = true;
      result.function.name = std::move(name);
      // Parameters are read by index from the token list, so the cursor can jump straight to the
      // `{` that parseBlock expects.
      result.function.params = parseParamNames(open, static_cast<std::size_t>(close));
      result.function.line = start.line;
      result.function.col = start.col;
      pos = after;
      result.function.body = parseBlock();
      return result;
    }
    // An object built with constructor arguments, or a prototype: the arguments stay unparsed.
    pos = after;
    expect(";");
    auto* decl = arena.make<ObjectDecl>(start.line, start.col);
    decl->type = std::move(typeWord);
    decl->name = std::move(name);
    result.declaration = decl;
    return result;
  }
  // Only built-in types may have an initializer, and each declaration holds one name. It is read
  // as an assignment, so a comma is not part of it and fails at the `;` check.
  if (builtInType) {
    auto* decl = arena.make<VarDecl>(start.line, start.col);
    decl->name = std::move(name);
    if (at("=")) {
      next();
      decl->init = parseAssignment();
    }
    expect(";");
    result.declaration = decl;
    return result;
  }
  expect(";");
  auto* decl = arena.make<ObjectDecl>(start.line, start.col);
  decl->type = std::move(typeWord);
  decl->name = std::move(name);
  result.declaration = decl;
  return result;
}

// Each comma-separated group between the parentheses names its parameter with its last
// identifier that is not a type word or qualifier (`const char *msg` is `msg`).
std::vector<std::string> SketchParser::parseParamNames(std::size_t open, std::size_t close) const {
  std::vector<std::string> names;
  if (close == open + 1) return names;
  const std::string* candidate = nullptr;
  // The loop includes the closing parenthesis so that the last group is stored by the same branch
  // as those ended by a comma. In `(Servo s, int n)` the candidate is first `Servo`, then replaced
  // by `s`; the result is `s`, `n`.
  for (std::size_t i = open + 1; i <= close; ++i) {
    const Token& token = tokens[i];
    bool groupEnds = i == close || (token.type == TokenType::Punct && token.value == ",");
    if (groupEnds) {
      // A group with nothing but type words and qualifiers, such as a lone `int`, names no
      // parameter. The error points at the opening parenthesis.
      if (candidate == nullptr) errorAt(tokens[open], "expected a parameter name");
      names.push_back(*candidate);
      candidate = nullptr;
      continue;
    }
    if (token.type == TokenType::Ident && !isTypeKeyword(token.value) &&
        !isQualifier(token.value)) {
      candidate = &token.value;
    }
  }
  return names;
}

// ---- statements ----

// block := '{' statement* '}'
const BlockStmt* SketchParser::parseBlock() {
  const Token& brace = expect("{");
  auto* block = arena.make<BlockStmt>(brace.line, brace.col);
  while (!at("}")) {
    // The cursor stays on the end token, so the end is tested explicitly here to give a message
    // about the block rather than about an unexpected token.
    if (peek().type == TokenType::Eof) error("unterminated block \u2014 missing '}'");
    block->body.push_back(parseStatement());
  }
  next();
  return block;
}

// statement := block | if | while | for | return | localDecl | expression ';'
const Stmt* SketchParser::parseStatement() {
  DepthGuard guard(*this);
  if (at("{")) return parseBlock();
  if (at("if")) return parseIf();
  if (at("while")) return parseWhile();
  if (at("for")) return parseFor();
  // The keyword tests must precede the declaration test: `return x;` is also two identifiers in a
  // row and would otherwise be read as declaring `x` with type `return`.
  if (at("return")) return parseReturn();
  if (isDeclarationStart()) return parseLocalDecl();
  const Token& start = peek();
  auto* stmt = arena.make<ExprStmt>(start.line, start.col);
  stmt->expr = parseExpression();
  expect(";");
  return stmt;
}

// Two identifiers in a row, after any qualifiers: `int x`, `Servo s`, `const long t`.
bool SketchParser::isDeclarationStart() const {
  // Only peeks, so the chosen rule still starts at the first qualifier. `x = 1` fails the test
  // because punctuation follows the first identifier.
  std::size_t i = 0;
  while (peek(i).type == TokenType::Ident && isQualifier(peek(i).value)) ++i;
  return peek(i).type == TokenType::Ident && peek(i + 1).type == TokenType::Ident;
}

const Stmt* SketchParser::parseLocalDecl() {
  // Shares the top-level rule, which also consumes the closing `;`. A function form is recognized
  // only by its result and then rejected.
  TopLevelDecl decl = parseTopLevelDecl();
  if (decl.isFunction) error("nested function declarations are not supported");
  return decl.declaration;
}

// if := 'if' '(' expression ')' statement ('else' statement)?
// An `else if` chain is read in a loop: its branches are siblings, not nesting.
const Stmt* SketchParser::parseIf() {
  IfStmt* first = nullptr;
  IfStmt* last = nullptr;
  while (true) {
    const Token& keyword = next();
    auto* stmt = arena.make<IfStmt>(keyword.line, keyword.col);
    expect("(");
    stmt->test = parseExpression();
    expect(")");
    // An `else` belongs to the nearest `if`: in `if (a) if (b) x; else y;` this call reads the
    // inner `if` together with its `else`.
    stmt->consequent = parseStatement();
    if (last == nullptr) {
      first = stmt;
    } else {
      // Links each further `if` to the one before it. For `if (a) x; else if (b) y; else z;` the
      // `b` node becomes the alternate of the `a` node, and `z` that of the `b` node; `first`
      // stays the head that is returned.
      last->alternate = stmt;
    }
    last = stmt;
    if (!at("else")) break;
    next();
    if (!at("if")) {
      last->alternate = parseStatement();
      break;
    }
  }
  return first;
}

// while := 'while' '(' expression ')' statement
const Stmt* SketchParser::parseWhile() {
  const Token& keyword = next();
  auto* stmt = arena.make<WhileStmt>(keyword.line, keyword.col);
  expect("(");
  stmt->test = parseExpression();
  expect(")");
  stmt->body = parseStatement();
  return stmt;
}

// for := 'for' '(' (';' | localDecl | expression ';') expression? ';' expression? ')' statement
const Stmt* SketchParser::parseFor() {
  const Token& keyword = next();
  auto* stmt = arena.make<ForStmt>(keyword.line, keyword.col);
  expect("(");
  // Each branch consumes the first `;` itself, parseLocalDecl doing so inside the declaration
  // rule. Clauses left out, as in `for (;;)`, leave their fields as the node was created.
  if (at(";")) {
    next();
  } else if (isDeclarationStart()) {
    stmt->init = parseLocalDecl();
  } else {
    const Token& start = peek();
    auto* init = arena.make<ExprStmt>(start.line, start.col);
    init->expr = parseExpression();
    expect(";");
    stmt->init = init;
  }
  if (!at(";")) stmt->test = parseExpression();
  expect(";");
  if (!at(")")) stmt->update = parseExpression();
  expect(")");
  stmt->body = parseStatement();
  return stmt;
}

// return := 'return' expression? ';'
const Stmt* SketchParser::parseReturn() {
  const Token& keyword = next();
  auto* stmt = arena.make<ReturnStmt>(keyword.line, keyword.col);
  if (!at(";")) stmt->argument = parseExpression();
  expect(";");
  return stmt;
}

// ---- expressions ----

const Expr* SketchParser::parseExpression() {
  return parseAssignment();
}

// assignment := conditional (assignOp assignment)?      right to left
const Expr* SketchParser::parseAssignment() {
  DepthGuard guard(*this);
  // The left side is parsed before it is known whether an assignment follows. Whatever expression
  // comes back is accepted as target; whether it can be assigned to is not decided here.
  const Expr* target = parseConditional();
  const Token& op = peek();
  if (op.type != TokenType::Punct || !isAssignmentOperator(op.value)) return target;
  next();
  auto* node = arena.make<AssignExpr>(op.line, op.col);
  node->op = op.value;
  node->target = target;
  // Recursion on the right side makes the operator group to the right: `a = b += 2` becomes `a =
  // (b += 2)`.
  node->value = parseAssignment();
  node->height = 1 + std::max(target->height, node->value->height);
  checkHeight(node, op);
  return node;
}

// conditional := logicalOr ('?' assignment ':' assignment)?
const Expr* SketchParser::parseConditional() {
  const Expr* test = parseLogicalOr();
  if (!at("?")) return test;
  const Token& question = next();
  auto* node = arena.make<ConditionalExpr>(question.line, question.col);
  node->test = test;
  node->consequent = parseAssignment();
  expect(":");
  // Reading the last branch as an assignment groups chains to the right: `a ? b : c ? d : e`
  // becomes `a ? b : (c ? d : e)`.
  node->alternate = parseAssignment();
  node->height = 1 + std::max({test->height, node->consequent->height, node->alternate->height});
  checkHeight(node, question);
  return node;
}

// level := tighter (op tighter)*      left to right; `&&` and `||` make "logical" nodes
const Expr* SketchParser::parseBinary(int level) {
  // Operands come from the next tighter level, which gives precedence: for `a + b * c`, level 11
  // reads `a`, takes `+`, and its right operand is the whole `b * c` from level 12. The loop folds
  // equal levels to the left, so `a - b - c` is `(a - b) - c`.
  auto tighter = [&]() {
    return level == LAST_BINARY_LEVEL ? parseUnary() : parseBinary(level + 1);
  };
  const Expr* left = tighter();
  while (binaryLevels[std::min(pos, tokens.size() - 1)] == level) {
    const Token& op = next();
    const Expr* right = tighter();
    // The left operand continues the chain: `1 + 1 + ... + 1` is flat, however long.
    int height = std::max(left->height, 1 + right->height);
    Expr* combined = nullptr;
    // Levels 3 and 4, `||` and `&&`, get their own node type because their right operand is
    // evaluated only when the left one does not settle the result.
    if (level <= FIRST_BINARY_LEVEL + 1) {
      auto* node = arena.make<LogicalExpr>(op.line, op.col);
      node->op = op.value;
      node->left = left;
      node->right = right;
      combined = node;
    } else {
      auto* node = arena.make<BinaryExpr>(op.line, op.col);
      node->op = op.value;
      node->left = left;
      node->right = right;
      combined = node;
    }
    combined->height = height;
    checkHeight(combined, op);
    left = combined;
  }
  return left;
}

const Expr* SketchParser::parseLogicalOr() {
  return parseBinary(3);
}

// unary := prefixOp unary | postfix
const Expr* SketchParser::parseUnary() {
  const Token& op = peek();
  if (op.type != TokenType::Punct || !contains(PREFIX_OPERATORS, op.value)) return parsePostfix();
  // The guard comes after the early return, so operands without a prefix operator use up no depth.
  // The operand recursion takes in postfix parts first: `-a.b` is `-(a.b)`.
  DepthGuard guard(*this);
  next();
  auto* node = arena.make<UnaryExpr>(op.line, op.col);
  node->op = op.value;
  node->prefix = true;
  node->argument = parseUnary();
  node->height = 1 + node->argument->height;
  checkHeight(node, op);
  return node;
}

// postfix := primary ('.' name | '(' (assignment (',' assignment)*)? ')' | '++' | '--')*
const Expr* SketchParser::parsePostfix() {
  const Expr* expr = parsePrimary();
  while (true) {
    const Token& op = peek();
    if (op.type != TokenType::Punct) return expr;
    Expr* combined = nullptr;
    if (op.value == ".") {
      next();
      if (peek().type != TokenType::Ident) errorAt(peek(1), "expected a property name after '.'");
      auto* node = arena.make<MemberExpr>(op.line, op.col);
      node->object = expr;
      node->property = next().value;
      node->height = 1 + expr->height;
      combined = node;
    } else if (op.value == "(") {
      next();
      auto* node = arena.make<CallExpr>(op.line, op.col);
      node->callee = expr;
      // The height covers the callee and the tallest argument, as both hang below the call node.
      int height = expr->height;
      if (!at(")")) {
        while (true) {
          const Expr* arg = parseAssignment();
          height = std::max(height, arg->height);
          node->args.push_back(arg);
          // After a comma another argument is required; `f(a,)` fails in parsePrimary at the `)`.
          if (!at(",")) break;
          next();
        }
      }
      expect(")");
      node->height = 1 + height;
      combined = node;
    } else if (op.value == "++" || op.value == "--") {
      next();
      auto* node = arena.make<UnaryExpr>(op.line, op.col);
      node->op = op.value;
      node->prefix = false;
      node->argument = expr;
      node->height = 1 + expr->height;
      combined = node;
    } else {
      return expr;
    }
    checkHeight(combined, op);
    // The node just built becomes the operand of the next suffix, so `a.b(c)++` nests as member,
    // call, increment, from the inside out.
    expr = combined;
  }
}

// primary := number | string | identifier | '(' expression ')'
const Expr* SketchParser::parsePrimary() {
  const Token& token = peek();
  switch (token.type) {
    case TokenType::Num: {
      next();
      auto* node = arena.make<NumExpr>(token.line, token.col);
      node->value = numberTokenValue(token.value);
      return node;
    }
    case TokenType::Str: {
      next();
      auto* node = arena.make<StrExpr>(token.line, token.col);
      node->value = token.value;
      return node;
    }
    case TokenType::Ident: {
      next();
      auto* node = arena.make<IdentExpr>(token.line, token.col);
      node->name = token.value;
      return node;
    }
    case TokenType::Punct:
    case TokenType::Eof:
      break;
  }
  if (!at("(")) error("unexpected token '" + shown(token) + "'");
  next();
  const Expr* inner = parseExpression();
  expect(")");
  // Parentheses leave no node; grouping survives only in the tree's shape. Their nesting is still
  // bounded, because each pair passes through parseAssignment and its guard.
  return inner;
}

SketchProgram parseSketch(std::string_view code) {
  // The parser is a temporary that ends with this statement; the returned program stays usable
  // because parseProgram moved the arena into it.
  return SketchParser(tokenizeSketch(preprocessSketch(code))).parseProgram();
}

}  // namespace sparkbench
