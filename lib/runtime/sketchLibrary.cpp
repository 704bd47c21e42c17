/*
 * Turns sketch values into numbers of the board's types, reads and writes elements of arrays and
 * texts, and writes numbers out the way print and printf do. Whole-number results go through one
 * wrapping step, which casts, bases and printf conversions share. Element access does not throw by
 * itself: a bad index or container comes back as a message, and a stub container is passed to the
 * reporter instead. Texts act as char arrays with a closing zero, but a changed text is returned
 * as a new value that the caller has to store.
 */
#include "lib/runtime/sketchLibrary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "lib/base/classicNumbers.hpp"
#include "lib/runtime/workCosts.hpp"

namespace sparkbench {

namespace {

struct TypeInfo {
  std::string_view word;
  Conversion conversion;
  // Kept apart from the conversion because the two can differ: int64_t wraps at 32 bits yet counts
  // as 8 bytes.
  std::uint32_t bytes;
};

constexpr TypeInfo TYPES[] = {
    {"int", Conversion::Int32, 4},           {"long", Conversion::Int32, 4},
    {"short", Conversion::Int16, 2},         {"int16_t", Conversion::Int16, 2},
    {"int32_t", Conversion::Int32, 4},       {"uint32_t", Conversion::Unsigned32, 4},
    {"unsigned", Conversion::Unsigned32, 4}, {"word", Conversion::Unsigned16, 2},
    {"uint16_t", Conversion::Unsigned16, 2}, {"int8_t", Conversion::Int8, 1},
    {"byte", Conversion::Byte, 1},           {"uint8_t", Conversion::Byte, 1},
    {"float", Conversion::Float, 4},         {"double", Conversion::Float, 8},
    {"bool", Conversion::Bool, 1},           {"boolean", Conversion::Bool, 1},
    {"char", Conversion::Char, 1},           {"size_t", Conversion::Unsigned32, 4},
    {"int64_t", Conversion::Int32, 8},       {"uint64_t", Conversion::Unsigned32, 8},
};

// A whole number of `bits` bits from the truncated value, as the board's integer types wrap.
double wrapWhole(double n, int bits, bool isSigned) {
  // NaN and infinities have no remainder to wrap, so they become 0.
  if (!std::isfinite(n)) return 0;
  const double range = std::ldexp(1.0, bits);
  double m = std::fmod(std::trunc(n), range);
  // fmod keeps the sign of its first operand, so a negative remainder is moved up into 0..range-1.
  // With 8 bits, -1 becomes 255.
  if (m < 0) m += range;
  // The upper half of the range stands for negative numbers: 40000 in 16 signed bits is at least
  // 32768 and becomes 40000 - 65536 = -25536.
  if (isSigned && m >= range / 2) m -= range;
  // Comparing with 0 also catches negative zero, which truncating -0.5 leaves behind.
  return m == 0 ? 0 : m;
}

// Stores the converted index in `out` even when it returns false. A fraction such as 1.5 is
// refused, not truncated, and NaN or infinity fails too, so callers can cast to size_t once they
// have checked the bounds.
bool wholeIndex(const SketchValue& index, StubReporter* reporter, double& out) {
  out = toNumber(index, reporter);
  return std::isfinite(out) && out == std::floor(out);
}

std::string describeIndex(double i) {
  return numberToText(i);
}

// For index 5 in a three-element array named leds this gives "index 5 is outside leds, which has 3
// elements (0 to 2)".
std::string outOfRange(double i, std::size_t size, const std::string& what) {
  std::string where = what == "this expression" ? "the array" : what;
  std::string text = "index " + describeIndex(i) + " is outside " + where + ", which has " +
                     std::to_string(size) + (size == 1 ? " element" : " elements");
  // An empty array has no valid range to show, and size - 1 would wrap around.
  if (size > 0) text += " (0 to " + std::to_string(size - 1) + ")";
  return text;
}

std::string notIndexable(const SketchValue& container, const std::string& what) {
  if (container.isNullish() || container.is(ValueKind::Unset)) {
    return "cannot index " + std::string(container.is(ValueKind::Null) ? "null" : "no value");
  }
  return (what == "this expression" ? std::string("this value") : what) + " is not an array";
}

}  // namespace

// Leaves `out` untouched when the word has no row in the table, as with String or void.
bool conversionOfType(std::string_view typeWord, Conversion& out) {
  for (const TypeInfo& t : TYPES) {
    if (t.word == typeWord) {
      out = t.conversion;
      return true;
    }
  }
  return false;
}

// String has no number conversion and so no table row; its size is answered first. An unknown word
// gives 0.
std::uint32_t sizeOfType(std::string_view typeWord) {
  if (typeWord == "String") return 12;
  for (const TypeInfo& t : TYPES) {
    if (t.word == typeWord) return t.bytes;
  }
  return 0;
}

// The one-character rule makes the text "7" convert to 55, its code, while "12" goes through
// toNumber.
SketchValue convertValue(Conversion conversion, const SketchValue& v, StubReporter* reporter) {
  // A character ('A', or one character of a text) cast to a number is its code, as on the board.
  const double n = v.isText() && v.asText().size() == 1
                       ? static_cast<double>(static_cast<unsigned char>(v.asText()[0]))
                       : toNumber(v, reporter);
  switch (conversion) {
    case Conversion::Int32:
      return SketchValue::number(wrapWhole(n, 32, true));
    case Conversion::Unsigned32:
      return SketchValue::number(wrapWhole(n, 32, false));
    case Conversion::Int16:
      return SketchValue::number(wrapWhole(n, 16, true));
    case Conversion::Unsigned16:
      return SketchValue::number(wrapWhole(n, 16, false));
    case Conversion::Int8:
      return SketchValue::number(wrapWhole(n, 8, true));
    case Conversion::Byte:
      return SketchValue::number(wrapWhole(n, 8, false));
    case Conversion::Float:
      // Neither wrapped nor rounded: float and double both keep the full double.
      return SketchValue::number(n);
    case Conversion::Bool:
      return SketchValue::boolean(isTruthy(v));
    case Conversion::Char:
      // A text of any length passes through whole; only other values are cut to one byte, so 321
      // wraps to 65 and gives "A".
      if (v.isText()) return v;
      return SketchValue::text(
          std::string(1, static_cast<char>(static_cast<int>(wrapWhole(n, 8, false)))));
  }
  return v;
}

// `problem` is written only on failure and otherwise keeps what it held. A stub container is
// reported and yields an empty value without a problem.
SketchValue readElement(const SketchValue& container, const SketchValue& index,
                        const std::string& what, StubReporter* reporter, std::string& problem) {
  double i = 0;
  switch (container.kind()) {
    case ValueKind::Array: {
      const std::vector<SketchValue>& items = container.asArray().items;
      if (!wholeIndex(index, reporter, i) || i < 0 || i >= static_cast<double>(items.size())) {
        // The index is converted again for the message, this time without the reporter, which
        // wholeIndex has already used.
        problem = outOfRange(toNumber(index), items.size(), what);
        return SketchValue();
      }
      return items[static_cast<std::size_t>(i)];
    }
    case ValueKind::Text: {
      const std::string& text = container.asText();
      // The character after the last one is the text's closing zero, as in a char array.
      if (!wholeIndex(index, reporter, i) || i < 0 || i > static_cast<double>(text.size())) {
        problem = outOfRange(toNumber(index), text.size() + 1, what);
        return SketchValue();
      }
      // The closing zero reads as an empty text, which putElement in turn treats as a zero when it
      // is written.
      if (i == static_cast<double>(text.size())) return SketchValue::text("");
      return SketchValue::text(std::string(1, text[static_cast<std::size_t>(i)]));
    }
    case ValueKind::Stub:
      reporter->reportStub(container.asStub());
      return SketchValue();
    default:
      problem = notIndexable(container, what);
      return SketchValue();
  }
}

// Returns the problem, or an empty string on success. The container is const, but asArray() gives
// access to its items, so the array is changed in place.
std::string writeElement(const SketchValue& container, const SketchValue& index,
                         const SketchValue& value, const std::string& what,
                         StubReporter* reporter) {
  double i = 0;
  switch (container.kind()) {
    case ValueKind::Array: {
      std::vector<SketchValue>& items = container.asArray().items;
      if (!wholeIndex(index, reporter, i) || i < 0 || i >= static_cast<double>(items.size())) {
        return outOfRange(toNumber(index), items.size(), what);
      }
      items[static_cast<std::size_t>(i)] = value;
      return "";
    }
    case ValueKind::Stub:
      reporter->reportStub(container.asStub());
      return "";
    case ValueKind::Text:
      return "one character of a text cannot be changed this way; use setCharAt";
    default:
      return notIndexable(container, what);
  }
}

// Returns the value the container should have afterwards. Arrays are changed in place and come
// back as the same container; for a text the original stays as it was and the result is a new one.
SketchValue putElement(const SketchValue& container, const SketchValue& index,
                       const SketchValue& value, const std::string& what, StubReporter* reporter,
                       std::string& problem) {
  if (!container.isText()) {
    problem = writeElement(container, index, value, what, reporter);
    return container;
  }
  // A text is a char array: its characters and the closing zero may be written, a zero ends it.
  const std::string& text = container.asText();
  double i = 0;
  if (!wholeIndex(index, reporter, i) || i < 0 || i > static_cast<double>(text.size())) {
    problem = outOfRange(toNumber(index), text.size() + 1, what);
    return container;
  }
  const auto at = static_cast<std::size_t>(i);
  std::string character;
  if (value.isText()) {
    character = value.asText().substr(0, value.asText().empty() ? 0 : 1);
  } else {
    // Only the low byte counts, as in a char: 321 & 0xFF is 65, which writes 'A'.
    const std::int32_t code = toInt32(value, reporter) & 0xFF;
    if (code != 0) character.assign(1, static_cast<char>(code));
  }
  if (character.empty() || character[0] == '\0') {
    // Writing a zero over the closing zero changes nothing, so no new text is made and no work is
    // charged.
    if (at == text.size()) return container;
    if (reporter != nullptr) reporter->work += TEXT_MADE_WORK + textBytesWork(at);
    // A zero at index 2 of "hello" leaves "he".
    return SketchValue::text(text.substr(0, at));
  }
  std::string changed = text;
  // Writing over the closing zero lengthens the text by one: '!' at index 2 of "hi" gives "hi!".
  if (at == text.size()) {
    changed += character;
  } else {
    changed[at] = character[0];
  }
  if (reporter != nullptr) reporter->work += TEXT_MADE_WORK + textBytesWork(changed.size());
  return SketchValue::text(std::move(changed));
}

// Base 10 keeps sign and size, while other bases show the 32-bit pattern, so -1 in base 16 is
// FFFFFFFF. The base must lie between 2 and 16, the range the digit table and the division loop
// can handle.
std::string formatInBase(double n, int base) {
  if (!std::isfinite(n)) return numberToText(n);
  if (base == 10) return numberToText(std::trunc(n));
  const auto bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(wrapWhole(n, 32, false)));
  // The loop below would produce no digit at all for zero.
  if (bits == 0) return "0";
  static const char* DIGITS = "0123456789ABCDEF";
  std::string out;
  for (std::uint32_t rest = bits; rest != 0; rest /= static_cast<std::uint32_t>(base)) {
    // Digits come out lowest first, so each goes in front: 10 in base 2 yields 0, 1, 0, 1 and
    // reads "1010".
    out.insert(out.begin(), DIGITS[rest % static_cast<std::uint32_t>(base)]);
  }
  return out;
}

