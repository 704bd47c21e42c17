// Shared by the sketch-wide compiler and the compiler of one function: the compiled sketch being
// built with its global bindings and interned constants, and the naming rules.
#pragma once

#include <cstdint>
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

  bool isBoardName(std::string_view name) const;
  // Index of the value in the constant table; equal numbers and texts share one entry.
  std::uint32_t constant(const SketchValue& v);

 private:
  std::unordered_map<std::uint64_t, std::uint32_t> numberConstants_;  // by bit pattern
  std::unordered_map<std::string, std::uint32_t> textConstants_;
};

// true, false, null, undefined, this: literals, never names.
bool isLiteralWord(std::string_view word);
// break and continue: not part of the language, and not names either.
bool isJumpWord(std::string_view word);
[[noreturn]] void failCompile(const std::string& text, int line);
// Rejects a declaration of a literal word or a jump word.
void checkDeclaredName(const std::string& name, int line);

void compileFunctionCode(CompileContext& ctx, FunctionCode& code, const SketchFunction& function);
// The loader: each top-level declaration stores its value in its global, in source order.
void compileLoaderCode(CompileContext& ctx, FunctionCode& code,
                       const std::vector<const Stmt*>& decls);

}  // namespace sparkbench
