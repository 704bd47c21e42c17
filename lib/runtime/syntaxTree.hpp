// The syntax tree of a sketch, as the parser builds it and the compiler walks it.
//
// Every node is a plain struct whose `kind` says which one it is; `as<T>(node)` gives the struct
// for that kind. Children are plain const pointers: all nodes of a program are owned by its
// SyntaxArena, so a tree is destroyed by one flat pass over the arena, whatever its shape, and
// walking it is pointer chasing only. Nodes never change after the parse.
//
// Depth: the parser rejects nesting beyond MAX_NESTING_DEPTH with a "Line N: ..." error. Flat
// chains are not nesting: the left operand of a "binary" or "logical" node continues its
// chain (`1 + 1 + ... + 1`), and the "if" in the `else` of an "if" continues its `else if`
// chain. A walker that follows those two links in a loop and recurses into every other child
// never goes deeper than 2 * MAX_NESTING_DEPTH (statements, then the expression inside the
// innermost one).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace sparkbench {

inline constexpr int MAX_NESTING_DEPTH = 256;

enum class NodeKind : std::uint8_t {
  // statements
  Block,
  ExprStmt,
  VarDecl,
  ObjectDecl,
  If,
  While,
  For,
  Return,
  Switch,
  DoWhile,
  Break,
  Continue,
  DeclGroup,
  // expressions
  Num,
  Str,
  Ident,
  Member,
  Call,
  Unary,
  Binary,
  Logical,
  Assign,
  Conditional,
  Index,
  InitList,
  Cast,
};

// The kind's name as the tree printer writes it: "block", "exprStmt", "varDecl", ... "conditional".
const char* nodeKindName(NodeKind kind);

// Position of a node (line and column from 1): for statements, their first token (the keyword,
// the "{", the first token of a declaration or of an expression statement); for operator nodes,
// the operator token (for "member" the ".", for "call" the "("); for literals and names, the token.
struct Node {
  explicit Node(NodeKind kind, int line, int col) : kind(kind), line(line), col(col) {}
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const NodeKind kind;
  const int line;
  const int col;
};

struct Expr : Node {
  using Node::Node;
  // Nodes on the longest path from here to a leaf, this one included (a literal has 1), where
  // the left operand of a "binary" or "logical" node counts as the same level.
  int height = 1;
};

struct Stmt : Node {
  using Node::Node;
};

// ---- statements ----

struct BlockStmt : Stmt {  // { body... }
  static constexpr NodeKind KIND = NodeKind::Block;
  BlockStmt(int line, int col) : Stmt(KIND, line, col) {}
  std::vector<const Stmt*> body;
};

struct ExprStmt : Stmt {  // expr ;
  static constexpr NodeKind KIND = NodeKind::ExprStmt;
  ExprStmt(int line, int col) : Stmt(KIND, line, col) {}
  const Expr* expr = nullptr;
};

// int x;  int x = 5;  int leds[3] = {2, 3, 4};  char msg[] = "hi";  static int n = 0;
// The type word changes no value; it gives arrays their element size and defaults.
struct VarDecl : Stmt {
  static constexpr NodeKind KIND = NodeKind::VarDecl;
  VarDecl(int line, int col) : Stmt(KIND, line, col) {}
  std::string name;
  std::string type;               // the type word as written (qualifiers dropped)
  const Expr* init = nullptr;     // null without an initialiser
  std::vector<const Expr*> dims;  // array sizes, outermost first; null for `[]`
  bool isStatic = false;          // a static local: one binding for every call
};

// Servo s;  OledDisplay display(128, 64, &Wire, -1);  void blink();
// Constructor arguments are skipped unparsed.
struct ObjectDecl : Stmt {
  static constexpr NodeKind KIND = NodeKind::ObjectDecl;
  ObjectDecl(int line, int col) : Stmt(KIND, line, col) {}
  std::string type;  // the type word as written (qualifiers dropped)
  std::string name;
};

struct IfStmt : Stmt {
  static constexpr NodeKind KIND = NodeKind::If;
  IfStmt(int line, int col) : Stmt(KIND, line, col) {}
  const Expr* test = nullptr;
  const Stmt* consequent = nullptr;
  const Stmt* alternate = nullptr;  // null without `else`
};