std::string formatFixed(double n, int digits) {
  if (!std::isfinite(n)) return numberToText(n);
  digits = std::clamp(digits, 0, 20);
  const double scale = std::pow(10.0, digits);
  // Halves round away from zero before printing: 0.125 with 2 digits becomes 0.13, where printf
  // alone would round the tie to 0.12.
  const double rounded = std::round(std::fabs(n) * scale) / scale;
  char buf[512];
  classicSnprintf(buf, sizeof buf, "%.*f", digits, rounded);
  std::string text(buf);
  // The sign is decided after rounding, so -0.001 with 2 digits prints "0.00" and not "-0.00".
  const bool negative = n < 0 && rounded != 0;
  return negative ? "-" + text : text;
}

// The second number is a base or a count of decimals, depending on the first: 5 with 2 prints
// "101", 5.5 with 2 prints "5.50", and 5 with 3 prints "5.000".
std::string formatPrinted(const SketchValue& v, const SketchValue& second, StubReporter* reporter) {
  if (!v.isNumber() || !second.isNumber()) return toText(v, reporter);
  const double n = v.asNumber();
  const double how = second.asNumber();
  if (std::isfinite(n) && n == std::trunc(n)) {
    if (how == 2 || how == 8 || how == 16) return formatInBase(n, static_cast<int>(how));
    if (how == 10) return formatInBase(n, 10);
  }
  // Written as a negation so that NaN is caught along with negative counts.
  if (!(how >= 0)) return toText(v, reporter);
  // The limit is applied before the cast because a huge or infinite double does not fit an int.
  return formatFixed(n, static_cast<int>(std::min(how, 20.0)));
}

