/*
 * Turns the text of a project list directly into Project records in one forward pass.
 * readPlainProjectList checks the whole text with jsonTextProblem, then PlainReader descends from
 * list through projects and circuits to components, terminals and wires, all sharing one position
 * in the text. The array and object walkers handle brackets and commas and call back for each
 * element or member. A false from any level travels up to the top, so the caller gets the complete
 * list or nothing. Only arrays and objects inside component properties go through the general JSON
 * parser.
 */
#include "lib/circuit/projectListReader.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "lib/records/circuitJson.hpp"

namespace sparkbench {
namespace {

// Reads the text front to back. Every reader returns false as soon as the text leaves the plain
// form; the whole read is then abandoned.
class PlainReader {
 public:
  explicit PlainReader(std::string_view text) : text_(text) {}

  bool atEnd() {
    skipSpace();
    return pos_ == text_.size();
  }

  bool list(std::vector<Project>& projects) {
    return array([&] {
      Project project;
      // The local variable hides the method of the same name, hence this->; the other readers do
      // the same.
      if (!this->project(project)) return false;
      projects.push_back(std::move(project));
      return true;
    });
  }

 private:
  // Marks of the fields an object has had so far, to turn away repeated keys.
  struct Fields {
    unsigned seen = 0;
    // Expects a single bit. Callers test it before reading the value, so a second "id" in one
    // object fails at its key: the mask already holds 1.
    bool take(unsigned bit) {
      if (seen & bit) return false;
      seen |= bit;
      return true;
    }
  };

  void skipSpace() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++pos_;
    }
  }

  // On a mismatch only white space has been passed, so the caller can try another character at the
  // same place, as array does with ']' and then an element.
  bool consume(char expected) {
    skipSpace();
    if (pos_ >= text_.size() || text_[pos_] != expected) return false;
    ++pos_;
    return true;
  }

  bool peek(char expected) {
    skipSpace();
    return pos_ < text_.size() && text_[pos_] == expected;
  }