struct WhileStmt : Stmt {
  static constexpr NodeKind KIND = NodeKind::While;
  WhileStmt(int line, int col) : Stmt(KIND, line, col) {}
  const Expr* test = nullptr;
  const Stmt* body = nullptr;
};

struct ForStmt : Stmt {
  static constexpr NodeKind KIND = NodeKind::For;
  ForStmt(int line, int col) : Stmt(KIND, line, col) {}
  const Stmt* init = nullptr;    // VarDecl, ObjectDecl, ExprStmt, or null when empty
  const Expr* test = nullptr;    // null when empty
  const Expr* update = nullptr;  // null when empty
  const Stmt* body = nullptr;
};

struct ReturnStmt : Stmt {
  static constexpr NodeKind KIND = NodeKind::Return;
  ReturnStmt(int line, int col) : Stmt(KIND, line, col) {}
  const Expr* argument = nullptr;  // null for a bare `return;`
};

// switch (test) { case v: ... default: ... }: the bodies follow each other, so a case without
// break falls through into the next.
struct SwitchStmt : Stmt {
  static constexpr NodeKind KIND = NodeKind::Switch;
  SwitchStmt(int line, int col) : Stmt(KIND, line, col) {}
  struct Case {
    const Expr* value = nullptr;  // null for `default`
    int line = 1;
    std::vector<const Stmt*> body;
  };
  const Expr* test = nullptr;
  std::vector<Case> cases;
};

struct DoWhileStmt : Stmt {  // do body while (test);
  static constexpr NodeKind KIND = NodeKind::DoWhile;
  DoWhileStmt(int line, int col) : Stmt(KIND, line, col) {}
  const Stmt* body = nullptr;
  const Expr* test = nullptr;
};

struct BreakStmt : Stmt {
  static constexpr NodeKind KIND = NodeKind::Break;
  BreakStmt(int line, int col) : Stmt(KIND, line, col) {}
};

struct ContinueStmt : Stmt {
  static constexpr NodeKind KIND = NodeKind::Continue;
  ContinueStmt(int line, int col) : Stmt(KIND, line, col) {}
};

// int a = 1, b = 2;  several declarations of one statement, in the enclosing scope.
struct DeclGroup : Stmt {
  static constexpr NodeKind KIND = NodeKind::DeclGroup;
  DeclGroup(int line, int col) : Stmt(KIND, line, col) {}
  std::vector<const Stmt*> decls;
};

// ---- expressions ----

struct NumExpr : Expr {  // 42, 0x1F, 1000UL; NaN for shapes such as 0x or 5x
  static constexpr NodeKind KIND = NodeKind::Num;
  NumExpr(int line, int col) : Expr(KIND, line, col) {}
  double value = 0;
};

struct StrExpr : Expr {  // "hi", 'A' (both are texts)
  static constexpr NodeKind KIND = NodeKind::Str;
  StrExpr(int line, int col) : Expr(KIND, line, col) {}
  std::string value;
};

struct IdentExpr : Expr {  // any identifier, `true` and `false` included
  static constexpr NodeKind KIND = NodeKind::Ident;
  IdentExpr(int line, int col) : Expr(KIND, line, col) {}
  std::string name;
};

struct MemberExpr : Expr {  // object.property
  static constexpr NodeKind KIND = NodeKind::Member;
  MemberExpr(int line, int col) : Expr(KIND, line, col) {}
  const Expr* object = nullptr;
  std::string property;
};

struct CallExpr : Expr {  // callee(args...)
  static constexpr NodeKind KIND = NodeKind::Call;
  CallExpr(int line, int col) : Expr(KIND, line, col) {}
  const Expr* callee = nullptr;
  std::vector<const Expr*> args;
};

// Prefix ! - + & ++ --, postfix ++ --.
struct UnaryExpr : Expr {
  static constexpr NodeKind KIND = NodeKind::Unary;
  UnaryExpr(int line, int col) : Expr(KIND, line, col) {}
  std::string op;
  bool prefix = true;
  const Expr* argument = nullptr;
};

