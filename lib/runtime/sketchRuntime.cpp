/*
 * Keeps one sketch's compiled program, global values, virtual machine and simulated board together
 * and moves them one step per tick. setCode resets the execution state and compiles, which also
 * runs the top-level declarations; tick then loads the inputs into the board, resumes setup or
 * loop on the machine, and copies pins, serial lines and the error out. The machine calls back
 * into the same state object for board functions and member calls, so both sides share the board,
 * the work counters and the stub reports. After a fault or a halt no step runs until setCode gets
 * a different text.
 */
#include "lib/runtime/sketchRuntime.hpp"

#include <cmath>
#include <exception>
#include <set>

#include "lib/runtime/boardApi.hpp"
#include "lib/runtime/compileSketch.hpp"
#include "lib/runtime/sketchErrors.hpp"
#include "lib/runtime/sketchLibrary.hpp"
#include "lib/runtime/vm.hpp"

namespace sparkbench {

namespace {

// How a routine starts: an empty one for a sketch without it, the sketch function, or a stub
// (after a lone prototype), which reports itself and cannot run.
struct RoutineStart {
  enum class Kind { Empty, Function, Stub } kind = Kind::Empty;
  std::uint32_t function = 0;
  SketchValue stub;
  std::string name;
};

}  // namespace

// The machine is attached with plain pointers to globals, guard and this object, so a state must
// never change its address. SketchRuntime holds it in a unique_ptr, and moving a runtime moves
// just that pointer.
struct SketchRuntimeState final : VmHost {
  enum class Running { None, Setup, Loop };

  std::string code;
  std::optional<std::string> compileError;
  std::optional<std::string> runtimeError;
  std::unique_ptr<CompiledSketch> factory;
  std::vector<SketchValue> globals;
  RoutineStart setupStart, loopStart;
  std::optional<double> startMs;
  Running running = Running::None;  // which routine the machine holds suspended
  bool setupDone = false;
  bool halted = false;     // the sketch stopped on purpose in an empty endless loop
  bool loopBegun = false;  // a pass of loop() has started since the sketch (re)started
  std::optional<double> wakeAtMs;
  BoardState board;
  StepGuard guard;
  std::set<std::string> stubbedNames;
  SketchVm vm;

  void reportStub(const StubObject& stub) override {
    // insert reports false for a label already in the set, so a stub called on each pass of loop()
    // gives one notice per restart.
    if (!stubbedNames.insert(stub.label).second) return;
    board.notice("[sim] '" + stub.label + "' is not simulated \u2014 calls are no-ops.");
  }

  SketchValue callNative(std::uint32_t id, const SketchValue* args, std::uint32_t argc,
                         std::uint64_t& work) override {
    board.work = 0;
    SketchValue result = callBoardFunction(static_cast<BoardFunction>(id), board, args, argc, this);
    work += board.work;
    return result;
  }

  SketchValue boardMember(std::uint32_t objectId, const std::string& name) override {
    return sparkbench::boardMember(static_cast<BoardObjectId>(objectId), name);
  }

  // False means the object has no method of that name, which covers a board member that exists but
  // is not a function.
  bool callMember(const SketchValue& object, const std::string& name, const SketchValue* args,
                  std::uint32_t argc, SketchValue& result, std::uint64_t& work) override {
    switch (object.kind()) {
      case ValueKind::BoardObject: {
        const SketchValue member = boardMember(object.asIndex(), name);
        if (!member.is(ValueKind::Native)) return false;
        result = callNative(member.asIndex(), args, argc, work);
        return true;
      }
      case ValueKind::Text: {
        if (!callTextMethod(object.asText(), name, args, argc, result, this)) return false;
        work += object.asText().size() + (result.isText() ? result.asText().size() : 0);
        return true;
      }
      case ValueKind::Stub:
        reportStub(object.asStub());
        // A changing String method stores its result back: a stub stays itself.
        result = isChangingTextMethod(name) ? object : SketchValue();
        return true;
      default:
        return false;
    }
  }

  // The serial buffers stay as they are, and so does compileError, which setCode settles right
  // after by compiling or by refusing the text.
  void resetExecutionState() {
    startMs.reset();
    vm.abandon();
    running = Running::None;
    wakeAtMs.reset();
    setupDone = false;
    halted = false;
    loopBegun = false;
    board.pinDriveVolts.clear();
    board.pullUpPins.clear();
    board.randomState = RANDOM_FIRST_SEED;
    board.rotation = 0;
    board.inverted = false;
    runtimeError.reset();
    stubbedNames.clear();
  }

