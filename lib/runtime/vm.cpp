#include "lib/runtime/vm.hpp"

#include <algorithm>
#include <cmath>

#include "lib/runtime/opcodes.hpp"
#include "lib/runtime/sketchLibrary.hpp"

// Threaded dispatch (one indirect jump per instruction, each predicted on its own) where the
// compiler has labels as values; a plain switch elsewhere.
#if defined(__GNUC__)
#define SKETCH_VM_THREADED 1
#pragma GCC diagnostic ignored "-Wpedantic"
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wgnu-label-as-value"
#endif
#define VM_CASE(name) L_##name
#define VM_NEXT()              \
  do {                         \
    word = *pc++;              \
    operand = operandOf(word); \
    goto* LABELS[word & 0xFF]; \
  } while (0)
#else
#define SKETCH_VM_THREADED 0
#define VM_CASE(name) case Op::name
#define VM_NEXT() continue
#endif

namespace sparkbench {

namespace {

BinaryOp binaryOf(Op op);

// a OP b for the two values on top of the stack, where `test` makes the comparison OP.
bool compareTop(Op test, const SketchValue* sp, StubReporter* host) {
  const SketchValue& a = sp[-2];
  const SketchValue& b = sp[-1];
  return isTruthy(applyBinary(binaryOf(opInfo(test).comparison), a, b, host));
}

std::string describe(const std::map<std::uint32_t, std::string>& names, std::uint32_t at) {
  auto it = names.find(at);
  if (it == names.end() || it->second.empty()) return "this expression";
  return "'" + it->second + "'";
}

BinaryOp binaryOf(Op op) {
  switch (op) {
    case Op::Add:
      return BinaryOp::Add;
    case Op::Sub:
      return BinaryOp::Sub;
    case Op::Mul:
      return BinaryOp::Mul;
    case Op::Div:
      return BinaryOp::Div;
    case Op::Mod:
      return BinaryOp::Mod;
    case Op::Shl:
      return BinaryOp::Shl;
    case Op::Shr:
      return BinaryOp::Shr;
    case Op::BitAnd:
      return BinaryOp::BitAnd;
    case Op::BitOr:
      return BinaryOp::BitOr;
    case Op::BitXor:
      return BinaryOp::BitXor;
    case Op::Lt:
      return BinaryOp::Lt;
    case Op::Gt:
      return BinaryOp::Gt;
    case Op::Le:
      return BinaryOp::Le;
    case Op::Ge:
      return BinaryOp::Ge;
    case Op::Eq:
      return BinaryOp::Eq;
    default:
      return BinaryOp::Ne;
  }
}

}  // namespace

SketchVm::SketchVm() {
  stack_.resize(1024);
}

void SketchVm::attach(const CompiledSketch* sketch, std::vector<SketchValue>* globals, VmHost* host,
                      StepGuard* guard) {
  abandon();
  sketch_ = sketch;
  globals_ = globals;
  host_ = host;
  guard_ = guard;
}

void SketchVm::abandon() {
  for (std::size_t i = 0; i < sp_; ++i) stack_[i] = SketchValue();
  sp_ = 0;
  frameCount_ = 0;
}

void SketchVm::growStack(std::size_t needed) {
  stack_.resize(std::max(needed, stack_.size() * 2));
}

void SketchVm::start(std::uint32_t function) {
  abandon();
  const FunctionCode& fn = sketch_->functions[function];
  ensureStack(1 + fn.frameSize);
  stack_[0] = SketchValue();  // stands where a callee would
  for (std::uint32_t i = 0; i < fn.slotCount; ++i) {
    stack_[1 + i] = i < fn.paramCount ? SketchValue() : SketchValue::unset();
  }
  sp_ = 1 + fn.slotCount;
  frames_[frameCount_++] = {&fn, 0, 1};
}

std::string SketchVm::slotNameOf(const FunctionCode& fn, std::uint32_t slot) {
  return "'" + fn.slotNames[slot] + "'";
}

RunOutcome SketchVm::faultAt(const FunctionCode& fn, std::uint32_t ip, SketchValue* sp,
                             const std::string& text) {
  RunOutcome outcome;
  outcome.status = RunStatus::Faulted;
  outcome.line = fn.lines[ip - 1];
  outcome.text = text;
  outcome.message = "Line " + std::to_string(outcome.line) + ": " + text;
  sp_ = static_cast<std::size_t>(sp - stack_.data());
  abandon();
  return outcome;
}

RunOutcome SketchVm::stepLimitAt(SketchValue* sp) {
  RunOutcome outcome;
  outcome.status = RunStatus::Faulted;
  outcome.text = outcome.message = STEP_LIMIT_MESSAGE;
  sp_ = static_cast<std::size_t>(sp - stack_.data());
  abandon();
  return outcome;
}

RunOutcome SketchVm::workLimitAt(const FunctionCode& fn, std::uint32_t ip, SketchValue* sp,
                                 std::uint64_t steps) {
  bool recursion = false;
  const Frame* const last = frames_.data() + frameCount_;
  for (const Frame* f = frames_.data(); f < last && !recursion; ++f) {
    for (const Frame* g = f + 1; g < last; ++g) {
      if (g->function == f->function) {
        recursion = true;
        break;
      }
    }
  }
  const char* text = recursion   ? RECURSION_WORK_MESSAGE
                     : steps > 0 ? WORK_LIMIT_MESSAGE
                                 : EXPRESSION_WORK_MESSAGE;
  return faultAt(fn, ip, sp, text);
}

std::string SketchVm::unsetGlobalFault(std::uint32_t index, bool stored) const {
  const GlobalBinding& g = sketch_->globals[index];
  if (!g.slip.empty()) return g.slip;
  return "'" + g.name +
         (stored ? "' is assigned before its declaration" : "' is used before its declaration");
}

RunOutcome SketchVm::resume() {
  // Work units of this resume: every loop iteration charges its loop's length, every call the
  // callee's length, every board call a fixed amount plus its own work, and every operation on
  // long operands what it did (workCosts.hpp), which bounds the time a resume takes. Work is
  // kept in a register and written back where the resume suspends, ends or runs out of work.
  // Counted down, so the test takes no register beyond the count.
  std::uint64_t workLeft = guard_->maxWork > guard_->work ? guard_->maxWork - guard_->work : 0;
  host_->work = 0;
  // Loop iterations are counted in a register, down from what the guard allows, and written
  // back where the resume suspends, ends or runs out of work.
  std::uint64_t stepsLeft = guard_->maxSteps > guard_->steps ? guard_->maxSteps - guard_->steps : 0;
#define VM_GUARD_STEP()              \
  if (stepsLeft-- == 0) [[unlikely]] \
  return stepLimitAt(sp)
#define VM_STEPS_TAKEN() (guard_->maxSteps - stepsLeft)
  const FunctionCode* functions = sketch_->functions.data();
  const SketchValue* constants = sketch_->constants.data();
  SketchValue* globals = globals_->data();  // never resized while a sketch runs
  // A declaration must have run before its binding is stored to (a store to a board name is
  // compiled as its fault).
#define VM_GLOBAL_STORE_CHECK(index)                                   \
  do {                                                                 \
    if (globals[index].is(ValueKind::Unset)) [[unlikely]] {            \
      return faultAt(*fn, VM_IP(), sp, unsetGlobalFault(index, true)); \
    }                                                                  \
  } while (0)
  VmHost* host = host_;

  // The current frame; the frame count is kept as this pointer while the machine runs and
  // written back where an invocation suspends.
  Frame* frame = &frames_[frameCount_ - 1];
  Frame* const firstFrame = frames_.data();
  Frame* const lastFrame = firstFrame + (MAX_CALL_DEPTH - 1);
  const FunctionCode* fn = frame->function;
  const std::uint32_t* code = fn->code.data();
  // The next instruction; its index within the function is VM_IP().
  const std::uint32_t* pc = code + frame->ip;
#define VM_IP() static_cast<std::uint32_t>(pc - code)
  SketchValue* stackBase = stack_.data();
  std::size_t stackSize = stack_.size();
  SketchValue* base = stackBase + frame->base;
  SketchValue* sp = stackBase + sp_;

  // No lambda captures the dispatch state: keeping sp and pc out of memory matters here.
#define VM_POP() ((--sp)->dropCell())
  // Running out of work is rare: every site shares one cold exit.
#define VM_CHARGE(units)                   \
  do {                                     \
    const std::uint64_t charged = (units); \
    if (charged > workLeft) [[unlikely]] { \
      goto outOfWork;                      \
    }                                      \
    workLeft -= charged;                   \
  } while (0)
  // A text longer than the limit ends the sketch before it can grow further.
#define VM_TEXT_SIZE_CHECK(value)                                                            \
  do {                                                                                       \
    if ((value).isText() && (value).asText().size() > TEXT_SIZE_LIMIT) {                     \
      return faultAt(*fn, VM_IP(), sp,                                                       \
                     "text longer than " + std::to_string(TEXT_SIZE_LIMIT) + " characters"); \
    }                                                                                        \
  } while (0)
  // Takes what the value operations just did on long operands.
#define VM_TAKE_VALUE_WORK()                 \
  do {                                       \
    if (host->work != 0) {                   \
      const std::uint64_t done = host->work; \
      host->work = 0;                        \
      VM_CHARGE(done);                       \
    }                                        \
  } while (0)
  std::uint32_t word = 0;
  std::uint32_t operand = 0;
  // Variants of shared handlers, set where the opcode's own label leads into them.
  bool inMicros = false;
  bool fromGlobal = false;
#if SKETCH_VM_THREADED
  static const void* const LABELS[] = {
#define SKETCH_OPCODE_LABEL(name, ...) &&L_##name,
      SKETCH_OPCODES(SKETCH_OPCODE_LABEL, SKETCH_OPCODE_LABEL)
#undef SKETCH_OPCODE_LABEL
  };
  VM_NEXT();
  {
    {
#else
  for (;;) {
    word = *pc++;
    operand = operandOf(word);
    switch (opOf(word)) {
#endif
      VM_CASE(Const) : (sp++)->overwrite(constants[operand]);
      VM_NEXT();
      VM_CASE(PushUndefined) : (sp++)->overwrite(SketchValue());
      VM_NEXT();
      VM_CASE(Pop) : VM_POP();
      VM_NEXT();
      VM_CASE(Dup) : sp->overwrite(sp[-1]);
      ++sp;
      VM_NEXT();
      VM_CASE(GetLocal) : {
        const SketchValue& v = base[operand];
        if (v.is(ValueKind::Unset))
          return faultAt(*fn, VM_IP(), sp,
                         slotNameOf(*fn, operand) + " is used before its declaration");
        (sp++)->overwrite(v);
        VM_NEXT();
      }
      VM_CASE(SetLocal) : if (base[operand].is(ValueKind::Unset)) {
        return faultAt(*fn, VM_IP(), sp,
                       slotNameOf(*fn, operand) + " is assigned before its declaration");
      }
      base[operand] = sp[-1];
      VM_NEXT();
      VM_CASE(InitLocal) : base[operand] = std::move(*--sp);
      VM_NEXT();
      VM_CASE(ClearLocals) : {
        const std::uint32_t first = operand & (SLOT_RANGE_LIMIT - 1);
        const std::uint32_t count = operand >> 12;
        for (std::uint32_t i = 0; i < count; ++i) base[first + i] = SketchValue::unset();
        VM_NEXT();
      }
      VM_CASE(GetGlobal) : {
        const SketchValue& v = globals[operand];
        if (v.is(ValueKind::Unset)) {
          return faultAt(*fn, VM_IP(), sp, unsetGlobalFault(operand, false));
        }
        (sp++)->overwrite(v);
        VM_NEXT();
      }
      VM_CASE(SetGlobal) : VM_GLOBAL_STORE_CHECK(operand);
      globals[operand] = sp[-1];
      VM_NEXT();
      VM_CASE(InitGlobal) : globals[operand] = std::move(*--sp);
      VM_NEXT();
      VM_CASE(NewStub) : (sp++)->overwrite(SketchValue::stub(constants[operand].asText()));
      VM_NEXT();
      VM_CASE(GetMember) : {
        SketchValue& object = sp[-1];
        const std::string& name = constants[operand].asText();
        switch (object.kind()) {
          case ValueKind::Undefined:
          case ValueKind::Unset:
            return faultAt(*fn, VM_IP(), sp, "cannot read '" + name + "' of no value");
          case ValueKind::Null:
            return faultAt(*fn, VM_IP(), sp, "cannot read '" + name + "' of null");
          case ValueKind::BoardObject:
            object = host->boardMember(object.asIndex(), name);
            break;
          case ValueKind::Stub:
            break;  // a member of a stub behaves like the stub itself
          case ValueKind::Struct: {
            const StructCell& cell = object.asStruct();
            const auto& fields = cell.type->fields;
            const auto at = std::find(fields.begin(), fields.end(), name);
            if (at == fields.end()) {
              return faultAt(*fn, VM_IP(), sp,
                             "a " + cell.type->name + " has no field '" + name + "'");
            }
            object = SketchValue(cell.fields[static_cast<std::size_t>(at - fields.begin())]);
            break;
          }
          case ValueKind::Text:
            if (name == "length") {
              object.setNumber(static_cast<double>(textLength(object, host)));
              VM_TAKE_VALUE_WORK();
            } else {
              object = SketchValue();
            }
            break;
          default:
            object = SketchValue();
            break;
        }
        VM_NEXT();
      }
      VM_CASE(SetMember) : {
        SketchValue& object = sp[-2];
        const std::string& name = constants[operand].asText();
        if (object.isNullish() || object.is(ValueKind::Unset)) {
          return faultAt(
              *fn, VM_IP(), sp,
              "cannot set '" + name + "' of " + (object.is(ValueKind::Null) ? "null" : "no value"));
        }
        if (object.is(ValueKind::Struct)) {
          StructCell& cell = object.asStruct();
          const auto& fields = cell.type->fields;
          const auto at = std::find(fields.begin(), fields.end(), name);
          if (at == fields.end()) {
            return faultAt(*fn, VM_IP(), sp,
                           "a " + cell.type->name + " has no field '" + name + "'");
          }
          cell.fields[static_cast<std::size_t>(at - fields.begin())] = sp[-1];
          object = std::move(sp[-1]);
          --sp;
          VM_NEXT();
        }
        if (!object.isStub())
          return faultAt(*fn, VM_IP(), sp, "cannot assign to the member '" + name + "'");
        host->reportStub(object.asStub());
        object = std::move(sp[-1]);
        --sp;
        VM_NEXT();
      }
      VM_CASE(Add) : {
        SketchValue& a = sp[-2];
        const SketchValue& b = sp[-1];
        if (a.isNumber() && b.isNumber()) {
          a.numberRef() += b.asNumber();
          --sp;  // a number holds no cell
          VM_NEXT();
        }
        a = applyBinary(BinaryOp::Add, a, b, host);
        VM_TEXT_SIZE_CHECK(a);
        VM_TAKE_VALUE_WORK();
        VM_POP();
        VM_NEXT();
      }
      // Each opcode has a handler of its own, its operation known where it is compiled: the
      // instruction word is dead once its operand is taken, which leaves a register free.
#define VM_ARITHMETIC(name, cppOp)                     \
  VM_CASE(name) : {                                    \
    SketchValue& a = sp[-2];                           \
    const SketchValue& b = sp[-1];                     \
    if (a.isNumber() && b.isNumber()) {                \
      a.numberRef() = a.asNumber() cppOp b.asNumber(); \
      --sp;                                            \
      VM_NEXT();                                       \
    }                                                  \
    a = applyBinary(binaryOf(Op::name), a, b, host);   \
    VM_TAKE_VALUE_WORK();                              \
    VM_POP();                                          \
    VM_NEXT();                                         \
  }
      VM_ARITHMETIC(Sub, -)
      VM_ARITHMETIC(Mul, *)
      VM_ARITHMETIC(Div, /)
#undef VM_ARITHMETIC
#define VM_ORDERING(name, cppOp)                       \
  VM_CASE(name) : {                                    \
    SketchValue& a = sp[-2];                           \
    const SketchValue& b = sp[-1];                     \
    if (a.isNumber() && b.isNumber()) {                \
      a.setBoolean(a.asNumber() cppOp b.asNumber());   \
    } else {                                           \
      a = applyBinary(binaryOf(Op::name), a, b, host); \
      VM_TAKE_VALUE_WORK();                            \
    }                                                  \
    VM_POP();                                          \
    VM_NEXT();                                         \
  }
      VM_ORDERING(Lt, <)
      VM_ORDERING(Gt, >)
      VM_ORDERING(Le, <=)
      VM_ORDERING(Ge, >=)
#undef VM_ORDERING
#define VM_EQUALITY(name, same)                                                                \
  VM_CASE(name) : {                                                                            \
    SketchValue& a = sp[-2];                                                                   \
    const SketchValue& b = sp[-1];                                                             \
    const bool equal =                                                                         \
        a.isNumber() && b.isNumber() ? a.asNumber() == b.asNumber() : looseEquals(a, b, host); \
    a.setBoolean(equal == same);                                                               \
    VM_TAKE_VALUE_WORK();                                                                      \
    VM_POP();                                                                                  \
    VM_NEXT();                                                                                 \
  }
      VM_EQUALITY(Eq, true)
      VM_EQUALITY(Ne, false)
#undef VM_EQUALITY
      VM_CASE(Mod) : {
        SketchValue& a = sp[-2];
        const SketchValue& b = sp[-1];
        if (a.isNumber() && b.isNumber()) {
          a.numberRef() = numberRemainder(a.asNumber(), b.asNumber());
          --sp;
          VM_NEXT();
        }
        a = applyBinary(BinaryOp::Mod, a, b, host);
        VM_TAKE_VALUE_WORK();
        VM_POP();
        VM_NEXT();
      }
      VM_CASE(ModConst) : {
        SketchValue& a = sp[-1];
        const SketchValue& c = constants[operand];
        if (a.isNumber() && c.isNumber()) {
          a.numberRef() = numberRemainder(a.asNumber(), c.asNumber());
        } else {
          a = applyBinary(BinaryOp::Mod, a, c, host);
          VM_TAKE_VALUE_WORK();
        }
        VM_NEXT();
      }
#define VM_BITWISE(name)                                  \
  VM_CASE(name) : {                                       \
    SketchValue& a = sp[-2];                              \
    a = applyBinary(binaryOf(Op::name), a, sp[-1], host); \
    VM_TAKE_VALUE_WORK();                                 \
    VM_POP();                                             \
    VM_NEXT();                                            \
  }
      VM_BITWISE(Shl)
      VM_BITWISE(Shr)
      VM_BITWISE(BitAnd)
      VM_BITWISE(BitOr)
      VM_BITWISE(BitXor)
#undef VM_BITWISE
      VM_CASE(Not) : sp[-1].setBoolean(!isTruthy(sp[-1]));
      VM_NEXT();
      VM_CASE(Negate) : sp[-1].setNumber(-toNumber(sp[-1], host));
      VM_TAKE_VALUE_WORK();
      VM_NEXT();
      VM_CASE(ToNumber) : if (!sp[-1].isNumber()) {
        sp[-1].setNumber(toNumber(sp[-1], host));
        VM_TAKE_VALUE_WORK();
      }
      VM_NEXT();
      VM_CASE(Increment) : sp[-1].setNumber(toNumber(sp[-1], host) + 1);
      VM_TAKE_VALUE_WORK();
      VM_NEXT();
      VM_CASE(Decrement) : sp[-1].setNumber(toNumber(sp[-1], host) - 1);
      VM_TAKE_VALUE_WORK();
      VM_NEXT();
      VM_CASE(Jump) : pc = code + operand;
      VM_NEXT();
      VM_CASE(JumpIfFalse) : if (!isTruthy(sp[-1])) pc = code + operand;
      VM_POP();
      VM_NEXT();
      VM_CASE(JumpIfFalseKeep) : if (!isTruthy(sp[-1])) {
        pc = code + operand;
      }
      else {
        VM_POP();
      }
      VM_NEXT();
      VM_CASE(JumpIfTrueKeep) : if (isTruthy(sp[-1])) {
        pc = code + operand;
      }
      else {
        VM_POP();
      }
      VM_NEXT();
      VM_CASE(Call) : {
        SketchValue* callee = sp - operand - 1;
        // Sketch functions first: the common case takes one test instead of a jump table.
        if (callee->is(ValueKind::Function)) {
          const std::uint32_t index = callee->asIndex();
          const FunctionCode& target = functions[index];
          if (target.isRoutine) {
            // setup and loop only run as the board's routines.
            while (sp > callee + 1) VM_POP();
            *callee = SketchValue::routine(target.name);
            VM_NEXT();
          }
          if (frame >= lastFrame) {
            return faultAt(*fn, VM_IP(), sp,
                           "calls nested deeper than " + std::to_string(MAX_CALL_DEPTH) +
                               " — check for runaway recursion");
          }
          VM_CHARGE(target.codeSize);
          std::uint32_t argc = operand;
          if (argc != target.paramCount) {
            while (argc > target.paramCount) {
              VM_POP();
              --argc;
            }
            for (; argc < target.paramCount; ++argc) (sp++)->overwrite(SketchValue());
          }
          const std::size_t baseIndex = static_cast<std::size_t>(callee + 1 - stackBase);
          if (baseIndex + target.frameSize > stackSize) {
            const std::size_t spIndex = static_cast<std::size_t>(sp - stackBase);
            growStack(baseIndex + target.frameSize);
            stackBase = stack_.data();
            stackSize = stack_.size();
            sp = stackBase + spIndex;
          }
          for (std::uint32_t i = target.paramCount; i < target.slotCount; ++i) {
            (sp++)->overwrite(SketchValue::unset());
          }
          frame->ip = VM_IP();
          ++frame;
          *frame = {&target, 0, static_cast<std::uint32_t>(baseIndex)};
          fn = &target;
          code = fn->code.data();
          pc = code;
          base = stackBase + baseIndex;
          VM_NEXT();
        }
        switch (callee->kind()) {
          case ValueKind::Native: {
            VM_CHARGE(NATIVE_CALL_WORK);
            std::uint64_t boardWork = 0;
            SketchValue result =
                host->callNative(callee->asIndex(), callee + 1, operand, boardWork);
            VM_CHARGE(boardWork);
            VM_TAKE_VALUE_WORK();
            while (sp > callee + 1) VM_POP();
            *callee = std::move(result);
            break;
          }
          case ValueKind::Stub:
            host->reportStub(callee->asStub());
            while (sp > callee + 1) VM_POP();
            *callee = SketchValue();
            break;
          default:
            return faultAt(*fn, VM_IP(), sp,
                           describe(fn->calleeNames, VM_IP() - 1) + " is not a function");
        }
        VM_NEXT();
      }
      VM_CASE(DelayMicros) : inMicros = true;
      goto delay;
      VM_CASE(Delay) : inMicros = false;
    delay : {
      double pause =
          operand > 0 ? toNumber(sp[-static_cast<std::ptrdiff_t>(operand)], host) : std::nan("");
      if (inMicros) pause /= 1000;
      for (std::uint32_t i = 0; i < operand; ++i) VM_POP();
      (sp++)->overwrite(SketchValue());  // what the call gives once the routine resumes
      frame->ip = VM_IP();
      frameCount_ = static_cast<std::size_t>(frame - firstFrame) + 1;
      sp_ = static_cast<std::size_t>(sp - stackBase);
      guard_->work = guard_->maxWork - workLeft;
      guard_->steps = VM_STEPS_TAKEN();
      RunOutcome outcome;
      outcome.status = RunStatus::Suspended;
      outcome.pauseMs = pause;
      return outcome;
    }
      VM_CASE(ReturnUndefined) : (sp++)->overwrite(SketchValue());
      goto ret;
      VM_CASE(Return) : ret : {
        // The result replaces the callee below the frame, a function value holding no cell.
        SketchValue* calleeSlot = base - 1;
        if (frame == firstFrame) {
          while (sp > base) VM_POP();
          frameCount_ = 0;
          sp_ = 0;
          guard_->work = guard_->maxWork - workLeft;
          guard_->steps = VM_STEPS_TAKEN();
          return RunOutcome{};
        }
        calleeSlot->overwrite(std::move(sp[-1]));
        --sp;
        while (sp > base) VM_POP();
        sp = calleeSlot + 1;
        --frame;
        fn = frame->function;
        code = fn->code.data();
        pc = code + frame->ip;
        base = stackBase + frame->base;
        VM_NEXT();
      }
#define VM_COMPARE_JUMP(name, cmp, loop)      \
  VM_CASE(name) : {                           \
    const SketchValue& a = sp[-2];            \
    const SketchValue& b = sp[-1];            \
    bool holds;                               \
    if (a.isNumber() && b.isNumber()) {       \
      holds = a.asNumber() cmp b.asNumber();  \
      sp -= 2;                                \
    } else {                                  \
      holds = compareTop(Op::name, sp, host); \
      VM_POP();                               \
      VM_POP();                               \
      VM_TAKE_VALUE_WORK();                   \
    }                                         \
    if (holds == loop) {                      \
      if (loop) VM_GUARD_STEP();              \
      if (loop) VM_CHARGE(VM_IP() - operand); \
      pc = code + operand;                    \
    }                                         \
    VM_NEXT();                                \
  }
#define VM_COMPARE_CONSTANT_JUMP(name, cmp, loop)   \
  VM_CASE(name) : {                                 \
    const SketchValue& a = sp[-1];                  \
    const SketchValue& b = constants[operand];      \
    const std::uint32_t target = *pc++;             \
    bool holds;                                     \
    if (a.isNumber()) {                             \
      holds = a.asNumber() cmp b.asNumber();        \
      --sp;                                         \
    } else {                                        \
      SketchValue pair[2] = {a, b};                 \
      holds = compareTop(Op::name, pair + 2, host); \
      VM_POP();                                     \
      VM_TAKE_VALUE_WORK();                         \
    }                                               \
    if (holds == loop) {                            \
      if (loop) VM_GUARD_STEP();                    \
      if (loop) VM_CHARGE(VM_IP() - target);        \
      pc = code + target;                           \
    }                                               \
    VM_NEXT();                                      \
  }
#define VM_COMPARE_LOCAL_CONSTANT_JUMP(name, cmp, loop)                            \
  VM_CASE(name) : {                                                                \
    const std::uint32_t slot = operand >> 12;                                      \
    const SketchValue& a = base[slot];                                             \
    const SketchValue& b = constants[operand & (SLOT_RANGE_LIMIT - 1)];            \
    const std::uint32_t target = *pc++;                                            \
    bool holds;                                                                    \
    if (a.isNumber()) {                                                            \
      holds = a.asNumber() cmp b.asNumber();                                       \
    } else {                                                                       \
      if (a.is(ValueKind::Unset)) {                                                \
        return faultAt(*fn, VM_IP() - 1, sp,                                       \
                       slotNameOf(*fn, slot) + " is used before its declaration"); \
      }                                                                            \
      SketchValue pair[2] = {a, b};                                                \
      holds = compareTop(Op::name, pair + 2, host);                                \
      VM_TAKE_VALUE_WORK();                                                        \
    }                                                                              \
    if (holds == loop) {                                                           \
      if (loop) VM_GUARD_STEP();                                                   \
      if (loop) VM_CHARGE(VM_IP() - target);                                       \
      pc = code + target;                                                          \
    }                                                                              \
    VM_NEXT();                                                                     \
  }
      // A for loop's step and test: the local moves by one (as IncLocal and DecLocal do), and the
      // loop goes on while the test against the number holds.
#define VM_STEP_LOCAL_CONSTANT_LOOP(name, cmp, step)                                   \
  VM_CASE(name) : {                                                                    \
    const std::uint32_t slot = operand >> 12;                                          \
    SketchValue& a = base[slot];                                                       \
    const SketchValue& b = constants[operand & (SLOT_RANGE_LIMIT - 1)];                \
    const std::uint32_t target = *pc++;                                                \
    if (a.isNumber()) {                                                                \
      a.numberRef() += step;                                                           \
    } else {                                                                           \
      if (a.is(ValueKind::Unset)) {                                                    \
        return faultAt(*fn, VM_IP(), sp,                                               \
                       slotNameOf(*fn, slot) + " is assigned before its declaration"); \
      }                                                                                \
      a.setNumber(toNumber(a, host) + step);                                           \
      VM_TAKE_VALUE_WORK();                                                            \
    }                                                                                  \
    if (a.asNumber() cmp b.asNumber()) {                                               \
      VM_GUARD_STEP();                                                                 \
      VM_CHARGE(VM_IP() - target);                                                     \
      pc = code + target;                                                              \
    }                                                                                  \
    VM_NEXT();                                                                         \
  }
#define VM_TESTS_OF(unused, cmp, cppOp, text)                           \
  VM_COMPARE_JUMP(JumpUnless##cmp, cppOp, false)                        \
  VM_COMPARE_JUMP(LoopIf##cmp, cppOp, true)                             \
  VM_COMPARE_CONSTANT_JUMP(JumpUnless##cmp##K, cppOp, false)            \
  VM_COMPARE_CONSTANT_JUMP(LoopIf##cmp##K, cppOp, true)                 \
  VM_COMPARE_LOCAL_CONSTANT_JUMP(JumpUnless##cmp##LocalK, cppOp, false) \
  VM_COMPARE_LOCAL_CONSTANT_JUMP(LoopIf##cmp##LocalK, cppOp, true)      \
  VM_STEP_LOCAL_CONSTANT_LOOP(IncLoopIf##cmp##LocalK, cppOp, 1)         \
  VM_STEP_LOCAL_CONSTANT_LOOP(DecLoopIf##cmp##LocalK, cppOp, -1)
      SKETCH_COMPARISONS(VM_TESTS_OF, )
#undef VM_TESTS_OF
#undef VM_STEP_LOCAL_CONSTANT_LOOP
#undef VM_COMPARE_LOCAL_CONSTANT_JUMP
#undef VM_COMPARE_CONSTANT_JUMP
#undef VM_COMPARE_JUMP
      VM_CASE(LoopIfTrue) : {
        const bool holds = isTruthy(sp[-1]);
        VM_POP();
        if (holds) {
          VM_GUARD_STEP();
          VM_CHARGE(VM_IP() - operand);
          pc = code + operand;
        }
        VM_NEXT();
      }
      VM_CASE(LoopAlways) : VM_GUARD_STEP();
      VM_CHARGE(VM_IP() - operand);
      pc = code + operand;
      VM_NEXT();
      VM_CASE(StoreLocal) : if (base[operand].is(ValueKind::Unset)) {
        return faultAt(*fn, VM_IP(), sp,
                       slotNameOf(*fn, operand) + " is assigned before its declaration");
      }
      base[operand] = std::move(*--sp);
      VM_NEXT();
      VM_CASE(StoreGlobal) : VM_GLOBAL_STORE_CHECK(operand);
      globals[operand] = std::move(*--sp);
      VM_NEXT();
#define VM_STEP_LOCAL(name, step)                                                       \
  VM_CASE(name) : {                                                                     \
    SketchValue& v = base[operand];                                                     \
    if (v.isNumber()) {                                                                 \
      v.numberRef() += step;                                                            \
      VM_NEXT();                                                                        \
    }                                                                                   \
    if (v.is(ValueKind::Unset)) {                                                       \
      return faultAt(*fn, VM_IP(), sp,                                                  \
                     slotNameOf(*fn, operand) + " is assigned before its declaration"); \
    }                                                                                   \
    v.setNumber(toNumber(v, host) + step);                                              \
    VM_TAKE_VALUE_WORK();                                                               \
    VM_NEXT();                                                                          \
  }
      VM_STEP_LOCAL(IncLocal, 1)
      VM_STEP_LOCAL(DecLocal, -1)
#undef VM_STEP_LOCAL
#define VM_STEP_GLOBAL(name, step)         \
  VM_CASE(name) : {                        \
    SketchValue& v = globals[operand];     \
    if (v.isNumber()) {                    \
      v.numberRef() += step;               \
      VM_NEXT();                           \
    }                                      \
    VM_GLOBAL_STORE_CHECK(operand);        \
    v.setNumber(toNumber(v, host) + step); \
    VM_TAKE_VALUE_WORK();                  \
    VM_NEXT();                             \
  }
      VM_STEP_GLOBAL(IncGlobal, 1)
      VM_STEP_GLOBAL(DecGlobal, -1)
#undef VM_STEP_GLOBAL
      VM_CASE(GetLocal2) : {
        const SketchValue& a = base[operand & (SLOT_RANGE_LIMIT - 1)];
        const SketchValue& b = base[operand >> 12];
        if (a.is(ValueKind::Unset)) {
          return faultAt(*fn, VM_IP(), sp,
                         slotNameOf(*fn, operand & (SLOT_RANGE_LIMIT - 1)) +
                             " is used before its declaration");
        }
        if (b.is(ValueKind::Unset)) {
          return faultAt(*fn, VM_IP(), sp,
                         slotNameOf(*fn, operand >> 12) + " is used before its declaration");
        }
        sp[0].overwrite(a);
        sp[1].overwrite(b);
        sp += 2;
        VM_NEXT();
      }
      VM_CASE(AddConst) : {
        SketchValue& a = sp[-1];
        const SketchValue& c = constants[operand];
        if (a.isNumber() && c.isNumber()) {
          a.numberRef() += c.asNumber();
          VM_NEXT();
        }
        a = applyBinary(BinaryOp::Add, a, c, host);
        VM_TEXT_SIZE_CHECK(a);
        VM_TAKE_VALUE_WORK();
        VM_NEXT();
      }
#define VM_CONSTANT_ARITHMETIC(name, cppOp, binary)    \
  VM_CASE(name) : {                                    \
    SketchValue& a = sp[-1];                           \
    const SketchValue& c = constants[operand];         \
    if (a.isNumber() && c.isNumber()) {                \
      a.numberRef() = a.asNumber() cppOp c.asNumber(); \
      VM_NEXT();                                       \
    }                                                  \
    a = applyBinary(BinaryOp::binary, a, c, host);     \
    VM_TAKE_VALUE_WORK();                              \
    VM_NEXT();                                         \
  }
      VM_CONSTANT_ARITHMETIC(SubConst, -, Sub)
      VM_CONSTANT_ARITHMETIC(MulConst, *, Mul)
#undef VM_CONSTANT_ARITHMETIC
      VM_CASE(CallMember) : {
        const std::string& name = constants[*pc++].asText();
        SketchValue* object = sp - operand - 1;
        if (object->isNullish() || object->is(ValueKind::Unset)) {
          return faultAt(*fn, VM_IP(), sp,
                         "cannot read '" + name + "' of " +
                             (object->is(ValueKind::Null) ? "null" : "no value"));
        }
        VM_CHARGE(NATIVE_CALL_WORK);
        {
          std::uint64_t memberWork = 0;
          SketchValue result;
          if (!host->callMember(*object, name, object + 1, operand, result, memberWork)) {
            return faultAt(*fn, VM_IP(), sp,
                           describe(fn->calleeNames, VM_IP() - 2) + " is not a function");
          }
          VM_CHARGE(memberWork);
          VM_TAKE_VALUE_WORK();
          while (sp > object + 1) VM_POP();
          *object = std::move(result);
        }
        VM_NEXT();
      }
      VM_CASE(GetIndex) : {
        SketchValue& container = sp[-2];
        const SketchValue& index = sp[-1];
        if (container.is(ValueKind::Array) && index.isNumber()) {
          const double i = index.asNumber();
          std::vector<SketchValue>& items = container.asArray().items;
          if (i >= 0 && i < static_cast<double>(items.size()) && i == std::floor(i)) {
            {
              SketchValue element = items[static_cast<std::size_t>(i)];
              --sp;
              container = std::move(element);
            }
            VM_NEXT();
          }
        }
        {
          std::string problem;
          SketchValue element =
              readElement(container, index, describe(fn->calleeNames, VM_IP() - 1), host, problem);
          if (!problem.empty()) return faultAt(*fn, VM_IP(), sp, problem);
          VM_POP();
          sp[-1] = std::move(element);
        }
        VM_NEXT();
      }
      VM_CASE(SetIndex) : {
        SketchValue& container = sp[-3];
        {
          const std::string problem =
              writeElement(container, sp[-2], sp[-1], describe(fn->calleeNames, VM_IP() - 1), host);
          if (!problem.empty()) return faultAt(*fn, VM_IP(), sp, problem);
        }
        container = std::move(sp[-1]);
        VM_POP();
        VM_POP();
        VM_NEXT();
      }
      VM_CASE(Dup2) : sp[0].overwrite(sp[-2]);
      sp[1].overwrite(sp[-1]);
      sp += 2;
      VM_NEXT();
      VM_CASE(MakeArray) : {
        const std::uint32_t elementBytes = *pc++;
        SketchValue* first = sp - operand;
        const SketchValue& filler = first[-1];
        const double wanted = toNumber(first[-2], host);
        std::size_t size = operand;
        if (std::isfinite(wanted) && wanted > static_cast<double>(size)) {
          if (wanted > static_cast<double>(ARRAY_SIZE_LIMIT)) {
            return faultAt(
                *fn, VM_IP(), sp,
                "an array may hold at most " + std::to_string(ARRAY_SIZE_LIMIT) + " elements");
          }
          size = static_cast<std::size_t>(wanted);
        }
        VM_CHARGE(size);
        {
          std::vector<SketchValue> items;
          items.reserve(size);
          for (std::uint32_t i = 0; i < operand; ++i) items.push_back(std::move(first[i]));
          while (items.size() < size) items.push_back(copyValue(filler));
          sp = first;
          VM_POP();  // the filler; the array takes the size's place
          first[-2] = SketchValue::array(std::move(items), elementBytes);
        }
        VM_NEXT();
      }
      VM_CASE(MakeStruct) : {
        {
          SketchValue made = copyValue(constants[*pc++]);
          SketchValue* first = sp - operand;
          std::vector<SketchValue>& fields = made.asStruct().fields;
          for (std::uint32_t i = 0; i < operand && i < fields.size(); ++i) {
            fields[i] = copyValue(first[i]);
          }
          while (sp > first) VM_POP();
          (sp++)->overwrite(std::move(made));
        }
        VM_NEXT();
      }
      VM_CASE(CopyValue) : if (sp[-1].is(ValueKind::Struct)) sp[-1] = copyValue(sp[-1]);
      VM_NEXT();
      VM_CASE(SizeOf) : {
        SketchValue& v = sp[-1];
        double size = 0;
        if (operand == 0) {
          size = sizeOfValue(v);
        } else if (v.is(ValueKind::Array)) {
          size = v.asArray().elementBytes;
        } else {
          size = 1;  // a character of a text
        }
        v = SketchValue::number(size);
        VM_NEXT();
      }
      VM_CASE(Convert) : sp[-1] = convertValue(static_cast<Conversion>(operand), sp[-1], host);
      VM_NEXT();
      VM_CASE(Halt) : {
        RunOutcome outcome;
        outcome.status = RunStatus::Halted;
        outcome.line = fn->lines[VM_IP() - 1];
        sp_ = static_cast<std::size_t>(sp - stackBase);
        abandon();
        return outcome;
      }
      VM_CASE(GetLocalIndexLocal) : fromGlobal = false;
      goto indexLocal;
      VM_CASE(GetGlobalIndexLocal) : fromGlobal = true;
    indexLocal : {
      const std::uint32_t from = operand & (SLOT_RANGE_LIMIT - 1);
      const SketchValue& container = fromGlobal ? globals[from] : base[from];
      const SketchValue& index = base[operand >> 12];
      if (container.is(ValueKind::Array) && index.isNumber()) {
        const double i = index.asNumber();
        const std::vector<SketchValue>& items = container.asArray().items;
        if (i >= 0 && i < static_cast<double>(items.size())) {
          const auto k = static_cast<std::size_t>(i);
          if (static_cast<double>(k) == i) {
            (sp++)->overwrite(items[k]);
            VM_NEXT();
          }
        }
      }
      if (container.is(ValueKind::Unset)) {
        return faultAt(*fn, VM_IP(), sp,
                       fromGlobal ? unsetGlobalFault(from, false)
                                  : slotNameOf(*fn, from) + " is used before its declaration");
      }
      if (index.is(ValueKind::Unset)) {
        return faultAt(*fn, VM_IP(), sp,
                       slotNameOf(*fn, operand >> 12) + " is used before its declaration");
      }
      {
        std::string problem;
        SketchValue element =
            readElement(container, index, describe(fn->calleeNames, VM_IP() - 1), host, problem);
        if (!problem.empty()) return faultAt(*fn, VM_IP(), sp, problem);
        (sp++)->overwrite(std::move(element));
      }
      VM_NEXT();
    }
      VM_CASE(AddToLocal) : {
        SketchValue& total = base[operand];
        const SketchValue& added = sp[-1];
        if (total.isNumber() && added.isNumber()) {
          total.numberRef() += added.asNumber();
          --sp;
          VM_NEXT();
        }
        if (total.is(ValueKind::Unset)) {
          return faultAt(*fn, VM_IP(), sp,
                         slotNameOf(*fn, operand) + " is used before its declaration");
        }
        total = applyBinary(BinaryOp::Add, total, added, host);
        VM_POP();
        VM_TEXT_SIZE_CHECK(total);
        VM_TAKE_VALUE_WORK();
        VM_NEXT();
      }
      VM_CASE(AddElementToLocal) : {
        const std::uint32_t read = *pc++;
        const std::uint32_t from = read & (SLOT_RANGE_LIMIT - 1);
        const std::uint32_t indexSlot = (read >> 12) & (SLOT_RANGE_LIMIT - 1);
        const bool ofGlobal = (read & ELEMENT_OF_GLOBAL) != 0;
        const SketchValue& container = ofGlobal ? globals[from] : base[from];
        const SketchValue& index = base[indexSlot];
        SketchValue& total = base[operand];
        if (container.is(ValueKind::Array) && index.isNumber() && total.isNumber()) {
          const double i = index.asNumber();
          const std::vector<SketchValue>& items = container.asArray().items;
          if (i >= 0 && i < static_cast<double>(items.size())) {
            const auto k = static_cast<std::size_t>(i);
            const SketchValue& element = items[k];
            if (static_cast<double>(k) == i && element.isNumber()) {
              total.numberRef() += element.asNumber();
              VM_NEXT();
            }
          }
        }
        // Anything else does what the read and the sum do apart, with their faults.
        if (container.is(ValueKind::Unset)) {
          return faultAt(*fn, VM_IP(), sp,
                         ofGlobal ? unsetGlobalFault(from, false)
                                  : slotNameOf(*fn, from) + " is used before its declaration");
        }
        if (index.is(ValueKind::Unset)) {
          return faultAt(*fn, VM_IP(), sp,
                         slotNameOf(*fn, indexSlot) + " is used before its declaration");
        }
        {
          std::string problem;
          SketchValue element =
              readElement(container, index, describe(fn->calleeNames, VM_IP() - 2), host, problem);
          if (!problem.empty()) return faultAt(*fn, VM_IP(), sp, problem);
          if (total.is(ValueKind::Unset)) {
            return faultAt(*fn, VM_IP(), sp,
                           slotNameOf(*fn, operand) + " is used before its declaration");
          }
          total = applyBinary(BinaryOp::Add, total, element, host);
        }
        VM_TEXT_SIZE_CHECK(total);
        VM_TAKE_VALUE_WORK();
        VM_NEXT();
      }
      VM_CASE(PutElement) : {
        {
          std::string problem;
          SketchValue changed = putElement(sp[-3], sp[-2], sp[-1],
                                           describe(fn->calleeNames, VM_IP() - 1), host, problem);
          if (!problem.empty()) return faultAt(*fn, VM_IP(), sp, problem);
          VM_POP();
          VM_POP();
          sp[-1] = std::move(changed);
        }
        VM_TEXT_SIZE_CHECK(sp[-1]);
        VM_TAKE_VALUE_WORK();
        VM_NEXT();
      }
      VM_CASE(Fault) : return faultAt(*fn, VM_IP(), sp, constants[operand].asText());
    }
  }
outOfWork:
  guard_->work = guard_->maxWork + 1;
  frameCount_ = static_cast<std::size_t>(frame - firstFrame) + 1;
  guard_->steps = VM_STEPS_TAKEN();
  return workLimitAt(*fn, VM_IP(), sp, guard_->steps);
}

}  // namespace sparkbench
