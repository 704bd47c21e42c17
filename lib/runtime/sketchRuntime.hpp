// One running sketch on one simulated ESP32 board. The simulation tick hands it the board's
// sketch text at every tick (setCode recompiles only when the text changed or the last compile
// failed), then runs one step with tick(). setup() runs on the first tick, loop() passes on the
// following ones; a delay() inside them suspends the routine until a later tick.
//
// Neither setCode nor tick ever throws: compile errors and runtime faults come back as the
// tick's `error`, notices as serial lines starting "[sim] ".
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/runtime/oledFramebuffer.hpp"
#include "lib/runtime/workCosts.hpp"

namespace sparkbench {

// Serial lines kept between two ticks; more lines within one tick drop the oldest.
inline constexpr std::size_t SERIAL_LOG_LIMIT = 200;
// Longest sketch text that is compiled; a longer one is refused with SKETCH_TOO_LONG_MESSAGE.
inline constexpr std::size_t SKETCH_SIZE_LIMIT = 256 * 1024;
inline constexpr const char* SKETCH_TOO_LONG_MESSAGE =
    "The sketch is longer than 256 KiB (262,144 bytes), the most that can be compiled.";

// Bytes of serial input a board holds before the oldest are dropped.
inline constexpr std::size_t SERIAL_INPUT_LIMIT = 4096;

// Pin name ("D13", "A0", ...) to volts, or to pulse widths in microseconds.
using PinValueMap = std::map<std::string, double>;

struct SketchTickResult {
  PinValueMap pinDriveVolts;           // one entry per pin the sketch currently drives
  std::set<std::string> pullUpPins;    // pins whose mode is INPUT_PULLUP
  std::vector<std::string> serialLog;  // lines completed since the previous tick, oldest first
  std::optional<std::string> error;    // the runtime fault, else the compile error, else none

  bool operator==(const SketchTickResult&) const = default;
};

struct SketchRuntimeState;

class SketchRuntime {
 public:
  explicit SketchRuntime(const std::string& code = "");
  ~SketchRuntime();
  SketchRuntime(SketchRuntime&&) noexcept;
  SketchRuntime& operator=(SketchRuntime&&) noexcept;
  SketchRuntime(const SketchRuntime&) = delete;
  SketchRuntime& operator=(const SketchRuntime&) = delete;

  // Compiles and restarts from setup() when `code` differs from the current text; otherwise
  // does nothing (so calling it every tick is cheap). A text that failed to compile keeps its
  // error until the text changes: compiling it again would fail the same way.
  void setCode(const std::string& code);

  // One step at `nowMs` (monotonic, possibly fractional) with the pin voltages relative to the
  // board's GND and the echo pulse widths the sketch may read. The step may spend at most
  // `workAllowance` units (the board's share of the tick's budget); beyond that it faults.
  SketchTickResult tick(double nowMs, const PinValueMap& pinInputVolts,
                        const PinValueMap& pulseInputs = {},
                        std::uint64_t workAllowance = WORK_BUDGET_PER_TICK);
  // Whether the sketch can still run and has not yet begun its first pass of loop(): until
  // then its pins show what setup() left, not what the sketch does over time.
  bool beforeFirstLoop() const;
  // Units the last tick spent.
  std::uint64_t lastTickWork() const;

  // Text typed into the serial monitor, for Serial.available(), read() and the like.
  void sendSerialInput(const std::string& text);

  // The frame last shown with display.display(). Never changed afterwards: each commit makes a
  // new framebuffer, so callers may keep it as a snapshot.
  OledFramebufferPtr getOledFramebuffer() const;

  const std::string& code() const;
  const std::optional<std::string>& compileError() const;
  const std::optional<std::string>& runtimeError() const;

 private:
  std::unique_ptr<SketchRuntimeState> state_;
};

}  // namespace sparkbench
