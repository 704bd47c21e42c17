// The compiler of one sketch function (or of the loader of the top-level declarations): scopes
// and slots, the per-function compile-time rules, and bytecode with a small peephole step.
#include <iterator>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "lib/runtime/compileContext.hpp"
#include "lib/runtime/opcodes.hpp"

namespace sparkbench {

namespace {

class FunctionCompiler {
 public:
  FunctionCompiler(CompileContext& ctx, FunctionCode& fn, bool routine)
      : ctx_(ctx), fn_(fn), routine_(routine) {}

  void declareParams(const std::vector<std::string>& params, int line) {
    for (const std::string& p : params) {
      checkDeclaredName(p, line);
      if (params_.count(p)) failCompile("two parameters are both named '" + p + "'", line);
      params_[p] = newSlot(p);
    }
    fn_.paramCount = static_cast<std::uint32_t>(params.size());
  }

  void compileBody(const BlockStmt& body) { compileBlock(body, true); }

  // The loader: each top-level declaration stores its value in its global, in source order.
  void compileTopLevel(const std::vector<const Stmt*>& decls) {
    for (const Stmt* s : decls) {
      line_ = s->line;
      if (s->kind == NodeKind::VarDecl) {
        const auto& d = as<VarDecl>(*s);
        if (d.init != nullptr) {
          compileExpr(d.init);
        } else {
          emit(Op::PushUndefined);
        }
        line_ = s->line;
        emit(Op::InitGlobal, ctx_.globalIndex.at(d.name));
      } else {
        const auto& d = as<ObjectDecl>(*s);
        if (ctx_.isBoardName(d.name)) continue;
        emit(Op::NewStub, ctx_.constant(SketchValue::text(d.type + " " + d.name)));
        emit(Op::InitGlobal, ctx_.globalIndex.at(d.name));
      }
    }
  }

  void finish() {
    emit(Op::ReturnUndefined);
    fn_.slotCount = nextSlot_;
    fn_.maxStack = static_cast<std::uint32_t>(maxDepth_) + 4;
    fn_.frameSize = fn_.slotCount + fn_.maxStack;
    fn_.codeSize = static_cast<std::uint32_t>(fn_.code.size());
    if (fn_.slotCount >= SLOT_RANGE_LIMIT) {
      failCompile("function '" + fn_.name + "' declares too many variables", line_);
    }
  }

 private:
  struct Scope {
    std::unordered_map<std::string, std::uint32_t> names;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };

  std::uint32_t newSlot(const std::string& name) {
    fn_.slotNames.push_back(name);
    return nextSlot_++;
  }

  std::uint32_t emit(Op op, std::uint32_t operand = 0) {
    if (operand > MAX_OPERAND) failCompile("the sketch is too large to compile", line_);
    const OpInfo& info = opInfo(op);
    depth_ += info.effect + info.perOperand * static_cast<int>(operand);
    if (depth_ > maxDepth_) maxDepth_ = depth_;
    if (fuse(op, operand)) return static_cast<std::uint32_t>(fn_.code.size() - 1);
    fn_.code.push_back(encode(op, operand));
    fn_.lines.push_back(line_);
    return static_cast<std::uint32_t>(fn_.code.size() - 1);
  }

