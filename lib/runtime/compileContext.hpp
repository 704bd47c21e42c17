// Shared by the sketch-wide compiler and the compiler of one function: the compiled sketch being
// built with its global bindings and interned constants, and the naming rules.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/runtime/compiledSketch.hpp"
#include "lib/runtime/syntaxTree.hpp"

namespace sparkbench {

struct CompileContext {
  explicit CompileContext(const BoardNames& boardNames) : board(boardNames) {}

  const BoardNames& board;
  CompiledSketch out;
  std::unordered_map<std::string, std::uint32_t> globalIndex;  // name -> global binding

  // The sketch's struct types, each with the value a declaration without initial value holds.
  struct StructInfo {
    std::shared_ptr<const StructType> type;
    SketchValue prototype;
  };
  std::unordered_map<std::string, StructInfo> structs;
  // With struct types in the sketch, stored values are copied (a struct is a value, as in C).
  bool copyStructs = false;
  // Static locals: a global binding each, not reachable by name, set by the loader.
  std::vector<std::pair<std::uint32_t, const VarDecl*>> statics;

  bool isBoardName(std::string_view name) const;
  std::uint32_t addHiddenGlobal(const std::string& name);
  // sizeof one value of the type word: built-in types, structs, 4 for anything else.
  std::uint32_t bytesOfType(const std::string& type) const;
  // Index of the value in the constant table; equal numbers and texts share one entry.
  std::uint32_t constant(const SketchValue& v);

 private:
  std::unordered_map<std::uint64_t, std::uint32_t> numberConstants_;  // by bit pattern
  std::unordered_map<std::string, std::uint32_t> textConstants_;
};

// true, false, null, undefined, this: literals, never names.
bool isLiteralWord(std::string_view word);
// break and continue: statements, not names.
bool isJumpWord(std::string_view word);
// B0 ... B11111111: the board's binary constants, when the sketch declares no such name.
bool isBinaryConstant(std::string_view word);
double binaryConstantValue(std::string_view word);
// The known name a word most likely means: the same word in another case, or one within an
// edit or two of it (names of four letters and more).
std::optional<std::string> closestName(const std::string& word,
                                       const std::vector<std::string>& known);
[[noreturn]] void failCompile(const std::string& text, int line);
// Rejects a declaration of a literal word or a jump word.
void checkDeclaredName(const std::string& name, int line);

// The value a declaration without initial value holds: an array of its defaults, a struct's
// prototype, an empty text for a char array or String array element, 0 for numbers. Null when
// an inner array size is not a number written in the sketch.
std::optional<SketchValue> defaultValueOf(const CompileContext& ctx, const std::string& type,
                                          const std::vector<const Expr*>& dims, std::size_t level);

void compileFunctionCode(CompileContext& ctx, FunctionCode& code, const SketchFunction& function);
// The loader: each top-level declaration stores its value in its global, in source order.
void compileLoaderCode(CompileContext& ctx, FunctionCode& code,
                       const std::vector<const Stmt*>& decls);

}  // namespace sparkbench
