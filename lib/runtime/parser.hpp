// Recursive-descent parser for the sketch dialect: functions, variable and object declarations,
// blocks, if/else, while, for, return, and expressions with C precedence. Stops at the first
// error with a located SketchSyntaxError; there is no recovery.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/runtime/sketchErrors.hpp"
#include "lib/runtime/syntaxTree.hpp"
#include "lib/runtime/tokenizer.hpp"

namespace sparkbench {

inline constexpr std::array<std::string_view, 11> TYPE_KEYWORDS = {
    "void", "int", "long", "short", "float", "double", "byte", "bool", "boolean", "char", "String"};
inline constexpr std::array<std::string_view, 8> QUALIFIERS = {
    "unsigned", "const", "static", "volatile", "signed", "extern", "register", "inline"};
// Integer type names of the board's headers, declared like the type keywords.
inline constexpr std::array<std::string_view, 10> EXTRA_TYPE_WORDS = {
    "uint8_t", "int8_t",   "uint16_t", "int16_t", "uint32_t",
    "int32_t", "uint64_t", "int64_t",  "size_t",  "word"};
inline constexpr std::array<std::string_view, 11> ASSIGNMENT_OPERATORS = {
    "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};

bool isTypeKeyword(std::string_view word);
bool isQualifier(std::string_view word);
bool isAssignmentOperator(std::string_view word);

class SketchParser {
 public:
  // The list must end with the Eof token, as tokenizeSketch makes it.
  explicit SketchParser(std::vector<Token> tokens);

  // Parses the whole token list once. Throws SketchSyntaxError.
  SketchProgram parseProgram();

 private:
  // A function definition, a declaration statement, or neither (a struct definition alone).
  struct TopLevelDecl {
    bool isFunction = false;
    SketchFunction function;
    const Stmt* declaration = nullptr;
  };
  struct Declarator {
    std::string name;
    std::vector<const Expr*> dims;
    const Expr* init = nullptr;
    const Token* at = nullptr;
  };

  // token access
  const Token& peek(std::size_t offset = 0) const;
  bool at(std::string_view word) const;
  const Token& next();
  const Token& expect(std::string_view word);
  [[noreturn]] void error(const std::string& text) const;
  [[noreturn]] void errorAt(const Token& token, const std::string& text) const;
  long matchParen(std::size_t start) const;

  // declarations and statements
  TopLevelDecl parseTopLevelDecl();
  bool isKnownType(std::string_view word) const;
  const Stmt* parseStructOrEnum(const Token& start, bool isStatic);
  const Stmt* parseEnumBody(const Token& start);
  void parseStructBody(StructDef& def);
  Declarator parseDeclarator();
  const Stmt* finishVarDecls(const Token& start, const std::string& type, Declarator first,
                             bool isStatic);
  const Expr* parseInitializer();
  const Stmt* parseSwitch();
  const Stmt* parseDoWhile();
  [[noreturn]] void unclosedBlock(const Token& fallback) const;
  std::vector<std::string> parseParamNames(std::size_t open, std::size_t close) const;
  const BlockStmt* parseBlock();
  const Stmt* parseStatement();
  bool isDeclarationStart() const;
  const Stmt* parseLocalDecl();
  const Stmt* parseIf();
  const Stmt* parseWhile();
  const Stmt* parseFor();
  const Stmt* parseReturn();

  // expressions, loosest first
  const Expr* parseExpression();
  const Expr* parseAssignment();
  const Expr* parseConditional();
  const Expr* parseBinary(int level);
  const Expr* parseLogicalOr();
  const Expr* parseUnary();
  const Expr* parsePostfix();
  const Expr* parsePrimary();

  // nesting bound
  class DepthGuard;
  void checkHeight(const Expr* node, const Token& at) const;

  std::vector<Token> tokens;
  std::vector<std::uint8_t> binaryLevels;  // per token: its binary operator level, or 0
  std::size_t pos = 0;
  int depth = 0;
  SyntaxArena arena;
  std::vector<StructDef> structs;
  std::set<std::string, std::less<>> typeNames;  // structs and enums declared so far
  std::vector<std::size_t> openBraces;           // tokens of the blocks being parsed
};

// preprocessSketch, tokenizeSketch and SketchParser in one call. Throws SketchLexError or
// SketchSyntaxError (both SketchSourceError).
SketchProgram parseSketch(std::string_view code);

}  // namespace sparkbench