  // Peephole: merges the new instruction into the previous one when no jump lands between
  // them. The fused forms behave exactly like the pair.
  bool fuse(Op op, std::uint32_t operand) {
    if (fn_.code.size() <= barrier_) return false;
    std::uint32_t& last = fn_.code.back();
    const Op prev = opOf(last);
    const std::uint32_t prevOperand = operandOf(last);
    if (prev == Op::GetLocal && op == Op::GetLocal && prevOperand < SLOT_RANGE_LIMIT &&
        operand < SLOT_RANGE_LIMIT) {
      last = encode(Op::GetLocal2, prevOperand | (operand << 12));
      return true;
    }
    if (prev == Op::Const && (op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Mod)) {
      last = encode(op == Op::Add   ? Op::AddConst
                    : op == Op::Sub ? Op::SubConst
                    : op == Op::Mul ? Op::MulConst
                                    : Op::ModConst,
                    prevOperand);
      fn_.lines.back() = line_;
      return true;
    }
    // A local compared with a number literal: the read folds into the test and jump. The
    // fused word keeps the read's line, for the fault of a local used before its declaration.
    if (prev == Op::GetLocal && prevOperand < SLOT_RANGE_LIMIT && operand < SLOT_RANGE_LIMIT) {
      const OpInfo& test = opInfo(op);
      const TestForm local = test.form == TestForm::JumpUnlessK ? TestForm::JumpUnlessLocalK
                             : test.form == TestForm::LoopIfK   ? TestForm::LoopIfLocalK
                                                                : TestForm::None;
      if (local != TestForm::None) {
        last = encode(testOpcode(test.comparison, local), operand | (prevOperand << 12));
        return true;
      }
    }
    // A store and a read of the same name (`x = f(); if (x > 9)`) is a store that keeps its
    // value: the read cannot find the binding unset, as the store has just checked it.
    if ((prev == Op::StoreGlobal && op == Op::GetGlobal) ||
        (prev == Op::StoreLocal && op == Op::GetLocal)) {
      if (prevOperand != operand) return false;
      last = encode(prev == Op::StoreGlobal ? Op::SetGlobal : Op::SetLocal, operand);
      return true;
    }
    return false;
  }

  // The next instruction's index, taken as a jump target: nothing fuses across it.
  std::uint32_t here() {
    barrier_ = fn_.code.size();
    return static_cast<std::uint32_t>(fn_.code.size());
  }
  void patch(std::uint32_t at, std::uint32_t target) {
    if (opInfo(opOf(fn_.code[at])).shape == OperandShape::ConstantAndTarget) {
      fn_.code[at + 1] = target;
      return;
    }
    fn_.code[at] = encode(opOf(fn_.code[at]), target);
  }

  // An instruction whose jump target is a second word; nothing fuses with what follows it.
  std::uint32_t emitWithTarget(Op op, std::uint32_t constantIndex, std::uint32_t target) {
    const std::uint32_t at = emit(op, constantIndex);
    fn_.code.push_back(target);
    fn_.lines.push_back(line_);
    barrier_ = fn_.code.size();
    return at;
  }

  // Index of the literal's constant when `e` is a number literal.
  std::optional<std::uint32_t> numberLiteral(const Expr* e) {
    if (e->kind != NodeKind::Num) return std::nullopt;
    return ctx_.constant(SketchValue::number(as<NumExpr>(*e).value));
  }

  // ---- scopes ----

  // Declarations that bind in the scope being opened: the statements themselves, and
  // declarations reached without passing another scope (the unbraced body of a while).
  void collectScopeDecls(const Stmt* s, Scope& scope, const std::set<std::string>* forbidden) {
    if (s == nullptr) return;
    switch (s->kind) {
      case NodeKind::VarDecl:
      case NodeKind::ObjectDecl: {
        const std::string& name =
            s->kind == NodeKind::VarDecl ? as<VarDecl>(*s).name : as<ObjectDecl>(*s).name;
        if (s->kind == NodeKind::ObjectDecl && ctx_.isBoardName(name)) return;
        checkDeclaredName(name, s->line);
        if (scope.names.count(name))
          failCompile("'" + name + "' is declared twice in one block", s->line);
        if (forbidden != nullptr && forbidden->count(name)) {
          failCompile("'" + name + "' is already the name of a parameter", s->line);
        }
        scope.names[name] = newSlot(name);
        ++scope.count;
        return;
      }
      case NodeKind::While:
        collectScopeDecls(as<WhileStmt>(*s).body, scope, forbidden);
        return;
      case NodeKind::If:
        while (s != nullptr && s->kind == NodeKind::If) {
          collectScopeDecls(as<IfStmt>(*s).consequent, scope, forbidden);
          s = as<IfStmt>(*s).alternate;
        }
        collectScopeDecls(s, scope, forbidden);
        return;
      default:
        return;
    }
  }

