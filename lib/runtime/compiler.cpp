// From syntax tree to bytecode, sketch-wide: the global compile-time rules, the global bindings,
// name resolution (stubs for names the sandbox does not know), then one FunctionCode per sketch
// function plus the loader that runs the top-level declarations (functionCompiler.cpp).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "lib/runtime/compileContext.hpp"
#include "lib/runtime/compileSketch.hpp"
#include "lib/runtime/parser.hpp"
#include "lib/runtime/sketchLibrary.hpp"

namespace sparkbench {

namespace {

// The transparent comparator std::less<> lets count take a string_view directly; with the default
// one, a lookup would first have to build a std::string.
const std::set<std::string, std::less<>> LITERAL_WORDS = {"true", "false", "null", "undefined",
                                                          "this"};
const std::set<std::string, std::less<>> JUMP_WORDS = {"break", "continue"};

}  // namespace

bool isLiteralWord(std::string_view word) {
  return LITERAL_WORDS.count(word) > 0;
}
bool isJumpWord(std::string_view word) {
  return JUMP_WORDS.count(word) > 0;
}

// Accepts a capital B followed by one to eight binary digits, so the value lies between 0 and 255.
// "B" alone, "B102" and nine digits are refused and stay ordinary names.
bool isBinaryConstant(std::string_view word) {
  if (word.size() < 2 || word.size() > 9 || word[0] != 'B') return false;
  return word.substr(1).find_first_not_of("01") == std::string_view::npos;
}

// Expects a word that isBinaryConstant accepted, as the digits are not checked again. Each digit
// doubles the value so far and adds itself: "B101" goes 1, 2, 5.
double binaryConstantValue(std::string_view word) {
  double value = 0;
  for (char c : word.substr(1)) value = value * 2 + (c - '0');
  return value;
}

// The line goes at the end of the message in parentheses, since a SketchCompileError carries no
// "Line N: " prefix. Callers may rely on it not returning.
void failCompile(const std::string& text, int line) {
  throw SketchCompileError(text + " (line " + std::to_string(line) + ")");
}

void checkDeclaredName(const std::string& name, int line) {
  if (isJumpWord(name) || isLiteralWord(name)) {
    failCompile("'" + name + "' cannot be used as a name", line);
  }
}

// Looks through the board names alone. Library names are not part of `board`, which is what lets a
// sketch declare its own `map` or `min`.
bool CompileContext::isBoardName(std::string_view name) const {
  for (const auto& entry : board) {
    if (entry.first == name) return true;
  }
  return false;
}

// The name is stored in the binding but not entered in globalIndex, so no lookup by name finds it
// and two hidden globals may share a name. The index is the size before the push, and it stays
// valid because bindings are appended and not removed.
std::uint32_t CompileContext::addHiddenGlobal(const std::string& name) {
  const auto index = static_cast<std::uint32_t>(out.globals.size());
  out.globals.push_back({name, SketchValue::unset(), false, {}});
  return index;
}

// Structs are looked up first, so a sketch's struct wins over the built-in table. sizeOfType gives
// 0 for a type it does not know, and that becomes 4.
std::uint32_t CompileContext::bytesOfType(const std::string& type) const {
  if (auto it = structs.find(type); it != structs.end()) return it->second.type->bytes;
  const std::uint32_t bytes = sizeOfType(type);
  return bytes == 0 ? 4 : bytes;
}

// Works from the outermost size inwards, one level per recursion, and builds the innermost value
// first. `char names[3][10]` has two sizes but one array level: level 0 makes 3 items, and level 1
// returns an empty text. A null result passes straight up through the levels, and the caller
// decides whether it is an error.
std::optional<SketchValue> defaultValueOf(const CompileContext& ctx, const std::string& type,
                                          const std::vector<const Expr*>& dims, std::size_t level) {
  const bool isChar = type == "char";
  // A char array is a text: its last size is the text's room.
  const std::size_t arrayLevels = isChar && !dims.empty() ? dims.size() - 1 : dims.size();
  if (level >= arrayLevels) {
    // The last size of a char array is not examined on this path, so `char s[]` and a size given
    // by a name also end here as an empty text.
    if (isChar && !dims.empty()) return SketchValue::text("");
    if (auto it = ctx.structs.find(type); it != ctx.structs.end()) return it->second.prototype;
    if (type == "String") return SketchValue::text("");
    if (type == "bool" || type == "boolean") return SketchValue::boolean(false);
    // Reached after structs, String and the bool types have been handled, so a size of 0 here
    // means an unknown type. Its value is a stub labelled with the type word.
    if (sizeOfType(type) == 0) return SketchValue::stub(type);
    return SketchValue::number(0);
  }
  const Expr* dim = dims[level];
  // A missing size and one given by an expression or a name are both unknown at this point,
  // because nothing of the sketch has run yet.
  if (dim == nullptr || dim->kind != NodeKind::Num) return std::nullopt;
  const double count = as<NumExpr>(*dim).value;
  // Written as a negated range so that NaN is refused too, since any comparison with NaN is false.
  // The limit of 65536 items applies to each level separately.
  if (!(count >= 0 && count <= 65536)) return std::nullopt;
  // Built once before the loop: a bad inner size is then found even when this level has no items.
  std::optional<SketchValue> element = defaultValueOf(ctx, type, dims, level + 1);
  if (!element) return std::nullopt;
  std::vector<SketchValue> items;
  // One copyValue per item instead of pushing the same element again and again. A row or struct
  // held by reference would otherwise be one object behind several indexes.
  for (double i = 0; i < count; i += 1) items.push_back(copyValue(*element));
  std::uint32_t elementBytes = ctx.bytesOfType(type);
  // Bytes of one element, as opposed to one innermost value. For `int m[2][3]`, the element at
  // level 0 is a whole row, so its size is taken from the row just built. For `char names[3][10]`
  // it is the room of one text, 10, whatever the text holds; if that size is not a literal number,
  // 1 is used.
  if (level + 1 < arrayLevels || (isChar && !dims.empty())) {
    elementBytes = static_cast<std::uint32_t>(sizeOfValue(*element));
    if (isChar && level + 1 >= arrayLevels) {
      const Expr* room = dims.back();
      elementBytes = room != nullptr && room->kind == NodeKind::Num
                         ? static_cast<std::uint32_t>(as<NumExpr>(*room).value)
                         : 1;
    }
  }
  return SketchValue::array(std::move(items), elementBytes);
}

// `next` is the index the value would get if it were new. emplace looks up and inserts in one
// step: when the key exists, it keeps the old index, `next` is dropped and the table does not
// grow.
std::uint32_t CompileContext::constant(const SketchValue& v) {
  const auto next = static_cast<std::uint32_t>(out.constants.size());
  if (v.isNumber()) {
    std::uint64_t bits;
    const double n = v.asNumber();
    // Comparing bits rather than numbers keeps 0.0 and -0.0 as separate constants, and lets a NaN
    // find its own entry although it is not equal to itself.
    std::memcpy(&bits, &n, sizeof bits);
    auto [it, fresh] = numberConstants_.emplace(bits, next);
    if (fresh) out.constants.push_back(v);
    return it->second;
  }
  if (v.isText()) {
    auto [it, fresh] = textConstants_.emplace(v.asText(), next);
    if (fresh) out.constants.push_back(v);
    return it->second;
  }
  // Values that are neither number nor text are not compared, so repeating one adds another entry.
  out.constants.push_back(v);
  return next;
}

namespace {

// Edits (insert, delete, replace, swap of neighbours) between two words, stopping early once
// past `limit`.
std::size_t editDistance(const std::string& a, const std::string& b, std::size_t limit) {
  const std::size_t n = a.size(), m = b.size();
  // The difference in length is a lower bound of the distance, so the table can be skipped. `limit
  // + 1` then just means "too far"; it is not the real distance. The larger size is put first
  // because unsigned subtraction would wrap round.
  if ((n > m ? n - m : m - n) > limit) return limit + 1;
  // d[i][j] is the distance between the first i characters of a and the first j of b. Row 0 and
  // column 0 are pure inserts or deletes.
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1, 0));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two neighbours in swapped order count as one edit instead of two replacements: "dealy" and
      // "delay" are 1 apart, because d[4][4] becomes d[2][2] + 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

std::string lowerCase(std::string word) {
  // tolower is undefined for negative values other than EOF, and a char above 127 may be negative;
  // hence the cast through unsigned char.
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

// Pin names differ from each other by one character: only a change of case points to one.
bool isPinLikeName(const std::string& word) {
  // True for D or A, then a digit, in two to four characters, such as D13 or A0. closestName
  // already skips shorter names in its edit pass, so there this test matters for those of four
  // characters.
  return word.size() <= 4 && word.size() >= 2 && (word[0] == 'D' || word[0] == 'A') &&
         std::isdigit(static_cast<unsigned char>(word[1]));
}

}  // namespace

// Two passes. The first accepts a word that differs in case alone, whatever its length, so "d13"
// finds "D13"; the second measures edits. An exact match of case and letters is not an answer in
// the first pass.
std::optional<std::string> closestName(const std::string& word,
                                       const std::vector<std::string>& known) {
  const std::string lower = lowerCase(word);
  for (const std::string& k : known) {
    if (k != word && lowerCase(k) == lower) return k;
  }
  // In a word of three letters or fewer, one edit would already turn it into many unrelated names.
  if (word.size() < 4) return std::nullopt;
  // One edit for four to six letters, two from seven letters on.
  const std::size_t limit = word.size() >= 7 ? 2 : 1;
  std::optional<std::string> best;
  // Starting one past the limit makes the strict comparison below enforce the limit as well. On a
  // tie the earlier entry of `known` stays, so the order of that list matters.
  std::size_t bestDistance = limit + 1;
  for (const std::string& k : known) {
    if (k.size() < 4 || isPinLikeName(k)) continue;
    // Serial2 beside Serial is another port, not a slip.
    if (word.rfind(k, 0) == 0 &&
        word.find_first_not_of("0123456789", k.size()) == std::string::npos) {
      continue;
    }
    // Both sides are in lower case, so a wrong capital costs no edit on top of a misspelling.
    const std::size_t distance = editDistance(lower, lowerCase(k), limit);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = k;
    }
  }
  return best;
}

