// The compiler of one sketch function (or of the loader of the top-level declarations): scopes
// and slots, the per-function compile-time rules, and bytecode with a small peephole step.
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "lib/runtime/compileContext.hpp"
#include "lib/runtime/opcodes.hpp"
#include "lib/runtime/sketchLibrary.hpp"

namespace sparkbench {

namespace {

// Compiles one function body, or the values of the top-level declarations, into the bytecode of an
// FunctionCode in a single walk over the syntax tree. Names are bound to numbered slots or globals
// before the statements that use them are compiled, and jumps are written first and patched once
// their targets are known. Every instruction passes through emit, which tracks the stack depth and
// lets fuse shorten the code just written. A caller declares the parameters, compiles the body or
// the declarations, and calls finish last, because the frame sizes depend on the slots and depths
// met on the way.
class FunctionCompiler {
 public:
  // Keeps references to both the context and the function code, so they must outlive the compiler.
  // Constants, hidden globals and statics collected here go into the shared context.
  FunctionCompiler(CompileContext& ctx, FunctionCode& fn, bool routine)
      : ctx_(ctx), fn_(fn), routine_(routine) {}

  // Must run before the body is compiled, so that parameter number n gets slot n. For two
  // parameters a and b the slots are 0 and 1, and the first local of the body gets slot 2.
  void declareParams(const std::vector<std::string>& params, int line) {
    for (const std::string& p : params) {
      checkDeclaredName(p, line);
      if (params_.count(p)) failCompile("two parameters are both named '" + p + "'", line);
      params_[p] = newSlot(p);
    }
    fn_.paramCount = static_cast<std::uint32_t>(params.size());
  }

  // The flag marks the outermost block, whose own declarations may not reuse a parameter's name.
  // Blocks nested inside it may, and then hide the parameter.
  void compileBody(const BlockStmt& body) { compileBlock(body, true); }

  // The loader: each top-level declaration stores its value in its global, in source order.
  void compileTopLevel(const std::vector<const Stmt*>& decls) {
    // Static locals hold their first value before anything runs, as on the board.
    for (const auto& [global, decl] : ctx_.statics) {
      // The statics list is filled while function bodies are compiled, so the loader has to be
      // compiled after the functions whose static locals it initialises.
      line_ = decl->line;
      compileVarValue(*decl);
      emit(Op::InitGlobal, global);
    }
    for (const Stmt* s : decls) {
      line_ = s->line;
      if (s->kind == NodeKind::VarDecl) {
        const auto& d = as<VarDecl>(*s);
        compileVarValue(d);
        line_ = s->line;
        // The lookup throws when the name has no global yet, so the global index must hold each
        // top-level name before the loader is compiled. InitGlobal is not among the stores that
        // emit replaces for board names.
        emit(Op::InitGlobal, ctx_.globalIndex.at(d.name));
      } else {
        // Whatever is not a VarDecl is taken to be an ObjectDecl here, so the caller may pass no
        // other kind of statement in the list.
        const auto& d = as<ObjectDecl>(*s);
        if (ctx_.isBoardName(d.name)) continue;
        // The stub gets its type and name as one text, for example "Foo bar" for `Foo bar;`.
        emit(Op::NewStub, ctx_.constant(SketchValue::text(d.type + " " + d.name)));
        emit(Op::InitGlobal, ctx_.globalIndex.at(d.name));
      }
    }
  }

  void finish() {
    // Catches control that runs off the end of the body. It is emitted before the sizes are read,
    // so that it is part of the code size and any jump to the end of the body has an instruction
    // to land on.
    emit(Op::ReturnUndefined);
    fn_.slotCount = nextSlot_;
    // The deepest stack seen while emitting, plus a margin of 4. A frame is then the slots
    // followed by this much room, so with 6 slots and a deepest stack of 5 it takes 6 + 9 = 15
    // entries.
    fn_.maxStack = static_cast<std::uint32_t>(maxDepth_) + 4;
    fn_.frameSize = fn_.slotCount + fn_.maxStack;
    fn_.codeSize = static_cast<std::uint32_t>(fn_.code.size());
    // Slot numbers are packed beside a second number in several operands. The fused forms check
    // the range themselves, but ClearLocals does not, so a function that reaches the limit is
    // refused here as a whole.
    if (fn_.slotCount >= SLOT_RANGE_LIMIT) {
      failCompile("function '" + fn_.name + "' declares too many variables", line_);
    }
  }

 private:
  // The slots of a scope form one unbroken run from `first`, `count` long, which lets a single
  // ClearLocals reset them. This holds because a scope's declarations are collected in one go,
  // before any other slot is handed out. Static locals take no slot and are left out of the count.
  struct Scope {
    std::unordered_map<std::string, std::uint32_t> names;
    std::unordered_map<std::string, std::uint32_t> statics;  // name -> hidden global
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };

  // The targets of break and continue while a loop or switch is compiled.
  struct JumpContext {
    // False for a switch, which takes `break` but lets `continue` pass through to the loop around
    // it.
    bool isLoop = true;
    std::vector<std::uint32_t> breaks;
    std::vector<std::uint32_t> continues;
  };

  // Slots are handed out upwards and not reused when a scope closes, so two blocks side by side
  // get different slots. The slot's name is stored at the same index as its number.
  std::uint32_t newSlot(const std::string& name) {
    fn_.slotNames.push_back(name);
    return nextSlot_++;
  }

  // Appends one instruction and returns the index of the word that holds it, which after a fusion
  // is the earlier word. Callers use that index to patch jumps and to attach callee names.
  std::uint32_t emit(Op op, std::uint32_t operand = 0) {
    if (operand > MAX_OPERAND) failCompile("the sketch is too large to compile", line_);
    // A store to a board name faults where it runs; known here, so the machine's stores need
    // not look.
    if ((op == Op::SetGlobal || op == Op::StoreGlobal || op == Op::IncGlobal ||
         op == Op::DecGlobal) &&
        ctx_.out.globals[operand].constant) {
      // The nested call returns the index of the Fault. Compiling the store to a runtime fault
      // means that a sketch with such a store in a branch it does not reach still compiles and
      // runs.
      const std::uint32_t at = emit(
          Op::Fault, ctx_.constant(SketchValue::text("'" + ctx_.out.globals[operand].name +
                                                     "' is a board name and cannot be assigned")));
      // Keeps the stack depth of the store it stands for.
      depth_ += opInfo(op).effect;
      return at;
    }
    const OpInfo& info = opInfo(op);
    // Some instructions take as many values as their operand says, such as a call with its
    // argument count; perOperand covers that part of the change.
    depth_ += info.effect + info.perOperand * static_cast<int>(operand);
    // Measured before fusing, as if both halves of a pair ran on their own. The recorded maximum
    // can therefore exceed what a fused form uses, but does not fall below what the pair needs.
    if (depth_ > maxDepth_) maxDepth_ = depth_;
    // A fused instruction is already in the code, so nothing is appended.
    if (fuse(op, operand)) return static_cast<std::uint32_t>(fn_.code.size() - 1);
    fn_.code.push_back(encode(op, operand));
    // The line table runs parallel to the code, one entry for each word. Whatever pushes to or
    // pops from one must do the same to the other, or later faults are reported on the wrong
    // lines.
    fn_.lines.push_back(line_);
    return static_cast<std::uint32_t>(fn_.code.size() - 1);
  }