  void openScope(Scope scope) {
    if (scope.count > 0) emit(Op::ClearLocals, scope.first | (scope.count << 12));
    scopes_.push_back(std::move(scope));
  }

  void compileBlock(const BlockStmt& block, bool functionBody = false) {
    Scope scope;
    scope.first = nextSlot_;
    std::set<std::string> paramNames;
    for (const auto& [name, slot] : params_) paramNames.insert(name);
    for (const Stmt* s : block.body)
      collectScopeDecls(s, scope, functionBody ? &paramNames : nullptr);
    line_ = block.line;
    openScope(std::move(scope));
    for (const Stmt* s : block.body) compileStmt(s);
    scopes_.pop_back();
  }

  enum class NameKind { Local, Global, Unbound };
  struct Resolved {
    NameKind kind;
    std::uint32_t index = 0;
  };

  // Innermost scope outwards, then the parameters, then the globals.
  Resolved resolve(const std::string& name) const {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
      auto found = it->names.find(name);
      if (found != it->names.end()) return {NameKind::Local, found->second};
    }
    if (auto p = params_.find(name); p != params_.end()) return {NameKind::Local, p->second};
    if (auto g = ctx_.globalIndex.find(name); g != ctx_.globalIndex.end()) {
      return {NameKind::Global, g->second};
    }
    return {NameKind::Unbound};
  }

  void emitFault(const std::string& message) {
    emit(Op::Fault, ctx_.constant(SketchValue::text(message)));
  }

  // ---- statements ----

  void compileStmt(const Stmt* s) {
    line_ = s->line;
    switch (s->kind) {
      case NodeKind::Block:
        compileBlock(as<BlockStmt>(*s));
        return;
      case NodeKind::ExprStmt:
        compileEffect(as<ExprStmt>(*s).expr);
        return;
      case NodeKind::VarDecl: {
        const auto& d = as<VarDecl>(*s);
        if (d.init != nullptr) {
          compileExpr(d.init);
        } else {
          emit(Op::PushUndefined);
        }
        line_ = s->line;
        emitInit(d.name);
        return;
      }
      case NodeKind::ObjectDecl: {
        const auto& d = as<ObjectDecl>(*s);
        if (ctx_.isBoardName(d.name)) return;
        emit(Op::NewStub, ctx_.constant(SketchValue::text(d.type + " " + d.name)));
        emitInit(d.name);
        return;
      }
      case NodeKind::If: {
        // An `else if` chain in a loop: every branch that ran jumps to the common end.
        std::vector<std::uint32_t> toEnd;
        while (true) {
          const auto& i = as<IfStmt>(*s);
          line_ = s->line;
          for (const Stmt* branch : {i.consequent, i.alternate}) {
            if (branch != nullptr &&
                (branch->kind == NodeKind::VarDecl || branch->kind == NodeKind::ObjectDecl)) {
              failCompile("a declaration needs braces when it is the body of 'if' or 'else'",
                          branch->line);
            }
          }
          const std::uint32_t toElse = compileBranchTest(i.test);
          compileStmt(i.consequent);
          if (i.alternate == nullptr) {
            patch(toElse, here());
            break;
          }
          toEnd.push_back(emit(Op::Jump));
          patch(toElse, here());
          if (i.alternate->kind != NodeKind::If) {
            compileStmt(i.alternate);
            break;
          }
          s = i.alternate;
        }
        for (const std::uint32_t jump : toEnd) patch(jump, here());
        return;
      }
      case NodeKind::While: {
        // Rotated: the test sits after the body, so each iteration runs one test-and-jump.
        const auto& w = as<WhileStmt>(*s);
        const std::uint32_t toTest = emit(Op::Jump);
        const std::uint32_t body = here();
        compileStmt(w.body);
        patch(toTest, here());
        compileLoopTest(w.test, body, s->line);
        return;
      }
      case NodeKind::For: {
        const auto& f = as<ForStmt>(*s);
        Scope scope;
        scope.first = nextSlot_;
        collectScopeDecls(f.init, scope, nullptr);
        if (f.body != nullptr && f.body->kind != NodeKind::Block)
          collectScopeDecls(f.body, scope, nullptr);
        openScope(std::move(scope));
        if (f.init != nullptr) compileStmt(f.init);
        const std::uint32_t toTest = emit(Op::Jump);
        const std::uint32_t body = here();
        compileStmt(f.body);
        if (f.update != nullptr) compileEffect(f.update);
        patch(toTest, here());
        if (f.test != nullptr) {
          compileLoopTest(f.test, body, s->line);
        } else {
          line_ = s->line;
          emit(Op::LoopAlways, body);
        }
        scopes_.pop_back();
        return;
      }
      case NodeKind::Return: {
        const auto& r = as<ReturnStmt>(*s);
        if (r.argument == nullptr) {
          emit(Op::ReturnUndefined);
          return;
        }
        compileExpr(r.argument);
        line_ = s->line;
        emit(Op::Return);
        return;
      }
      default:
        failCompile("unexpected statement", s->line);
    }
  }

