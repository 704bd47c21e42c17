// Undo and redo of the active circuit's edits. An entry is the two lists as they were before
// an edit (two pointers, no copies); the past holds UNDO_LIMIT entries at most. A transaction
// (a drag, typing into a field) records one entry when it begins, and the edits inside it add
// none, so the whole gesture undoes in one step.
#pragma once

#include "lib/circuit/circuitState.hpp"

namespace sparkbench {

class EditHistory {
 public:
  // Records the active circuit as it is now, before an edit, and forgets the redo entries.
  void record(CircuitState& state) const;
  // record, unless a transaction already recorded the state it began from.
  void recordStep(CircuitState& state) const {
    if (!inTransaction_) record(state);
  }

  // True when a transaction begins now (the caller then records its starting point); a begin
  // inside a transaction is ignored.
  bool begin();
  void end() { inTransaction_ = false; }
  bool inTransaction() const { return inTransaction_; }

  static bool canUndo(const CircuitState& state) { return !state.past->empty(); }
  static bool canRedo(const CircuitState& state) { return !state.future->empty(); }
  // Each moves one entry between the stacks and shows it; the selection goes when its part
  // is not in the lists shown.
  void undo(CircuitState& state) const;
  void redo(CircuitState& state) const;

 private:
  bool inTransaction_ = false;
};

}  // namespace sparkbench