namespace {

// Words that are not names: the literal words, and the C jumps the language lacks.
// ---- name collection for resolveNames ----

// Where each name is first used, and whether that use calls it.
struct NameUse {
  int line = 1;
  bool called = false;
};
// emplace keeps the use the walk meets first and ignores later ones. The map is sorted by name, so
// resolveNames creates stubs and notices in name order within one function, not in source order.
struct UsedNames {
  std::map<std::string, NameUse> uses;
  void add(const std::string& name, int line, bool called) {
    uses.emplace(name, NameUse{line, called});
  }
};

void collectExprNames(const Expr* e, UsedNames& out) {
  if (e == nullptr) return;
  switch (e->kind) {
    case NodeKind::Ident:
      out.add(as<IdentExpr>(*e).name, e->line, false);
      return;
    case NodeKind::Member:
      // `display.print` uses the name `display`. The member is looked up in the object and must
      // not become a global stub of its own.
      collectExprNames(as<MemberExpr>(*e).object, out);
      return;
    case NodeKind::Call: {
      const auto& c = as<CallExpr>(*e);
      // A callee that is a plain name is recorded as called, which selects the wording of a slip's
      // notice. Any other callee, such as `display.print`, is walked like a normal expression.
      if (c.callee->kind == NodeKind::Ident) {
        out.add(as<IdentExpr>(*c.callee).name, c.callee->line, true);
      } else {
        collectExprNames(c.callee, out);
      }
      for (const Expr* a : c.args) collectExprNames(a, out);
      return;
    }
    case NodeKind::Unary:
      collectExprNames(as<UnaryExpr>(*e).argument, out);
      return;
    case NodeKind::Binary:
    case NodeKind::Logical:
      // Down the chain's left spine in a loop; only the right operands recurse.
      while (e->kind == NodeKind::Binary || e->kind == NodeKind::Logical) {
        const bool binary = e->kind == NodeKind::Binary;
        collectExprNames(binary ? as<BinaryExpr>(*e).right : as<LogicalExpr>(*e).right, out);
        e = binary ? as<BinaryExpr>(*e).left : as<LogicalExpr>(*e).left;
      }
      // `e` is now the leftmost operand and neither Binary nor Logical, so this call goes to
      // another case.
      collectExprNames(e, out);
      return;
    case NodeKind::Assign:
      // The target counts as a use: assigning to a name that was declared nowhere must also give
      // it a binding.
      collectExprNames(as<AssignExpr>(*e).target, out);
      collectExprNames(as<AssignExpr>(*e).value, out);
      return;
    case NodeKind::Conditional: {
      const auto& c = as<ConditionalExpr>(*e);
      collectExprNames(c.test, out);
      collectExprNames(c.consequent, out);
      collectExprNames(c.alternate, out);
      return;
    }
    case NodeKind::Index:
      collectExprNames(as<IndexExpr>(*e).object, out);
      collectExprNames(as<IndexExpr>(*e).index, out);
      return;
    case NodeKind::InitList:
      for (const Expr* item : as<InitListExpr>(*e).items) collectExprNames(item, out);
      return;
    case NodeKind::Cast:
      collectExprNames(as<CastExpr>(*e).argument, out);
      return;
    default:
      return;
  }
}

// The initial value and a size may be absent; collectExprNames returns at once on null.
void collectDeclNames(const VarDecl& d, UsedNames& used) {
  collectExprNames(d.init, used);
  for (const Expr* dim : d.dims) collectExprNames(dim, used);
}

// Names used in expressions, and names declared at any depth, of one statement tree.
void collectStmtNames(const Stmt* s, UsedNames& used, std::set<std::string>& declared) {
  if (s == nullptr) return;
  switch (s->kind) {
    case NodeKind::Block:
      for (const Stmt* c : as<BlockStmt>(*s).body) collectStmtNames(c, used, declared);
      return;
    case NodeKind::ExprStmt:
      collectExprNames(as<ExprStmt>(*s).expr, used);
      return;
    case NodeKind::VarDecl:
      // One flat set for the whole function, without block scopes: a name declared inside one `if`
      // also counts as declared for the uses outside it.
      declared.insert(as<VarDecl>(*s).name);
      collectDeclNames(as<VarDecl>(*s), used);
      return;
    case NodeKind::DeclGroup:
      for (const Stmt* d : as<DeclGroup>(*s).decls) collectStmtNames(d, used, declared);
      return;
    case NodeKind::DoWhile:
      collectStmtNames(as<DoWhileStmt>(*s).body, used, declared);
      collectExprNames(as<DoWhileStmt>(*s).test, used);
      return;
    case NodeKind::Switch: {
      const auto& sw = as<SwitchStmt>(*s);
      collectExprNames(sw.test, used);
      for (const SwitchStmt::Case& c : sw.cases) {
        collectExprNames(c.value, used);
        for (const Stmt* b : c.body) collectStmtNames(b, used, declared);
      }
      return;
    }
    case NodeKind::ObjectDecl:
      declared.insert(as<ObjectDecl>(*s).name);
      return;
    case NodeKind::If:
      // An `else if` chain in a loop.
      while (s != nullptr && s->kind == NodeKind::If) {
        const auto& i = as<IfStmt>(*s);
        collectExprNames(i.test, used);
        collectStmtNames(i.consequent, used, declared);
        s = i.alternate;
      }
      // What remains is the final `else` body, or null when the chain has none, which the check at
      // the top absorbs.
      collectStmtNames(s, used, declared);
      return;
    case NodeKind::While:
      collectExprNames(as<WhileStmt>(*s).test, used);
      collectStmtNames(as<WhileStmt>(*s).body, used, declared);
      return;
    case NodeKind::For: {
      const auto& f = as<ForStmt>(*s);
      collectStmtNames(f.init, used, declared);
      collectExprNames(f.test, used);
      collectExprNames(f.update, used);
      collectStmtNames(f.body, used, declared);
      return;
    }
    case NodeKind::Return:
      collectExprNames(as<ReturnStmt>(*s).argument, used);
      return;
    default:
      return;
  }
}

// ---- the sketch-wide compile state ----

class SketchCompiler {
 public:
  // Keeps references to the program and both name lists rather than copies, so they must outlive
  // the compiler.
  SketchCompiler(const SketchProgram& program, const BoardNames& board, const BoardNames& library)
      : program_(program), ctx_(board), library_(library) {}