  // The comparison opcode (Lt … Ne) of a binary operator, or nothing for other operators.
  static std::optional<Op> comparisonOf(const std::string& op) {
#define SKETCH_COMPARISON_TEXT(unused, cmp, cppOp, text) \
  if (op == text) return Op::cmp;
    SKETCH_COMPARISONS(SKETCH_COMPARISON_TEXT, )
#undef SKETCH_COMPARISON_TEXT
    return std::nullopt;
  }

  // The test of an if or ?: ending in a jump (to be patched) taken when it does not hold.
  std::uint32_t compileBranchTest(const Expr* test) {
    if (test->kind == NodeKind::Binary) {
      const auto& b = as<BinaryExpr>(*test);
      if (auto comparison = comparisonOf(b.op)) {
        compileExpr(b.left);
        if (auto k = numberLiteral(b.right)) {
          line_ = test->line;
          return emitWithTarget(testOpcode(*comparison, TestForm::JumpUnlessK), *k, 0);
        }
        compileExpr(b.right);
        line_ = test->line;
        return emit(testOpcode(*comparison, TestForm::JumpUnless));
      }
    }
    compileExpr(test);
    return emit(Op::JumpIfFalse);
  }

  // A loop test after the body: when it holds, one guard step and back to `body`.
  void compileLoopTest(const Expr* test, std::uint32_t body, int loopLine) {
    if (test->kind == NodeKind::Binary) {
      const auto& b = as<BinaryExpr>(*test);
      if (auto comparison = comparisonOf(b.op)) {
        compileExpr(b.left);
        if (auto k = numberLiteral(b.right)) {
          line_ = loopLine;
          emitWithTarget(testOpcode(*comparison, TestForm::LoopIfK), *k, body);
          return;
        }
        compileExpr(b.right);
        line_ = loopLine;
        emit(testOpcode(*comparison, TestForm::LoopIf), body);
        return;
      }
    }
    compileExpr(test);
    line_ = loopLine;
    emit(Op::LoopIfTrue, body);
  }

