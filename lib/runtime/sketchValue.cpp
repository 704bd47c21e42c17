/*
 * Defines how sketch values convert, copy, compare and combine. applyBinary is the entry for
 * operators: it brings the operands to primitives, numbers or 32-bit integers through toPrimitive,
 * toNumber and toInt32, and leaves ordering to compare and equality to looseEquals. Text and
 * numbers meet in textToNumber and numberToText. A stub that gets converted is reported through
 * the optional reporter and goes on as undefined or NaN, and work on texts is charged to that same
 * reporter; a null reporter drops reports and charges without changing the result.
 */
#include "lib/runtime/sketchValue.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "lib/base/prefixed.hpp"
#include "lib/runtime/workCosts.hpp"

namespace sparkbench {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

void report(const SketchValue& v, StubReporter* reporter) {
  if (reporter != nullptr && v.isStub()) reporter->reportStub(v.asStub());
}

void charge(StubReporter* reporter, std::uint64_t units) {
  if (reporter != nullptr) reporter->work += units;
}

// Appends the text form of `v` without copying a text first.
void appendText(std::string& out, const SketchValue& v, StubReporter* reporter) {
  if (v.isText()) {
    out += v.asText();
    return;
  }
  out += toText(v, reporter);
}

// Length in bytes of a white-space character at the start of `s`, else 0. Covers ASCII white
// space, the no-break space, the byte-order mark and the Unicode space separators.
std::size_t whiteSpaceAt(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  auto starts = [&](const char* seq) { return s.substr(0, std::strlen(seq)) == seq; };
  if (starts("\xC2\xA0") || starts("\xC2\x85")) return 2;
  if (starts("\xE1\x9A\x80") || starts("\xE2\x80\xA8") || starts("\xE2\x80\xA9") ||
      starts("\xE2\x80\xAF") || starts("\xE2\x81\x9F") || starts("\xE3\x80\x80") ||
      starts("\xEF\xBB\xBF"))
    return 3;
  // These share their first two bytes, and the third carries the low bits: E2 80 89 is U+2009 and
  // counts, E2 80 8B is U+200B and does not.
  if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80 &&
      static_cast<unsigned char>(s[2]) >= 0x80 && static_cast<unsigned char>(s[2]) <= 0x8A)
    return 3;  // U+2000 .. U+200A
  return 0;
}

bool isAsciiSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trimWhiteSpace(std::string_view s) {
  // Plain spaces and line ends first, a byte at a time: the common padding, and the cheap case.
  std::size_t lead = 0;
  while (lead < s.size() && isAsciiSpace(s[lead])) ++lead;
  s.remove_prefix(lead);
  std::size_t tail = s.size();
  while (tail > 0 && isAsciiSpace(s[tail - 1])) --tail;
  s = s.substr(0, tail);
  while (std::size_t n = whiteSpaceAt(s)) s.remove_prefix(n);
  // Trailing: step back over one character at a time (at most three bytes long here).
  for (bool trimmed = true; trimmed && !s.empty();) {
    trimmed = false;
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
      const std::string_view tail = s.substr(s.size() - n);
      // The character has to fill the tail exactly. For a final no-break space, C2 A0, the tail A0
      // alone matches nothing and the two bytes together give 2, so no character is cut in half.
      if (whiteSpaceAt(tail) == n) {
        s.remove_suffix(n);
        trimmed = true;
        break;
      }
    }
  }
  return s;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Adds up in a double, so long numerals lose precision instead of overflowing an integer: "1F" in
// base 16 goes 1, then 1 * 16 + 15 = 31. One character that is no digit of the base, a sign
// included, makes the whole text NaN.
double parseRadixInteger(std::string_view digits, int radix) {
  if (digits.empty()) return NaN;
  double value = 0;
  for (char c : digits) {
    int d = -1;
    if (isDigit(c))
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    if (d < 0 || d >= radix) return NaN;
    value = value * radix + d;
  }
  return value;
}