  // Peephole: merges the new instruction into the previous one when no jump lands between
  // them. The fused forms behave exactly like the pair.
  bool fuse(Op op, std::uint32_t operand) {
    // Also covers empty code, since the barrier starts at 0, so the reads of the last word below
    // are valid. An index kept for patching stays correct because no fusion has a jump as its
    // earlier half.
    if (fn_.code.size() <= barrier_) return false;
    std::uint32_t& last = fn_.code.back();
    const Op prev = opOf(last);
    // Decoded into copies up front, because `last` refers to a word that some of the cases below
    // remove.
    const std::uint32_t prevOperand = operandOf(last);
    // An element read whose index is a local: the reads of the array and the index and the
    // indexing become one instruction.
    if (op == Op::GetIndex) {
      // For `a[i]` with both names local, the two reads have already merged into GetLocal2 and the
      // packed operand is taken over as it is. In `x + a[i]` with three locals the merged pair is
      // x and a, so the read of i stands alone and GetIndex stays a separate instruction.
      if (prev == Op::GetLocal2) {
        last = encode(Op::GetLocalIndexLocal, prevOperand);
        return true;
      }
      // Two words are consumed here, so both must lie after the barrier; one that lies before it
      // may be skipped by a jump to the barrier.
      if (prev == Op::GetLocal && prevOperand < SLOT_RANGE_LIMIT &&
          fn_.code.size() >= barrier_ + 2) {
        const std::uint32_t before = fn_.code[fn_.code.size() - 2];
        if (opOf(before) == Op::GetGlobal && operandOf(before) < SLOT_RANGE_LIMIT) {
          // Three instructions shrink to one: the index read is dropped and the array read before
          // it is overwritten. The entry kept in the line table is that of the array read.
          fn_.code.pop_back();
          fn_.lines.pop_back();
          fn_.code.back() =
              encode(Op::GetGlobalIndexLocal, operandOf(before) | (prevOperand << 12));
          return true;
        }
      }
    }
    if (prev == Op::GetLocal && op == Op::GetLocal && prevOperand < SLOT_RANGE_LIMIT &&
        operand < SLOT_RANGE_LIMIT) {
      // The first slot sits in the low 12 bits and the second above them: slots 3 and 5 give 3 |
      // (5 << 12) = 20483. Both must be below the range limit, or the two numbers would run into
      // each other.
      last = encode(Op::GetLocal2, prevOperand | (operand << 12));
      return true;
    }
    // Arithmetic on two number literals (`0.5 / 3.0`) is done once, here.
    if (prev == Op::Const && (op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Div) &&
        fn_.code.size() >= barrier_ + 2) {
      const std::uint32_t before = fn_.code[fn_.code.size() - 2];
      const SketchValue& x = ctx_.out.constants[operandOf(before)];
      const SketchValue& y = ctx_.out.constants[prevOperand];
      if (opOf(before) == Op::Const && x.isNumber() && y.isNumber()) {
        // The numbers are copied out first, so the result no longer depends on the references into
        // the constant list when the folded constant is requested below.
        const double a = x.asNumber(), b = y.asNumber();
        const double folded = op == Op::Add   ? a + b
                              : op == Op::Sub ? a - b
                              : op == Op::Mul ? a * b
                                              : a / b;
        fn_.code.pop_back();
        fn_.lines.pop_back();
        // The result is a plain Const again and can be folded further: `1 + 2 + 3` becomes Const 3
        // after the first Add and Const 6 after the second.
        fn_.code.back() = encode(Op::Const, ctx_.constant(SketchValue::number(folded)));
        return true;
      }
    }
    // Reached when only the right operand is a literal, or when the left one lies before the
    // barrier. In `(c ? 1 : 2) + 3` the end of the conditional sets the barrier, so the 3 may not
    // be folded into the 2, but it still merges with the Add into AddConst. Division has no such
    // form and stays a Const followed by Div.
    if (prev == Op::Const && (op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Mod)) {
      last = encode(op == Op::Add   ? Op::AddConst
                    : op == Op::Sub ? Op::SubConst
                    : op == Op::Mul ? Op::MulConst
                                    : Op::ModConst,
                    prevOperand);
      // The merged word takes the line of the operator, not of the literal, because the arithmetic
      // is the part that belongs to the operator's line in a sum spread over several lines.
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
        // Only the first word is rewritten. The caller, emitWithTarget, appends the jump target
        // after it as it does for the unfused test.
        last = encode(testOpcode(test.comparison, local), operand | (prevOperand << 12));
        return true;
      }
    }
    // A store and a read of the same name (`x = f(); if (x > 9)`) is a store that keeps its
    // value: the read cannot find the binding unset, as the store has just checked it.
    if ((prev == Op::StoreGlobal && op == Op::GetGlobal) ||
        (prev == Op::StoreLocal && op == Op::GetLocal)) {
      // A store to one name followed by a read of another must stay two instructions.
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
  // Fills in a jump emitted earlier. A test against a constant has no room for the target in its
  // own word and keeps it in the next one; other jumps carry it as their operand.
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
    // The word just added is a bare number. Without the barrier fuse would decode it as an
    // instruction.
    barrier_ = fn_.code.size();
    return at;
  }

  // An instruction with a second operand word; nothing fuses with what follows it.
  std::uint32_t emitWithWord(Op op, std::uint32_t operand, std::uint32_t word) {
    const std::uint32_t at = emit(op, operand);
    fn_.code.push_back(word);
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
        // A board object that the sketch declares again keeps its board meaning: no slot is taken,
        // and compileStmt skips the same declaration.
        if (s->kind == NodeKind::ObjectDecl && ctx_.isBoardName(name)) return;
        checkDeclaredName(name, s->line);
        if (scope.names.count(name) || scope.statics.count(name))
          failCompile("'" + name + "' is declared twice in one block", s->line);
        // The set of parameter names is given only for the outermost block of a function;
        // elsewhere it is null.
        if (forbidden != nullptr && forbidden->count(name)) {
          failCompile("'" + name + "' is already the name of a parameter", s->line);
        }
        if (s->kind == NodeKind::VarDecl && as<VarDecl>(*s).isStatic) {
          // A static local lives in a global without a visible name, so its value outlasts the
          // call. The scope remembers which global it is, and the declaration is queued for the
          // loader, so the syntax tree must still exist when the loader is compiled.
          const std::uint32_t global = ctx_.addHiddenGlobal(name);
          ctx_.statics.emplace_back(global, &as<VarDecl>(*s));
          scope.statics[name] = global;
          return;
        }
        scope.names[name] = newSlot(name);
        ++scope.count;
        return;
      }
      case NodeKind::DeclGroup:
        for (const Stmt* d : as<DeclGroup>(*s).decls) collectScopeDecls(d, scope, forbidden);
        return;
      case NodeKind::While:
        collectScopeDecls(as<WhileStmt>(*s).body, scope, forbidden);
        return;
      case NodeKind::If:
        // Looks for declarations such as the one in `if (a) while (b) int x = 1;`. The `else if`
        // chain is followed in a loop, so its length costs no recursion. A declaration standing
        // directly under the `if` is collected too, but compileStmt then refuses it.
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
    // Runs on every entry to the scope, so a block inside a loop starts each round with its locals
    // unset. Three locals from slot 2 on are packed as 2 | (3 << 12) = 12290.
    if (scope.count > 0) emit(Op::ClearLocals, scope.first | (scope.count << 12));
    scopes_.push_back(std::move(scope));
  }