  // The order matters. checkGlobalNames settles conflicts that bindGlobals then takes for granted,
  // and resolveNames needs the finished bindings to tell which names are unknown. Code is
  // generated last, when the names it refers to have their index. The result is moved out, so an
  // instance compiles once.
  CompiledSketch compile() {
    defineStructs();
    checkGlobalNames();
    bindGlobals();
    resolveNames();
    for (std::size_t i = 0; i < program_.functions.size(); ++i) compileFunction(i);
    compileLoader();
    return std::move(ctx_.out);
  }

 private:
  // Board names, top-level declarations and function names share the global scope; only
  // function definitions may repeat a name (the later one counts).
  void checkGlobalNames() {
    std::map<std::string, std::string> owner;  // name -> what declared it
    // Board names go in first, so a clash with one is reported as a board name rather than as a
    // double declaration. Library names are left out on purpose: redeclaring them is allowed.
    for (const auto& [name, value] : ctx_.board) owner[name] = "board";
    for (const Stmt* s : program_.topLevel) {
      std::string name;
      if (s->kind == NodeKind::VarDecl) {
        name = as<VarDecl>(*s).name;
      } else {
        name = as<ObjectDecl>(*s).name;
        // `OledDisplay display(...);` may repeat the board's name, and bindGlobals then adds
        // nothing for it. A variable of that name does not get this exception and fails below.
        if (ctx_.isBoardName(name)) continue;  // leaves the board's object in place
      }
      checkDeclaredName(name, s->line);
      auto [it, fresh] = owner.emplace(name, "declaration");
      if (!fresh) {
        failCompile(it->second == "board"
                        ? "'" + name + "' is a board name and cannot be declared again"
                        : "'" + name + "' is declared twice at the top level",
                    s->line);
      }
    }
    for (const SketchFunction& f : program_.functions) {
      checkDeclaredName(f.name, f.line);
      auto [it, fresh] = owner.emplace(f.name, "function");
      // An earlier function of the same name is accepted here; bindGlobals lets the later
      // definition replace it.
      if (!fresh && it->second != "function") {
        failCompile(it->second == "board"
                        ? "a function cannot be named '" + f.name + "': that is a board name"
                        : "'" + f.name + "' is both a function and a declaration",
                    f.line);
      }
    }
  }

