// Function-like macros: `#define SQUARE(x) ((x) * (x))` and its uses `SQUARE(a + 1)`.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/runtime/preprocessor.hpp"
#include "lib/runtime/sketchErrors.hpp"

namespace sparkbench {

namespace {

// Expands function-like macros across the text of a sketch in two passes. The first pass reads the
// text line by line, collects the definitions and empties their lines, keeping the line feeds. The
// second copies the text, replaces each recognised use by the macro's body with the arguments put
// in, and scans that result again for further uses. Since collecting comes first, a use above its
// definition expands too, and the last definition of a name holds for the whole text.
bool isWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
// The line feed is left out because callers must treat it separately to keep the line count.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

struct Macro {
  std::vector<std::string> params;
  std::string body;
};

// Expansions may nest (a macro using another), never through the macro itself; past these
// bounds the sketch is refused instead of exhausting memory.
constexpr int MAX_MACRO_DEPTH = 32;
// Depth alone does not bound size: when each macro uses the next one twice, the output doubles at
// every level.
constexpr std::size_t MAX_MACRO_GROWTH = 16u << 20;

// `#define NAME(a, b) body` with no blank between the name and '('.
bool parseMacroLine(std::string_view line, std::string& name, Macro& macro) {
  // On false, `name` and `macro` may be partly filled, so the caller must discard them.
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (line.substr(i, 7) != "#define") return false;
  i += 7;
  if (i >= line.size() || !isBlank(line[i])) return false;
  while (i < line.size() && isBlank(line[i])) ++i;
  const std::size_t nameStart = i;
  while (i < line.size() && isWordChar(line[i])) ++i;
  // Requiring '(' right after the name leaves `#define N (3)` in the text as an ordinary line.
  if (i == nameStart || i >= line.size() || line[i] != '(') return false;
  name = std::string(line.substr(nameStart, i - nameStart));
  ++i;
  std::string param;
  macro.params.clear();
  while (true) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size()) return false;
    if (line[i] == ')') break;
    const std::size_t start = i;
    while (i < line.size() && isWordChar(line[i])) ++i;
    if (i == start) return false;
    macro.params.emplace_back(line.substr(start, i - start));
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i < line.size() && line[i] == ',') {
      ++i;
      continue;
    }
    if (i < line.size() && line[i] == ')') break;
    return false;
  }
  ++i;
  // Trimming also drops a carriage return at the end of the line, so it never reaches the places
  // where the body is inserted.
  std::size_t end = line.size();
  while (i < end && isBlank(line[i])) ++i;
  while (end > i && isBlank(line[end - 1])) --end;
  macro.body = std::string(line.substr(i, end - i));
  return true;
}

// The end of the literal that starts at `i` (after its closing quote, or the text's end).
std::size_t literalEnd(std::string_view text, std::size_t i) {
  const char quote = text[i];
  std::size_t k = i + 1;
  while (k < text.size() && text[k] != quote && text[k] != '\n') k += text[k] == '\\' ? 2 : 1;
  // Skipping a backslash pair can step past the end, hence the cap. An unclosed quote stops before
  // the line feed, so a stray apostrophe hides only the rest of its line.
  return k < text.size() && text[k] == quote ? k + 1 : std::min(k, text.size());
}

class MacroExpander {
 public:
  explicit MacroExpander(std::unordered_map<std::string, Macro> macros)
      : macros_(std::move(macros)) {}