// [+-] (digits [. digits] | . digits) [(e|E) [+-] digits], nothing else.
bool isDecimalNumeral(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Counts digits on both sides of the point together, so "5." and ".5" pass while "." fails.
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

// A decimal numeral beyond the double range: infinity when its first significant digit lies
// above the units place, else zero.
double outOfRangeValue(std::string_view body) {
  // Expects an unsigned body that isDecimalNumeral has accepted, as textToNumber passes it; the
  // digit arithmetic below checks nothing itself.
  const std::size_t ePos = body.find_first_of("eE");
  const std::string_view mantissa = body.substr(0, ePos);
  long long exponent = 0;
  if (ePos != std::string_view::npos) {
    std::string_view e = body.substr(ePos + 1);
    const bool neg = !e.empty() && e[0] == '-';
    if (!e.empty() && (e[0] == '+' || e[0] == '-')) e.remove_prefix(1);
    // Capped, so that a very long exponent cannot overflow the integer.
    for (char c : e) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1000000000LL);
    if (neg) exponent = -exponent;
  }
  long long position = 0;  // power of ten of the first significant digit, plus one
  const std::size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const std::size_t firstWhole = whole.find_first_not_of('0');
  if (firstWhole != std::string_view::npos) {
    position = static_cast<long long>(whole.size() - firstWhole);
  } else if (point != std::string_view::npos) {
    const std::string_view frac = mantissa.substr(point + 1);
    const std::size_t firstFrac = frac.find_first_not_of('0');
    if (firstFrac == std::string_view::npos) return 0;
    position = -static_cast<long long>(firstFrac);
  }
  // "1e400" has position 1 and gives 401, hence infinity; "0.001e-400" has position -2 and gives
  // -402, hence zero.
  return position + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// Indexed by the board object's id. toText compares the id with 2 before it looks here, so a
// further name needs that limit raised too.
const char* const BOARD_OBJECT_NAMES[] = {"Serial", "display"};

bool textLess(const std::string& a, const std::string& b) {
  // Byte order of UTF-8 is code point order.
  return std::string_view(a) < std::string_view(b);
}

// Two texts are ordered by their bytes, any other pair as numbers: "10" < "9" holds, "10" < 9 does
// not. The default branches stand for Ge, as applyBinary passes only the four ordering operators.
SketchValue compare(BinaryOp op, const SketchValue& a0, const SketchValue& b0,
                    StubReporter* reporter) {
  const SketchValue a = toPrimitive(a0, reporter);
  const SketchValue b = toPrimitive(b0, reporter);
  if (a.isText() && b.isText()) {
    const std::string& x = a.asText();
    const std::string& y = b.asText();
    charge(reporter, 1 + comparedBytesWork(std::min(x.size(), y.size())));
    switch (op) {
      case BinaryOp::Lt:
        return SketchValue::boolean(textLess(x, y));
      case BinaryOp::Gt:
        return SketchValue::boolean(textLess(y, x));
      case BinaryOp::Le:
        return SketchValue::boolean(!textLess(y, x));
      default:
        return SketchValue::boolean(!textLess(x, y));
    }
  }
  // A stub has become undefined by now and reads as NaN, which makes all four comparisons false.
  // So Le needs its own <= here and cannot be the negation of > as it is for texts.
  const double x = toNumber(a, reporter);
  const double y = toNumber(b, reporter);
  switch (op) {
    case BinaryOp::Lt:
      return SketchValue::boolean(x < y);
    case BinaryOp::Gt:
      return SketchValue::boolean(x > y);
    case BinaryOp::Le:
      return SketchValue::boolean(x <= y);
    default:
      return SketchValue::boolean(x >= y);
  }
}

}  // namespace

// Text counts by being non-empty, so "0" is true, and an empty array is true as well. A stub is
// true without being reported, since there is no reporter here.
bool isTruthy(const SketchValue& v) {
  switch (v.kind()) {
    case ValueKind::Unset:
    case ValueKind::Undefined:
    case ValueKind::Null:
      return false;
    case ValueKind::Boolean:
      return v.asBoolean();
    case ValueKind::Number:
      return v.asNumber() != 0 && !std::isnan(v.asNumber());
    case ValueKind::Text:
      return !v.asText().empty();
    case ValueKind::Function:
    case ValueKind::Native:
    case ValueKind::BoardObject:
    case ValueKind::Stub:
    case ValueKind::Routine:
    case ValueKind::Array:
    case ValueKind::Struct:
      return true;
  }
  return false;
}

SketchValue toPrimitive(const SketchValue& v, StubReporter* reporter) {
  if (v.isStub()) {
    report(v, reporter);
    return SketchValue::undefined();
  }
  return v;
}