  // Struct types in source order, so a field may be of a struct defined before.
  void defineStructs() {
    // Set before any function is compiled, because it changes how stored values are treated in the
    // whole sketch.
    ctx_.copyStructs = !program_.structs.empty();
    for (const StructDef& def : program_.structs) {
      auto type = std::make_shared<StructType>();
      type->name = def.name;
      std::vector<SketchValue> fields;
      for (const StructDef::Field& f : def.fields) {
        if (std::find(type->fields.begin(), type->fields.end(), f.name) != type->fields.end()) {
          failCompile("the struct '" + def.name + "' has two fields named '" + f.name + "'",
                      def.line);
        }
        type->fields.push_back(f.name);
        std::optional<SketchValue> value = defaultValueOf(ctx_, f.type, f.dims, 0);
        if (!value) {
          failCompile(
              "the size of the array '" + f.name + "' in '" + def.name + "' must be a number",
              def.line);
        }
        // Sizes are simply added up, with no alignment padding between fields. An array field
        // counts with the size of its whole default value.
        type->bytes += f.dims.empty() ? ctx_.bytesOfType(f.type)
                                      : static_cast<std::uint32_t>(sizeOfValue(*value));
        if (f.init != nullptr) {
          std::optional<SketchValue> given = fieldDefault(f.init);
          // Refuses two cases with one message: a default that fieldDefault cannot read without
          // running code, and any default on an array field.
          if (!given || !f.dims.empty()) {
            failCompile("the default of '" + f.name + "' in '" + def.name +
                            "' must be a number, a text, true or false",
                        f.init->line);
          }
          value = std::move(given);
        }
        fields.push_back(std::move(*value));
      }
      SketchValue prototype = SketchValue::structure(type, std::move(fields));
      // Registered only when complete, so a struct is not yet known while its own fields are read.
      // The prototype above took its copy of the type pointer before it is moved here. A second
      // struct of the same name replaces the first for later lookups.
      ctx_.structs[def.name] = {std::move(type), std::move(prototype)};
    }
  }