  // An expression whose value is dropped: plain stores and ++/-- on names get short forms.
  void compileEffect(const Expr* e) {
    line_ = e->line;
    if (e->kind == NodeKind::Unary) {
      const auto& u = as<UnaryExpr>(*e);
      const Expr* t = u.op == "++" || u.op == "--" ? stripAddressOf(u.argument) : nullptr;
      if (t != nullptr && t->kind == NodeKind::Ident && !isLiteralWord(as<IdentExpr>(*t).name) &&
          !isJumpWord(as<IdentExpr>(*t).name)) {
        const Resolved r = resolve(as<IdentExpr>(*t).name);
        const bool up = u.op == "++";
        if (r.kind == NameKind::Local) {
          emit(up ? Op::IncLocal : Op::DecLocal, r.index);
          return;
        }
        if (r.kind == NameKind::Global) {
          emit(up ? Op::IncGlobal : Op::DecGlobal, r.index);
          return;
        }
      }
    }
    if (e->kind == NodeKind::Assign) {
      const auto& a = as<AssignExpr>(*e);
      const Expr* t = stripAddressOf(a.target);
      if (t->kind == NodeKind::Ident && !isLiteralWord(as<IdentExpr>(*t).name) &&
          !isJumpWord(as<IdentExpr>(*t).name)) {
        const std::string& name = as<IdentExpr>(*t).name;
        const Resolved r = resolve(name);
        if (r.kind != NameKind::Unbound) {
          const bool compound = a.op != "=";
          if (compound) emitGetName(name);
          compileExpr(a.value);
          line_ = a.line;
          if (compound) emit(binaryOpcode(a.op));
          emit(r.kind == NameKind::Local ? Op::StoreLocal : Op::StoreGlobal, r.index);
          return;
        }
      }
    }
    compileExpr(e);
    emit(Op::Pop);
  }

  void emitInit(const std::string& name) {
    const Resolved r = resolve(name);
    if (r.kind == NameKind::Local) {
      emit(Op::InitLocal, r.index);
      return;
    }
    // Only reached for names whose scope was not collected, which the scope rules exclude.
    emit(Op::Pop);
  }

  // ---- expressions ----

  static const Expr* stripAddressOf(const Expr* e) {
    while (e->kind == NodeKind::Unary && as<UnaryExpr>(*e).op == "&" && as<UnaryExpr>(*e).prefix) {
      e = as<UnaryExpr>(*e).argument;
    }
    return e;
  }

  void checkTarget(const Expr* target, int line) {
    const Expr* t = stripAddressOf(target);
    if (t->kind == NodeKind::Member) return;
    if (t->kind == NodeKind::Ident) {
      const std::string& name = as<IdentExpr>(*t).name;
      if (isLiteralWord(name)) failCompile("cannot assign to '" + name + "'", line);
      return;
    }
    failCompile("the left side of an assignment, ++ or -- must be a name or a member", line);
  }

  void emitGetName(const std::string& name) {
    const Resolved r = resolve(name);
    switch (r.kind) {
      case NameKind::Local:
        emit(Op::GetLocal, r.index);
        return;
      case NameKind::Global:
        emit(Op::GetGlobal, r.index);
        return;
      case NameKind::Unbound:
        emitFault("'" + name + "' is not declared in this scope");
        emit(Op::PushUndefined);
        return;
    }
  }

  void emitSetName(const std::string& name) {
    const Resolved r = resolve(name);
    switch (r.kind) {
      case NameKind::Local:
        emit(Op::SetLocal, r.index);
        return;
      case NameKind::Global:
        emit(Op::SetGlobal, r.index);
        return;
      case NameKind::Unbound:
        emitFault("'" + name + "' is not declared in this scope");
        return;
    }
  }

  static Op binaryOpcode(const std::string& op) {
    static const std::unordered_map<std::string, Op> table = {
        {"+", Op::Add},  {"-", Op::Sub},  {"*", Op::Mul},    {"/", Op::Div},   {"%", Op::Mod},
        {"<<", Op::Shl}, {">>", Op::Shr}, {"&", Op::BitAnd}, {"|", Op::BitOr}, {"^", Op::BitXor},
        {"<", Op::Lt},   {">", Op::Gt},   {"<=", Op::Le},    {">=", Op::Ge},   {"==", Op::Eq},
        {"!=", Op::Ne},  {"+=", Op::Add}, {"-=", Op::Sub},   {"*=", Op::Mul},  {"/=", Op::Div},
        {"%=", Op::Mod}};
    return table.at(op);
  }