std::string formatPrintf(std::string_view format, const SketchValue* args, std::uint32_t argc,
                         StubReporter* reporter) {
  std::string out;
  std::uint32_t next = 0;
  static const SketchValue missing;
  // Arguments are used strictly in order; once they run out, each further conversion gets an empty
  // value instead of reading past the array.
  auto take = [&]() -> const SketchValue& { return next < argc ? args[next++] : missing; };
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    // %[flags][width][.precision][length]conversion
    std::size_t j = i + 1;
    std::string flags;
    while (j < format.size() &&
           std::string_view("-+ 0#").find(format[j]) != std::string_view::npos) {
      flags += format[j++];
    }
    int width = 0;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) {
      // Capping at every digit keeps a long run of digits from overflowing the int.
      width = std::min(width * 10 + (format[j++] - '0'), 64);
    }
    int precision = -1;
    if (j < format.size() && format[j] == '.') {
      ++j;
      precision = 0;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) {
        precision = std::min(precision * 10 + (format[j++] - '0'), 32);
      }
    }
    while (j < format.size() && (format[j] == 'l' || format[j] == 'h' || format[j] == 'z')) ++j;
    // The format ended inside a conversion, so the unfinished part is written as it stands.
    if (j >= format.size()) {
      out += format.substr(i);
      break;
    }
    const char conversion = format[j];
    // Length letters are left out of the rebuilt conversion, since whole numbers are always passed
    // as long long.
    std::string conversionFormat = "%" + flags + (width > 0 ? std::to_string(width) : "");
    if (precision >= 0) conversionFormat += "." + std::to_string(precision);
    char buf[256];
    switch (conversion) {
      case '%':
        out += '%';
        break;
      case 'd':
      case 'i': {
        conversionFormat += "lld";
        // Wrapped to the board's 32-bit int first: 3000000000 prints as -1294967296.
        const double n = wrapWhole(toNumber(take(), reporter), 32, true);
        classicSnprintf(buf, sizeof buf, conversionFormat.c_str(), static_cast<long long>(n));
        out += buf;
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        conversionFormat += std::string("ll") + conversion;
        const double n = wrapWhole(toNumber(take(), reporter), 32, false);
        classicSnprintf(buf, sizeof buf, conversionFormat.c_str(),
                        static_cast<unsigned long long>(n));
        out += buf;
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G': {
        conversionFormat += conversion;
        classicSnprintf(buf, sizeof buf, conversionFormat.c_str(), toNumber(take(), reporter));
        out += buf;
        break;
      }
      case 'c': {
        const SketchValue& v = take();
        std::string ch = v.isText() ? v.asText().substr(0, 1)
                                    : std::string(1, static_cast<char>(static_cast<int>(wrapWhole(
                                                         toNumber(v, reporter), 8, false))));
        // Printed as a string because the character may be an empty text; flags and width still
        // apply.
        conversionFormat += 's';
        classicSnprintf(buf, sizeof buf, conversionFormat.c_str(), ch.c_str());
        out += buf;
        break;
      }
      case 's': {
        std::string text = toText(take(), reporter);
        // Precision cuts by bytes, while the padding below is measured with textLength. Joining
        // the parts by hand keeps long texts free of the buffer's size limit.
        if (precision >= 0 && text.size() > static_cast<std::size_t>(precision)) {
          text.resize(static_cast<std::size_t>(precision));
        }
        const bool left = flags.find('-') != std::string::npos;
        const std::size_t length = textLength(text);
        const std::string pad = static_cast<std::size_t>(width) > length
                                    ? std::string(static_cast<std::size_t>(width) - length, ' ')
                                    : std::string();
        out += left ? text + pad : pad + text;
        break;
      }
      default:
        // Not a conversion the board knows: kept as written.
        out += format.substr(i, j - i + 1);
        break;
    }
    // Stops on the conversion character; the loop's own increment then steps past it.
    i = j;
  }
  return out;
}

}  // namespace sparkbench