  // A string without \u escapes or control characters; the text is known to be UTF-8.
  bool string(std::string& out) {
    if (!consume('"')) return false;
    out.clear();
    // Start of the stretch not yet copied. For a\nb the "a" is appended at the backslash, then the
    // line break, and run moves on to "b", which is appended at the closing quote.
    std::size_t run = pos_;
    while (pos_ < text_.size()) {
      // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fail the control
      // character test below.
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        out.append(text_, run, pos_ - run);
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        ++pos_;
        continue;
      }
      out.append(text_, run, pos_ - run);
      if (++pos_ >= text_.size()) return false;
      switch (text_[pos_]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        default:
          return false;
      }
      run = ++pos_;
    }
    return false;
  }

  // A key without escapes, as a view of the text.
  bool key(std::string_view& out) {
    if (!consume('"')) return false;
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        out = text_.substr(start, pos_ - start);
        ++pos_;
        return consume(':');
      }
      if (c < 0x20 || c == '\\') return false;
      ++pos_;
    }
    return false;
  }

  // A JSON number of the grammar's form, taken as the general parser takes it: a whole number
  // as a signed (negative) or unsigned integer, anything else as a double.
  bool number(Json& out) {
    skipSpace();
    const std::size_t start = pos_;
    auto digits = [&] {
      const std::size_t first = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ > first;
    };
    const bool negative = pos_ < text_.size() && text_[pos_] == '-';
    if (negative) ++pos_;
    // A leading zero stands alone. For 01 this reads 0 and leaves the 1, which then fails where
    // the caller expects a comma or a closing bracket.
    if (pos_ < text_.size() && text_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    // A fraction or an exponent makes the value a double even when it is mathematically whole: 12
    // is stored as an unsigned integer, 2e3 as the double 2000.
    bool whole = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      whole = false;
      if (!digits()) return false;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      whole = false;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return false;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    if (whole && negative) {
      std::int64_t value = 0;
      auto [end, error] = std::from_chars(first, last, value);
      if (error != std::errc() || end != last) return false;
      out = value;
      return true;
    }
    if (whole) {
      std::uint64_t value = 0;
      auto [end, error] = std::from_chars(first, last, value);
      // A whole number beyond 64 bits, such as 18446744073709551616, ends the quick read here
      // instead of being rounded to a double.
      if (error != std::errc() || end != last) return false;
      out = value;
      return true;
    }
    double value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || !std::isfinite(value)) return false;
    out = value;
    return true;
  }

  // Goes through the Json form, so a coordinate written as 10 or as 10.0 gives the same double.
  bool number(double& out) {
    Json value;
    if (!number(value)) return false;
    out = value.get<double>();
    return true;
  }

  // What follows the word is not checked here; in truex the x fails at the caller's next comma or
  // bracket.
  bool literal(std::string_view word) {
    skipSpace();
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // The end of the array or object that starts here, strings skipped whole.
  bool skipNested() {
    int depth = 0;
    bool inString = false;
    for (; pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (inString) {
        if (c == '\\') {
          // Steps over the escaped character, so \" does not end the string.
          ++pos_;
        } else if (c == '"') {
          inString = false;
        }
      } else if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (--depth == 0) {
          ++pos_;
          return true;
        }
      }
    }
    return false;
  }

  // Any property value. Arrays and objects, rare in properties, go to the general parser.
  bool value(Json& out) {
    skipSpace();
    if (pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        out = true;
        return literal("true");
      case 'f':
        out = false;
        return literal("false");
      case 'n':
        out = nullptr;
        return literal("null");
      case '[':
      case '{': {
        const std::size_t start = pos_;
        if (!skipNested()) return false;
        try {
          out = Json::parse(text_.begin() + static_cast<std::ptrdiff_t>(start),
                            text_.begin() + static_cast<std::ptrdiff_t>(pos_), nullptr, false);
        } catch (const std::exception&) {
          return false;
        }
        return !out.is_discarded();
      }
      default:
        return number(out);
    }
  }

  template <class Element>
  bool array(Element&& element) {
    if (!consume('[')) return false;
    if (consume(']')) return true;
    // A comma must be followed by another element: in [{},] the closing bracket reaches element(),
    // which fails.
    do {
      if (!element()) return false;
    } while (consume(','));
    return consume(']');
  }

  template <class Member>
  bool object(Member&& member) {
    if (!consume('{')) return false;
    if (consume('}')) return true;
    do {
      std::string_view name;
      if (!key(name) || !member(name)) return false;
    } while (consume(','));
    return consume('}');
  }

  // A string, or null for nothing.
  bool optionalString(std::optional<std::string>& out) {
    if (peek('n')) {
      out.reset();
      return literal("null");
    }
    std::string text;
    if (!string(text)) return false;
    out = std::move(text);
    return true;
  }

  bool terminal(Terminal& terminal, bool& hasComponentId) {
    // The bits are id 1, componentId 2, x 4, y 8, nodeId 16 and label 32. Required are id, x and
    // y, 1 + 4 + 8 = 13; a terminal with only id and x has 5 and is turned away.
    Fields fields;
    return object([&](std::string_view name) {
             if (name == "id") return fields.take(1) && string(terminal.id);
             if (name == "componentId") {
               hasComponentId = true;
               return fields.take(2) && string(terminal.componentId);
             }
             if (name == "x") return fields.take(4) && number(terminal.x);
             if (name == "y") return fields.take(8) && number(terminal.y);
             if (name == "nodeId") return fields.take(16) && optionalString(terminal.nodeId);
             if (name == "label") return fields.take(32) && optionalString(terminal.label);
             return false;
           }) &&
           (fields.seen & 13) == 13;
  }

  bool properties(Json& out) {
    // Null leaves out untouched, so the component keeps the properties it was created with.
    if (peek('n')) return literal("null");
    Json properties = Json::object();
    if (!object([&](std::string_view name) {
          // Like the general parser, a repeated key keeps its place and takes the last value.
          return value(properties[std::string(name)]);
        })) {
      return false;
    }
    out = std::move(properties);
    return true;
  }

  bool component(ComponentPtr& out) {
    auto component = std::make_shared<Component>();
    // Runs parallel to component->terminals: entry i tells whether terminal i named its own
    // componentId.
    std::vector<bool> ownComponentIds;
    Fields fields;
    const bool read = object([&](std::string_view name) {
      if (name == "id") return fields.take(1) && string(component->id);
      if (name == "type") return fields.take(2) && string(component->type);
      if (name == "x") return fields.take(4) && number(component->x);
      if (name == "y") return fields.take(8) && number(component->y);
      if (name == "rotation") return fields.take(16) && number(component->rotation);
      if (name == "terminals") {
        return fields.take(32) && array([&] {
                 Terminal terminal;
                 bool hasComponentId = false;
                 if (!this->terminal(terminal, hasComponentId)) return false;
                 component->terminals.push_back(std::move(terminal));
                 ownComponentIds.push_back(hasComponentId);
                 return true;
               });
      }
      if (name == "properties") return fields.take(64) && properties(component->properties);
      return false;
    });
    // Required are id, type, x and y, 1 + 2 + 4 + 8 = 15. Rotation, terminals and properties may
    // be absent, so their bits are masked out.
    if (!read || (fields.seen & 15) != 15) return false;
    // A terminal without its own componentId belongs to its part, whose id may come later.
    for (std::size_t i = 0; i < ownComponentIds.size(); ++i) {
      if (!ownComponentIds[i]) component->terminals[i].componentId = component->id;
    }
    out = std::move(component);
    return true;
  }

  bool wire(WirePtr& out) {
    auto wire = std::make_shared<Wire>();
    Fields fields;
    const bool read = object([&](std::string_view name) {
      if (name == "id") return fields.take(1) && string(wire->id);
      if (name == "fromTerminal") return fields.take(2) && string(wire->fromTerminal);
      if (name == "toTerminal") return fields.take(4) && string(wire->toTerminal);
      return false;
    });
    // All three fields are required, 1 + 2 + 4 = 7.
    if (!read || fields.seen != 7) return false;
    out = std::move(wire);
    return true;
  }

  bool circuit(Circuit& out) {
    // Collected in local vectors and wrapped into the shared lists only when both arrays were
    // read, so a failure leaves out unchanged.
    std::vector<ComponentPtr> components;
    std::vector<WirePtr> wires;
    Fields fields;
    const bool read = object([&](std::string_view name) {
      if (name == "components") {
        return fields.take(1) && array([&] {
                 ComponentPtr component;
                 if (!this->component(component)) return false;
                 components.push_back(std::move(component));
                 return true;
               });
      }
      if (name == "wires") {
        return fields.take(2) && array([&] {
                 WirePtr wire;
                 if (!this->wire(wire)) return false;
                 wires.push_back(std::move(wire));
                 return true;
               });
      }
      return false;
    });
    if (!read || fields.seen != 3) return false;
    out = Circuit{makeComponentList(std::move(components)), makeWireList(std::move(wires))};
    return true;
  }

  bool projectCircuit(ProjectCircuit& out) {
    Fields fields;
    return object([&](std::string_view name) {
             if (name == "id") return fields.take(1) && string(out.id);
             if (name == "name") return fields.take(2) && string(out.name);
             if (name == "circuit") return fields.take(4) && circuit(out.circuit);
             return false;
           }) &&
           fields.seen == 7;
  }

  // All five fields are required, 1 + 2 + 4 + 8 + 16 = 31, and at least one circuit. Whether
  // activeCircuitId names one of them is not checked here.
  bool project(Project& out) {
    Fields fields;
    return object([&](std::string_view name) {
             if (name == "id") return fields.take(1) && string(out.id);
             if (name == "name") return fields.take(2) && string(out.name);
             if (name == "updatedAt") return fields.take(4) && number(out.updatedAt);
             if (name == "activeCircuitId") return fields.take(8) && string(out.activeCircuitId);
             if (name == "circuits") {
               return fields.take(16) && array([&] {
                        ProjectCircuit circuit;
                        if (!projectCircuit(circuit)) return false;
                        out.circuits.push_back(std::move(circuit));
                        return true;
                      });
             }
             return false;
           }) &&
           fields.seen == 31 && !out.circuits.empty();
  }

  std::string_view text_;
  // Moves forward only; a failed reader does not restore it, so after a false the reader is of no
  // further use.
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<Project>> readPlainProjectList(std::string_view text) {
  // The general reader turns such text away whole; so does this one.
  if (jsonTextProblem(text)) return std::nullopt;
  std::vector<Project> projects;
  PlainReader reader(text);
  // Only white space may follow the list. An empty list, [], succeeds with no projects, which
  // differs from the nullopt given for text this reader does not take.
  if (!reader.list(projects) || !reader.atEnd()) return std::nullopt;
  return projects;
}

}  // namespace sparkbench
