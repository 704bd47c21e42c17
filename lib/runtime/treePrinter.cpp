/*
 * Renders a parsed tree as parenthesised text, for instance "(if test consequent alternate)", with
 * the parts of a node separated by single spaces. The work is a recursive walk that appends to one
 * string: node() writes a node's kind and fields, then comes back to itself through child() for
 * the nested nodes. Binary and logical operators and `if` go to loops instead, which keep long
 * chains from deepening the recursion. A whole program prints its top-level statements first and
 * its functions after them, each followed by a line feed.
 */
#include "lib/runtime/treePrinter.hpp"

#include <charconv>
#include <cmath>
#include <vector>

namespace sparkbench {

namespace {

// Parsed trees nest at most 2 * MAX_NESTING_DEPTH deep, so plain recursion is safe here once
// the flat chains (left operands, `else if`) are followed in a loop.
class Printer {
 public:
  std::string out;

  void node(const Node* n) {
    if (n == nullptr) {
      // The dash holds the place of an absent part, so later parts keep their position: a For
      // whose init, test and update are null prints "- - -" before its body.
      out += '-';
      return;
    }
    // Both hand-offs come before the '(' below because chain() and ifChain() write their own
    // parentheses and kind names.
    if (n->kind == NodeKind::Binary || n->kind == NodeKind::Logical) {
      chain(n);
      return;
    }
    if (n->kind == NodeKind::If) {
      ifChain(n);
      return;
    }
    out += '(';
    out += nodeKindName(n->kind);
    switch (n->kind) {
      case NodeKind::Block:
        for (const Stmt* s : as<BlockStmt>(*n).body) child(s);
        break;
      case NodeKind::ExprStmt:
        child(as<ExprStmt>(*n).expr);
        break;
      case NodeKind::VarDecl: {
        const auto& d = as<VarDecl>(*n);
        word(d.name);
        for (const Expr* dim : d.dims) {
          out += " [";
          // Calls node() rather than child() so that no blank follows the bracket; a null
          // dimension prints as "[]", not as a dash.
          if (dim != nullptr) node(dim);
          out += ']';
        }
        if (d.init != nullptr) child(d.init);
        break;
      }
      case NodeKind::ObjectDecl: {
        const auto& d = as<ObjectDecl>(*n);
        word(d.type);
        word(d.name);
        break;
      }
      case NodeKind::If:
        break;  // printed by ifChain()
      case NodeKind::While: {
        const auto& s = as<WhileStmt>(*n);
        child(s.test);
        child(s.body);
        break;
      }
      case NodeKind::For: {
        const auto& s = as<ForStmt>(*n);
        child(s.init);
        child(s.test);
        child(s.update);
        child(s.body);
        break;
      }
      case NodeKind::Return: {
        const auto& s = as<ReturnStmt>(*n);
        // A null argument is left out altogether here, as a null initialiser is above, instead of
        // showing as a dash.
        if (s.argument != nullptr) child(s.argument);
        break;
      }
      case NodeKind::Num:
        out += ' ';
        number(as<NumExpr>(*n).value);
        break;
      case NodeKind::Str:
        out += ' ';
        quoted(as<StrExpr>(*n).value);
        break;
      case NodeKind::Ident:
        word(as<IdentExpr>(*n).name);
        break;
      case NodeKind::Member: {
        const auto& e = as<MemberExpr>(*n);
        child(e.object);
        word(e.property);
        break;
      }
      case NodeKind::Call: {
        const auto& e = as<CallExpr>(*n);
        child(e.callee);
        for (const Expr* arg : e.args) child(arg);
        break;
      }
      case NodeKind::Unary: {
        const auto& e = as<UnaryExpr>(*n);
        // Tells the two forms apart in the text: `++i` prints "++" and `i++` prints "post++".
        word(e.prefix ? e.op : "post" + e.op);
        child(e.argument);
        break;
      }
      case NodeKind::Binary:
      case NodeKind::Logical:
        break;  // printed by chain()
      case NodeKind::Assign: {
        const auto& e = as<AssignExpr>(*n);
        word(e.op);
        child(e.target);
        child(e.value);
        break;
      }
      case NodeKind::Conditional: {
        const auto& e = as<ConditionalExpr>(*n);
        child(e.test);
        child(e.consequent);
        child(e.alternate);
        break;
      }
      case NodeKind::Switch: {
        const auto& s = as<SwitchStmt>(*n);
        child(s.test);
        for (const SwitchStmt::Case& c : s.cases) {
          // A null value marks the default branch; the branches print in their stored order, since
          // fall-through depends on it.
          out += c.value != nullptr ? " (case" : " (default";
          if (c.value != nullptr) child(c.value);
          for (const Stmt* b : c.body) child(b);
          out += ')';
        }
        break;
      }
      case NodeKind::DoWhile: {
        const auto& s = as<DoWhileStmt>(*n);
        child(s.body);
        child(s.test);
        break;
      }
      case NodeKind::Break:
      case NodeKind::Continue:
        break;
      case NodeKind::DeclGroup:
        for (const Stmt* d : as<DeclGroup>(*n).decls) child(d);
        break;
      case NodeKind::Index: {
        const auto& e = as<IndexExpr>(*n);
        child(e.object);
        child(e.index);
        break;
      }
      case NodeKind::InitList:
        for (const Expr* item : as<InitListExpr>(*n).items) child(item);
        break;
      case NodeKind::Cast: {
        const auto& e = as<CastExpr>(*n);
        word(e.type);
        child(e.argument);
        break;
      }
    }
    out += ')';
  }