  // `line` is the number of the line where `text` begins and serves only for errors. Each nested
  // call gets its own copy, so its counting does not disturb the caller's.
  std::string expand(std::string_view text, int depth, int line) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '"' || c == '\'') {
        const std::size_t end = literalEnd(text, i);
        out.append(text.substr(i, end - i));
        i = end;
        continue;
      }
      if (!isWordChar(c)) {
        if (c == '\n') ++line;
        out.push_back(c);
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < text.size() && isWordChar(text[i])) ++i;
      const std::string word(text.substr(start, i - start));
      auto found = macros_.find(word);
      // The look-ahead uses its own index; if no '(' follows, `i` still points just after the word
      // and the skipped blanks are copied as usual.
      std::size_t open = i;
      while (open < text.size() && (isBlank(text[open]) || text[open] == '\n')) ++open;
      if (found == macros_.end() || active_.count(word) || open >= text.size() ||
          text[open] != '(') {
        out += word;
        continue;
      }
      std::vector<std::string> args;
      std::size_t close = 0;
      // With no closing parenthesis only the name is copied, and scanning resumes right after it.
      if (!readArguments(text, open, args, close)) {
        out += word;
        continue;
      }
      if (depth >= MAX_MACRO_DEPTH) {
        throw SketchLexError(line, 1, "the macro '" + word + "' expands too deeply");
      }
      const Macro& macro = found->second;
      const std::string replaced = substitute(macro, args);
      // The name must be marked before the rescan and released after it. Meanwhile the same name
      // is copied as plain text, which stops a macro that mentions itself from recursing.
      active_[word] = true;
      out += expand(replaced, depth + 1, line);
      active_.erase(word);
      // The line feeds inside the use stay, so later line numbers still match the sketch.
      for (std::size_t k = start; k < close; ++k) {
        if (text[k] == '\n') {
          out.push_back('\n');
          ++line;
        }
      }
      i = close;
      // The bound is relative to the text of this call and is checked after each use, so nested
      // calls stop growth before it reaches the outer text.
      if (out.size() > text.size() + MAX_MACRO_GROWTH) {
        throw SketchLexError(line, 1,
                             "the macro '" + word + "' expands to a sketch that is too long");
      }
    }
    return out;
  }

 private:
  // The arguments of a use, split at the commas outside parentheses and literals; `close` is
  // just past the ')'. False when the parentheses never close.
  static bool readArguments(std::string_view text, std::size_t open, std::vector<std::string>& args,
                            std::size_t& close) {
    int level = 0;
    std::string current;
    for (std::size_t k = open; k < text.size();) {
      const char c = text[k];
      if (c == '"' || c == '\'') {
        const std::size_t end = literalEnd(text, k);
        current.append(text.substr(k, end - k));
        k = end;
        continue;
      }
      ++k;
      if (c == '(') {
        // The outermost '(' is not part of an argument; inner ones are kept. `F(a, (b, c))` gives
        // "a" and " (b, c)", with the leading blank preserved.
        if (level++ == 0) continue;
      } else if (c == ')') {
        if (--level == 0) {
          args.push_back(current);
          // `F()` and `F( )` count as no arguments, while `F(,)` gives two empty ones.
          if (args.size() == 1 && args[0].find_first_not_of(" \t\r\n") == std::string::npos) {
            args.clear();
          }
          close = k;
          return true;
        }
      } else if (c == ',' && level == 1) {
        args.push_back(current);
        current.clear();
        continue;
      }
      // A line feed between tokens becomes a space here because `expand` puts the feeds of the use
      // back after the expansion.
      current.push_back(c == '\n' ? ' ' : c);
    }
    return false;
  }

  // The body with each parameter word replaced by its argument (missing ones by nothing).
  static std::string substitute(const Macro& macro, const std::vector<std::string>& args) {
    // One pass over the body means inserted text is not searched for parameters again: with
    // parameters a and b and body `a - b`, `F(b,1)` gives `b - 1`. Surplus arguments are ignored.
    std::string out;
    const std::string& body = macro.body;
    std::size_t i = 0;
    while (i < body.size()) {
      if (body[i] == '"' || body[i] == '\'') {
        const std::size_t end = literalEnd(body, i);
        out.append(body, i, end - i);
        i = end;
        continue;
      }
      if (!isWordChar(body[i])) {
        out.push_back(body[i++]);
        continue;
      }
      const std::size_t start = i;
      while (i < body.size() && isWordChar(body[i])) ++i;
      const std::string_view word(body.data() + start, i - start);
      bool replaced = false;
      for (std::size_t p = 0; p < macro.params.size(); ++p) {
        if (macro.params[p] == word) {
          if (p < args.size()) out += args[p];
          replaced = true;
          break;
        }
      }
      if (!replaced) out.append(word);
    }
    return out;
  }

  std::unordered_map<std::string, Macro> macros_;
  // Names of the macros now being expanded, shared by all nested `expand` calls. Presence of the
  // key is what counts; the bool is not read.
  std::unordered_map<std::string, bool> active_;
};

}  // namespace

std::string expandFunctionMacros(std::string_view text) {
  std::unordered_map<std::string, Macro> macros;
  std::string blanked;
  blanked.reserve(text.size());
  std::size_t start = 0;
  // `<=` lets a text that ends in a line feed run one last, empty line, which then leaves through
  // the `hasFeed` test.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    const bool hasFeed = end != std::string_view::npos;
    if (!hasFeed) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    std::string name;
    Macro macro;
    if (parseMacroLine(line, name, macro)) {
      macros[name] = std::move(macro);
    } else {
      blanked.append(line);
    }
    if (!hasFeed) break;
    // The feed is kept for definition lines too, so line numbers in errors match the input.
    blanked.push_back('\n');
    start = end + 1;
  }
  if (macros.empty()) return blanked;
  return MacroExpander(std::move(macros)).expand(blanked, 0, 1);
}

}  // namespace sparkbench