  RoutineStart routineOf(int global, const char* name) const {
    RoutineStart start;
    start.name = name;
    if (global < 0) return start;
    // Read after the top-level declarations have run. A global that is neither a function nor a
    // stub leaves the start Empty, just like a missing one, whose index is negative.
    const SketchValue& v = globals[static_cast<std::size_t>(global)];
    if (v.is(ValueKind::Function)) {
      start.kind = RoutineStart::Kind::Function;
      start.function = v.asIndex();
    } else if (v.isStub()) {
      start.kind = RoutineStart::Kind::Stub;
      start.stub = v;
    }
    return start;
  }

  void dropSketch() {
    // The machine points into globals and the compiled sketch, so it is detached before the one is
    // emptied and the other freed.
    vm.attach(nullptr, nullptr, nullptr, nullptr);
    globals.clear();
    factory.reset();
  }

  void compile() {
    dropSketch();
    try {
      // Held in a local pointer until everything has worked; a throw on the way ends in the catch
      // below, which leaves no half-built sketch and records the text as compileError.
      auto compiled = std::make_unique<CompiledSketch>(
          compileSketch(code, buildApiObject(), buildLibraryNames()));
      // Same order as compiled->globals, because routineOf looks up setupGlobal and loopGlobal as
      // indexes into this vector.
      for (const GlobalBinding& g : compiled->globals) globals.push_back(g.initial);
      board.delayNoticeLogged = false;
      vm.attach(compiled.get(), &globals, this, &guard);
      // A slip gets its notice instead of the stub's report.
      for (const auto& [label, notice] : compiled->notices) {
        stubbedNames.insert(label);
        board.notice(notice);
      }
      // The top-level declarations run now, in source order; a fault fails the compile.
      guard.steps = 0;
      guard.work = 0;
      guard.maxWork = WORK_BUDGET_PER_TICK;
      work = 0;
      vm.start(compiled->loader);
      const RunOutcome loaded = vm.resume();
      if (loaded.status == RunStatus::Faulted) {
        throw SketchCompileError(loaded.line == 0
                                     ? loaded.text
                                     : loaded.text + " (line " + std::to_string(loaded.line) +
                                           ", while the top-level declarations run)");
      }
      setupStart = routineOf(compiled->setupGlobal, "setup");
      loopStart = routineOf(compiled->loopGlobal, "loop");
      // Moving the unique_ptr keeps the CompiledSketch at its address, so the pointer given to
      // attach stays valid.
      factory = std::move(compiled);
      compileError.reset();
    } catch (const std::exception& e) {
      dropSketch();
      compileError = e.what();
    }
  }

  // Starts the routine on the machine; false when it ended at once (empty) or faulted.
  bool startRoutine(const RoutineStart& start) {
    switch (start.kind) {
      case RoutineStart::Kind::Empty:
        return false;
      case RoutineStart::Kind::Function:
        vm.start(start.function);
        return true;
      case RoutineStart::Kind::Stub:
        reportStub(start.stub.asStub());
        // runtimeError is what tells runOnce this false from that of an empty routine.
        runtimeError = "'" + start.name + "' is only declared, never defined, so it cannot run";
        return false;
    }
    return false;
  }

  // Resumes the held routine once. True when it ran to its end.
  bool stepGenerator(double nowMs) {
    guard.steps = 0;
    guard.work = 0;
    work = 0;
    const RunOutcome outcome = vm.resume();
    switch (outcome.status) {
      case RunStatus::Finished:
        return true;
      case RunStatus::Suspended: {
        // A NaN or negative pause counts as 0, so the routine goes on at the next tick. With nowMs
        // 100 and a pause of 250, ticks before 350 are skipped and the one at 350 resumes.
        const double pause =
            std::isnan(outcome.pauseMs) || outcome.pauseMs < 0 ? 0 : outcome.pauseMs;
        wakeAtMs = nowMs + pause;
        return false;
      }
      case RunStatus::Faulted:
        runtimeError = outcome.message;
        return false;
      case RunStatus::Halted:
        halted = true;
        board.log("[sim] the sketch stopped on purpose (line " + std::to_string(outcome.line) +
                  ")");
        return false;
    }
    return false;
  }

