// The text-to-text steps that run before tokenizing. None of them adds or removes a line feed,
// so line numbers of the result are those of the sketch as written.
#pragma once

#include <string>
#include <string_view>

namespace sparkbench {

// Comments become nothing but the line feeds they held; string and character literals are copied
// untouched, so comment markers inside them stay text.
std::string stripComments(std::string_view text);

// Object-like `#define NAME value` lines become empty lines, then every whole-word occurrence of
// each name (in definition order, literals included) is replaced by its value. The only step
// that can fail: definitions that would grow the text by more than 16 MiB (`#define A B B`,
// `#define B C C`, ...) raise a SketchLexError at the use that crosses the limit.
std::string expandDefines(std::string_view text);

// Function-like `#define NAME(a, b) body` lines become empty lines, and each later use
// `NAME(x, y)` outside literals becomes the body with the arguments in place of the parameters.
// Throws SketchLexError for a macro that expands without end.
std::string expandFunctionMacros(std::string_view text);

// Every other line whose first non-blank character is '#' becomes an empty line.
std::string removeDirectives(std::string_view text);

// stripComments, expandDefines, expandFunctionMacros and removeDirectives, in that order. Throws
// what expandDefines throws.
std::string preprocessSketch(std::string_view text);

}  // namespace sparkbench