  void compileExpr(const Expr* e) {
    line_ = e->line;
    switch (e->kind) {
      case NodeKind::Num:
        emit(Op::Const, ctx_.constant(SketchValue::number(as<NumExpr>(*e).value)));
        return;
      case NodeKind::Str:
        emit(Op::Const, ctx_.constant(SketchValue::text(as<StrExpr>(*e).value)));
        return;
      case NodeKind::Ident: {
        const std::string& name = as<IdentExpr>(*e).name;
        if (isJumpWord(name)) failCompile("'" + name + "' is not supported", e->line);
        if (name == "true" || name == "false") {
          emit(Op::Const, ctx_.constant(SketchValue::boolean(name == "true")));
        } else if (name == "null") {
          emit(Op::Const, ctx_.constant(SketchValue::null()));
        } else if (name == "undefined" || name == "this") {
          emit(Op::PushUndefined);
        } else {
          emitGetName(name);
        }
        return;
      }
      case NodeKind::Member: {
        const auto& m = as<MemberExpr>(*e);
        compileExpr(m.object);
        line_ = e->line;
        emit(Op::GetMember, ctx_.constant(SketchValue::text(m.property)));
        return;
      }
      case NodeKind::Call:
        compileCall(as<CallExpr>(*e));
        return;
      case NodeKind::Unary:
        compileUnary(as<UnaryExpr>(*e));
        return;
      case NodeKind::Binary:
      case NodeKind::Logical:
        compileChain(e);
        return;
      case NodeKind::Conditional: {
        const auto& c = as<ConditionalExpr>(*e);
        const std::uint32_t toElse = compileBranchTest(c.test);
        const int depth = depth_;
        compileExpr(c.consequent);
        const std::uint32_t toEnd = emit(Op::Jump);
        depth_ = depth;
        patch(toElse, here());
        compileExpr(c.alternate);
        patch(toEnd, here());
        return;
      }
      case NodeKind::Assign:
        compileAssign(as<AssignExpr>(*e));
        return;
      default:
        failCompile("unexpected expression", e->line);
    }
  }

  // A chain of binary and logical operators, left operand first: the left spine is walked in
  // a loop, so `1 + 1 + ... + 1` compiles at any length; only right operands recurse.
  void compileChain(const Expr* e) {
    std::vector<const Expr*> spine;
    while (e->kind == NodeKind::Binary || e->kind == NodeKind::Logical) {
      spine.push_back(e);
      e = e->kind == NodeKind::Binary ? as<BinaryExpr>(*e).left : as<LogicalExpr>(*e).left;
    }
    compileExpr(e);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      const Expr* node = *it;
      line_ = node->line;
      if (node->kind == NodeKind::Binary) {
        const auto& b = as<BinaryExpr>(*node);
        compileExpr(b.right);
        line_ = node->line;
        emit(binaryOpcode(b.op));
        continue;
      }
      const auto& l = as<LogicalExpr>(*node);
      const std::uint32_t jump = emit(l.op == "&&" ? Op::JumpIfFalseKeep : Op::JumpIfTrueKeep);
      compileExpr(l.right);
      patch(jump, here());
    }
  }

  void compileAssign(const AssignExpr& a) {
    checkTarget(a.target, a.line);
    const Expr* t = stripAddressOf(a.target);
    const bool compound = a.op != "=";
    if (t->kind == NodeKind::Member) {
      const auto& m = as<MemberExpr>(*t);
      const std::uint32_t name = ctx_.constant(SketchValue::text(m.property));
      compileExpr(m.object);
      if (compound) {
        emit(Op::Dup);
        emit(Op::GetMember, name);
      }
      compileExpr(a.value);
      line_ = a.line;
      if (compound) emit(binaryOpcode(a.op));
      emit(Op::SetMember, name);
      return;
    }
    const std::string& name = as<IdentExpr>(*t).name;
    if (isJumpWord(name)) failCompile("'" + name + "' is not supported", a.line);
    if (compound) emitGetName(name);
    compileExpr(a.value);
    line_ = a.line;
    if (compound) emit(binaryOpcode(a.op));
    emitSetName(name);
  }

