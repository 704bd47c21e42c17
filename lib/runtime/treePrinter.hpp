// A compact one-line rendering of syntax trees, for tests and debugging:
//   (binary + (num 1) (binary * (num 2) (num 3)))
// Statements print the same way: (if (ident a) (block (exprStmt (call (ident f)))) -),
// where "-" stands for an absent part. Numbers print in their shortest round-trip form, texts
// in double quotes with '"' and '\' escaped.
#pragma once

#include <string>

#include "lib/runtime/syntaxTree.hpp"

namespace sparkbench {

std::string printTree(const Node* node);

// (function name (params...) body)
std::string printFunction(const SketchFunction& function);

// The top-level declarations, then the functions, one per line.
std::string printProgram(const SketchProgram& program);

}  // namespace sparkbench
