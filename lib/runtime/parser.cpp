/*
 * Turns sketch source text into a SketchProgram by recursive descent over a token list. The text
 * is preprocessed and tokenized, then the rule methods read from one shared cursor, `pos`, and
 * return nodes allocated in `arena`; a rule starts with the cursor on its first token and leaves
 * it just past its last. Struct and enum names met on the way go into `typeNames`, which changes
 * how later tokens are read, so the order of parsing matters. The first syntax error throws and
 * ends the parse. parseProgram moves the arena and the structs into its result, so one parser
 * object serves one parse.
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

// Used in error messages, where a token with empty text would otherwise show up as a bare pair of
// quotes.
std::string shown(const Token& token) {
  return token.value.empty() ? "<end of input>" : token.value;
}

// Binary operator levels, loosest first: 3 `||`, 4 `&&`, 5 `|`, 6 `^`, 7 `&`, 8 `==` `!=`,
// 9 `<` `>` `<=` `>=`, 10 `<<` `>>`, 11 `+` `-`, 12 `*` `/` `%`; 0 for any other token text.
constexpr int FIRST_BINARY_LEVEL = 3;
// At this level parseBinary hands over to parseUnary, so a tighter level added to binaryLevelOf
// also needs this raised.
constexpr int LAST_BINARY_LEVEL = 12;
// Assignment operators must yield 0: in `a += 1` the `+=` stops every binary loop, and
// parseAssignment then finds it under the cursor.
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

// `-`, `+` and `&` are binary operators too; position decides, since parseUnary looks here only
// where an operand must start. `*` is not listed, so `*p` in that position reaches parsePrimary
// and is reported as an unexpected token.
constexpr std::array<std::string_view, 7> PREFIX_OPERATORS = {"!", "-", "+", "&", "++", "--", "~"};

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
  explicit DepthGuard(SketchParser& parser) : parser_(parser) {
    // The check comes before the increment because error() throws: the guard is then never fully
    // constructed, its destructor does not run, and `depth` stays balanced.
    if (parser_.depth >= MAX_NESTING_DEPTH) parser_.error(nestingMessage());
    ++parser_.depth;
  }
  ~DepthGuard() { --parser_.depth; }
  // A copied guard would lower `depth` twice for one increment.
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  SketchParser& parser_;
};

SketchParser::SketchParser(std::vector<Token> tokens) : tokens(std::move(tokens)) {
  // Ensures the list ends with an Eof token, which peek(), next() and the loops that test for Eof
  // depend on. The added token takes the position of the last real one, so errors at the end of
  // input still point into the sketch. The parameter has the same name and is already moved from,
  // hence `this->`.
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
  for (std::size_t i = 0; i < this->tokens.size(); ++i) {
    const Token& token = this->tokens[i];
    // Only punctuation gets a level; a string literal whose text is `+` keeps 0 and is not
    // mistaken for an operator.
    if (token.type == TokenType::Punct) {
      binaryLevels[i] = static_cast<std::uint8_t>(binaryLevelOf(token.value));
    }
  }
}

// ---- token access ----

const Token& SketchParser::peek(std::size_t offset) const {
  // Looking past the end gives the final Eof token, so callers can look ahead freely without
  // checking bounds. With 4 tokens, `pos` 3 and offset 2, the index is min(5, 3) = 3.
  std::size_t last = tokens.size() - 1;
  return tokens[std::min(pos + offset, last)];
}

bool SketchParser::at(std::string_view word) const {
  // The type is tested as well as the text, so a string literal containing `if` or `;` never
  // matches a keyword or a delimiter.
  const Token& token = peek();
  return (token.type == TokenType::Punct || token.type == TokenType::Ident) && token.value == word;
}

const Token& SketchParser::next() {
  const Token& token = peek();
  // The cursor stops on the last token, so repeated calls at the end keep returning Eof. The
  // returned reference stays valid after the cursor moves, because `tokens` is not changed once
  // the constructor is done; the rule methods hold such references while they parse further.
  if (pos + 1 < tokens.size()) ++pos;
  return token;
}

const Token& SketchParser::expect(std::string_view word) {
  if (!at(word)) {
    // A ';' left out at the end of a line is reported there, not at the next line's start.
    if (word == ";" && pos > 0 && peek().line > tokens[pos - 1].line) {
      errorAt(tokens[pos - 1], "missing ';' at the end of this line");
    }
    error("expected '" + std::string(word) + "' but found '" + shown(peek()) + "'");
  }
  return next();
}

void SketchParser::error(const std::string& text) const {
  errorAt(peek(), text);
}

void SketchParser::errorAt(const Token& token, const std::string& text) const {
  // Always throws, so code after a call to error() or errorAt() can assume that the check before
  // it passed.
  throw SketchSyntaxError(token.line, token.col, text);
}

long SketchParser::matchParen(std::size_t start) const {
  // Looks ahead without moving the cursor; `start` must be the index of a `(`. For `( a ( b ) )`
  // the count runs 1, 2, 1, 0 and the result is index 5. When the parentheses never balance the
  // result is -1, which callers must test before using it as an index.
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

void SketchParser::checkHeight(const Expr* node, const Token& token) const {
  // Complements DepthGuard, which sees only recursion. Chains such as `a.b.c.d` are built in a
  // loop and use no parser depth, yet each link makes the tree taller for code that walks it
  // recursively.
  if (node->height > MAX_NESTING_DEPTH) errorAt(token, nestingMessage());
}

// ---- declarations ----

// program := topLevelDecl*
SketchProgram SketchParser::parseProgram() {
  SketchProgram program;
  while (peek().type != TokenType::Eof) {
    TopLevelDecl decl = parseTopLevelDecl();
    // Groups are flattened, so `int a, b;` puts two separate entries in `topLevel`. A bare struct
    // definition yields no declaration at all and shows up only in `structs`.
    if (decl.isFunction) {
      program.functions.push_back(std::move(decl.function));
    } else if (decl.declaration != nullptr && decl.declaration->kind == NodeKind::DeclGroup) {
      for (const Stmt* d : as<DeclGroup>(*decl.declaration).decls) program.topLevel.push_back(d);
    } else if (decl.declaration != nullptr) {
      program.topLevel.push_back(decl.declaration);
    }
  }
  // Structs defined inside functions are in this list too, since local declarations use the same
  // parsing methods.
  program.structs = std::move(structs);
  // The statements and expressions collected above are plain pointers into the arena, so it has to
  // travel with the program.
  program.arena = std::move(arena);
  return program;
}

bool SketchParser::isKnownType(std::string_view word) const {
  // The answer depends on what has been parsed so far: a struct or enum name counts only after its
  // definition has been read.
  return isTypeKeyword(word) || contains(EXTRA_TYPE_WORDS, word) || typeNames.count(word) > 0;
}

// topLevelDecl := qualifier* ( structOrEnum | type ('*' | '&')* name
//                 ( '(' ... ')' ( block | ';' ) | declarator-rest (',' declarator)* ';' ) )
SketchParser::TopLevelDecl SketchParser::parseTopLevelDecl() {
  // Declarations are positioned at this token, so qualifiers in front of the type are included.
  const Token& start = peek();
  bool isStatic = false;
  bool isUnsigned = false;
  while (peek().type == TokenType::Ident && isQualifier(peek().value)) {
    isStatic = isStatic || peek().value == "static";
    isUnsigned = isUnsigned || peek().value == "unsigned";
    next();
  }
  TopLevelDecl result;
  if (at("struct") || at("enum") || at("typedef")) {
    result.declaration = parseStructOrEnum(start, isStatic);
    return result;
  }
  if (peek().type != TokenType::Ident) {
    error("expected a type or declaration, found '" + peek().value + "'");
  }
  std::string typeWord;
  // `unsigned x` is an unsigned int; `long long`, `long int` and `unsigned char` are one type.
  if (isUnsigned && peek(1).type == TokenType::Punct &&
      (peek(1).value == "=" || peek(1).value == ";" || peek(1).value == "," ||
       peek(1).value == "[")) {
    // Here the cursor is already on the variable's name, because `unsigned` was consumed as a
    // qualifier. Nothing is read, so that the name is still there for the code below.
    typeWord = "unsigned";
  } else {
    typeWord = next().value;
    // `long long int n` keeps the type `long`, while `long double d` becomes `double`, which also
    // ends the loop.
    while ((typeWord == "long" || typeWord == "short") &&
           (at("long") || at("int") || at("double"))) {
      if (at("double")) typeWord = "double";
      next();
    }
    if (isUnsigned && typeWord == "char") typeWord = "byte";
  }
  // Despite its name this is also true for structs and enums defined earlier, so their variables
  // become VarDecl nodes with initializers and comma lists rather than ObjectDecl nodes. Pointer
  // and reference marks are skipped and leave no trace in the type.
  const bool builtInType = isKnownType(typeWord) || typeWord == "unsigned";
  while (builtInType && (at("*") || at("&"))) next();
  if (peek().type != TokenType::Ident) error("expected a name after '" + typeWord + "'");
  const Token& nameToken = peek();
  std::string name = next().value;

  if (at("(")) {
    // A definition, a value and a prototype all start with `name (`. Finding the matching `)`
    // first lets the token after it decide: a `{` there means a function with a body.
    std::size_t open = pos;
    long close = matchParen(open);
    if (close < 0) error("unterminated '(' after '" + name + "'");
    std::size_t after = static_cast<std::size_t>(close) + 1;
    const Token& following = tokens[std::min(after, tokens.size() - 1)];
    if (following.type == TokenType::Punct && following.value == "{") {
      result.isFunction = true;
      result.function.name = std::move(name);
      // Parameters are read by index range and do not move the cursor, so `pos` has to be set past
      // the `)` before the body is parsed.
      result.function.params = parseParamNames(open, static_cast<std::size_t>(close));
      result.function.line = start.line;
      result.function.col = start.col;
      pos = after;
      result.function.body = parseBlock();
      return result;
    }
    // A value of a built-in type made by a constructor, `String s("hi");` or `int n(5);`: a
    // declaration with that value. A prototype names types in its parentheses.
    const Token& first = peek(1);
    // `int f()` and `int f(int a)` count as prototypes, `int n(5)` and `int n(x)` as values,
    // provided `x` is not a known type or qualifier.
    const bool prototype = first.type != TokenType::Ident
                               ? first.type == TokenType::Punct && first.value == ")"
                               : isKnownType(first.value) || isQualifier(first.value);
    if (builtInType && typeWord != "void" && !prototype) {
      const Token& paren = next();
      // Builds the same tree as the expression `String("hi")`, so `String s("hi");` is equal to
      // `String s = String("hi");`. For other types only the first argument is used from it.
      auto* call = arena.make<CallExpr>(paren.line, paren.col);
      auto* callee = arena.make<IdentExpr>(nameToken.line, nameToken.col);
      callee->name = "String";
      call->callee = callee;
      int height = 1;
      while (true) {
        const Expr* arg = parseAssignment();
        height = std::max(height, arg->height);
        call->args.push_back(arg);
        if (!at(",")) break;
        next();
      }
      expect(")");
      call->height = 1 + height;
      Declarator d;
      d.at = &nameToken;
      d.name = std::move(name);
      // Other types take the first argument as it is: declared types change no value.
      d.init = typeWord == "String" ? call : call->args.front();
      result.declaration = finishVarDecls(start, typeWord, std::move(d), isStatic);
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
  if (builtInType) {
    // The name was consumed by exactly one next(), so one step back lands on it again.
    --pos;  // back to the name: the declarator reads it
    (void)nameToken;
    result.declaration = finishVarDecls(start, typeWord, parseDeclarator(), isStatic);
    return result;
  }
  if (at("[")) {
    // An array of library objects: `Servo servos[3];`.
    --pos;
    result.declaration = finishVarDecls(start, typeWord, parseDeclarator(), isStatic);
    return result;
  }
  // A type word unknown to the parser is taken to name a library object, recorded by type and name
  // alone.
  expect(";");
  auto* decl = arena.make<ObjectDecl>(start.line, start.col);
  decl->type = std::move(typeWord);
  decl->name = std::move(name);
  result.declaration = decl;
  return result;
}

// declarator := name ('[' expression? ']')* ('=' initializer)?
SketchParser::Declarator SketchParser::parseDeclarator() {
  while (at("*") || at("&")) next();
  if (peek().type != TokenType::Ident) error("expected a name to declare");
  Declarator d;
  // Points into `tokens`, so that finishVarDecls can later give this variable its own position.
  d.at = &peek();
  d.name = next().value;
  while (at("[")) {
    next();
    // Empty brackets are stored as a null dimension: `int a[][3]` gives a null followed by the
    // expression 3. Code that reads `dims` has to handle the null.
    d.dims.push_back(at("]") ? nullptr : parseExpression());
    expect("]");
  }
  if (at("=")) {
    next();
    d.init = parseInitializer();
  }
  return d;
}

// initializer := '{' (initializer (',' initializer)* ','?)? '}' | assignment
const Expr* SketchParser::parseInitializer() {
  // Values are read with parseAssignment, which stops at a comma, so the comma is left to separate
  // list items or the next declarator.
  if (!at("{")) return parseAssignment();
  DepthGuard guard(*this);
  const Token& brace = next();
  auto* list = arena.make<InitListExpr>(brace.line, brace.col);
  // An empty list has height 1. If plain items have height 1, `{1, {2, 3}}` gives 2 for the inner
  // list and 3 for the outer one.
  int height = 1;
  while (!at("}")) {
    if (peek().type == TokenType::Eof)
      errorAt(brace, "this list of values is never closed with '}'");
    const Expr* item = parseInitializer();
    height = std::max(height, item->height + 1);
    list->items.push_back(item);
    // After a comma the loop tests for `}` again, which is what lets `{1, 2,}` end with a comma.
    // Without a comma the list has to close, and expect() reports anything else.
    if (!at(",")) break;
    next();
  }
  expect("}");
  list->height = height;
  checkHeight(list, brace);
  return list;
}

// The first declarator is read; the others follow after commas, then the ';'.
const Stmt* SketchParser::finishVarDecls(const Token& start, const std::string& type,
                                         Declarator first, bool isStatic) {
  std::vector<Declarator> declarators;
  declarators.push_back(std::move(first));
  while (at(",")) {
    next();
    declarators.push_back(parseDeclarator());
  }
  expect(";");
  std::vector<const Stmt*> decls;
  for (Declarator& d : declarators) {
    // `decls` is still empty for the first variable, which is placed at the start of the
    // declaration; in `int a, b;` that is `int` for `a`, but the name itself for `b`.
    const Token& where = decls.empty() ? start : *d.at;
    auto* decl = arena.make<VarDecl>(where.line, where.col);
    decl->name = std::move(d.name);
    decl->type = type;
    decl->dims = std::move(d.dims);
    decl->init = d.init;
    decl->isStatic = isStatic;
    decls.push_back(decl);
  }
  // A single variable is returned unwrapped, so callers must be ready for either a VarDecl or a
  // DeclGroup.
  if (decls.size() == 1) return decls.front();
  auto* group = arena.make<DeclGroup>(start.line, start.col);
  group->decls = std::move(decls);
  return group;
}

// structOrEnum := 'typedef'? ('struct' | 'enum') name? ('{' ... '}')? name? declarators? ';'
const Stmt* SketchParser::parseStructOrEnum(const Token& start, bool isStatic) {
  // Returns whatever the definition leaves to be executed: the constants of an enum, any variables
  // declared with it, or null for a bare struct, whose effect is limited to `structs` and
  // `typeNames`.
  const bool isTypedef = at("typedef");
  if (isTypedef) next();
  if (!at("struct") && !at("enum")) error("expected 'struct' or 'enum' after 'typedef'");
  const bool isEnum = next().value == "enum";
  // `enum class` is read like a plain `enum`: its constants are declared under their bare names.
  if (isEnum && at("class")) next();
  std::string tag;
  if (peek().type == TokenType::Ident) tag = next().value;
  const Stmt* values = nullptr;
  std::string typeName = tag;
  if (at("{")) {
    if (isEnum) {
      values = parseEnumBody(start);
    } else {
      StructDef def;
      def.name = tag;
      def.line = start.line;
      parseStructBody(def);
      // In `typedef struct Node { ... } Item;` the struct is recorded as `Item`, and a copy named
      // `Node` is added below so that both names can be used. The name is only peeked at here; the
      // typedef branch further down consumes it.
      if (isTypedef && peek().type == TokenType::Ident) def.name = peek().value;
      if (def.name.empty()) error("a struct needs a name");
      typeName = def.name;
      // Registering the name after the body is enough even for a struct that refers to itself,
      // because parseStructBody accepts any identifier as a field type.
      typeNames.insert(def.name);
      if (!tag.empty()) typeNames.insert(tag);
      structs.push_back(std::move(def));
      if (!tag.empty() && tag != structs.back().name) {
        StructDef alias = structs.back();
        alias.name = tag;
        structs.push_back(std::move(alias));
      }
    }
  } else if (tag.empty()) {
    error("expected a name after '" + std::string(isEnum ? "enum" : "struct") + "'");
  }
  if (isEnum) {
    if (isTypedef && peek().type == TokenType::Ident) typeName = peek().value;
    // Both names are registered so that a later `Mode m = B;` follows the ordinary variable path.
    // An anonymous enum leaves them empty, and then nothing is added.
    if (!tag.empty()) typeNames.insert(tag);
    if (!typeName.empty()) typeNames.insert(typeName);
  }
  if (isTypedef) {
    if (peek().type == TokenType::Ident) next();
    expect(";");
    return values;
  }
  if (at(";")) {
    next();
    return values;
  }
  // Variables declared with the definition: `struct Point { ... } a, b;`, `enum Mode m;`.
  const Stmt* vars = finishVarDecls(start, isEnum ? "int" : typeName, parseDeclarator(), isStatic);
  if (values == nullptr) return vars;
  // The constants come before the variables because an initializer may use them: `enum Mode { A, B
  // } m = B;` becomes the declarations `A`, `B`, `m`, in that order. Inner groups are unpacked so
  // the result is one level deep.
  auto* group = arena.make<DeclGroup>(start.line, start.col);
  for (const Stmt* d : {values, vars}) {
    if (d->kind == NodeKind::DeclGroup) {
      for (const Stmt* inner : as<DeclGroup>(*d).decls) group->decls.push_back(inner);
    } else {
      group->decls.push_back(d);
    }
  }
  return group;
}

// enumBody := '{' (name ('=' number)? (',' name ('=' number)?)* ','?)? '}'
// Each name becomes a whole-number constant: 0, 1, ... or one more than the name before it.
const Stmt* SketchParser::parseEnumBody(const Token& start) {
  const Token& brace = expect("{");
  auto* group = arena.make<DeclGroup>(start.line, start.col);
  // Holds the value for the next name. `{ A, B = 5, C }` gives 0, then 5, then 6.
  double value = 0;
  while (!at("}")) {
    if (peek().type != TokenType::Ident) error("expected a name in the list of 'enum' values");
    const Token& nameToken = next();
    if (at("=")) {
      next();
      double sign = 1;
      while (at("-") || at("+")) sign *= next().value == "-" ? -1 : 1;
      // Only a number literal after optional signs is accepted, so `B = A` is an error even if `A`
      // is already defined.
      if (peek().type != TokenType::Num) error("an 'enum' value must be a whole number");
      value = sign * numberTokenValue(next().value);
    }
    // A constant is an ordinary `int` variable with a number as its initializer; the tree has no
    // special node for it.
    auto* decl = arena.make<VarDecl>(nameToken.line, nameToken.col);
    decl->name = nameToken.value;
    decl->type = "int";
    auto* num = arena.make<NumExpr>(nameToken.line, nameToken.col);
    num->value = value;
    decl->init = num;
    group->decls.push_back(decl);
    value += 1;
    if (!at(",")) break;
    next();
  }
  // Reported at the opening brace, where expect() would have pointed at the token that stopped the
  // loop.
  if (!at("}")) errorAt(brace, "the list of 'enum' values is not closed with '}'");
  next();
  return group;
}

// structBody := '{' (qualifier* type declarator (',' declarator)* ';')* '}'
void SketchParser::parseStructBody(StructDef& def) {
  // Fills in the fields only; the caller has already set the name and line.
  const Token& brace = expect("{");
  while (!at("}")) {
    if (peek().type == TokenType::Eof) errorAt(brace, "the '{' of this struct is never closed");
    while (peek().type == TokenType::Ident && isQualifier(peek().value)) next();
    if (at("struct")) next();
    if (peek().type != TokenType::Ident) error("expected a field of the struct");
    std::string type = next().value;
    while ((type == "long" || type == "short") && (at("long") || at("int"))) next();
    while (true) {
      // parseDeclarator skips `*` and `&` for each name separately, so `Node *next, *prev;` yields
      // two fields of type `Node`.
      Declarator d = parseDeclarator();
      def.fields.push_back({d.name, type, d.dims, d.init});
      if (!at(",")) break;
      next();
    }
    expect(";");
  }
  next();
}

// Each comma-separated group between the parentheses names its parameter with its last
// identifier that is not a type word or qualifier (`const char *msg` is `msg`).
std::vector<std::string> SketchParser::parseParamNames(std::size_t open, std::size_t close) const {
  std::vector<std::string> names;
  // Nothing between the parentheses means no parameters; without this the empty group would be
  // reported as lacking a name.
  if (close == open + 1) return names;
  const std::string* candidate = nullptr;
  for (std::size_t i = open + 1; i <= close; ++i) {
    const Token& token = tokens[i];
    // The closing parenthesis ends the last group just as a comma ends the others, so `(const char
    // *msg, int n)` gives `msg`, then `n`.
    bool groupEnds = i == close || (token.type == TokenType::Punct && token.value == ",");
    if (groupEnds) {
      if (candidate == nullptr) errorAt(tokens[open], "expected a parameter name");
      names.push_back(*candidate);
      candidate = nullptr;
      continue;
    }
    // Struct names are not filtered out here and need not be: in `Point p` the candidate is first
    // `Point` and is then replaced by `p`.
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
  // Records the brace's token index for unclosedBlock; it is removed only once the matching `}`
  // has been read.
  openBraces.push_back(pos);
  const Token& brace = expect("{");
  auto* block = arena.make<BlockStmt>(brace.line, brace.col);
  while (!at("}")) {
    // Tested before each statement, since parseStatement would otherwise complain about an
    // unexpected end of input instead of naming the brace.
    if (peek().type == TokenType::Eof) unclosedBlock(brace);
    block->body.push_back(parseStatement());
  }
  next();
  openBraces.pop_back();
  return block;
}

// A '}' left out: the '{' it leaves open. The braces pair up as written, so the one found open
// is often an outer one; the lines' indentation tells which '{' lost its '}': a '}' that starts
// its line closes the innermost open '{' whose line is indented no deeper, and those it passes
// over are the ones never closed.
void SketchParser::unclosedBlock(const Token& fallback) const {
  std::vector<int> indentByLine(static_cast<std::size_t>(tokens.back().line) + 1, 0);
  // Going backwards makes the first token on a line the last to write, so each entry ends up as
  // the column where that line starts.
  for (std::size_t i = tokens.size(); i-- > 0;) {
    indentByLine[static_cast<std::size_t>(tokens[i].line)] = tokens[i].col;
  }
  auto indentOf = [&](std::size_t index) {
    return indentByLine[static_cast<std::size_t>(tokens[index].line)];
  };
  std::vector<std::size_t> open;
  std::size_t lost = tokens.size();
  // Braces at or after the cursor are not considered, only what has been read up to the error.
  const std::size_t end = std::min(pos, tokens.size() - 1);
  for (std::size_t i = 0; i < end; ++i) {
    const Token& t = tokens[i];
    if (t.type != TokenType::Punct) continue;
    if (t.value == "{") {
      open.push_back(i);
    } else if (t.value == "}" && !open.empty()) {
      const bool startsLine = i == 0 || tokens[i - 1].line != t.line;
      if (startsLine) {
        // Suppose `void loop() {` starts at column 1, `if (x) {` below it at column 3, and the
        // last line is a `}` at column 1. Since 3 > 1, the brace of the `if` is recorded as lost
        // and popped, and the `}` closes `loop`. The outermost entry is never passed over, so one
        // is always left for the final pop.
        while (open.size() > 1 && indentOf(open.back()) > t.col) {
          // Of several lost braces the one on the earliest line is kept.
          if (lost == tokens.size() || tokens[open.back()].line < tokens[lost].line) {
            lost = open.back();
          }
          open.pop_back();
        }
      }
      open.pop_back();
    }
  }
  // When the indentation reveals nothing, the blame falls on the outermost brace the parser still
  // has open, or on the caller's token if there is none.
  const Token& brace = lost < tokens.size()
                           ? tokens[lost]
                           : (openBraces.empty() ? fallback : tokens[openBraces.front()]);
  errorAt(brace, "the '{' on line " + std::to_string(brace.line) +
                     " is never closed \u2014 add a '}' where its block ends");
}

// statement := block | if | while | for | return | localDecl | expression ';'
const Stmt* SketchParser::parseStatement() {
  // Nested blocks, loops and branches all read their bodies through this method, so this one guard
  // limits how deeply statements can nest.
  DepthGuard guard(*this);
  if (at("{")) return parseBlock();
  if (at("if")) return parseIf();
  if (at("while")) return parseWhile();
  if (at("for")) return parseFor();
  // The keyword tests have to come before isDeclarationStart(), because `return x;` is two
  // identifiers in a row and would otherwise be read as a variable `x` of type `return`.
  if (at("return")) return parseReturn();
  if (at("switch")) return parseSwitch();
  if (at("do")) return parseDoWhile();
  if (at("break") || at("continue")) {
    const Token& keyword = next();
    expect(";");
    if (keyword.value == "break") return arena.make<BreakStmt>(keyword.line, keyword.col);
    return arena.make<ContinueStmt>(keyword.line, keyword.col);
  }
  if (at(";")) {
    // An empty statement, as in `for (;;);`.
    const Token& semicolon = next();
    return arena.make<BlockStmt>(semicolon.line, semicolon.col);
  }
  // parseSwitch consumes the labels directly inside its braces, so one that arrives here stands
  // outside a switch or inside a nested statement.
  if (at("case") || at("default")) error("'" + peek().value + "' belongs inside a 'switch'");
  if (at("struct") || at("enum") || at("typedef")) return parseLocalDecl();
  if (isDeclarationStart()) return parseLocalDecl();
  const Token& start = peek();
  auto* stmt = arena.make<ExprStmt>(start.line, start.col);
  stmt->expr = parseExpression();
  expect(";");
  return stmt;
}

// Two identifiers in a row, after any qualifiers: `int x`, `Servo s`, `const long t`.
bool SketchParser::isDeclarationStart() const {
  std::size_t i = 0;
  while (peek(i).type == TokenType::Ident && isQualifier(peek(i).value)) ++i;
  if (peek(i).type != TokenType::Ident) return false;
  if (peek(i + 1).type == TokenType::Ident) return true;
  // `char *name = ...` and `unsigned count = 0;`
  const Token& after = peek(i + 1);
  if (after.type != TokenType::Punct) return false;
  // The known type is what separates `char *name` from the product `a * b`, which has the same
  // token shape.
  if (isKnownType(peek(i).value) && (after.value == "*" || after.value == "&")) {
    return peek(i + 2).type == TokenType::Ident;
  }
  // In `unsigned count = 0;` the loop above has skipped `unsigned` as a qualifier, so `i` is
  // already at the name.
  return i > 0 && peek(i - 1).value == "unsigned" &&
         (after.value == "=" || after.value == ";" || after.value == "[" || after.value == ",");
}

const Stmt* SketchParser::parseLocalDecl() {
  const Token& start = peek();
  TopLevelDecl decl = parseTopLevelDecl();
  // The inner function's body has been fully parsed by now, so unclosedBlock also takes its braces
  // into account.
  if (decl.isFunction) {
    // A function inside a function: almost always a '}' left out before it.
    if (!openBraces.empty()) unclosedBlock(start);
    error("nested function declarations are not supported");
  }
  // A bare struct definition has nothing to run; an empty block stands in for it, so statement
  // lists never receive a null from here.
  if (decl.declaration == nullptr) return arena.make<BlockStmt>(start.line, start.col);
  return decl.declaration;
}

// switch := 'switch' '(' expression ')' '{' (('case' expression | 'default') ':' statement*)* '}'
const Stmt* SketchParser::parseSwitch() {
  const Token& keyword = next();
  auto* stmt = arena.make<SwitchStmt>(keyword.line, keyword.col);
  expect("(");
  stmt->test = parseExpression();
  expect(")");
  openBraces.push_back(pos);
  const Token& brace = expect("{");
  while (!at("}")) {
    if (peek().type == TokenType::Eof) unclosedBlock(brace);
    if (at("case") || at("default")) {
      const Token& label = next();
      SwitchStmt::Case c;
      c.line = label.line;
      // parseConditional leaves the label's `:` alone, as it takes a colon only after a `?`. For
      // `default` the value stays unset.
      if (label.value == "case") c.value = parseConditional();
      expect(":");
      // Each label opens its own case, so `case 1: case 2: f();` gives a first case with an empty
      // body and a second one holding the call. Fall-through is expressed by this order.
      stmt->cases.push_back(std::move(c));
      continue;
    }
    // Also protects the back() call below, which is undefined on an empty list.
    if (stmt->cases.empty()) error("a 'switch' block starts with 'case' or 'default'");
    stmt->cases.back().body.push_back(parseStatement());
  }
  next();
  openBraces.pop_back();
  return stmt;
}

// doWhile := 'do' statement 'while' '(' expression ')' ';'
const Stmt* SketchParser::parseDoWhile() {
  const Token& keyword = next();
  auto* stmt = arena.make<DoWhileStmt>(keyword.line, keyword.col);
  stmt->body = parseStatement();
  expect("while");
  expect("(");
  stmt->test = parseExpression();
  expect(")");
  expect(";");
  return stmt;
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
    // A nested `if` takes a following `else` before control returns here, so an `else` belongs to
    // the nearest `if`.
    stmt->consequent = parseStatement();
    if (last == nullptr) {
      first = stmt;
    } else {
      // Links the new branch to the previous one. `first` stays at the head of the chain and is
      // what the caller receives.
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
  if (at(";")) {
    next();
  } else if (isDeclarationStart()) {
    // parseLocalDecl reads the `;` itself, unlike the expression branch, which has to expect it.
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
  // There is no comma operator: a comma ends the expression, which argument lists and declarator
  // lists rely on.
  return parseAssignment();
}

// assignment := conditional (assignOp assignment)?      right to left
const Expr* SketchParser::parseAssignment() {
  // Parentheses, call arguments, indexes and both branches of `?:` come back through here, so this
  // guard limits how deeply expressions can nest.
  DepthGuard guard(*this);
  const Expr* target = parseConditional();
  const Token& op = peek();
  if (op.type != TokenType::Punct || !isAssignmentOperator(op.value)) return target;
  next();
  auto* node = arena.make<AssignExpr>(op.line, op.col);
  node->op = op.value;
  node->target = target;
  // Recursing on the right makes `a = b = 3` parse as `a = (b = 3)`.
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
  // The last operand may itself be a conditional, so `a ? b : c ? d : e` groups as `a ? b : (c ? d
  // : e)`.
  node->alternate = parseAssignment();
  node->height = 1 + std::max({test->height, node->consequent->height, node->alternate->height});
  checkHeight(node, question);
  return node;
}

// level := tighter (op tighter)*      left to right; `&&` and `||` make "logical" nodes
const Expr* SketchParser::parseBinary(int level) {
  auto tighter = [&]() {
    return level == LAST_BINARY_LEVEL ? parseUnary() : parseBinary(level + 1);
  };
  const Expr* left = tighter();
  // In `1 + 2 * 3` level 11 reads 1, meets the `+`, and its tighter() call returns `2 * 3` whole
  // from level 12. In `8 - 3 - 2` the loop runs twice and gives `(8 - 3) - 2`. Eof has level 0,
  // which no level here equals, so the loop ends there at the latest.
  while (binaryLevels[std::min(pos, tokens.size() - 1)] == level) {
    const Token& op = next();
    const Expr* right = tighter();
    // The left operand continues the chain: `1 + 1 + ... + 1` is flat, however long.
    int height = std::max(left->height, 1 + right->height);
    Expr* combined = nullptr;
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
    // With operands of height 1, `1 + 1 + 1` gives max(1, 2) = 2 and then max(2, 2) = 2, while `1
    // + (1 + 1)` gives max(1, 3) = 3. Left chains can therefore be far longer than the height
    // says, and a tree walker should follow `left` in a loop.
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
  // Taken only once an operator has been found, so plain operands use up no depth.
  DepthGuard guard(*this);
  next();
  auto* node = arena.make<UnaryExpr>(op.line, op.col);
  node->op = op.value;
  node->prefix = true;
  // The operand includes its postfix parts but no binary operator: `-a.b + c` is `(-(a.b)) + c`.
  node->argument = parseUnary();
  node->height = 1 + node->argument->height;
  checkHeight(node, op);
  return node;
}

// postfix := primary ('.' name | '(' (assignment (',' assignment)*)? ')' | '++' | '--')*
const Expr* SketchParser::parsePostfix() {
  // Each round wraps the expression so far as the child of a new node, so `a.b[2]()` becomes a
  // call of an index of a member. The new node is positioned at its operator, not at the start of
  // the expression.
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
      // Starts from the callee, so the call ends up one higher than the tallest of callee and
      // arguments.
      int height = expr->height;
      if (!at(")")) {
        while (true) {
          const Expr* arg = parseAssignment();
          height = std::max(height, arg->height);
          node->args.push_back(arg);
          if (!at(",")) break;
          next();
        }
      }
      expect(")");
      node->height = 1 + height;
      combined = node;
    } else if (op.value == "[") {
      next();
      auto* node = arena.make<IndexExpr>(op.line, op.col);
      node->object = expr;
      node->index = parseExpression();
      expect("]");
      node->height = 1 + std::max(expr->height, node->index->height);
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
    // This loop does not recurse, so a long postfix chain is stopped here and not by a DepthGuard.
    checkHeight(combined, op);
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
  // A cast: '(' type words ')' unary, as in `(int)x` or `(unsigned long)t`.
  std::size_t words = 0;
  bool isUnsigned = false;
  std::string castType;
  while (peek(1 + words).type == TokenType::Ident &&
         (isKnownType(peek(1 + words).value) || isQualifier(peek(1 + words).value))) {
    // Pure lookahead: the cursor does not move until the whole cast has been recognised, so a
    // plain parenthesised expression needs no backing up.
    const std::string& w = peek(1 + words).value;
    if (w == "unsigned") {
      isUnsigned = true;
    } else if (!isQualifier(w) && (castType.empty() || castType == "long" || castType == "short")) {
      // Only `long` and `short` can be replaced by a later word, so `(long double)x` is a cast to
      // `double`.
      castType = w;
    }
    ++words;
  }
  std::size_t stars = 0;
  // Stars are counted just to find the `)`; `(char *)p` is stored as a cast to `char`.
  while (words > 0 && peek(1 + words + stars).type == TokenType::Punct &&
         peek(1 + words + stars).value == "*") {
    ++stars;
  }
  const Token& close = peek(1 + words + stars);
  if (words > 0 && close.type == TokenType::Punct && close.value == ")" &&
      (!castType.empty() || isUnsigned)) {
    if (isUnsigned) {
      // `(unsigned char)` becomes `byte`, `(unsigned short)` becomes `word`, and any other
      // unsigned cast, including a bare `(unsigned)`, becomes `unsigned`.
      castType = castType == "char" ? "byte" : castType == "short" ? "word" : "unsigned";
    }
    DepthGuard guard(*this);
    const Token& open = next();
    // For `(int)x` starting at index p, the next() above moves to p + 1, this step adds 1 and
    // lands on the `)`, and the next() below leaves the cursor on `x`.
    pos += words + stars;
    next();
    auto* node = arena.make<CastExpr>(open.line, open.col);
    node->type = castType;
    // Reading a unary operand makes the cast bind tighter than any binary operator: `(int)a / b`
    // divides the converted `a`.
    node->argument = parseUnary();
    node->height = 1 + node->argument->height;
    checkHeight(node, open);
    return node;
  }
  next();
  // Parentheses make no node of their own; the grouping survives only in the shape of the tree.
  const Expr* inner = parseExpression();
  expect(")");
  return inner;
}

SketchProgram parseSketch(std::string_view code) {
  // The parser is a temporary, which works because parseProgram moves the arena and the structs
  // out of it into the returned program.
  return SketchParser(tokenizeSketch(preprocessSketch(code))).parseProgram();
}

}  // namespace sparkbench