  // A field's default as written: a number or text literal, a negated number, true, false or
  // a board constant (HIGH, LED_BUILTIN); nothing that runs.
  std::optional<SketchValue> fieldDefault(const Expr* e) const {
    switch (e->kind) {
      case NodeKind::Num:
        return SketchValue::number(as<NumExpr>(*e).value);
      case NodeKind::Str:
        return SketchValue::text(as<StrExpr>(*e).value);
      case NodeKind::Unary: {
        const auto& u = as<UnaryExpr>(*e);
        // Takes a sign in front of a value and recurses for the value itself, so `-2` and a
        // negated numeric constant work. `-true` is refused, because the inner value is not a
        // number.
        if ((u.op != "-" && u.op != "+") || !u.prefix) return std::nullopt;
        std::optional<SketchValue> inner = fieldDefault(u.argument);
        if (!inner || !inner->isNumber()) return std::nullopt;
        return SketchValue::number(u.op == "-" ? -inner->asNumber() : inner->asNumber());
      }
      case NodeKind::Ident: {
        const std::string& name = as<IdentExpr>(*e).name;
        if (name == "true" || name == "false") return SketchValue::boolean(name == "true");
        for (const auto& [known, value] : ctx_.board) {
          // Board names whose value is a text, such as pin names, do not pass this test and end as
          // "not a default".
          if (known == name && (value.isNumber() || value.is(ValueKind::Boolean))) return value;
        }
        for (const auto& [known, value] : library_) {
          if (known == name && value.isNumber()) return value;
        }
        return std::nullopt;
      }
      default:
        return std::nullopt;
    }
  }

