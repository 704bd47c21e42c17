// The store transaction of one editor (a number field, the sketch editor, a drag on the canvas):
// begun at its first change and ended when the editor is done. It ends only a transaction it
// began, so two editors at once (typing in a field, then dragging a part while the field keeps
// the focus) never close each other's.
#pragma once

#include "lib/circuit/circuitStore.hpp"

namespace sparkbench {

class EditTransaction {
 public:
  explicit EditTransaction(CircuitStore& store) : store_(store) {}
  ~EditTransaction() { end(); }
  EditTransaction(const EditTransaction&) = delete;
  EditTransaction& operator=(const EditTransaction&) = delete;

  // Called before every change; opens a transaction unless one is open already.
  void begin() {
    if (open_ || store_.inTransaction()) return;
    store_.beginTransaction();
    open_ = true;
  }
  void end() {
    if (!open_) return;
    open_ = false;
    store_.endTransaction();
  }

 private:
  CircuitStore& store_;
  bool open_ = false;
};

}  // namespace sparkbench
