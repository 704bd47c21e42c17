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
