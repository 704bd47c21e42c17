// Value-level pieces of the Arduino library that learners use on every board: casts, indexing
// of arrays and texts, the String methods, and the number forms of print and printf.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/runtime/sketchValue.hpp"

namespace sparkbench {

// A cast or a conversion call: `(int)x`, `int(x)`, `(byte)x`, ... The whole-number kinds
// truncate toward zero and wrap like the board's type of that width.
enum class Conversion : std::uint8_t {
  Int32,       // int, long
  Unsigned32,  // unsigned int, unsigned long, uint32_t
  Int16,       // short, int16_t
  Unsigned16,  // word, uint16_t
  Int8,        // int8_t
  Byte,        // byte, uint8_t, unsigned char
  Float,       // float, double
  Bool,        // bool, boolean
  Char,        // char: a number becomes its character
};

// The conversion a type word stands for, when it names one.
bool conversionOfType(std::string_view typeWord, Conversion& out);
// sizeof of a type word: 4 for int and long on this board, 1 for byte and char, ...; 0 for a
// word that is no built-in type.
std::uint32_t sizeOfType(std::string_view typeWord);

SketchValue convertValue(Conversion conversion, const SketchValue& v, StubReporter* reporter);

// `container[index]`. On a problem, `problem` holds the fault's text; `what` names the
// container ("'leds'") or is "this expression".
SketchValue readElement(const SketchValue& container, const SketchValue& index,
                        const std::string& what, StubReporter* reporter, std::string& problem);
// `a[i] = v` as a statement: an array changed in place and given back, or a text (a char
// array) with its character i replaced, or cut there by a zero, or one character longer when i
// is its length. `problem` is set as writeElement sets it.
SketchValue putElement(const SketchValue& container, const SketchValue& index,
                       const SketchValue& value, const std::string& what, StubReporter* reporter,
                       std::string& problem);
// `container[index] = value`: the fault's text, or empty when stored.
std::string writeElement(const SketchValue& container, const SketchValue& index,
                         const SketchValue& value, const std::string& what, StubReporter* reporter);

// A whole number in base 2, 8, 10 or 16 (upper-case digits), negative numbers as the board's
// 32-bit two's complement in the bases other than 10.
std::string formatInBase(double n, int base);
// A number with `digits` digits after the point, rounded half away from zero.
std::string formatFixed(double n, int digits);
// print(v, second): a whole number in the base `second` names (DEC, HEX, OCT, BIN), any other
// number with `second` digits after the point; other values in their text form.
std::string formatPrinted(const SketchValue& v, const SketchValue& second, StubReporter* reporter);
// printf's format with its arguments: %d %i %u %ld %lu %x %X %o %c %s %f %e %g %%, with
// flags, width and precision.
std::string formatPrintf(std::string_view format, const SketchValue* args, std::uint32_t argc,
                         StubReporter* reporter);

// String methods (`s.length()`, `s.indexOf("l")`, ...). False when the text has no method of
// that name. The methods that change the String in place (trim, toUpperCase, replace, concat,
// ...) give the changed text; the compiler stores it back into the variable.
bool callTextMethod(const std::string& text, std::string_view name, const SketchValue* args,
                    std::uint32_t argc, SketchValue& result, StubReporter* reporter);
// Whether `name` is a String method that changes the String it is called on.
bool isChangingTextMethod(std::string_view name);

}  // namespace sparkbench