  void compileBlock(const BlockStmt& block, bool functionBody = false) {
    Scope scope;
    // Has to be noted before the collection below, which hands out the slots of this scope from
    // here on.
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
    // Meaningless for an unbound name, where it stays 0; check the kind before using it.
    std::uint32_t index = 0;
  };

  // Innermost scope outwards, then the parameters, then the globals.
  Resolved resolve(const std::string& name) const {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
      auto found = it->names.find(name);
      if (found != it->names.end()) return {NameKind::Local, found->second};
      // A static local resolves to a global, so the rest of the compiler treats it like any other
      // global. Within one scope a name is in only one of the two maps, so their order does not
      // matter.
      auto shared = it->statics.find(name);
      if (shared != it->statics.end()) return {NameKind::Global, shared->second};
    }
    // Parameters lie outside all the scopes on the stack, which is why a local in a nested block
    // can hide one.
    if (auto p = params_.find(name); p != params_.end()) return {NameKind::Local, p->second};
    if (auto g = ctx_.globalIndex.find(name); g != ctx_.globalIndex.end()) {
      return {NameKind::Global, g->second};
    }
    return {NameKind::Unbound};
  }

  // Turns a mistake into a fault at the moment the code is reached, instead of refusing the whole
  // sketch.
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
        if (d.isStatic) return;  // set once, by the loader
        compileVarValue(d);
        line_ = s->line;
        emitInit(d.name);
        return;
      }
      case NodeKind::DeclGroup:
        for (const Stmt* d : as<DeclGroup>(*s).decls) compileStmt(d);
        return;
      case NodeKind::Switch:
        compileSwitch(as<SwitchStmt>(*s));
        return;
      case NodeKind::DoWhile: {
        const auto& d = as<DoWhileStmt>(*s);
        // Checked before a loop context is opened, so the early return leaves nothing behind on
        // the loop stack.
        if (isHalt(d.test, d.body)) {
          emit(Op::Halt);
          return;
        }
        loops_.push_back({});
        const std::uint32_t body = here();
        compileStmt(d.body);
        // A `continue` lands on the test, not on the start of the body, so the condition is still
        // checked before the next round.
        const std::uint32_t test = here();
        compileLoopTest(d.test, body, s->line);
        finishLoop(test);
        return;
      }
      case NodeKind::Break:
      case NodeKind::Continue: {
        const bool isBreak = s->kind == NodeKind::Break;
        for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
          // A `continue` inside a switch that stands in a while loop passes over the switch and
          // joins the jumps of the while. A `break` takes the innermost context of either kind.
          if (!isBreak && !it->isLoop) continue;
          (isBreak ? it->breaks : it->continues).push_back(emit(Op::Jump));
          return;
        }
        failCompile(isBreak ? "'break' belongs inside a loop or a 'switch'"
                            : "'continue' belongs inside a loop",
                    s->line);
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
        // Walks an `else if` chain without recursion. Each test that fails jumps to the next test,
        // and the last one to the final else or to the end.
        while (true) {
          const auto& i = as<IfStmt>(*s);
          line_ = s->line;
          for (const Stmt* branch : {i.consequent, i.alternate}) {
            if (branch != nullptr &&
                (branch->kind == NodeKind::VarDecl || branch->kind == NodeKind::ObjectDecl ||
                 branch->kind == NodeKind::DeclGroup)) {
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
          // Only needed when something follows the branch. It has to come before the patch below,
          // so that a failed test lands after this jump and not on it.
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
        if (isHalt(w.test, w.body)) {
          emit(Op::Halt);
          return;
        }
        loops_.push_back({});
        // The first round has to test before it runs the body, so the loop is entered by a jump to
        // the test at the bottom.
        const std::uint32_t toTest = emit(Op::Jump);
        const std::uint32_t body = here();
        compileStmt(w.body);
        const std::uint32_t test = here();
        patch(toTest, test);
        compileLoopTest(w.test, body, s->line);
        finishLoop(test);
        return;
      }
      case NodeKind::For: {
        const auto& f = as<ForStmt>(*s);
        Scope scope;
        scope.first = nextSlot_;
        collectScopeDecls(f.init, scope, nullptr);
        // An unbraced body declares into the scope of the loop header. A braced one opens its own
        // scope when it is compiled.
        if (f.body != nullptr && f.body->kind != NodeKind::Block)
          collectScopeDecls(f.body, scope, nullptr);
        openScope(std::move(scope));
        if (f.init != nullptr) compileStmt(f.init);
        // An update is something to do in each round, so such a loop is not treated as a halt. The
        // initialiser has been compiled by now and still runs before the sketch stops.
        if (f.update == nullptr && isHalt(f.test, f.body)) {
          line_ = s->line;
          emit(Op::Halt);
          scopes_.pop_back();
          return;
        }
        loops_.push_back({});
        // Asked after the scope is open, because the loop variable is usually declared in the
        // header and must resolve to its slot.
        if (const std::optional<SteppedTest> stepped = steppedTest(f)) {
          // `for (...; i < 10; i++)`: the test runs once before the body, then the step and the
          // test are one instruction after it.
          const std::uint32_t toEnd = compileBranchTest(f.test);
          const std::uint32_t body = here();
          compileStmt(f.body);
          // A `continue` must still step the variable, so it lands on the combined step and test.
          const std::uint32_t next = here();
          line_ = f.update->line;
          // Packed like the other local tests, constant low and slot high; steppedTest has already
          // checked both ranges. With `i < 10` and i at 9, the step makes it 10, the test fails
          // and control falls through to the end.
          emitWithTarget(stepped->op, stepped->constant | (stepped->slot << 12), body);
          finishLoop(next);
          patch(toEnd, here());
          scopes_.pop_back();
          return;
        }
        const std::uint32_t toTest = emit(Op::Jump);
        const std::uint32_t body = here();
        compileStmt(f.body);
        // The update runs between the body and the test. A `continue` lands on the update, while
        // the entry jump is patched past it, so the first test sees the initial value.
        const std::uint32_t next = here();
        if (f.update != nullptr) compileEffect(f.update);
        patch(toTest, here());
        if (f.test != nullptr) {
          compileLoopTest(f.test, body, s->line);
        } else {
          line_ = s->line;
          // Without a test there is no value to look at, but the way back is still a loop
          // instruction and not a plain Jump.
          emit(Op::LoopAlways, body);
        }
        finishLoop(next);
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

  // An endless loop with nothing in it (`for (;;);`, `while (true) {}`): the sketch means to
  // stop there.
  static bool isHalt(const Expr* test, const Stmt* body) {
    if (body == nullptr || body->kind != NodeKind::Block || !as<BlockStmt>(*body).body.empty()) {
      return false;
    }
    if (test == nullptr) return true;
    if (test->kind == NodeKind::Num) return as<NumExpr>(*test).value != 0;
    return test->kind == NodeKind::Ident && as<IdentExpr>(*test).name == "true";
  }

  // Patches the loop's breaks to the next instruction and its continues to `next`.
  void finishLoop(std::uint32_t next) {
    // The context is taken off the stack before its jumps are patched, so that a later `break`
    // finds the loop around this one.
    JumpContext context = std::move(loops_.back());
    loops_.pop_back();
    const std::uint32_t end = here();
    for (const std::uint32_t jump : context.breaks) patch(jump, end);
    for (const std::uint32_t jump : context.continues) patch(jump, next);
  }

  // The subject is kept in a slot of its own; each case compares with it in turn and jumps to
  // its body. The bodies follow each other, so a case without break falls through.
  void compileSwitch(const SwitchStmt& sw) {
    Scope scope;
    scope.first = nextSlot_;
    for (const SwitchStmt::Case& c : sw.cases) {
      for (const Stmt* b : c.body) collectScopeDecls(b, scope, nullptr);
    }
    // Taken after the cases' declarations, so it lies outside the run that ClearLocals resets. If
    // it were part of that run, opening the scope would wipe the value just stored.
    const std::uint32_t subject = newSlot("(switch)");
    // Compiled before the scope opens, so a name in the subject means the variable outside even if
    // a case declares the same name.
    compileExpr(sw.test);
    line_ = sw.line;
    emit(Op::InitLocal, subject);
    openScope(std::move(scope));
    // First come all the tests in source order, then all the bodies in source order. For `case 1:
    // a(); case 2: b(); break; default: c();` the subject 1 jumps to a(), falls into b() and
    // leaves at the break. If two cases hold the same value, the first one wins.
    std::vector<std::uint32_t> toBody(sw.cases.size(), 0);
    int defaultCase = -1;
    for (std::size_t i = 0; i < sw.cases.size(); ++i) {
      const SwitchStmt::Case& c = sw.cases[i];
      if (c.value == nullptr) {
        // Only its position is noted. The jump to it follows all the other tests, so `default` may
        // stand anywhere among the cases.
        defaultCase = static_cast<int>(i);
        continue;
      }
      line_ = c.line;
      // The subject is read afresh for each case, as the comparison uses it up. With a number
      // literal the read can merge into the test.
      emit(Op::GetLocal, subject);
      std::uint32_t skip;
      if (auto k = numberLiteral(c.value)) {
        line_ = c.line;
        skip = emitWithTarget(Op::JumpUnlessEqK, *k, 0);
      } else {
        compileExpr(c.value);
        line_ = c.line;
        skip = emit(Op::JumpUnlessEq);
      }
      // Reached when the case matches. Its target is unknown until the bodies are laid out, so it
      // is kept by case number.
      toBody[i] = emit(Op::Jump);
      patch(skip, here());
    }
    const std::uint32_t toDefault = emit(Op::Jump);
    loops_.push_back({false, {}, {}});
    for (std::size_t i = 0; i < sw.cases.size(); ++i) {
      const std::uint32_t body = here();
      if (static_cast<int>(i) == defaultCase) {
        patch(toDefault, body);
      } else {
        patch(toBody[i], body);
      }
      for (const Stmt* b : sw.cases[i].body) compileStmt(b);
    }
    // With no default, a subject that matches nothing leaves the switch just as a break does.
    if (defaultCase < 0) loops_.back().breaks.push_back(toDefault);
    JumpContext context = std::move(loops_.back());
    loops_.pop_back();
    const std::uint32_t end = here();
    for (const std::uint32_t jump : context.breaks) patch(jump, end);
    scopes_.pop_back();
  }

  // ---- declarations ----

  // The value a declaration stores: its initial value, an array built from a list, a struct.
  void compileVarValue(const VarDecl& d) {
    line_ = d.line;
    const bool isChar = d.type == "char";
    // The last dimension of a char array is the length of a text. `char s[8]` is thus a single
    // text, while `char names[3][8]` is an array of 3 texts.
    if (!d.dims.empty() && !(isChar && d.dims.size() == 1)) {
      compileArray(d, 0, d.init);
      return;
    }
    if (isChar && d.dims.size() == 1) {
      compileCharArray(d, d.init);
      return;
    }
    if (auto it = ctx_.structs.find(d.type); it != ctx_.structs.end()) {
      compileStructValue(it->second, d.init, d.line);
      return;
    }
    if (d.init == nullptr) {
      emit(Op::PushUndefined);
      return;
    }
    const Expr* init = d.init;
    // A single value may stand in braces, as in `int x = {5};`.
    if (init->kind == NodeKind::InitList) {
      const auto& items = as<InitListExpr>(*init).items;
      if (items.size() != 1) failCompile("'" + d.name + "' takes one value, not a list", d.line);
      init = items.front();
    }
    compileStoredExpr(init);
  }

  // An expression whose value is stored: a struct is copied, as C copies it.
  void compileStoredExpr(const Expr* e) {
    compileExpr(e);
    // Without the copy two variables would share one struct, and a change through one would show
    // in the other. The check goes by the kind of expression alone, so with copying switched on a
    // name that holds a number gets the instruction too.
    if (ctx_.copyStructs && mayBeStruct(e)) emit(Op::CopyValue);
  }

  // Picks the expressions that can hand on a struct held elsewhere, as opposed to operators and
  // literals.
  static bool mayBeStruct(const Expr* e) {
    switch (e->kind) {
      case NodeKind::Ident:
      case NodeKind::Member:
      case NodeKind::Index:
      case NodeKind::Call:
      case NodeKind::Conditional:
      case NodeKind::Assign:
        return true;
      default:
        return false;
    }
  }

  // A char array holds a text: "hi", {'h', 'i'}, or an empty text.
  void compileCharArray(const VarDecl& d, const Expr* init) {
    if (init == nullptr) {
      emit(Op::Const, ctx_.constant(SketchValue::text("")));
      return;
    }
    if (init->kind == NodeKind::InitList) {
      std::string text;
      for (const Expr* item : as<InitListExpr>(*init).items) {
        if (item->kind == NodeKind::Str) {
          text += as<StrExpr>(*item).value;
        } else if (item->kind == NodeKind::Num) {
          const double code = as<NumExpr>(*item).value;
          // A zero ends the text and drops what follows it, as in C: {72, 105, 0, 33} gives "Hi".
          if (code == 0) break;
          text += static_cast<char>(static_cast<int>(code));
        } else {
          failCompile("the characters of '" + d.name + "' must be written out", d.line);
        }
      }
      emit(Op::Const, ctx_.constant(SketchValue::text(text)));
      return;
    }
    compileExpr(init);
  }

  void compileStructValue(const CompileContext::StructInfo& info, const Expr* init, int line) {
    const std::uint32_t prototype = ctx_.constant(info.prototype);
    if (init == nullptr) {
      emit(Op::Const, prototype);
      // The prototype is a shared constant, so each declaration has to get its own copy to change.
      emit(Op::CopyValue);
      return;
    }
    if (init->kind != NodeKind::InitList) {
      compileStoredExpr(init);
      return;
    }
    const auto& items = as<InitListExpr>(*init).items;
    // Fewer values than fields are accepted, which is why MakeStruct below gets the number of
    // values as well as the prototype.
    if (items.size() > info.type->fields.size()) {
      failCompile("a " + info.type->name + " has " + std::to_string(info.type->fields.size()) +
                      " fields, but " + std::to_string(items.size()) + " values are given",
                  line);
    }
    const StructCell& fields = info.prototype.asStruct();
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Expr* item = items[i];
      // A list inside the list is for a field that is itself a struct. The prototype's field tells
      // which struct type it is, and the function calls itself with that type.
      if (item->kind == NodeKind::InitList) {
        const SketchValue& field = fields.fields[i];
        if (!field.is(ValueKind::Struct)) {
          failCompile("the field '" + info.type->fields[i] + "' takes one value", line);
        }
        compileStructValue(ctx_.structs.at(field.asStruct().type->name), item, line);
        continue;
      }
      compileStoredExpr(item);
    }
    line_ = line;
    // The values lie on the stack in field order.
    emitWithWord(Op::MakeStruct, static_cast<std::uint32_t>(items.size()), prototype);
  }

  // The array of `d` from its dimension `level` on, filled from `init` (a list or null).
  void compileArray(const VarDecl& d, std::size_t level, const Expr* init) {
    const bool isChar = d.type == "char";
    // For `char names[3][8]` this gives 1, as the 8 is the room of each text. `int grid[2][3]` has
    // two levels.
    const std::size_t arrayLevels = isChar ? d.dims.size() - 1 : d.dims.size();
    if (init != nullptr && init->kind != NodeKind::InitList) {
      if (level == 0)
        failCompile("the values of the array '" + d.name + "' go in braces: {1, 2, 3}", d.line);
      failCompile("each row of '" + d.name + "' goes in its own braces", d.line);
    }
    const std::vector<const Expr*> none;
    const auto& items = init != nullptr ? as<InitListExpr>(*init).items : none;
    const Expr* dim = d.dims[level];
    if (dim == nullptr && init == nullptr) {
      failCompile("the array '" + d.name + "' needs a size or a list of values", d.line);
    }
    // Only a size written as a number can be compared here; any other expression has its value at
    // run time.
    if (dim != nullptr && dim->kind == NodeKind::Num && as<NumExpr>(*dim).value < items.size()) {
      failCompile("'" + d.name + "' holds " + numberToText(as<NumExpr>(*dim).value) +
                      " elements, but " + std::to_string(items.size()) + " values are given",
                  d.line);
    }
    if (dim != nullptr && level > 0 && dim->kind != NodeKind::Num) {
      failCompile("the inner sizes of the array '" + d.name + "' must be numbers", d.line);
    }
    if (dim == nullptr) {
      // With no size given, the list decides: `int a[] = {4, 5, 6};` gets size 3.
      emit(Op::Const, ctx_.constant(SketchValue::number(static_cast<double>(items.size()))));
    } else {
      compileExpr(dim);
    }
    // The default of one element at this level, which for an outer dimension is a whole row.
    // Building it needs the inner sizes at compile time, so it comes back empty when one of them
    // is not known.
    std::optional<SketchValue> filler = defaultValueOf(ctx_, d.type, d.dims, level + 1);
    if (!filler)
      failCompile("the inner sizes of the array '" + d.name + "' must be numbers", d.line);
    emit(Op::Const, ctx_.constant(*filler));
    const bool inner = level + 1 < arrayLevels;
    for (const Expr* item : items) {
      if (inner) {
        compileArray(d, level + 1, item);
      } else if (isChar) {
        if (item->kind == NodeKind::InitList) {
          compileCharArray(d, item);
        } else {
          compileExpr(item);
        }
      } else if (auto it = ctx_.structs.find(d.type); it != ctx_.structs.end()) {
        compileStructValue(it->second, item, d.line);
      } else {
        if (item->kind == NodeKind::InitList) {
          failCompile("'" + d.name + "' has fewer dimensions than its list of values", d.line);
        }
        compileStoredExpr(item);
      }
    }
    std::uint32_t elementBytes = ctx_.bytesOfType(d.type);
    // An element that is itself an array counts with the bytes of the whole row.
    if (inner || isChar) elementBytes = static_cast<std::uint32_t>(sizeOfValue(*filler));
    if (isChar && !inner) {
      const Expr* room = d.dims.back();
      // A text counts with the room declared for it and not with its current length: 8 for each
      // element of `char names[3][8]`.
      elementBytes = room != nullptr && room->kind == NodeKind::Num
                         ? static_cast<std::uint32_t>(as<NumExpr>(*room).value)
                         : 1;
    }
    line_ = d.line;
    emitWithWord(Op::MakeArray, static_cast<std::uint32_t>(items.size()), elementBytes);
  }

  // The comparison opcode (Lt … Ne) of a binary operator, or nothing for other operators.
  static std::optional<Op> comparisonOf(const std::string& op) {
// Expands to one `if` for each entry of the comparison list, so a comparison added to that list is
// recognised here without further change.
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
        // Only a literal on the right gets the short form; `10 > x` takes the general way with
        // both sides on the stack.
        if (auto k = numberLiteral(b.right)) {
          line_ = test->line;
          // For `x < 10` with x a local, the read of x merges into this test as well, and the
          // whole condition is a single instruction and its target.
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

  // The fused step and test of a for loop whose update is `i++` or `i--` on a local and whose
  // test compares that local with a number literal.
  struct SteppedTest {
    Op op;
    std::uint32_t slot;
    std::uint32_t constant;
  };
  // Whether the step is written `i++` or `++i` makes no difference, as its value is dropped. The
  // direction is not compared with the test either: the instruction steps and then tests,
  // whichever way the loop runs.
  std::optional<SteppedTest> steppedTest(const ForStmt& f) {
    if (f.update == nullptr || f.test == nullptr || f.update->kind != NodeKind::Unary ||
        f.test->kind != NodeKind::Binary) {
      return std::nullopt;
    }
    const auto& u = as<UnaryExpr>(*f.update);
    const auto& b = as<BinaryExpr>(*f.test);
    const std::optional<Op> comparison = comparisonOf(b.op);
    if ((u.op != "++" && u.op != "--") || !comparison || u.argument->kind != NodeKind::Ident ||
        b.left->kind != NodeKind::Ident || b.right->kind != NodeKind::Num) {
      return std::nullopt;
    }
    const std::string& name = as<IdentExpr>(*u.argument).name;
    // The step and the test must be about the same variable, because the instruction has room for
    // only one slot.
    if (name != as<IdentExpr>(*b.left).name || isLiteralWord(name) || isJumpWord(name)) {
      return std::nullopt;
    }
    const Resolved r = resolve(name);
    if (r.kind != NameKind::Local || r.index >= SLOT_RANGE_LIMIT) return std::nullopt;
    const std::uint32_t k = ctx_.constant(SketchValue::number(as<NumExpr>(*b.right).value));
    // The constant's index shares the operand with the slot and has to fit in the low 12 bits. In
    // a sketch with very many constants the loop takes the general form instead.
    if (k >= SLOT_RANGE_LIMIT) return std::nullopt;
    const TestForm form = u.op == "++" ? TestForm::IncLoopIfLocalK : TestForm::DecLoopIfLocalK;
    return SteppedTest{testOpcode(*comparison, form), r.index, k};
  }

  // A loop test after the body: when it holds, one guard step and back to `body`.
  void compileLoopTest(const Expr* test, std::uint32_t body, int loopLine) {
    if (test->kind == NodeKind::Binary) {
      const auto& b = as<BinaryExpr>(*test);
      if (auto comparison = comparisonOf(b.op)) {
        compileExpr(b.left);
        if (auto k = numberLiteral(b.right)) {
          // The instruction that jumps back carries the line of the loop, not of the last operand,
          // also when the condition spans several lines.
          line_ = loopLine;
          emitWithTarget(testOpcode(*comparison, TestForm::LoopIfK), *k, body);
          return;
        }
        compileExpr(b.right);
        line_ = loopLine;
        // No constant is involved here, so the target fits in the operand and no second word is
        // needed.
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
      // `msg[0] = 'H'` changes one character of a text: the changed text is stored back into
      // what holds it. An array is changed in place and stored back as itself.
      if (a.op == "=" && t->kind == NodeKind::Index && isStorable(as<IndexExpr>(*t).object)) {
        const auto& x = as<IndexExpr>(*t);
        // For `grid[1][2] = 5` this reads row 1 of grid, pushes 2 and 5, lets PutElement leave the
        // changed row, and stores that row back into grid[1]. The container and its index are
        // evaluated once.
        compileUpdate(x.object, a.line, [&]() {
          compileExpr(x.index);
          compileStoredExpr(a.value);
          line_ = a.line;
          const std::uint32_t at = emit(Op::PutElement);
          fn_.calleeNames.emplace(at, describeCallee(x.object));
        });
        emit(Op::Pop);
        return;
      }
      if (t->kind == NodeKind::Ident && !isLiteralWord(as<IdentExpr>(*t).name) &&
          !isJumpWord(as<IdentExpr>(*t).name)) {
        const std::string& name = as<IdentExpr>(*t).name;
        const Resolved r = resolve(name);
        // `sum += x` on a local adds in place, when reading x cannot change the sum.
        if (r.kind == NameKind::Local && a.op == "+=" && isPlainRead(a.value)) {
          compileExpr(a.value);
          line_ = a.line;
          const std::uint32_t last = fn_.code.back();
          // Beyond the barrier the last word may be a bare number that merely looks like one of
          // these instructions.
          if (fn_.code.size() > barrier_ &&
              (opOf(last) == Op::GetGlobalIndexLocal || opOf(last) == Op::GetLocalIndexLocal)) {
            // `sum += values[i]`: the element read and the sum become one instruction.
            const std::uint32_t read =
                operandOf(last) | (opOf(last) == Op::GetGlobalIndexLocal ? ELEMENT_OF_GLOBAL : 0);
            fn_.code.pop_back();
            fn_.lines.pop_back();
            // Takes back the value that the removed read had counted as pushed. The new
            // instruction lands at the index of the removed one, so the callee name recorded for
            // the read still belongs to it.
            --depth_;
            emitWithWord(Op::AddElementToLocal, r.index, read);
            return;
          }
          emit(Op::AddToLocal, r.index);
          return;
        }
        if (r.kind != NameKind::Unbound) {
          const bool compound = a.op != "=";
          if (compound) {
            // The old value is read before the right side is compiled, so whatever that side
            // changes does not affect the left operand.
            emitGetName(name);
            compileExpr(a.value);
          } else {
            compileStoredExpr(a.value);
          }
          line_ = a.line;
          if (compound) emit(binaryOpcode(a.op));
          // The Store forms use up the value, which saves the Pop that a Set form would need here.
          emit(r.kind == NameKind::Local ? Op::StoreLocal : Op::StoreGlobal, r.index);
          return;
        }
      }
    }
    compileExpr(e);
    emit(Op::Pop);
  }

  // The first value goes in through InitLocal, because an ordinary store checks that its local is
  // already set.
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

  // Once this has passed, the target is a member, an element or a name. The code that follows
  // relies on this when it treats whatever is neither of the first two as a name.
  void checkTarget(const Expr* target, int line) {
    const Expr* t = stripAddressOf(target);
    if (t->kind == NodeKind::Member || t->kind == NodeKind::Index) return;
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
        // Keeps the depth count right: a read is expected to leave one value, and code after it is
        // compiled as if it had.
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
        // No push is needed here. The value to be stored is still on the stack, just as a Set form
        // would leave it.
        emitFault("'" + name + "' is not declared in this scope");
        return;
    }
  }

  // A compound assignment maps to the opcode of its plain operator, so `+=` and `+` share Add. An
  // operator that is not in the table makes the lookup throw.
  static Op binaryOpcode(const std::string& op) {
    static const std::unordered_map<std::string, Op> table = {
        {"+", Op::Add},   {"-", Op::Sub},     {"*", Op::Mul},    {"/", Op::Div},
        {"%", Op::Mod},   {"<<", Op::Shl},    {">>", Op::Shr},   {"&", Op::BitAnd},
        {"|", Op::BitOr}, {"^", Op::BitXor},  {"<", Op::Lt},     {">", Op::Gt},
        {"<=", Op::Le},   {">=", Op::Ge},     {"==", Op::Eq},    {"!=", Op::Ne},
        {"+=", Op::Add},  {"-=", Op::Sub},    {"*=", Op::Mul},   {"/=", Op::Div},
        {"%=", Op::Mod},  {"&=", Op::BitAnd}, {"|=", Op::BitOr}, {"^=", Op::BitXor},
        {"<<=", Op::Shl}, {">>=", Op::Shr}};
    return table.at(op);
  }

  // Each expression that compiles leaves one value on the stack.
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
        } else if (isBinaryConstant(name) && resolve(name).kind == NameKind::Unbound) {
          emit(Op::Const, ctx_.constant(SketchValue::number(binaryConstantValue(name))));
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
        // Only one of the two branches runs, but both are emitted. With depth 1 before them, the
        // first brings it to 2, the reset takes it back to 1 and the second brings it to 2 again;
        // without the reset it would end at 3.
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
      case NodeKind::Index: {
        const auto& x = as<IndexExpr>(*e);
        compileExpr(x.object);
        compileExpr(x.index);
        line_ = e->line;
        const std::uint32_t at = emit(Op::GetIndex);
        // The index is that of the read even when it has merged with the loads before it, because
        // emit returns the merged word.
        fn_.calleeNames.emplace(at, describeCallee(x.object));
        return;
      }
      case NodeKind::Cast: {
        const auto& c = as<CastExpr>(*e);
        compileConversion(c.type, c.argument, e->line);
        return;
      }
      case NodeKind::InitList:
        failCompile("a list of values in braces can only start a declaration", e->line);
      default:
        failCompile("unexpected expression", e->line);
    }
  }

  // `(type)x` and `type(x)`.
  void compileConversion(const std::string& type, const Expr* argument, int line) {
    if (type == "String") {
      // Joining with an empty text gives the text form.
      emit(Op::Const, ctx_.constant(SketchValue::text("")));
      // For `String(5)` the empty text and the 5 are both constants, but folding needs two
      // numbers, so the Add becomes AddConst on the text. With no argument the empty text is the
      // result.
      if (argument != nullptr) compileExpr(argument);
      line_ = line;
      if (argument != nullptr) emit(Op::Add);
      return;
    }
    Conversion conversion = Conversion::Float;
    if (!conversionOfType(type, conversion)) {
      failCompile("'" + type + "' is not a type a value can be turned into", line);
    }
    if (argument == nullptr) {
      // `int()` gives zero, still passed through the conversion so that the result has the
      // requested type.
      emit(Op::Const, ctx_.constant(SketchValue::number(0)));
    } else {
      compileExpr(argument);
    }
    line_ = line;
    emit(Op::Convert, static_cast<std::uint32_t>(conversion));
  }

  // Reads `target`, lets `change` turn the value on top into the new one, stores it back and
  // leaves it on the stack: for compound assignments, ++ and --, and the String methods that
  // change their String.
  void compileUpdate(const Expr* target, int line, const std::function<void()>& change) {
    const Expr* t = stripAddressOf(target);
    if (t->kind == NodeKind::Member) {
      const auto& m = as<MemberExpr>(*t);
      const std::uint32_t name = ctx_.constant(SketchValue::text(m.property));
      compileExpr(m.object);
      line_ = line;
      // The object is needed twice, for the read and for the store, but is evaluated once. The
      // stack goes from object, object to object, old value, then object, new value, and SetMember
      // leaves the new value.
      emit(Op::Dup);
      emit(Op::GetMember, name);
      change();
      line_ = line;
      emit(Op::SetMember, name);
      return;
    }
    if (t->kind == NodeKind::Index) {
      const auto& x = as<IndexExpr>(*t);
      compileExpr(x.object);
      compileExpr(x.index);
      line_ = line;
      // Doubles the object and the index together, so `a[next()] += 1` calls next once and reads
      // and writes the same element.
      emit(Op::Dup2);
      const std::uint32_t at = emit(Op::GetIndex);
      fn_.calleeNames.emplace(at, describeCallee(x.object));
      change();
      line_ = line;
      const std::uint32_t store = emit(Op::SetIndex);
      fn_.calleeNames.emplace(store, describeCallee(x.object));
      return;
    }
    const std::string& name = as<IdentExpr>(*t).name;
    if (isJumpWord(name)) failCompile("'" + name + "' is not supported", line);
    line_ = line;
    emitGetName(name);
    change();
    line_ = line;
    emitSetName(name);
  }

  // A number, a name or `a[i]` of names and numbers: reading it changes nothing.
  static bool isPlainRead(const Expr* e) {
    auto simple = [](const Expr* x) {
      return x->kind == NodeKind::Num || x->kind == NodeKind::Ident;
    };
    if (simple(e)) return true;
    if (e->kind != NodeKind::Index) return false;
    const auto& x = as<IndexExpr>(*e);
    return simple(x.object) && simple(x.index);
  }

  // Tells whether compileUpdate has somewhere to put the result. The value of a call, for example,
  // can be read but not stored back.
  static bool isStorable(const Expr* e) {
    const Expr* t = stripAddressOf(e);
    if (t->kind == NodeKind::Member || t->kind == NodeKind::Index) return true;
    return t->kind == NodeKind::Ident && !isLiteralWord(as<IdentExpr>(*t).name) &&
           !isJumpWord(as<IdentExpr>(*t).name);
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
    // The spine was gathered from the outermost operator inwards, so it is replayed backwards. `a
    // - b - c` comes out as a, b, Sub, c, Sub, which groups from the left.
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
      // Keeps the deciding value as the result and skips the right side. In `a && b && c` a false
      // a jumps past b to the second test, which sees the same value and jumps past c as well.
      const std::uint32_t jump = emit(l.op == "&&" ? Op::JumpIfFalseKeep : Op::JumpIfTrueKeep);
      compileExpr(l.right);
      patch(jump, here());
    }
  }

  void compileAssign(const AssignExpr& a) {
    checkTarget(a.target, a.line);
    const Expr* t = stripAddressOf(a.target);
    if (a.op != "=") {
      compileUpdate(a.target, a.line, [&]() {
        compileExpr(a.value);
        line_ = a.line;
        emit(binaryOpcode(a.op));
      });
      return;
    }
    if (t->kind == NodeKind::Member) {
      const auto& m = as<MemberExpr>(*t);
      const std::uint32_t name = ctx_.constant(SketchValue::text(m.property));
      compileExpr(m.object);
      // The object is evaluated before the value, and SetMember leaves the assigned value as the
      // result of the expression, so assignments can be chained.
      compileStoredExpr(a.value);
      line_ = a.line;
      emit(Op::SetMember, name);
      return;
    }
    if (t->kind == NodeKind::Index) {
      const auto& x = as<IndexExpr>(*t);
      compileExpr(x.object);
      compileExpr(x.index);
      compileStoredExpr(a.value);
      line_ = a.line;
      const std::uint32_t at = emit(Op::SetIndex);
      fn_.calleeNames.emplace(at, describeCallee(x.object));
      return;
    }
    const std::string& name = as<IdentExpr>(*t).name;
    if (isJumpWord(name)) failCompile("'" + name + "' is not supported", a.line);
    compileStoredExpr(a.value);
    line_ = a.line;
    emitSetName(name);
  }

  void compileUnary(const UnaryExpr& u) {
    if (u.op == "++" || u.op == "--") {
      checkTarget(u.argument, u.line);
      const Expr* t = stripAddressOf(u.argument);
      const Op step = u.op == "++" ? Op::Increment : Op::Decrement;
      const Op undo = u.op == "++" ? Op::Decrement : Op::Increment;
      if (t->kind == NodeKind::Member || t->kind == NodeKind::Index) {
        compileUpdate(t, u.line, [&]() { emit(step); });
        // The update leaves the new value, while a postfix form yields the old one, so the step is
        // taken back on the stack only. For `a[0]++` with 4 in it, 5 is stored and 5 - 1 = 4 is
        // the result.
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
      // The old value stays below the stepped copy. With x at 4 the stack runs 4, then 4 4, then 4
      // 5; the 5 is stored and popped, and the 4 remains as the result.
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
    } else if (u.op == "~") {
      // Every bit flipped: x ^ -1 on the 32-bit value.
      emit(Op::Const, ctx_.constant(SketchValue::number(-1)));
      // For example `~5` is 5 ^ -1 = -6.
      emit(Op::BitXor);
    }
    // `&x` is the value of x: there are no addresses.
  }

  void compileCall(const CallExpr& c) {
    // In setup and loop themselves, the plain board name delay suspends the routine.
    if (routine_ && c.callee->kind == NodeKind::Ident) {
      const std::string& name = as<IdentExpr>(*c.callee).name;
      if (name == "delay" || name == "delayMicroseconds") {
        const Resolved r = resolve(name);
        // A sketch's own function or variable named delay is not marked as a board name and is
        // called like any other.
        if (r.kind == NameKind::Global && ctx_.out.globals[r.index].constant) {
          for (const Expr* a : c.args) compileExpr(a);
          line_ = c.line;
          emit(name == "delay" ? Op::Delay : Op::DelayMicros,
               static_cast<std::uint32_t>(c.args.size()));
          return;
        }
      }
    }
    if (c.callee->kind == NodeKind::Member) {
      compileMemberCall(c);
      return;
    }
    if (c.callee->kind == NodeKind::Ident) {
      const std::string& name = as<IdentExpr>(*c.callee).name;
      const Resolved r = resolve(name);
      Conversion conversion;
      // Both this and the type conversions below apply only while the name is undeclared, so a
      // sketch's own function of that name takes precedence.
      if (r.kind == NameKind::Unbound && name == "sizeof") {
        compileSizeOf(c);
        return;
      }
      if (r.kind == NameKind::Unbound && conversionOfType(name, conversion)) {
        compileConversion(name, c.args.empty() ? nullptr : c.args.front(), c.line);
        return;
      }
      // bitSet(x, n), bitClear(x, n) and bitWrite(x, n, b) change x, as the board's macros do.
      const bool changesFirst = name == "bitSet" || name == "bitClear" || name == "bitWrite";
      if (changesFirst && r.kind == NameKind::Global && ctx_.out.globals[r.index].constant &&
          !c.args.empty() && stripAddressOf(c.args.front())->kind == NodeKind::Ident &&
          isStorable(c.args.front())) {
        emitPlainCall(c);
        // The call returns the changed number, which is then stored into x and also stays as the
        // value of the expression. `bitSet(flags, 2)` with flags at 1 stores 5. A first argument
        // that is not a plain name gets the ordinary call without the store.
        emitSetName(as<IdentExpr>(*stripAddressOf(c.args.front())).name);
        return;
      }
    }
    emitPlainCall(c);
  }

  void emitPlainCall(const CallExpr& c) {
    // The callee goes below its arguments, and the argument count in the operand tells how far
    // down it lies. Struct arguments are copied, so the called function cannot change the caller's
    // struct.
    compileExpr(c.callee);
    for (const Expr* a : c.args) compileStoredExpr(a);
    line_ = c.line;
    const std::uint32_t at = emit(Op::Call, static_cast<std::uint32_t>(c.args.size()));
    fn_.calleeNames.emplace(at, describeCallee(c.callee));
  }

  // object.name(args): a board object's member, a String method, a stub's member. The String
  // methods that change their String store the changed text back.
  void compileMemberCall(const CallExpr& c) {
    const auto& m = as<MemberExpr>(*c.callee);
    const std::uint32_t name = ctx_.constant(SketchValue::text(m.property));
    // Expects the object on top of the stack. The same code serves both ways below: after a plain
    // read of the object, and as the change step between the read and the store.
    auto call = [&]() {
      for (const Expr* a : c.args) compileStoredExpr(a);
      line_ = c.line;
      const std::uint32_t at =
          emitWithWord(Op::CallMember, static_cast<std::uint32_t>(c.args.size()), name);
      fn_.calleeNames.emplace(at, describeCallee(c.callee));
    };
    // A board object may have a method with the same name as one of these. Storing back into its
    // name would compile to a Fault, so it takes the plain way.
    if (isChangingTextMethod(m.property) && isStorable(m.object) && !isBoardObjectName(m.object)) {
      compileUpdate(m.object, c.line, call);
      return;
    }
    compileExpr(m.object);
    call();
  }

  // A local or parameter that hides the board name resolves first, so the answer is then no.
  bool isBoardObjectName(const Expr* e) const {
    if (e->kind != NodeKind::Ident) return false;
    const Resolved r = resolve(as<IdentExpr>(*e).name);
    return r.kind == NameKind::Global && ctx_.out.globals[r.index].constant;
  }

  // sizeof(type), sizeof(a) for an array's bytes, sizeof(a[0]) for one element's.
  void compileSizeOf(const CallExpr& c) {
    if (c.args.size() != 1) failCompile("sizeof takes one value or type", c.line);
    const Expr* arg = c.args.front();
    if (arg->kind == NodeKind::Ident) {
      const std::string& word = as<IdentExpr>(*arg).name;
      // A variable that shares its name with a type is measured as a variable.
      if (resolve(word).kind == NameKind::Unbound &&
          (sizeOfType(word) > 0 || ctx_.structs.count(word))) {
        emit(Op::Const, ctx_.constant(SketchValue::number(ctx_.bytesOfType(word))));
        return;
      }
    }
    if (arg->kind == NodeKind::Index) {
      // Only the array is compiled, not the index; the operand 1 asks for the size of one element
      // and 0 below for the whole value. This makes `sizeof(a) / sizeof(a[0])` the number of
      // elements.
      compileExpr(as<IndexExpr>(*arg).object);
      line_ = c.line;
      emit(Op::SizeOf, 1);
      return;
    }
    compileExpr(arg);
    line_ = c.line;
    emit(Op::SizeOf, 0);
  }

  // Builds a readable name for the instruction's entry in calleeNames. Indexes are left out, so
  // `a.b[2].c` becomes "a.b.c", and a part with no name is skipped, so `f().x` becomes "x".
  static std::string describeCallee(const Expr* e) {
    if (e->kind == NodeKind::Ident) return as<IdentExpr>(*e).name;
    if (e->kind == NodeKind::Index) return describeCallee(as<IndexExpr>(*e).object);
    if (e->kind == NodeKind::Member) {
      const auto& m = as<MemberExpr>(*e);
      const std::string object = describeCallee(m.object);
      return object.empty() ? m.property : object + "." + m.property;
    }
    return "";
  }

  CompileContext& ctx_;
  FunctionCode& fn_;
  // True when the function may suspend itself, which turns the board's delay calls into
  // instructions of their own.
  bool routine_;
  // Innermost scope last; parameters are kept apart from it in `params_`.
  std::vector<Scope> scopes_;
  // Innermost loop or switch last.
  std::vector<JumpContext> loops_;
  std::unordered_map<std::string, std::uint32_t> params_;
  std::uint32_t nextSlot_ = 0;
  // The number of values on the stack at the point being compiled, followed in emission order.
  // Where control splits, as in a conditional expression, it has to be set back by hand.
  int depth_ = 0;
  int maxDepth_ = 0;
  // The source line given to the next instruction. Compiling a subexpression changes it, so
  // callers set it again before they emit their own instruction.
  int line_ = 1;
  // The code index before which nothing may be merged: the latest jump target, or the end of the
  // latest two-word instruction.
  std::size_t barrier_ = 0;
};

}  // namespace

// The routine flag must already be set in `code`, as it is read when the compiler is created. The
// function must have a body, since the pointer is followed without a check.
void compileFunctionCode(CompileContext& ctx, FunctionCode& code, const SketchFunction& function) {
  code.name = function.name;
  FunctionCompiler fc(ctx, code, code.isRoutine);
  fc.declareParams(function.params, function.line);
  fc.compileBody(*function.body);
  fc.finish();
}

// Never a routine, so a delay in an initial value is compiled as an ordinary call.
void compileLoaderCode(CompileContext& ctx, FunctionCode& code,
                       const std::vector<const Stmt*>& decls) {
  code.name = "(top level)";
  FunctionCompiler fc(ctx, code, false);
  fc.compileTopLevel(decls);
  fc.finish();
}

}  // namespace sparkbench