// Null gives 0 while undefined gives NaN, and arrays and structs never become numbers.
double toNumber(const SketchValue& v, StubReporter* reporter) {
  switch (v.kind()) {
    case ValueKind::Number:
      return v.asNumber();
    case ValueKind::Boolean:
      return v.asBoolean() ? 1 : 0;
    case ValueKind::Null:
      return 0;
    case ValueKind::Text:
      charge(reporter, TEXT_TO_NUMBER_WORK + parsedBytesWork(v.asText().size()));
      return textToNumber(v.asText());
    case ValueKind::Stub:
      report(v, reporter);
      return NaN;
    case ValueKind::Unset:
    case ValueKind::Undefined:
    case ValueKind::Function:
    case ValueKind::Native:
    case ValueKind::BoardObject:
    case ValueKind::Routine:
    case ValueKind::Array:
    case ValueKind::Struct:
      return NaN;
  }
  return NaN;
}

std::string toText(const SketchValue& v, StubReporter* reporter) {
  switch (v.kind()) {
    case ValueKind::Text:
      charge(reporter, TEXT_MADE_WORK + textBytesWork(v.asText().size()));
      return v.asText();
    case ValueKind::Number: {
      std::string text = numberToText(v.asNumber());
      charge(reporter, NUMBER_TO_TEXT_WORK + text.size());
      return text;
    }
    case ValueKind::Boolean:
      return v.asBoolean() ? "true" : "false";
    case ValueKind::Null:
      return "null";
    case ValueKind::Stub:
      report(v, reporter);
      return "undefined";
    case ValueKind::Unset:
    case ValueKind::Undefined:
      return "undefined";
    case ValueKind::Function:
    case ValueKind::Native:
      return "[function]";
    case ValueKind::BoardObject:
      return std::string("[object ") + (v.asIndex() < 2 ? BOARD_OBJECT_NAMES[v.asIndex()] : "?") +
             "]";
    case ValueKind::Routine:
      return "[routine " + static_cast<const RoutineObject*>(v.cell())->name + "]";
    case ValueKind::Array:
      return "[array of " + std::to_string(v.asArray().items.size()) + "]";
    case ValueKind::Struct:
      return "[" + v.asStruct().type->name + "]";
  }
  return "undefined";
}

// Wraps modulo 2^32 into the signed range: 4294967295 gives -1, and -1.5 is cut to -1, lifted to
// 4294967295 and brought back to -1. The reduction comes before the cast because casting an
// out-of-range double to an integer is undefined behaviour; NaN and infinities give 0 for the same
// reason.
std::int32_t toInt32(double n) {
  if (!std::isfinite(n)) return 0;
  constexpr double TWO_32 = 4294967296.0;
  double m = std::fmod(std::trunc(n), TWO_32);
  if (m < 0) m += TWO_32;
  if (m >= 2147483648.0) m -= TWO_32;
  return static_cast<std::int32_t>(m);
}

std::int32_t toInt32(const SketchValue& v, StubReporter* reporter) {
  return toInt32(toNumber(v, reporter));
}

double textToNumber(std::string_view text) {
  const std::string_view s = trimWhiteSpace(text);
  if (s.empty()) return 0;
  if (s == "Infinity" || s == "+Infinity") return std::numeric_limits<double>::infinity();
  if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
  // The prefix needs at least one digit after it; "0x" alone falls through to the decimal check
  // and becomes NaN. So does "-0x10", since the prefix is looked for only at the very start.
  if (s.size() > 2 && s[0] == '0') {
    const char p = s[1];
    if (p == 'x' || p == 'X') return parseRadixInteger(s.substr(2), 16);
    if (p == 'o' || p == 'O') return parseRadixInteger(s.substr(2), 8);
    if (p == 'b' || p == 'B') return parseRadixInteger(s.substr(2), 2);
  }
  if (!isDecimalNumeral(s)) return NaN;
  // from_chars rounds correctly and ignores the locale, but takes no '+' and reports numbers
  // beyond the double range instead of giving infinity or zero.
  const bool negative = s[0] == '-';
  // The sign is taken off here and put back at the return, which also turns "-0" into negative
  // zero.
  const std::string_view body = s[0] == '+' || s[0] == '-' ? s.substr(1) : s;
  double value = 0;
  const auto res = std::from_chars(body.data(), body.data() + body.size(), value);
  // from_chars leaves value untouched on this error, so it would still be 0 for "1e400".
  if (res.ec == std::errc::result_out_of_range) value = outOfRangeValue(body);
  return negative ? -value : value;
}