  // One resume of setup (until it has ended) or of a loop pass.
  void runOnce(double nowMs) {
    const bool inSetup = !setupDone;
    const Running which = inSetup ? Running::Setup : Running::Loop;
    if (!inSetup) loopBegun = true;
    // Equal means the routine is suspended in the middle, say in a delay, and must be resumed, not
    // started again.
    if (running != which) {
      running = which;
      if (!startRoutine(inSetup ? setupStart : loopStart)) {
        running = Running::None;
        // An empty setup counts as done, but this tick ends here; loop begins on the next one.
        if (!runtimeError && inSetup) setupDone = true;
        return;
      }
    }
    const bool ended = stepGenerator(nowMs);
    if (runtimeError || halted) {
      running = Running::None;
      return;
    }
    if (!ended) return;
    running = Running::None;
    if (inSetup) setupDone = true;
  }
};

SketchRuntime::SketchRuntime(const std::string& code)
    : state_(std::make_unique<SketchRuntimeState>()) {
  setCode(code);
}

SketchRuntime::~SketchRuntime() = default;
SketchRuntime::SketchRuntime(SketchRuntime&&) noexcept = default;
SketchRuntime& SketchRuntime::operator=(SketchRuntime&&) noexcept = default;

void SketchRuntime::setCode(const std::string& code) {
  SketchRuntimeState& s = *state_;
  // The second condition matters for the constructor's call: the text may equal the initial one
  // while neither a sketch nor an error exists yet, and it still has to be compiled.
  if (code == s.code && (s.factory || s.compileError)) return;
  s.board.noticesLogged.clear();
  s.code = code;
  s.resetExecutionState();
  if (code.size() > SKETCH_SIZE_LIMIT) {
    s.dropSketch();
    s.compileError = SKETCH_TOO_LONG_MESSAGE;
    return;
  }
  s.compile();
}

SketchTickResult SketchRuntime::tick(double nowMs, const PinValueMap& pinInputVolts,
                                     const PinValueMap& pulseInputs, std::uint64_t workAllowance) {
  SketchRuntimeState& s = *state_;
  // Cleared here and not only in stepGenerator, so lastTickWork gives 0 for a tick that ran
  // nothing, such as one inside a delay.
  s.guard.work = 0;
  s.guard.maxWork = workAllowance;
  s.board.pinInputVolts = pinInputVolts;
  s.board.pulseInputs = pulseInputs;
  if (!s.startMs) s.startMs = nowMs;
  // The sketch's clock counts from its first tick after a restart: first tick at 5000, now 5016.5,
  // gives 16.5.
  s.board.millisOverride = nowMs - *s.startMs;
  if (s.factory && !s.runtimeError && !s.halted && !(s.wakeAtMs && nowMs < *s.wakeAtMs)) {
    s.wakeAtMs.reset();
    try {
      s.runOnce(nowMs);
    } catch (const std::exception& e) {
      // Only exhausted memory gets here; the sketch stops like at any other fault.
      s.vm.abandon();
      s.running = SketchRuntimeState::Running::None;
      s.runtimeError = std::string("the sketch stopped: ") + e.what();
    }
  }
  SketchTickResult result;
  result.pinDriveVolts = s.board.pinDriveVolts;
  result.pullUpPins = s.board.pullUpPins;
  result.serialLog.assign(std::make_move_iterator(s.board.serialLog.begin()),
                          std::make_move_iterator(s.board.serialLog.end()));
  // Moving the strings out leaves the elements in place, so the container still has to be emptied.
  s.board.serialLog.clear();
  result.error = s.runtimeError ? s.runtimeError : s.compileError;
  return result;
}

void SketchRuntime::sendSerialInput(const std::string& text) {
  std::string& input = state_->board.serialInput;
  input += text;
  // The board's receive buffer keeps the newest bytes.
  if (input.size() > SERIAL_INPUT_LIMIT) input.erase(0, input.size() - SERIAL_INPUT_LIMIT);
}

bool SketchRuntime::beforeFirstLoop() const {
  const SketchRuntimeState& s = *state_;
  return s.factory && !s.runtimeError && !s.halted && !s.loopBegun;
}

std::uint64_t SketchRuntime::lastTickWork() const {
  return state_->guard.work;
}

OledFramebufferPtr SketchRuntime::getOledFramebuffer() const {
  return state_->board.oledCommitted;
}

const std::string& SketchRuntime::code() const {
  return state_->code;
}
const std::optional<std::string>& SketchRuntime::compileError() const {
  return state_->compileError;
}
const std::optional<std::string>& SketchRuntime::runtimeError() const {
  return state_->runtimeError;
}

}  // namespace sparkbench
