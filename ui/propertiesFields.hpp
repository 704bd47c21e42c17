// The number field of the inspector, and the transaction that its typing and the sketch
// editor's share: every change writes into the selected part inside one store transaction,
// which ends when the editor loses the focus, so one stretch of typing is one undo step. The
// editors show the store's value whenever it differs from what they hold, so undo, redo and
// other views update them at once.
#pragma once

#include <gtkmm/entry.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/circuit/circuitStore.hpp"
#include "ui/editTransaction.hpp"
#include "ui/numberText.hpp"

namespace sparkbench {

// The tooltip of a number field whose text stands for no number.
inline constexpr const char* NOT_A_NUMBER_TEXT =
    "Not a number. Type digits with a point or a comma, and optionally one of p n u m k M G "
    "and the unit (for example 4.7k, 4.7 k\u03a9 or 9 V).";

class PropertyNumberField : public Gtk::Entry {
 public:
  // `step` is what the Up and Down keys add and take away; like the minimum, it does not
  // limit what can be typed.
  PropertyNumberField(CircuitStore& store, std::string componentId, std::string key, double step);
  ~PropertyNumberField() override;

  // Shows the component's value unless the text already stands for it (so "1." keeps its dot
  // and "4.7k" its suffix while the user types).
  void showValue(const Component& component);

  // Text that stands for no number is shown in an error state and stores nothing.
  bool showsError() const;

 protected:
  bool on_focus_out_event(GdkEventFocus* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void onChanged();
  void storeEmptied();
  void storeNumber(double number);
  void markError(bool error);

  CircuitStore& store_;
  std::string componentId_;
  std::string key_;
  std::span<const std::string_view> units_;  // what may follow the number ("9V")
  double step_;
  EditTransaction transaction_;
  bool showing_ = false;  // the text is being set from the store, not typed
  // Typing over a selection first empties the field and then inserts, in one key press; the 0
  // of an emptied field waits for the end of that press, so only a field left empty stores it.
  sigc::connection pendingEmpty_;
};

}  // namespace sparkbench