// | ^ & == != < > <= >= << >> + - * / %
struct BinaryExpr : Expr {
  static constexpr NodeKind KIND = NodeKind::Binary;
  BinaryExpr(int line, int col) : Expr(KIND, line, col) {}
  std::string op;
  const Expr* left = nullptr;
  const Expr* right = nullptr;
};

// && ||, which evaluate their right side only when needed.
struct LogicalExpr : Expr {
  static constexpr NodeKind KIND = NodeKind::Logical;
  LogicalExpr(int line, int col) : Expr(KIND, line, col) {}
  std::string op;
  const Expr* left = nullptr;
  const Expr* right = nullptr;
};

// = += -= *= /= %=. The target is whatever expression stood left of the operator; the parser
// does not check that it can be assigned to.
struct AssignExpr : Expr {
  static constexpr NodeKind KIND = NodeKind::Assign;
  AssignExpr(int line, int col) : Expr(KIND, line, col) {}
  std::string op;
  const Expr* target = nullptr;
  const Expr* value = nullptr;
};

struct ConditionalExpr : Expr {  // test ? consequent : alternate
  static constexpr NodeKind KIND = NodeKind::Conditional;
  ConditionalExpr(int line, int col) : Expr(KIND, line, col) {}
  const Expr* test = nullptr;
  const Expr* consequent = nullptr;
  const Expr* alternate = nullptr;
};

struct IndexExpr : Expr {  // object[index]
  static constexpr NodeKind KIND = NodeKind::Index;
  IndexExpr(int line, int col) : Expr(KIND, line, col) {}
  const Expr* object = nullptr;
  const Expr* index = nullptr;
};

struct InitListExpr : Expr {  // {1, 2, 3}, only as an initialiser
  static constexpr NodeKind KIND = NodeKind::InitList;
  InitListExpr(int line, int col) : Expr(KIND, line, col) {}
  std::vector<const Expr*> items;
};

struct CastExpr : Expr {  // (int)x, (byte)x, (float)x
  static constexpr NodeKind KIND = NodeKind::Cast;
  CastExpr(int line, int col) : Expr(KIND, line, col) {}
  std::string type;
  const Expr* argument = nullptr;
};

// The struct of a node whose kind the caller has checked (or switched on).
template <class T>
const T& as(const Node& node) {
  assert(node.kind == T::KIND);
  return static_cast<const T&>(node);
}

// Owns every node of one parsed program. Nodes are placed side by side in a few large blocks,
// so building a tree costs few allocations and walking it stays in cache. Movable; pointers to
// nodes stay valid across moves.
class SyntaxArena {
 public:
  SyntaxArena() = default;
  SyntaxArena(SyntaxArena&& other) noexcept;
  SyntaxArena& operator=(SyntaxArena&& other) noexcept;
  SyntaxArena(const SyntaxArena&) = delete;
  SyntaxArena& operator=(const SyntaxArena&) = delete;
  ~SyntaxArena();

  template <class T>
  T* make(int line, int col) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    nodes_.push_back(nullptr);  // may throw before anything is constructed
    T* node = new (allocate(sizeof(T))) T(line, col);
    nodes_.back() = node;
    return node;
  }
  std::size_t size() const { return nodes_.size(); }

 private:
  void* allocate(std::size_t bytes);
  void destroy() noexcept;

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::size_t blockUsed_ = 0;
  std::size_t blockSize_ = 0;
  std::vector<Node*> nodes_;
};

struct SketchFunction {
  std::string name;
  std::vector<std::string> params;  // names only; types are not kept
  const BlockStmt* body = nullptr;
  int line = 1;  // of the function's first token (qualifier or return type)
  int col = 1;
};

// struct Point { int x; int y; };
struct StructDef {
  struct Field {
    std::string name;
    std::string type;
    std::vector<const Expr*> dims;  // a field that is an array
    const Expr* init = nullptr;     // its default, `int x = 5;`, or null
  };
  std::string name;
  std::vector<Field> fields;
  int line = 1;
};

struct SketchProgram {
  std::vector<StructDef> structs;         // in source order
  std::vector<SketchFunction> functions;  // in source order
  std::vector<const Stmt*> topLevel;      // VarDecl and ObjectDecl nodes, in source order
  SyntaxArena arena;                      // owns every node above
};

}  // namespace sparkbench
