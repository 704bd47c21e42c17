// The instruction set of the sketch virtual machine, defined once. Each instruction is one
// 32-bit word: the opcode in the low 8 bits, its operand in the upper 24.
//
// X(name, operand shape, stack effect, stack effect per operand unit): the effect on the operand
// stack is `effect + perOperand * operand`, so a call of n arguments (callee and n arguments in,
// one result out) has the effect -n. The tests that compare and jump are rows of T, which has
// two more columns: the comparison made (the opcode that gives its value, Lt … Ne) and the
// test's form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace sparkbench {

enum class OperandShape : std::uint8_t {
  None,
  Constant,           // index into the sketch's constant table
  Slot,               // local slot of the current frame
  SlotRange,          // first slot in the low 12 bits, count in the upper 12
  Global,             // index of a global binding
  Target,             // instruction index within the function
  ArgCount,           // number of call arguments on the stack
  ConstantAndTarget,  // a constant index; the jump target is the next code word
  CountAndWord,       // a count; a second operand (a constant index, a size) is the next word
  Mode,               // a small number choosing the instruction's variant
};

// The comparisons: opcode of the value form, the C++ operator on two numbers, the sketch's
// operator.
#define SKETCH_COMPARISONS(C, T) \
  C(T, Lt, <, "<")               \
  C(T, Gt, >, ">")               \
  C(T, Le, <=, "<=")             \
  C(T, Ge, >=, ">=")             \
  C(T, Eq, ==, "==")             \
  C(T, Ne, !=, "!=")

// How a test finds its right side and what it does when the comparison holds.
enum class TestForm : std::uint8_t {
  None,         // not a test
  JumpUnless,   // pop b, a; jump unless a OP b
  LoopIf,       // loop tests sit after the body: when a OP b holds, take a guard step
                // (one loop iteration against the step limit) and jump back to the body
  JumpUnlessK,  // a OP constants[k]; the target follows as a second word
  LoopIfK,
  JumpUnlessLocalK,  // the same on a local: operand bits 0-11 the constant, 12-23 the slot
  LoopIfLocalK,      // (the fused pair GetLocal, XxxK)
  IncLoopIfLocalK,   // a for loop's `i++` and its test of i against a number, in one
  DecLoopIfLocalK,   // and its `i--`
};