  // Would point an existing name at a new binding, so the callers that can meet a known name look
  // in globalIndex first.
  std::uint32_t addGlobal(const std::string& name, SketchValue initial, bool constant) {
    const auto index = static_cast<std::uint32_t>(ctx_.out.globals.size());
    ctx_.out.globals.push_back({name, std::move(initial), constant, {}});
    ctx_.globalIndex[name] = index;
    return index;
  }

  // Binds in order of precedence: board names, library names the sketch leaves free, functions,
  // then top-level declarations. Later groups skip or reuse names that are already bound.
  void bindGlobals() {
    for (const auto& [name, value] : ctx_.board) addGlobal(name, value, true);
    // Library names the sketch does not declare for itself.
    std::set<std::string> declared;
    for (const SketchFunction& f : program_.functions) declared.insert(f.name);
    for (const Stmt* s : program_.topLevel) declared.insert(declaredName(s));
    for (const auto& [name, value] : library_) {
      // A library name the sketch declares is skipped, so the sketch's own binding is not
      // constant. A name that is also on the board keeps the board's value.
      if (!declared.count(name) && !ctx_.globalIndex.count(name)) addGlobal(name, value, true);
    }
    for (std::size_t i = 0; i < program_.functions.size(); ++i) {
      const std::string& name = program_.functions[i].name;
      const SketchValue fn = SketchValue::function(static_cast<std::uint32_t>(i));
      auto it = ctx_.globalIndex.find(name);
      // A name found here can only be an earlier definition of the same function: board names were
      // rejected by checkGlobalNames, and declared library names were not bound. With `loop`
      // defined as functions 0 and 2, the one binding ends up holding function 2.
      if (it == ctx_.globalIndex.end()) {
        addGlobal(name, fn, false);
      } else {
        ctx_.out.globals[it->second].initial = fn;  // the later definition counts
      }
    }
    for (const Stmt* s : program_.topLevel) {
      const std::string& name =
          s->kind == NodeKind::VarDecl ? as<VarDecl>(*s).name : as<ObjectDecl>(*s).name;
      // Already bound here means the board's own object, which keeps its value. Others stay Unset
      // until the loader reaches their declaration.
      if (!ctx_.globalIndex.count(name)) addGlobal(name, SketchValue::unset(), false);
    }
    // One extra entry at the end for the loader: with `setup` and `loop` there are three, and the
    // loader is number 2.
    ctx_.out.functions.resize(program_.functions.size() + 1);
    for (std::size_t i = 0; i < program_.functions.size(); ++i) {
      const std::string& name = program_.functions[i].name;
      // The binding holds the index of the definition that counts, so a replaced `loop` is not
      // marked as a routine.
      const bool last = ctx_.out.globals[ctx_.globalIndex[name]].initial.asIndex() == i;
      ctx_.out.functions[i].isRoutine = last && (name == "setup" || name == "loop");
    }
    auto routineGlobal = [&](const char* name) {
      // Runs before resolveNames, so a sketch that merely calls an undefined `loop()` still gets
      // -1 and not the index of the stub.
      auto it = ctx_.globalIndex.find(name);
      return it == ctx_.globalIndex.end() ? -1 : static_cast<int>(it->second);
    };
    ctx_.out.setupGlobal = routineGlobal("setup");
    ctx_.out.loopGlobal = routineGlobal("loop");
  }

  bool isKnown(const std::string& name) const {
    return ctx_.globalIndex.count(name) || isLiteralWord(name);
  }

  void addStub(const std::string& name) {
    if (ctx_.globalIndex.count(name) || isLiteralWord(name) || isJumpWord(name)) return;
    // Casts written as calls, sizeof and binary constants are no names.
    Conversion conversion;
    // conversionOfType is asked just for its yes or no; the conversion it fills in is not used
    // here.
    if (conversionOfType(name, conversion) || name == "sizeof" || isBinaryConstant(name)) return;
    addGlobal(name, SketchValue::stub(name), false);
  }

