// compileSketch turns the text of a board's sketch into a runnable program.
//
// A sketch is a small, loosely typed dialect of Arduino C++:
//   - top level: function definitions (`void loop() { ... }`, parameters by name, types
//     ignored), variables of a built-in type (`int`, `long`, `short`, `float`, `double`, `byte`,
//     `bool`, `boolean`, `char`, `String`, `void`, optionally `unsigned` or `const`) with an
//     optional `= value`, and object declarations (`Servo s;`, `OledDisplay display(...);`).
//   - statements: blocks, expression statements, local declarations, `if`/`else`, `while`,
//     `for (init; test; update)` and `return`.
//   - expressions: numbers (`42`, `2.5`, `0x1F`, `1000UL`), "texts" and 'c' characters (both are
//     texts), names, `a.b`, calls, `! - + & ++ --`, postfix `++ --`, `* / % + - << >> < > <= >=
//     == != & ^ | && || ?:`, and `= += -= *= /= %=`.
//   - comments, `#define NAME value` constants; other `#` lines (`#include`, `#if`, ...) are
//     ignored.
// Not supported: arrays and indexing, pointers (`*p`), `~`, compound assignments other than the
// ones above, the comma operator, several names in one declaration (`int a, b;`), casts,
// `switch`, `do`, `break`, `continue`, `goto`, classes, structs, templates, lambdas, function-like
// macros and conditional compilation.
#pragma once

#include <string_view>

#include "lib/runtime/compiledSketch.hpp"

namespace sparkbench {

// Preprocesses, tokenizes and parses `code`, applies the compile-time rules, binds every name
// the sandbox does not know to a stub, and compiles the functions and the top-level
// declarations to bytecode. The board names become constant globals. Throws SketchSourceError
// (located, "Line N: ...") or SketchCompileError. Running the top-level declarations is left to
// the runtime, which owns the globals.
// `libraryNames` (map, min, LED_BUILTIN, ...) are bound like board names unless the sketch
// declares a name of its own that is one of them.
CompiledSketch compileSketch(std::string_view code, const BoardNames& boardNames,
                             const BoardNames& libraryNames = {});

}  // namespace sparkbench