  void function(const SketchFunction& f) {
    out += "(function ";
    out += f.name;
    out += " (";
    // Names are joined by one blank with none at the ends: parameters a and b give "(a b)", no
    // parameters give "()".
    for (std::size_t i = 0; i < f.params.size(); ++i) {
      if (i > 0) out += ' ';
      out += f.params[i];
    }
    out += ')';
    child(f.body);
    out += ')';
  }

 private:
  // "(binary op left right)" for each link of a left-leaning chain, without recursing left.
  void chain(const Node* n) {
    // Holds the links outermost first. For `a - b + c` the loop writes "(binary + (binary - ",
    // node() adds a, and the reverse walk adds " b)" and then " c)".
    std::vector<const Node*> spine;
    while (n->kind == NodeKind::Binary || n->kind == NodeKind::Logical) {
      spine.push_back(n);
      const bool binary = n->kind == NodeKind::Binary;
      out += '(';
      out += nodeKindName(n->kind);
      word(binary ? as<BinaryExpr>(*n).op : as<LogicalExpr>(*n).op);
      out += ' ';
      n = binary ? as<BinaryExpr>(*n).left : as<LogicalExpr>(*n).left;
    }
    // Here n is neither Binary nor Logical, so this call cannot re-enter chain() for the same
    // operand.
    node(n);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      const Node* link = *it;
      child(link->kind == NodeKind::Binary ? as<BinaryExpr>(*link).right
                                           : as<LogicalExpr>(*link).right);
      out += ')';
    }
  }

  // "(if test consequent alternate)", an `else if` chain without recursing into the alternates.
  void ifChain(const Node* n) {
    // Counts the parentheses still to close. `if (a) x; else if (b) y;` opens two, and the final
    // null alternate prints a dash before "))".
    std::size_t open = 0;
    while (n != nullptr && n->kind == NodeKind::If) {
      const auto& s = as<IfStmt>(*n);
      out += "(if";
      child(s.test);
      child(s.consequent);
      out += ' ';
      ++open;
      n = s.alternate;
    }
    node(n);
    out.append(open, ')');
  }

  void child(const Node* n) {
    out += ' ';
    node(n);
  }

  void word(const std::string& w) {
    out += ' ';
    out += w;
  }

  void number(double value) {
    if (std::isnan(value)) {
      out += "NaN";
      return;
    }
    char buffer[64];
    // Without a format, to_chars gives the shortest text that reads back as the same double, such
    // as "0.1", which fits easily in 64 characters. It writes no terminating zero, hence the
    // append up to result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
  }

  void quoted(const std::string& text) {
    out += '"';
    for (char c : text) {
      // Escaping both characters keeps the closing quote unambiguous; other bytes, line feeds
      // included, pass unchanged.
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
};

}  // namespace

std::string printTree(const Node* node) {
  Printer printer;
  printer.node(node);
  return printer.out;
}

std::string printFunction(const SketchFunction& function) {
  Printer printer;
  printer.function(function);
  return printer.out;
}

std::string printProgram(const SketchProgram& program) {
  std::string out;
  for (const Stmt* stmt : program.topLevel) {
    out += printTree(stmt);
    out += '\n';
  }
  for (const SketchFunction& function : program.functions) {
    out += printFunction(function);
    out += '\n';
  }
  return out;
}

}  // namespace sparkbench
