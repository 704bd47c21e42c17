// The stack virtual machine that runs compiled sketches. Its whole state (operand stack, call
// frames, instruction pointers) lives in this object, never on the C++ stack, so an invocation
// of setup or loop suspends at delay() by returning from the dispatch loop and continues where
// it stopped at the next resume.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/runtime/compiledSketch.hpp"
#include "lib/runtime/sketchValue.hpp"
#include "lib/runtime/workCosts.hpp"

namespace sparkbench {

// What the machine needs from the board it runs on.
class VmHost : public StubReporter {
 public:
  // Runs a board function; adds the work it did, in step units, to `work`.
  virtual SketchValue callNative(std::uint32_t id, const SketchValue* args, std::uint32_t argc,
                                 std::uint64_t& work) = 0;
  virtual SketchValue boardMember(std::uint32_t objectId, const std::string& name) = 0;
  // `object.name(args)` for an object that is not nullish: a board object's member, a text's
  // method, a stub. False when the object has no such method.
  virtual bool callMember(const SketchValue& object, const std::string& name,
                          const SketchValue* args, std::uint32_t argc, SketchValue& result,
                          std::uint64_t& work) = 0;
};

// Loop iterations and work units within the current resume, against the limits that keep
// every tick short.
struct StepGuard {
  std::uint64_t steps = 0;
  std::uint64_t maxSteps = 200000;
  std::uint64_t work = 0;
  std::uint64_t maxWork = WORK_BUDGET_PER_TICK;
};

inline constexpr const char* STEP_LIMIT_MESSAGE =
    "Step limit exceeded inside a loop with no delay() \u2014 check for an infinite loop.";

// What a resume that runs out of work units is told, by the likely cause.
inline constexpr const char* WORK_LIMIT_MESSAGE = "too much work in one step \u2014 add a delay()";
inline constexpr const char* RECURSION_WORK_MESSAGE =
    "too much work in one step \u2014 check for runaway recursion";
inline constexpr const char* EXPRESSION_WORK_MESSAGE =
    "too much work in one step \u2014 split this calculation into smaller steps";

// Bounds that keep a hostile sketch from exhausting memory or time within one resume.
inline constexpr std::size_t MAX_CALL_DEPTH = 400;
inline constexpr std::size_t TEXT_SIZE_LIMIT = 65536;   // characters of one text
inline constexpr std::size_t ARRAY_SIZE_LIMIT = 65536;  // elements of one array

enum class RunStatus { Finished, Suspended, Faulted, Halted };

struct RunOutcome {
  RunStatus status = RunStatus::Finished;
  double pauseMs = 0;   // Suspended: the requested pause, as the sketch gave it
  std::string message;  // Faulted: "Line N: text", or the exact step-limit message
  std::string text;     // Faulted: the message without its line
  int line = 0;         // Faulted: sketch line, 0 for the step limit; Halted: the loop's line
};

class SketchVm {
 public:
  SketchVm();

  // Binds the machine to one compiled sketch and the runtime's globals; drops any invocation.
  void attach(const CompiledSketch* sketch, std::vector<SketchValue>* globals, VmHost* host,
              StepGuard* guard);
  // A new invocation of `function`, ready to run from its first instruction.
  void start(std::uint32_t function);
  bool active() const { return frameCount_ > 0; }
  // Forgets the invocation (after a fault, or when the sketch is replaced).
  void abandon();
  // Runs until the invocation ends, suspends at delay(), or faults. Only while active().
  RunOutcome resume();

 private:
  struct Frame {
    const FunctionCode* function;
    std::uint32_t ip;
    std::uint32_t base;  // first slot; the callee sits just below it
  };

  void ensureStack(std::size_t needed) {
    if (needed > stack_.size()) growStack(needed);
  }
  void growStack(std::size_t needed);
  // Ends the invocation with a fault at the instruction before `ip`.
  RunOutcome faultAt(const FunctionCode& fn, std::uint32_t ip, SketchValue* sp,
                     const std::string& text);
  RunOutcome stepLimitAt(SketchValue* sp);
  // The work fault, worded by its likely cause: recursion on the frames in frameCount_, loops
  // without a delay (`steps` taken), or neither: one long calculation.
  RunOutcome workLimitAt(const FunctionCode& fn, std::uint32_t ip, SketchValue* sp,
                         std::uint64_t steps);
  // The fault of a global that holds no value yet, read or `stored` to: its declaration has not
  // run, or it is a slip for a known name.
  std::string unsetGlobalFault(std::uint32_t index, bool stored) const;
  static std::string slotNameOf(const FunctionCode& fn, std::uint32_t slot);

  const CompiledSketch* sketch_ = nullptr;
  std::vector<SketchValue>* globals_ = nullptr;
  VmHost* host_ = nullptr;
  StepGuard* guard_ = nullptr;
  std::vector<SketchValue> stack_;
  std::size_t sp_ = 0;
  std::array<Frame, MAX_CALL_DEPTH + 1> frames_{};
  std::size_t frameCount_ = 0;
};

}  // namespace sparkbench
