#include "lib/runtime/preprocessor.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/runtime/sketchErrors.hpp"

namespace sparkbench {

namespace {

bool isWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

bool isTrimmedSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Calls `visit(line)` for each line of `text` (without its line feed).
template <class Visit>
void forEachLine(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    visit(text.substr(start, end - start), end < text.size());
    start = end + 1;
  }
}

struct Definition {
  std::string_view name;
  std::string_view value;
};

// `[ \t]*#define[ \t]+NAME[ \t]+VALUE` with a value that is not blank once trimmed.
bool parseDefinition(std::string_view line, Definition& out) {
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  constexpr std::string_view keyword = "#define";
  if (line.substr(i, keyword.size()) != keyword) return false;
  i += keyword.size();
  std::size_t gap = i;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (i == gap) return false;
  std::size_t nameStart = i;
  while (i < line.size() && isWordChar(line[i])) ++i;
  if (i == nameStart) return false;
  std::size_t nameEnd = i;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (i == nameEnd) return false;
  std::size_t valueStart = i;
  std::size_t valueEnd = line.size();
  while (valueStart < valueEnd && isTrimmedSpace(line[valueStart])) ++valueStart;
  while (valueEnd > valueStart && isTrimmedSpace(line[valueEnd - 1])) --valueEnd;
  if (valueStart == valueEnd) return false;
  out.name = line.substr(nameStart, nameEnd - nameStart);
  out.value = line.substr(valueStart, valueEnd - valueStart);
  return true;
}

// Expanding one use of a name may grow the text without end (`#define A B B`, `#define B C C`,
// ...); past this size the sketch is refused instead of exhausting memory.
constexpr std::size_t MAX_EXPANDED_GROWTH = 16u << 20;

// Replacing each definition's name in turn over the whole text costs one pass per definition and
// blows up on hostile sketches. The result is the same when every word is expanded once through
// a table built from the last definition to the first: the words inside a definition's value are
// subject only to the definitions after it, and a word of the text to the first definition of
// its name. Values are kept as pieces (plain text or another expansion) so nothing is copied
// until the text is written out.
class DefineExpander {
 public:
  explicit DefineExpander(const std::vector<Definition>& definitions) {
    for (std::size_t j = definitions.size(); j-- > 0;) {
      const Definition& definition = definitions[j];
      firstUse_[definition.name] = expansionOf(definition.value);
    }
  }