  void compileUnary(const UnaryExpr& u) {
    if (u.op == "++" || u.op == "--") {
      checkTarget(u.argument, u.line);
      const Expr* t = stripAddressOf(u.argument);
      const Op step = u.op == "++" ? Op::Increment : Op::Decrement;
      const Op undo = u.op == "++" ? Op::Decrement : Op::Increment;
      if (t->kind == NodeKind::Member) {
        const auto& m = as<MemberExpr>(*t);
        const std::uint32_t name = ctx_.constant(SketchValue::text(m.property));
        compileExpr(m.object);
        line_ = u.line;
        emit(Op::Dup);
        emit(Op::GetMember, name);
        emit(step);
        emit(Op::SetMember, name);
        if (!u.prefix) emit(undo);
        return;
      }
      const std::string& name = as<IdentExpr>(*t).name;
      if (isJumpWord(name)) failCompile("'" + name + "' is not supported", u.line);
      line_ = u.line;
      emitGetName(name);
      if (u.prefix) {
        emit(step);
        emitSetName(name);
        return;
      }
      emit(Op::ToNumber);
      emit(Op::Dup);
      emit(step);
      emitSetName(name);
      emit(Op::Pop);
      return;
    }
    compileExpr(u.argument);
    line_ = u.line;
    if (u.op == "!") {
      emit(Op::Not);
    } else if (u.op == "-") {
      emit(Op::Negate);
    } else if (u.op == "+") {
      emit(Op::ToNumber);
    }
    // `&x` is the value of x: there are no addresses.
  }

  void compileCall(const CallExpr& c) {
    // In setup and loop themselves, the plain board name delay suspends the routine.
    if (routine_ && c.callee->kind == NodeKind::Ident) {
      const std::string& name = as<IdentExpr>(*c.callee).name;
      if (name == "delay" || name == "delayMicroseconds") {
        const Resolved r = resolve(name);
        if (r.kind == NameKind::Global && ctx_.out.globals[r.index].constant) {
          for (const Expr* a : c.args) compileExpr(a);
          line_ = c.line;
          emit(name == "delay" ? Op::Delay : Op::DelayMicros,
               static_cast<std::uint32_t>(c.args.size()));
          return;
        }
      }
    }
    compileExpr(c.callee);
    for (const Expr* a : c.args) compileExpr(a);
    line_ = c.line;
    const std::uint32_t at = emit(Op::Call, static_cast<std::uint32_t>(c.args.size()));
    fn_.calleeNames.emplace(at, describeCallee(c.callee));
  }

  static std::string describeCallee(const Expr* e) {
    if (e->kind == NodeKind::Ident) return as<IdentExpr>(*e).name;
    if (e->kind == NodeKind::Member) {
      const auto& m = as<MemberExpr>(*e);
      const std::string object = describeCallee(m.object);
      return object.empty() ? m.property : object + "." + m.property;
    }
    return "";
  }

  CompileContext& ctx_;
  FunctionCode& fn_;
  bool routine_;
  std::vector<Scope> scopes_;
  std::unordered_map<std::string, std::uint32_t> params_;
  std::uint32_t nextSlot_ = 0;
  int depth_ = 0;
  int maxDepth_ = 0;
  int line_ = 1;
  std::size_t barrier_ = 0;
};

}  // namespace

void compileFunctionCode(CompileContext& ctx, FunctionCode& code, const SketchFunction& function) {
  code.name = function.name;
  FunctionCompiler fc(ctx, code, code.isRoutine);
  fc.declareParams(function.params, function.line);
  fc.compileBody(*function.body);
  fc.finish();
}

void compileLoaderCode(CompileContext& ctx, FunctionCode& code,
                       const std::vector<const Stmt*>& decls) {
  code.name = "(top level)";
  FunctionCompiler fc(ctx, code, false);
  fc.compileTopLevel(decls);
  fc.finish();
}

}  // namespace sparkbench