std::string numberToText(double n) {
  if (std::isnan(n)) return "NaN";
  if (n == 0) return "0";
  if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
  if (n < 0) return prefixed("-", numberToText(-n));
  // From 1e-6 up to 1e15 (where every digit of a whole number counts) the layout is plain: the
  // shortest round-trip digits in fixed form.
  if (n >= 1e-6 && n < 1e15) {
    char fixed[64];
    const auto made = std::to_chars(fixed, fixed + sizeof fixed, n, std::chars_format::fixed);
    return std::string(fixed, made.ptr);
  }
  // Shortest round-trip digits in scientific form, "d.ddde[+-]x", then laid out by magnitude.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  // from_chars accepts a minus but no plus, so a '+' is stepped over while a '-' stays part of the
  // number.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  const int k = static_cast<int>(digits.size());
  const int point = exponent + 1;  // n in s x 10^(n - k)
  // point is the number of digits before the decimal point. 1e20 has the digits "1", k 1 and point
  // 21, so 20 zeros are added; 1e21 has point 22 and goes on to the scientific form.
  if (k <= point && point <= 21)
    return digits + std::string(static_cast<std::size_t>(point - k), '0');
  if (0 < point && point <= 21) {
    return digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
  }
  if (-6 < point && point <= 0)
    return "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  std::string out(1, digits[0]);
  if (k > 1) out += prefixed(".", std::string_view(digits).substr(1));
  out += point - 1 >= 0 ? "e+" : "e-";
  out += std::to_string(std::abs(point - 1));
  return out;
}

