// The text editors of the inspector: a number field and the sketch editor. Both write into the
// selected part on every change inside one store transaction, which ends when the editor loses
// the focus, so one stretch of typing is one undo step. Both show the store's value whenever
// it differs from what they hold, so undo, redo and other views update them at once.
#pragma once

#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <optional>
#include <string>
#include <string_view>

#include "lib/circuit/circuitStore.hpp"

namespace sparkbench {

// The number a field's text stands for: 0 for an empty field, nothing for text that is not a
// finite number (it is then not stored, since a stored file cannot hold it).
std::optional<double> parseNumberText(std::string_view text);

// Holds the transaction of one editor: begun at its first change, ended when the editor loses
// the focus or goes away.
class EditTransaction {
 public:
  explicit EditTransaction(CircuitStore& store) : store_(store) {}
  ~EditTransaction() { end(); }
  EditTransaction(const EditTransaction&) = delete;
  EditTransaction& operator=(const EditTransaction&) = delete;

  void begin();
  void end();

 private:
  CircuitStore& store_;
  bool open_ = false;
};

class PropertyNumberField : public Gtk::Entry {
 public:
  // `step` is what the Up and Down keys add and take away; like the minimum, it does not
  // limit what can be typed.
  PropertyNumberField(CircuitStore& store, std::string componentId, std::string key, double step);

  // Shows the component's value unless the text already stands for it (so "1." keeps its dot
  // while the user types).
  void showValue(const Component& component);

 protected:
  void on_insert_text(const Glib::ustring& text, int* position) override;
  bool on_focus_out_event(GdkEventFocus* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void onChanged();

  CircuitStore& store_;
  std::string componentId_;
  std::string key_;
  double step_;
  EditTransaction transaction_;
  bool showing_ = false;  // the text is being set from the store, not typed
};

// The sketch text area: monospace, a fixed number of rows, scrolling beyond them.
class SketchEditor : public Gtk::ScrolledWindow {
 public:
  static constexpr int ROWS = 10;

  SketchEditor(CircuitStore& store, std::string componentId);

  void showCode(const Component& component);
  Gtk::TextView& view() { return view_; }

 private:
  void onChanged();
  void fitRows();

  CircuitStore& store_;
  std::string componentId_;
  Gtk::TextView view_;
  EditTransaction transaction_;
  bool showing_ = false;
};

}  // namespace sparkbench
