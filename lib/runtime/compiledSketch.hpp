// A sketch compiled to bytecode: its functions, constants and global bindings. Built once per
// compile by compileSketch and only read afterwards; the running state (globals, stack, frames)
// belongs to the runtime.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lib/runtime/sketchValue.hpp"

namespace sparkbench {

struct FunctionCode {
  std::string name;
  std::uint32_t paramCount = 0;
  std::uint32_t slotCount = 0;  // parameters and locals
  std::uint32_t maxStack = 0;   // operand stack needed above the slots
  std::uint32_t frameSize = 0;  // slotCount + maxStack
  std::uint32_t codeSize = 0;   // instruction words, what a call is charged
  bool isRoutine = false;       // setup or loop: delay suspends; a call gives a routine object
  std::vector<std::uint32_t> code;
  std::vector<int> lines;                            // sketch line of each instruction
  std::vector<std::string> slotNames;                // name of each slot, for fault messages
  std::map<std::uint32_t, std::string> calleeNames;  // call instruction -> what it calls
};

struct GlobalBinding {
  std::string name;
  SketchValue initial;    // Unset for top-level declarations until their turn comes
  bool constant = false;  // board names cannot be assigned
  // A name declared nowhere that looks like a slip for a known one: it stays Unset, and its use
  // faults with this text, which names the likely meaning.
  std::string slip;
};

struct CompiledSketch {
  std::vector<SketchValue> constants;
  std::vector<FunctionCode> functions;
  std::vector<GlobalBinding> globals;
  std::uint32_t loader = 0;  // function that runs the top-level declarations in order
  int setupGlobal = -1;      // global binding named setup / loop, or -1
  int loopGlobal = -1;
  // Names declared nowhere that look like a slip for a known one: the name and the notice that
  // names the likely meaning, given when the sketch starts.
  std::vector<std::pair<std::string, std::string>> notices;
};

// A board name and its value, as buildApiObject makes them for each compile.
using BoardNames = std::vector<std::pair<std::string, SketchValue>>;

// A compile-time rule the sketch breaks (a name declared twice, `5 = x`, `break;`, ...). Its
// message has no "Line N: " prefix.
class SketchCompileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace sparkbench
