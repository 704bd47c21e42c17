#include "lib/runtime/vm.hpp"

#include <cmath>

#include "lib/runtime/opcodes.hpp"

namespace sparkbench {

namespace {

std::string describe(const std::map<std::uint32_t, std::string>& names, std::uint32_t at) {
  auto it = names.find(at);
  if (it == names.end() || it->second.empty()) return "this expression";
  return "'" + it->second + "'";
}

BinaryOp binaryOf(Op op) {
  switch (op) {
    case Op::Add: return BinaryOp::Add;
    case Op::Sub: return BinaryOp::Sub;
    case Op::Mul: return BinaryOp::Mul;
    case Op::Div: return BinaryOp::Div;
    case Op::Mod: return BinaryOp::Mod;
    case Op::Shl: return BinaryOp::Shl;
    case Op::Shr: return BinaryOp::Shr;
    case Op::BitAnd: return BinaryOp::BitAnd;
    case Op::BitOr: return BinaryOp::BitOr;
    case Op::BitXor: return BinaryOp::BitXor;
    case Op::Lt: return BinaryOp::Lt;
    case Op::Gt: return BinaryOp::Gt;
    case Op::Le: return BinaryOp::Le;
    case Op::Ge: return BinaryOp::Ge;
    case Op::Eq: return BinaryOp::Eq;
    default: return BinaryOp::Ne;
  }
}

}  // namespace

SketchVm::SketchVm() {
  stack_.resize(1024);
  frames_.reserve(MAX_CALL_DEPTH + 1);
}

void SketchVm::attach(const CompiledSketch* sketch, std::vector<SketchValue>* globals,
                      VmHost* host, StepGuard* guard) {
  abandon();
  sketch_ = sketch;
  globals_ = globals;
  host_ = host;
  guard_ = guard;
}

void SketchVm::abandon() {
  for (std::size_t i = 0; i < sp_; ++i) stack_[i] = SketchValue();
  sp_ = 0;
  frames_.clear();
}

void SketchVm::ensureStack(std::size_t needed) {
  if (needed > stack_.size()) stack_.resize(std::max(needed, stack_.size() * 2));
}

void SketchVm::start(std::uint32_t function) {
  abandon();
  const FunctionCode& fn = sketch_->functions[function];
  ensureStack(1 + fn.slotCount + fn.maxStack);
  stack_[0] = SketchValue();  // stands where a callee would
  for (std::uint32_t i = 0; i < fn.slotCount; ++i) {
    stack_[1 + i] = i < fn.paramCount ? SketchValue() : SketchValue::unset();
  }
  sp_ = 1 + fn.slotCount;
  frames_.push_back({function, 0, 1});
}

RunOutcome SketchVm::resume() {
  std::uint64_t calls = 0;
  std::uint64_t textBudget = 0;
  const std::vector<FunctionCode>& functions = sketch_->functions;
  const SketchValue* constants = sketch_->constants.data();
  std::vector<SketchValue>& globals = *globals_;
  VmHost* host = host_;

  Frame* frame = &frames_.back();
  const FunctionCode* fn = &functions[frame->function];
  const std::uint32_t* code = fn->code.data();
  std::uint32_t ip = frame->ip;
  SketchValue* stackBase = stack_.data();
  SketchValue* base = stackBase + frame->base;
  SketchValue* sp = stackBase + sp_;

  RunOutcome outcome;
  auto fault = [&](const std::string& text) {
    outcome.status = RunStatus::Faulted;
    outcome.line = fn->lines[ip - 1];
    outcome.text = text;
    outcome.message = "Line " + std::to_string(outcome.line) + ": " + text;
    sp_ = static_cast<std::size_t>(sp - stackBase);
    abandon();
    return outcome;
  };
  auto pop = [&]() { *--sp = SketchValue(); };
  auto slotName = [&](std::uint32_t slot) { return "'" + fn->slotNames[slot] + "'"; };

  for (;;) {
    const std::uint32_t word = code[ip++];
    const std::uint32_t operand = operandOf(word);
    switch (opOf(word)) {
      case Op::Const:
        *sp++ = constants[operand];
        break;
      case Op::PushUndefined:
        *sp++ = SketchValue();
        break;
      case Op::Pop:
        pop();
        break;
      case Op::Dup:
        *sp = sp[-1];
        ++sp;
        break;
      case Op::GetLocal: {
        const SketchValue& v = base[operand];
        if (v.is(ValueKind::Unset)) return fault(slotName(operand) + " is used before its declaration");
        *sp++ = v;
        break;
      }
      case Op::SetLocal:
        if (base[operand].is(ValueKind::Unset)) {
          return fault(slotName(operand) + " is assigned before its declaration");
        }
        base[operand] = sp[-1];
        break;
      case Op::InitLocal:
        base[operand] = std::move(*--sp);
        break;
      case Op::ClearLocals: {
        const std::uint32_t first = operand & (SLOT_RANGE_LIMIT - 1);
        const std::uint32_t count = operand >> 12;
        for (std::uint32_t i = 0; i < count; ++i) base[first + i] = SketchValue::unset();
        break;
      }
      case Op::GetGlobal: {
        const SketchValue& v = globals[operand];
        if (v.is(ValueKind::Unset)) {
          return fault("'" + sketch_->globals[operand].name + "' is used before its declaration");
        }
        *sp++ = v;
        break;
      }
      case Op::SetGlobal:
        if (sketch_->globals[operand].constant) {
          return fault("'" + sketch_->globals[operand].name +
                       "' is a board name and cannot be assigned");
        }
        if (globals[operand].is(ValueKind::Unset)) {
          return fault("'" + sketch_->globals[operand].name +
                       "' is assigned before its declaration");
        }
        globals[operand] = sp[-1];
        break;
      case Op::InitGlobal:
        globals[operand] = std::move(*--sp);
        break;
      case Op::NewStub:
        *sp++ = SketchValue::stub(constants[operand].asText());
        break;
      case Op::GetMember: {
        SketchValue& object = sp[-1];
        const std::string& name = constants[operand].asText();
        switch (object.kind()) {
          case ValueKind::Undefined:
          case ValueKind::Unset:
            return fault("cannot read '" + name + "' of no value");
          case ValueKind::Null:
            return fault("cannot read '" + name + "' of null");
          case ValueKind::BoardObject:
            object = host->boardMember(object.asIndex(), name);
            break;
          case ValueKind::Stub:
            break;  // a member of a stub behaves like the stub itself
          case ValueKind::Text:
            if (name == "length") {
              object.setNumber(static_cast<double>(textLength(object.asText())));
            } else {
              object = SketchValue();
            }
            break;
          default:
            object = SketchValue();
            break;
        }
        break;
      }
      case Op::SetMember: {
        SketchValue& object = sp[-2];
        const std::string& name = constants[operand].asText();
        if (object.isNullish() || object.is(ValueKind::Unset)) {
          return fault("cannot set '" + name + "' of " + (object.is(ValueKind::Null) ? "null" : "no value"));
        }
        if (!object.isStub()) return fault("cannot assign to the member '" + name + "'");
        host->reportStub(object.asStub());
        object = std::move(sp[-1]);
        --sp;
        break;
      }
      case Op::Add: {
        SketchValue& a = sp[-2];
        const SketchValue& b = sp[-1];
        if (a.isNumber() && b.isNumber()) {
          a.setNumber(a.asNumber() + b.asNumber());
        } else {
          a = applyBinary(BinaryOp::Add, a, b, host);
          if (a.isText()) {
            const std::size_t size = a.asText().size();
            textBudget += size;
            if (size > TEXT_SIZE_LIMIT) {
              return fault("text longer than " + std::to_string(TEXT_SIZE_LIMIT) + " characters");
            }
            if (textBudget > TEXT_BUDGET_PER_RESUME) {
              return fault("too much text built in one step — add a delay()");
            }
          }
        }
        pop();
        break;
      }
      case Op::Sub:
      case Op::Mul:
      case Op::Div: {
        SketchValue& a = sp[-2];
        const SketchValue& b = sp[-1];
        if (a.isNumber() && b.isNumber()) {
          const double x = a.asNumber(), y = b.asNumber();
          const Op op = opOf(word);
          a.setNumber(op == Op::Sub ? x - y : op == Op::Mul ? x * y : x / y);
        } else {
          a = applyBinary(binaryOf(opOf(word)), a, b, host);
        }
        pop();
        break;
      }
      case Op::Lt:
      case Op::Gt:
      case Op::Le:
      case Op::Ge: {
        SketchValue& a = sp[-2];
        const SketchValue& b = sp[-1];
        if (a.isNumber() && b.isNumber()) {
          const double x = a.asNumber(), y = b.asNumber();
          const Op op = opOf(word);
          a.setBoolean(op == Op::Lt ? x < y : op == Op::Gt ? x > y : op == Op::Le ? x <= y : x >= y);
        } else {
          a = applyBinary(binaryOf(opOf(word)), a, b, host);
        }
        pop();
        break;
      }
      case Op::Eq:
      case Op::Ne: {
        SketchValue& a = sp[-2];
        const SketchValue& b = sp[-1];
        const bool equal = a.isNumber() && b.isNumber() ? a.asNumber() == b.asNumber()
                                                        : looseEquals(a, b, host);
        a.setBoolean(opOf(word) == Op::Eq ? equal : !equal);
        pop();
        break;
      }
      case Op::Mod:
      case Op::Shl:
      case Op::Shr:
      case Op::BitAnd:
      case Op::BitOr:
      case Op::BitXor: {
        SketchValue& a = sp[-2];
        a = applyBinary(binaryOf(opOf(word)), a, sp[-1], host);
        pop();
        break;
      }
      case Op::Not:
        sp[-1].setBoolean(!isTruthy(sp[-1]));
        break;
      case Op::Negate:
        sp[-1].setNumber(-toNumber(sp[-1], host));
        break;
      case Op::ToNumber:
        if (!sp[-1].isNumber()) sp[-1].setNumber(toNumber(sp[-1], host));
        break;
      case Op::Increment:
        sp[-1].setNumber(toNumber(sp[-1], host) + 1);
        break;
      case Op::Decrement:
        sp[-1].setNumber(toNumber(sp[-1], host) - 1);
        break;
      case Op::Jump:
        ip = operand;
        break;
      case Op::JumpIfFalse:
        if (!isTruthy(sp[-1])) ip = operand;
        pop();
        break;
      case Op::JumpIfFalseKeep:
        if (!isTruthy(sp[-1])) {
          ip = operand;
        } else {
          pop();
        }
        break;
      case Op::JumpIfTrueKeep:
        if (isTruthy(sp[-1])) {
          ip = operand;
        } else {
          pop();
        }
        break;
      case Op::LessThanJump: {
        const SketchValue& a = sp[-2];
        const SketchValue& b = sp[-1];
        bool less;
        if (a.isNumber() && b.isNumber()) {
          less = a.asNumber() < b.asNumber();
        } else {
          less = isTruthy(applyBinary(BinaryOp::Lt, a, b, host));
        }
        pop();
        pop();
        if (!less) ip = operand;
        break;
      }
      case Op::LoopGuard:
        if (++guard_->steps > guard_->maxSteps) {
          fault("");
          outcome.line = 0;
          outcome.text = outcome.message = STEP_LIMIT_MESSAGE;
          return outcome;
        }
        break;
      case Op::Call: {
        SketchValue* callee = sp - operand - 1;
        switch (callee->kind()) {
          case ValueKind::Function: {
            const std::uint32_t index = callee->asIndex();
            const FunctionCode& target = functions[index];
            if (target.isRoutine) {
              // setup and loop only run as the board's routines.
              while (sp > callee + 1) pop();
              *callee = SketchValue::routine(target.name);
              break;
            }
            if (frames_.size() >= MAX_CALL_DEPTH) {
              return fault("calls nested deeper than " + std::to_string(MAX_CALL_DEPTH) +
                           " — check for runaway recursion");
            }
            if (++calls > MAX_CALLS_PER_RESUME) {
              return fault("more than " + std::to_string(MAX_CALLS_PER_RESUME) +
                           " function calls in one step — add a delay()");
            }
            std::uint32_t argc = operand;
            while (argc > target.paramCount) {
              pop();
              --argc;
            }
            const std::size_t baseIndex = static_cast<std::size_t>(callee + 1 - stackBase);
            const std::size_t spIndex = static_cast<std::size_t>(sp - stackBase);
            ensureStack(baseIndex + target.slotCount + target.maxStack);
            stackBase = stack_.data();
            sp = stackBase + spIndex;
            for (; argc < target.paramCount; ++argc) *sp++ = SketchValue();
            for (std::uint32_t i = target.paramCount; i < target.slotCount; ++i) {
              *sp++ = SketchValue::unset();
            }
            frame->ip = ip;
            frames_.push_back({index, 0, static_cast<std::uint32_t>(baseIndex)});
            frame = &frames_.back();
            fn = &target;
            code = fn->code.data();
            ip = 0;
            base = stackBase + baseIndex;
            break;
          }
          case ValueKind::Native: {
            SketchValue result = host->callNative(callee->asIndex(), callee + 1, operand);
            while (sp > callee + 1) pop();
            *callee = std::move(result);
            break;
          }
          case ValueKind::Stub:
            host->reportStub(callee->asStub());
            while (sp > callee + 1) pop();
            *callee = SketchValue();
            break;
          default:
            return fault(describe(fn->calleeNames, ip - 1) + " is not a function");
        }
        break;
      }
      case Op::Delay:
      case Op::DelayMicros: {
        double pause = operand > 0 ? toNumber(sp[-static_cast<std::ptrdiff_t>(operand)], host)
                                   : std::nan("");
        if (opOf(word) == Op::DelayMicros) pause /= 1000;
        for (std::uint32_t i = 0; i < operand; ++i) pop();
        *sp++ = SketchValue();  // what the call gives once the routine resumes
        frame->ip = ip;
        sp_ = static_cast<std::size_t>(sp - stackBase);
        outcome.status = RunStatus::Suspended;
        outcome.pauseMs = pause;
        return outcome;
      }
      case Op::Return:
      case Op::ReturnUndefined: {
        SketchValue result;
        if (opOf(word) == Op::Return) result = std::move(sp[-1]);
        SketchValue* calleeSlot = base - 1;
        while (sp > base) pop();
        frames_.pop_back();
        if (frames_.empty()) {
          *calleeSlot = SketchValue();
          sp_ = 0;
          outcome.status = RunStatus::Finished;
          return outcome;
        }
        *calleeSlot = std::move(result);
        sp = calleeSlot + 1;
        frame = &frames_.back();
        fn = &functions[frame->function];
        code = fn->code.data();
        ip = frame->ip;
        base = stackBase + frame->base;
        break;
      }
      case Op::Fault:
        return fault(constants[operand].asText());
    }
  }
}

}  // namespace sparkbench