// UTF-8 continuation bytes have the top bits 10, so counting the others counts code points: "é" is
// C3 A9 and gives 1. Malformed text is not detected.
std::size_t textLength(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Arrays and structs are copied through all their levels, so putting a new item into the copy
// leaves the source alone. Other kinds are returned as they are, and a copied struct keeps the
// same type.
SketchValue copyValue(const SketchValue& v) {
  if (v.is(ValueKind::Struct)) {
    const StructCell& s = v.asStruct();
    std::vector<SketchValue> fields;
    fields.reserve(s.fields.size());
    for (const SketchValue& f : s.fields) {
      fields.push_back(f.is(ValueKind::Array) || f.is(ValueKind::Struct) ? copyValue(f) : f);
    }
    return SketchValue::structure(s.type, std::move(fields));
  }
  if (v.is(ValueKind::Array)) {
    const ArrayCell& a = v.asArray();
    std::vector<SketchValue> items;
    items.reserve(a.items.size());
    for (const SketchValue& item : a.items) items.push_back(copyValue(item));
    return SketchValue::array(std::move(items), a.elementBytes);
  }
  return v;
}

// A text counts its bytes plus the closing zero of a char array, so "abc" gives 4; an array of 10
// items with 2 bytes each gives 20.
double sizeOfValue(const SketchValue& v) {
  switch (v.kind()) {
    case ValueKind::Array:
      return static_cast<double>(v.asArray().items.size()) * v.asArray().elementBytes;
    case ValueKind::Struct:
      return v.asStruct().type->bytes;
    case ValueKind::Text:
      return static_cast<double>(v.asText().size() + 1);
    case ValueKind::Boolean:
      return 1;
    default:
      return 4;
  }
}

std::size_t textLength(const SketchValue& text, StubReporter* reporter) {
  const TextCell& cell = text.asTextCell();
  // The count is kept in the cell, so only the first call walks the text and pays for it. Code
  // that changes cell.text must set codePoints back to NOT_COUNTED, or this returns the old
  // length.
  if (cell.codePoints == TextCell::NOT_COUNTED) {
    charge(reporter, textBytesWork(cell.text.size()));
    cell.codePoints = textLength(cell.text);
  }
  return cell.codePoints;
}

bool looseEquals(const SketchValue& a, const SketchValue& b, StubReporter* reporter) {
  const ValueKind ka = a.kind();
  const ValueKind kb = b.kind();
  // Settled before any conversion: null would otherwise turn into 0 and equal the number 0.
  if (a.isNullish() || b.isNullish()) return a.isNullish() && b.isNullish();
  if (ka == kb) {
    switch (ka) {
      case ValueKind::Number:
        return a.asNumber() == b.asNumber();
      case ValueKind::Boolean:
        return a.asBoolean() == b.asBoolean();
      case ValueKind::Text: {
        // Texts of different sizes differ at once; equal sizes are compared byte by byte.
        const std::size_t size = a.asText().size();
        charge(reporter, 1 + (size == b.asText().size() ? comparedBytesWork(size) : 0));
        return a.asText() == b.asText();
      }
      case ValueKind::Function:
      case ValueKind::Native:
      case ValueKind::BoardObject:
        return a.asIndex() == b.asIndex();
      case ValueKind::Stub:
      case ValueKind::Routine:
      case ValueKind::Array:
      case ValueKind::Struct:
        // Identity, not content: two arrays with the same items are different values.
        return a.cell() == b.cell();
      case ValueKind::Unset:
      case ValueKind::Undefined:
      case ValueKind::Null:
        return true;
    }
  }
  // A boolean becomes 1 or 0 and the comparison starts over, so true equals 1 and "1", but not 2.
  // The recursion goes one level deep: two booleans were handled above, so none is left.
  if (ka == ValueKind::Boolean)
    return looseEquals(SketchValue::number(a.asBoolean() ? 1 : 0), b, reporter);
  if (kb == ValueKind::Boolean)
    return looseEquals(a, SketchValue::number(b.asBoolean() ? 1 : 0), reporter);
  const bool aPlain = ka == ValueKind::Number || ka == ValueKind::Text;
  const bool bPlain = kb == ValueKind::Number || kb == ValueKind::Text;
  if (aPlain && bPlain) return toNumber(a, reporter) == toNumber(b, reporter);
  if (ka == ValueKind::Stub && bPlain) report(a, reporter);
  if (kb == ValueKind::Stub && aPlain) report(b, reporter);
  return false;
}

SketchValue applyBinary(BinaryOp op, const SketchValue& a, const SketchValue& b,
                        StubReporter* reporter) {
  switch (op) {
    case BinaryOp::Add: {
      const SketchValue pa = toPrimitive(a, reporter);
      const SketchValue pb = toPrimitive(b, reporter);
      if (pa.isText() || pb.isText()) {
        std::string joined;
        if (pa.isText() && pb.isText()) joined.reserve(pa.asText().size() + pb.asText().size());
        appendText(joined, pa, reporter);
        appendText(joined, pb, reporter);
        charge(reporter, TEXT_MADE_WORK + textBytesWork(joined.size()));
        return SketchValue::text(std::move(joined));
      }
      // No reporter is needed: toPrimitive has already reported stubs, and neither operand is a
      // text that would cost work.
      return SketchValue::number(toNumber(pa) + toNumber(pb));
    }
    case BinaryOp::Sub: {
      // Converted in a statement of its own, here and in the operators below, because C++ does not
      // fix which operand of - is evaluated first; this way the left stub is reported before the
      // right.
      const double x = toNumber(a, reporter);
      return SketchValue::number(x - toNumber(b, reporter));
    }
    case BinaryOp::Mul: {
      const double x = toNumber(a, reporter);
      return SketchValue::number(x * toNumber(b, reporter));
    }
    case BinaryOp::Div: {
      const double x = toNumber(a, reporter);
      return SketchValue::number(x / toNumber(b, reporter));
    }
    case BinaryOp::Mod: {
      const double x = toNumber(a, reporter);
      return SketchValue::number(numberRemainder(x, toNumber(b, reporter)));
    }
    case BinaryOp::Shl: {
      const std::int32_t x = toInt32(a, reporter);
      const std::int32_t y = toInt32(b, reporter);
      // Shifting the unsigned form avoids signed overflow, and the cast back restores the sign: 1
      // << 31 gives -2147483648. Only the low five bits of the count matter, so 1 << 33 is 1 << 1,
      // which is 2.
      const auto shifted = static_cast<std::uint32_t>(x) << (static_cast<std::uint32_t>(y) & 31u);
      return SketchValue::number(static_cast<std::int32_t>(shifted));
    }
    case BinaryOp::Shr: {
      const std::int32_t x = toInt32(a, reporter);
      const std::int32_t y = toInt32(b, reporter);
      // The left side stays signed, so the sign bit is carried down: -8 >> 1 gives -4.
      return SketchValue::number(x >> (static_cast<std::uint32_t>(y) & 31u));
    }
    case BinaryOp::BitAnd: {
      const std::int32_t x = toInt32(a, reporter);
      return SketchValue::number(x & toInt32(b, reporter));
    }
    case BinaryOp::BitOr: {
      const std::int32_t x = toInt32(a, reporter);
      return SketchValue::number(x | toInt32(b, reporter));
    }
    case BinaryOp::BitXor: {
      const std::int32_t x = toInt32(a, reporter);
      return SketchValue::number(x ^ toInt32(b, reporter));
    }
    case BinaryOp::Lt:
    case BinaryOp::Gt:
    case BinaryOp::Le:
    case BinaryOp::Ge:
      return compare(op, a, b, reporter);
    case BinaryOp::Eq:
      return SketchValue::boolean(looseEquals(a, b, reporter));
    case BinaryOp::Ne:
      return SketchValue::boolean(!looseEquals(a, b, reporter));
  }
  return SketchValue::undefined();
}

}  // namespace sparkbench