  // Every name used but declared nowhere becomes a global holding a stub labelled with it. A
  // name close to a known one is most likely a slip: it is named with the likely meaning.
  void resolveNames() {
    // Top-level initial values and array sizes come first, with no locals to suggest. A name bound
    // here is known to the functions that follow.
    UsedNames used;
    for (const Stmt* s : program_.topLevel) {
      if (s->kind == NodeKind::VarDecl) collectDeclNames(as<VarDecl>(*s), used);
    }
    for (const auto& [name, use] : used.uses) {
      if (!isKnown(name)) addStub(name, use, {});
    }
    for (const SketchFunction& f : program_.functions) {
      // Fresh sets per function, so a local of one function does not hide an undeclared name in
      // another. The bindings made are global, though: once one function has bound an unknown
      // name, the next finds it known, which gives one notice per name.
      UsedNames fnUsed;
      std::set<std::string> declared;
      collectStmtNames(f.body, fnUsed, declared);
      for (const auto& [name, use] : fnUsed.uses) {
        if (isKnown(name) || declared.count(name)) continue;
        if (std::find(f.params.begin(), f.params.end(), name) != f.params.end()) continue;
        // Locals and parameters go ahead of the globals in the list, so closestName prefers them
        // when distances are equal.
        std::vector<std::string> local(declared.begin(), declared.end());
        local.insert(local.end(), f.params.begin(), f.params.end());
        addStub(name, use, local);
      }
    }
  }

  void addStub(const std::string& name, const NameUse& use, const std::vector<std::string>& local) {
    if (ctx_.globalIndex.count(name)) return;
    const std::size_t before = ctx_.out.globals.size();
    addStub(name);
    // The other addStub may decline, for instance for `sizeof` or a cast like `int(x)`. An
    // unchanged size shows that, and the code below must not touch the last binding then.
    if (ctx_.out.globals.size() == before) return;
    std::vector<std::string> known = local;
    for (const GlobalBinding& g : ctx_.out.globals) {
      // Leaves out stubs, including the one just added, and earlier slips: an undeclared name must
      // not be suggested as the meaning of another.
      if (!g.initial.isStub() && g.slip.empty()) known.push_back(g.name);
    }
    const std::optional<std::string> meant = closestName(name, known);
    if (!meant) return;
    const std::string text =
        use.called ? "'" + name + "' \u2014 did you mean " + *meant + "?"
                   : "'" + name + "' is not defined \u2014 did you mean " + *meant + "?";
    // A slip never acts as a stub: `digitalWrite(D13, low)` would drive the pin high. Its use
    // stops the sketch there, as a board's compiler would refuse it.
    GlobalBinding& slip = ctx_.out.globals.back();
    slip.initial = SketchValue::unset();
    slip.slip = text;
    ctx_.out.notices.push_back(
        {name, "[sim] " + text + " (line " + std::to_string(use.line) + ")"});
  }

  void compileFunction(std::size_t index);
  void compileLoader();

  static std::string declaredName(const Stmt* s) {
    return s->kind == NodeKind::VarDecl ? as<VarDecl>(*s).name : as<ObjectDecl>(*s).name;
  }

  const SketchProgram& program_;
  CompileContext ctx_;
  const BoardNames& library_;
};

void SketchCompiler::compileFunction(std::size_t index) {
  compileFunctionCode(ctx_, ctx_.out.functions[index], program_.functions[index]);
}

// Uses the extra last entry that bindGlobals made room for, so the function indexes held by the
// bindings do not shift.
void SketchCompiler::compileLoader() {
  ctx_.out.loader = static_cast<std::uint32_t>(program_.functions.size());
  compileLoaderCode(ctx_, ctx_.out.functions[ctx_.out.loader], program_.topLevel);
}

}  // namespace

CompiledSketch compileSketch(std::string_view code, const BoardNames& boardNames,
                             const BoardNames& libraryNames) {
  // A named local, because the compiler keeps a reference to the tree and pointers into it until
  // compile returns. Errors in the source text are thrown here, before any rule about names is
  // checked.
  const SketchProgram program = parseSketch(code);
  return SketchCompiler(program, boardNames, libraryNames).compile();
}

}  // namespace sparkbench
