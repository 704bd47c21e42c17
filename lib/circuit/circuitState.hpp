// The whole state of the circuit store: the active circuit with its selection, undo and redo
// stacks and latest simulation outputs, the projects and the settings. Every list and map is an
// immutable value behind a pointer, so a state copy is cheap and "unchanged" means "the same
// pointer".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/circuit/projects.hpp"
#include "lib/circuit/settings.hpp"
#include "lib/records/records.hpp"
#include "lib/runtime/oledFramebuffer.hpp"
#include "lib/simulation/rgbLevel.hpp"
#include "lib/simulation/serialHistory.hpp"
#include "lib/simulation/solveResult.hpp"

namespace sparkbench {

// The two lists of the active circuit exactly as they were: two pointers, no copies.
struct UndoEntry {
  ComponentList components;
  WireList wires;
};

constexpr std::size_t UNDO_LIMIT = 50;

using UndoStack = std::shared_ptr<const std::vector<UndoEntry>>;

// Immutable map from component or circuit id to a value.
template <class Value>
using IdMap = std::shared_ptr<const std::map<std::string, Value>>;

template <class Value>
IdMap<Value> makeIdMap(std::map<std::string, Value> entries = {}) {
  return std::make_shared<const std::map<std::string, Value>>(std::move(entries));
}

using SolveResultPtr = std::shared_ptr<const SolveResult>;
// The one shared empty result; a circuit shows it before its first solve.
SolveResultPtr emptySolveResult();

using OledFramebufferMap = IdMap<OledFramebufferPtr>;
using Esp32ErrorMap = IdMap<std::optional<std::string>>;  // null: the board runs without error
using Esp32SerialMap = IdMap<SerialLines>;
using RgbActivityMap = IdMap<RgbLevel>;

inline UndoStack makeUndoStack(std::vector<UndoEntry> entries = {}) {
  return std::make_shared<const std::vector<UndoEntry>>(std::move(entries));
}

// The per-circuit view state. The active circuit's values are the store's own fields
// (CircuitState derives from CircuitView); every other circuit of the active project keeps its
// values in its session (circuitSessions.hpp) until it is shown again. Saving the active
// circuit's values, restoring another's and resetting them on a load are each one assignment of
// the whole record, so a new per-circuit field is declared here and nowhere else: in
// SimulationOutputs when the simulation tick writes it for every circuit, in CircuitView
// otherwise.

// What the simulation tick writes for each circuit of the active project.
struct SimulationOutputs {
  SolveResultPtr solveResult = emptySolveResult();
  OledFramebufferMap oledFramebuffers = makeIdMap<OledFramebufferPtr>();
  Esp32ErrorMap esp32Errors = makeIdMap<std::optional<std::string>>();
  Esp32SerialMap esp32Serial = makeIdMap<SerialLines>();  // at most SERIAL_HISTORY_LIMIT a board
  RgbActivityMap rgbActivity = makeIdMap<RgbLevel>();
};

// What a circuit shows and remembers while it is open: its selection, its undo and redo stacks
// and its latest simulation outputs.
struct CircuitView : SimulationOutputs {
  std::optional<std::string> selectedId;
  UndoStack past = makeUndoStack();    // oldest first
  UndoStack future = makeUndoStack();  // the next entry to redo first
};

// The per-circuit fields belong to the active circuit; the others to the whole store.
struct CircuitState : CircuitView {
  // The active circuit.
  ComponentList components = makeComponentList({});
  WireList wires = makeWireList({});

  // Projects and settings.
  ProjectList projects = makeProjectList({});
  std::optional<std::string> activeProjectId;
  std::optional<std::string> activeCircuitId;
  Settings settings = DEFAULT_SETTINGS;
  // Simulation ticks run so far. A tick keeps outputs that did not change as the very objects
  // they were, so a view with work to do on every tick compares this instead.
  std::uint64_t simulationTicks = 0;

  CircuitView& activeView() { return *this; }
  const CircuitView& activeView() const { return *this; }
};

}  // namespace sparkbench