  // Writes `text` with every defined word replaced.
  std::string expand(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    std::size_t limit = text.size() + MAX_EXPANDED_GROWTH;
    int line = 1;
    std::size_t lineStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
      if (!isWordChar(text[i])) {
        std::size_t start = i;
        while (i < text.size() && !isWordChar(text[i])) {
          if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
          }
          ++i;
        }
        out.append(text.substr(start, i - start));
        continue;
      }
      std::size_t start = i;
      while (i < text.size() && isWordChar(text[i])) ++i;
      std::string_view word = text.substr(start, i - start);
      auto found = firstUse_.find(word);
      if (found == firstUse_.end()) {
        out.append(word);
        continue;
      }
      if (out.size() + nodes_[found->second].size > limit) {
        throw SketchLexError(line, static_cast<int>(start - lineStart) + 1,
                             "#define constants expand to a sketch that is too long");
      }
      write(found->second, out);
    }
    return out;
  }

 private:
  struct Piece {
    std::string_view text;  // used when `node` is negative
    int node = -1;
  };
  struct Node {
    std::vector<Piece> pieces;
    std::size_t size = 0;  // saturates a little above the growth limit
  };

  // The node for a value, given the expansions of all later definitions in firstUse_.
  int expansionOf(std::string_view value) {
    Node node;
    std::size_t i = 0;
    while (i < value.size()) {
      std::size_t start = i;
      if (!isWordChar(value[i])) {
        while (i < value.size() && !isWordChar(value[i])) ++i;
        addText(node, value.substr(start, i - start));
        continue;
      }
      while (i < value.size() && isWordChar(value[i])) ++i;
      std::string_view word = value.substr(start, i - start);
      auto found = firstUse_.find(word);
      if (found == firstUse_.end()) {
        addText(node, word);
        continue;
      }
      // A value that is just another defined name shares that name's expansion, so long
      // chains of aliases cost nothing when written out.
      if (start == 0 && i == value.size()) return found->second;
      node.pieces.push_back({{}, found->second});
      node.size = saturatingAdd(node.size, nodes_[found->second].size);
    }
    nodes_.push_back(std::move(node));
    return static_cast<int>(nodes_.size() - 1);
  }

  static void addText(Node& node, std::string_view text) {
    node.pieces.push_back({text, -1});
    node.size = saturatingAdd(node.size, text.size());
  }

  static std::size_t saturatingAdd(std::size_t a, std::size_t b) {
    constexpr std::size_t cap = MAX_EXPANDED_GROWTH * 4;
    return a + b > cap ? cap : a + b;
  }

  // Depth-first without recursion: expansions may nest as deeply as there are definitions.
  void write(int root, std::string& out) const {
    struct Frame {
      int node;
      std::size_t piece;
    };
    std::vector<Frame> stack{{root, 0}};
    while (!stack.empty()) {
      Frame& top = stack.back();
      const Node& node = nodes_[top.node];
      if (top.piece == node.pieces.size()) {
        stack.pop_back();
        continue;
      }
      const Piece& piece = node.pieces[top.piece++];
      if (piece.node < 0) {
        out.append(piece.text);
      } else {
        stack.push_back({piece.node, 0});
      }
    }
  }

  std::vector<Node> nodes_;
  std::unordered_map<std::string_view, int> firstUse_;
};

}  // namespace

std::string stripComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      std::size_t end = text.find('\n', i + 2);
      i = end == std::string_view::npos ? n : end;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      std::size_t close = text.find("*/", i + 2);
      std::size_t end = close == std::string_view::npos ? n : close + 2;
      for (std::size_t k = i; k < end; ++k) {
        if (text[k] == '\n') out.push_back('\n');
      }
      i = end;
      continue;
    }
    if (c == '"' || c == '\'') {
      std::size_t k = i + 1;
      while (k < n && text[k] != c) k += text[k] == '\\' ? 2 : 1;
      std::size_t end = k < n ? k + 1 : n;
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    // Plain text up to the next character that could start a comment or a literal.
    std::size_t run = i + 1;
    while (run < n && text[run] != '/' && text[run] != '"' && text[run] != '\'') ++run;
    out.append(text.substr(i, run - i));
    i = run;
  }
  return out;
}

std::string expandDefines(std::string_view text) {
  std::vector<Definition> definitions;
  std::string blanked;
  blanked.reserve(text.size());
  forEachLine(text, [&](std::string_view line, bool hasFeed) {
    Definition definition;
    if (parseDefinition(line, definition)) {
      definitions.push_back(definition);
    } else {
      blanked.append(line);
    }
    if (hasFeed) blanked.push_back('\n');
  });
  if (definitions.empty()) return blanked;
  // The definitions point into `text`, which outlives the expander.
  return DefineExpander(definitions).expand(blanked);
}

std::string removeDirectives(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachLine(text, [&](std::string_view line, bool hasFeed) {
    std::size_t first = 0;
    while (first < line.size() && isBlank(line[first])) ++first;
    if (first == line.size() || line[first] != '#') out.append(line);
    if (hasFeed) out.push_back('\n');
  });
  return out;
}

std::string preprocessSketch(std::string_view text) {
  // Editors on some systems start a saved file with a byte-order mark; it is not sketch text.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return removeDirectives(expandFunctionMacros(expandDefines(stripComments(text))));
}

}  // namespace sparkbench
