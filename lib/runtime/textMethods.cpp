// The methods of Arduino's String, on the sketch's texts. Positions count bytes, as the board's
// String does; a position past the end is clamped or gives -1 or an empty text, never a fault.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "lib/base/classicNumbers.hpp"
#include "lib/runtime/sketchLibrary.hpp"
#include "lib/runtime/vm.hpp"

namespace sparkbench {

namespace {

constexpr std::string_view CHANGING_METHODS[] = {"trim",   "toUpperCase", "toLowerCase", "replace",
                                                 "concat", "remove",      "setCharAt"};

const SketchValue& argAt(const SketchValue* args, std::uint32_t argc, std::uint32_t i) {
  static const SketchValue missing;
  return i < argc ? args[i] : missing;
}

// A position argument: whole, at least 0; NaN and negative positions count as 0 or `fallback`.
std::size_t position(const SketchValue& v, std::size_t fallback, StubReporter* reporter) {
  if (v.is(ValueKind::Undefined)) return fallback;
  const double n = toNumber(v, reporter);
  if (!(n >= 0)) return 0;
  if (n > 1e9) return static_cast<std::size_t>(1e9);
  return static_cast<std::size_t>(n);
}

// A text argument; a number given where the board takes a char is its character code.
std::string textArg(const SketchValue& v, StubReporter* reporter) {
  return toText(v, reporter);
}

double leadingNumber(const std::string& text, bool allowFraction) {
  // Like the board's atol and atof: leading blanks, a sign, digits; stops at anything else.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (allowFraction) {
    if (i < text.size() && text[i] == '.') {
      ++i;
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
      std::size_t e = i + 1;
      if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
      if (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) {
        i = e;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      }
    }
  }
  const std::string number = text.substr(start, i - start);
  if (number.empty() || number == "+" || number == "-") return 0;
  if (allowFraction) return classicStrtod(number.c_str(), nullptr);
  const double value = classicStrtod(number.c_str(), nullptr);
  return std::trunc(value);
}

std::string changeCase(std::string text, bool upper) {
  for (char& c : text) {
    c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                : std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// Searches take time in proportion to the text and the needle whatever they hold (glibc's
// memmem), which is what they are charged; a plain find can take their product.
std::size_t findText(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size()) return std::string::npos;
  if (needle.empty()) return from;
  const void* at = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  return at == nullptr ? std::string::npos
                       : static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
}

long long indexOf(const std::string& text, const std::string& needle, std::size_t from) {
  const std::size_t at = findText(text, needle, from);
  return at == std::string::npos ? -1 : static_cast<long long>(at);
}

long long lastIndexOf(const std::string& text, const std::string& needle, std::size_t from) {
  if (needle.size() > text.size()) return -1;
  // The last match starting at or before `from` is the first match of the reversed needle in
  // the reversed text that ends there.
  const std::size_t end = std::min(text.size(), std::min(from, text.size()) + needle.size());
  const std::string reversedText(text.rbegin() + static_cast<std::ptrdiff_t>(text.size() - end),
                                 text.rend());
  const std::string reversedNeedle(needle.rbegin(), needle.rend());
  const std::size_t at = findText(reversedText, reversedNeedle, 0);
  return at == std::string::npos ? -1 : static_cast<long long>(end - at - needle.size());
}

}  // namespace

bool isChangingTextMethod(std::string_view name) {
  return std::find(std::begin(CHANGING_METHODS), std::end(CHANGING_METHODS), name) !=
         std::end(CHANGING_METHODS);
}

bool callTextMethod(const std::string& text, std::string_view name, const SketchValue* args,
                    std::uint32_t argc, SketchValue& result, StubReporter* reporter) {
  auto arg = [&](std::uint32_t i) -> const SketchValue& { return argAt(args, argc, i); };
  auto number = [&](double n) {
    result = SketchValue::number(n);
    return true;
  };
  auto give = [&](std::string t) {
    result = SketchValue::text(std::move(t));
    return true;
  };
  auto boolean = [&](bool b) {
    result = SketchValue::boolean(b);
    return true;
  };
  if (name == "length") return number(static_cast<double>(textLength(text)));
  if (name == "c_str" || name == "toString") return give(text);
  if (name == "isEmpty") return boolean(text.empty());
  // A search costs about twice a scan of the text (more with a long needle that nearly
  // matches), on top of what every method is charged.
  auto chargeSearch = [&](const std::string& needle) {
    if (reporter != nullptr) reporter->work += text.size() + needle.size();
  };
  if (name == "indexOf") {
    const std::string needle = textArg(arg(0), reporter);
    chargeSearch(needle);
    return number(static_cast<double>(indexOf(text, needle, position(arg(1), 0, reporter))));
  }
  if (name == "lastIndexOf") {
    const std::size_t from = position(arg(1), text.size(), reporter);
    const std::string needle = textArg(arg(0), reporter);
    chargeSearch(needle);
    return number(static_cast<double>(lastIndexOf(text, needle, from)));
  }
  if (name == "substring") {
    std::size_t from = std::min(position(arg(0), 0, reporter), text.size());
    std::size_t to = std::min(position(arg(1), text.size(), reporter), text.size());
    if (from > to) std::swap(from, to);
    return give(text.substr(from, to - from));
  }
  if (name == "charAt") {
    const std::size_t at = position(arg(0), 0, reporter);
    return give(at < text.size() && toNumber(arg(0)) >= 0 ? std::string(1, text[at]) : "");
  }
  if (name == "toInt") return number(leadingNumber(text, false));
  if (name == "toFloat" || name == "toDouble") return number(leadingNumber(text, true));
  if (name == "equals") return boolean(text == textArg(arg(0), reporter));
  if (name == "equalsIgnoreCase") {
    return boolean(changeCase(text, false) == changeCase(textArg(arg(0), reporter), false));
  }
  if (name == "compareTo") {
    const int c = text.compare(textArg(arg(0), reporter));
    return number(c < 0 ? -1 : c > 0 ? 1 : 0);
  }
  if (name == "startsWith") {
    const std::string prefix = textArg(arg(0), reporter);
    const std::size_t offset = position(arg(1), 0, reporter);
    return boolean(offset <= text.size() && text.compare(offset, prefix.size(), prefix) == 0 &&
                   offset + prefix.size() <= text.size());
  }
  if (name == "endsWith") {
    const std::string suffix = textArg(arg(0), reporter);
    return boolean(suffix.size() <= text.size() &&
                   text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0);
  }
  // The methods that change the String: the changed text, which the caller stores back.
  if (name == "trim") {
    std::size_t from = 0, to = text.size();
    while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1]))) --to;
    return give(text.substr(from, to - from));
  }
  if (name == "toUpperCase") return give(changeCase(text, true));
  if (name == "toLowerCase") return give(changeCase(text, false));
  if (name == "concat") {
    const std::string added = toText(arg(0), reporter);
    if (text.size() + added.size() > TEXT_SIZE_LIMIT) return give(text);
    return give(text + added);
  }
  if (name == "replace") {
    const std::string from = textArg(arg(0), reporter);
    const std::string to = textArg(arg(1), reporter);
    if (from.empty()) return give(text);
    chargeSearch(from);
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = findText(text, from, at)) != std::string::npos;
         at = hit + from.size()) {
      out.append(text, at, hit - at);
      out += to;
      if (out.size() > TEXT_SIZE_LIMIT) return give(text);
    }
    out.append(text, at, std::string::npos);
    return give(std::move(out));
  }
  if (name == "remove") {
    const std::size_t from = position(arg(0), 0, reporter);
    if (from >= text.size()) return give(text);
    const std::size_t count = position(arg(1), text.size() - from, reporter);
    std::string out = text;
    out.erase(from, count);
    return give(std::move(out));
  }
  if (name == "setCharAt") {
    const std::size_t at = position(arg(0), text.size(), reporter);
    const std::string c = textArg(arg(1), reporter);
    if (at >= text.size() || c.empty() || toNumber(arg(0)) < 0) return give(text);
    std::string out = text;
    out[at] = c[0];
    return give(std::move(out));
  }
  return false;
}

}  // namespace sparkbench