#define SKETCH_TEST_FORMS(T, cmp, cppOp, text)                               \
  T(JumpUnless##cmp, Target, -2, 0, cmp, JumpUnless)                         \
  T(LoopIf##cmp, Target, -2, 0, cmp, LoopIf)                                 \
  T(JumpUnless##cmp##K, ConstantAndTarget, -1, 0, cmp, JumpUnlessK)          \
  T(LoopIf##cmp##K, ConstantAndTarget, -1, 0, cmp, LoopIfK)                  \
  T(JumpUnless##cmp##LocalK, ConstantAndTarget, 0, 0, cmp, JumpUnlessLocalK) \
  T(LoopIf##cmp##LocalK, ConstantAndTarget, 0, 0, cmp, LoopIfLocalK)         \
  T(IncLoopIf##cmp##LocalK, ConstantAndTarget, 0, 0, cmp, IncLoopIfLocalK)   \
  T(DecLoopIf##cmp##LocalK, ConstantAndTarget, 0, 0, cmp, DecLoopIfLocalK)

#define SKETCH_OPCODES(X, T)                                                               \
  X(Const, Constant, 1, 0)     /* push constants[k] */                                     \
  X(PushUndefined, None, 1, 0) /* push no value */                                         \
  X(Pop, None, -1, 0)                                                                      \
  X(Dup, None, 1, 0)                                                                       \
  X(GetLocal, Slot, 1, 0)         /* fault when the declaration has not run */             \
  X(SetLocal, Slot, 0, 0)         /* store the top, keep it; fault when unset */           \
  X(InitLocal, Slot, -1, 0)       /* a declaration runs: pop into the slot */              \
  X(ClearLocals, SlotRange, 0, 0) /* a scope is entered: its bindings lose storage */      \
  X(GetGlobal, Global, 1, 0)                                                               \
  X(SetGlobal, Global, 0, 0) /* fault for board names and unset bindings */                \
  X(InitGlobal, Global, -1, 0)                                                             \
  X(NewStub, Constant, 1, 0)    /* object declaration: a stub labelled constants[k] */     \
  X(GetMember, Constant, 0, 0)  /* object -> its member named constants[k] */              \
  X(SetMember, Constant, -1, 0) /* object, value -> value */                               \
  X(Add, None, -1, 0)                                                                      \
  X(Sub, None, -1, 0)                                                                      \
  X(Mul, None, -1, 0)                                                                      \
  X(Div, None, -1, 0)                                                                      \
  X(Mod, None, -1, 0)                                                                      \
  X(Shl, None, -1, 0)                                                                      \
  X(Shr, None, -1, 0)                                                                      \
  X(BitAnd, None, -1, 0)                                                                   \
  X(BitOr, None, -1, 0)                                                                    \
  X(BitXor, None, -1, 0)                                                                   \
  X(Lt, None, -1, 0)                                                                       \
  X(Gt, None, -1, 0)                                                                       \
  X(Le, None, -1, 0)                                                                       \
  X(Ge, None, -1, 0)                                                                       \
  X(Eq, None, -1, 0)                                                                       \
  X(Ne, None, -1, 0)                                                                       \
  X(Not, None, 0, 0)                                                                       \
  X(Negate, None, 0, 0)                                                                    \
  X(ToNumber, None, 0, 0)                                                                  \
  X(Increment, None, 0, 0) /* toNumber(top) + 1 */                                         \
  X(Decrement, None, 0, 0) /* toNumber(top) - 1 */                                         \
  X(Jump, Target, 0, 0)                                                                    \
  X(JumpIfFalse, Target, -1, 0)     /* pop; jump unless truthy */                          \
  X(JumpIfFalseKeep, Target, -1, 0) /* &&: falsy stays and jumps, else popped */           \
  X(JumpIfTrueKeep, Target, -1, 0)  /* ||: truthy stays and jumps, else popped */          \
  /* Tests of if, ?: and loops that compare: six forms of each comparison, below. */       \
  SKETCH_COMPARISONS(SKETCH_TEST_FORMS, T)                                                 \
  X(LoopIfTrue, Target, -1, 0)                                                             \
  X(LoopAlways, Target, 0, 0) /* a loop without a test */                                  \
  /* Statements whose value is dropped. */                                                 \
  X(StoreLocal, Slot, -1, 0) /* pop into an existing binding */                            \
  X(StoreGlobal, Global, -1, 0)                                                            \
  X(IncLocal, Slot, 0, 0) /* x++ / ++x as a statement */                                   \
  X(DecLocal, Slot, 0, 0)                                                                  \
  X(IncGlobal, Global, 0, 0)                                                               \
  /* Fused pairs made by the compiler's peephole step. */                                  \
  X(GetLocal2, SlotRange, 2, 0) /* two locals: first slot low 12 bits, second up */        \
  X(AddConst, Constant, 0, 0)   /* top + constants[k] */                                   \
  X(SubConst, Constant, 0, 0)                                                              \
  X(MulConst, Constant, 0, 0)                                                              \
  X(ModConst, Constant, 0, 0)                                                              \
  X(DecGlobal, Global, 0, 0)                                                               \
  X(Call, ArgCount, 0, -1)  /* callee, args -> result */                                   \
  X(Delay, ArgCount, 1, -1) /* args -> no value; suspends the routine */                   \
  X(DelayMicros, ArgCount, 1, -1)                                                          \
  X(Return, None, -1, 0)                                                                   \
  X(ReturnUndefined, None, 0, 0)                                                           \
  X(Fault, Constant, 0, 0) /* a runtime fault with message constants[k] */                 \
  /* Arrays, structs and member calls. */                                                  \
  X(CallMember, CountAndWord, 0, -1) /* object, args -> result; name constant next */      \
  X(GetIndex, None, -1, 0)           /* array, index -> element */                         \
  X(SetIndex, None, -2, 0)           /* array, index, value -> value */                    \
  X(Dup2, None, 2, 0)                /* a, b -> a, b, a, b */                              \
  /* size, filler, items -> array; the element size in bytes is the next word */           \
  X(MakeArray, CountAndWord, -1, -1)                                                       \
  X(MakeStruct, CountAndWord, 1, -1) /* items -> a copy of constants[next] filled */       \
  X(CopyValue, None, 0, 0)           /* a struct becomes its own copy */                   \
  X(SizeOf, Mode, 0, 0)              /* value -> its size in bytes; 1: of an element */    \
  X(Convert, Mode, 0, 0)             /* a cast; the operand is a Conversion */             \
  X(Halt, None, 0, 0)                /* an empty endless loop: the sketch stops here */    \
  /* Fused element reads with the index in a local: bits 0-11 the array's global or slot,  \
     12-23 the index's slot. */                                                            \
  X(GetGlobalIndexLocal, SlotRange, 1, 0)                                                  \
  X(GetLocalIndexLocal, SlotRange, 1, 0)                                                   \
  X(AddToLocal, Slot, -1, 0) /* local += top: a sum kept in a local */                     \
  /* local += an element read with the index in a local: the sum's slot, then the read's   \
     operand as a word, with bit 24 set when the array is a global. */                     \
  X(AddElementToLocal, CountAndWord, 0, 0)                                                 \
  /* `a[i] = v` as a statement: array or text, index, value -> the array, or the text with \
     that character, to be stored back */                                                  \
  X(PutElement, None, -2, 0)

enum class Op : std::uint8_t {
#define SKETCH_OPCODE_ENUM(name, ...) name,
  SKETCH_OPCODES(SKETCH_OPCODE_ENUM, SKETCH_OPCODE_ENUM)
#undef SKETCH_OPCODE_ENUM
};

struct OpInfo {
  const char* name;
  OperandShape shape;
  int effect;
  int perOperand;
  Op comparison;  // tests: the comparison they make; other opcodes: themselves
  TestForm form;
};

inline constexpr OpInfo OP_INFO[] = {
#define SKETCH_OPCODE_INFO(name, shape, effect, perOperand) \
  {#name, OperandShape::shape, effect, perOperand, Op::name, TestForm::None},
#define SKETCH_TEST_INFO(name, shape, effect, perOperand, comparison, form) \
  {#name, OperandShape::shape, effect, perOperand, Op::comparison, TestForm::form},
    SKETCH_OPCODES(SKETCH_OPCODE_INFO, SKETCH_TEST_INFO)
#undef SKETCH_TEST_INFO
#undef SKETCH_OPCODE_INFO
};

inline constexpr const OpInfo& opInfo(Op op) {
  return OP_INFO[static_cast<std::uint8_t>(op)];
}

// The test of `form` that makes `comparison` (one of Lt … Ne); Op::Fault when there is none.
inline constexpr Op testOpcode(Op comparison, TestForm form) {
  for (std::size_t i = 0; i < std::size(OP_INFO); ++i) {
    if (OP_INFO[i].form == form && OP_INFO[i].comparison == comparison) return static_cast<Op>(i);
  }
  return Op::Fault;
}

inline constexpr std::uint32_t MAX_OPERAND = (1u << 24) - 1;
inline constexpr std::uint32_t SLOT_RANGE_LIMIT = 1u << 12;   // slots and counts of ClearLocals
inline constexpr std::uint32_t ELEMENT_OF_GLOBAL = 1u << 24;  // AddElementToLocal's array is global

inline constexpr std::uint32_t encode(Op op, std::uint32_t operand = 0) {
  return static_cast<std::uint32_t>(op) | (operand << 8);
}
inline constexpr Op opOf(std::uint32_t word) {
  return static_cast<Op>(word & 0xFF);
}
inline constexpr std::uint32_t operandOf(std::uint32_t word) {
  return word >> 8;
}

}  // namespace sparkbench
