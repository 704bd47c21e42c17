// The sketch editor of an ESP32 board: a code view with line numbers, C-like highlighting, no
// wrapping (long lines scroll sideways, so "Line 4" is the fourth line on screen) and its own
// undo and redo while it has the focus. The line of the board's compile or runtime error is
// marked in the margin and tinted.
#pragma once

// gtksourceviewmm includes the C library's headers one by one, which they warn about unless
// the library's umbrella header came first.
#include <gtksourceview/gtksource.h>
// clang-format off: the umbrella header must stay first
#include <gtksourceviewmm/buffer.h>
#include <gtksourceviewmm/view.h>
// clang-format on
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/circuit/circuitStore.hpp"
#include "ui/propertiesFields.hpp"

namespace sparkbench {

// The mark category of the error line.
inline constexpr const char* SKETCH_ERROR_MARK = "sketch-error";

// The line a board's error names: N of its "Line N: " prefix, if it has one.
std::optional<int> sketchErrorLine(std::string_view error);

class SketchEditor : public Gtk::ScrolledWindow {
 public:
  static constexpr int ROWS = 10;

  SketchEditor(CircuitStore& store, std::string componentId);

  // Shows the part's code unless the editor already holds it. Code that arrives from outside
  // (another part selected, a circuit undo) starts the editor's own undo history afresh.
  void showCode(const Component& component);
  // Marks the line that the error names, or none.
  void showError(const std::optional<std::string>& error);

  // A large window on the same text, beside the main window: the same buffer, so the same undo
  // history and error mark, with line numbers. Opened again, it is brought to the front.
  void openLargeEditor();
  Gtk::Window* largeEditor() { return large_.get(); }
  Gsv::View* largeView() { return largeView_.get(); }

  Gsv::View& view() { return view_; }
  Glib::RefPtr<Gsv::Buffer> buffer() { return buffer_; }
  // The marked line, counted from 1.
  std::optional<int> markedLine() const;

 private:
  void onChanged();
  void fitRows();
  void setUpView(Gsv::View& view);

  CircuitStore& store_;
  std::string componentId_;
  Glib::RefPtr<Gsv::Buffer> buffer_;
  Gsv::View view_;
  EditTransaction transaction_;
  std::optional<std::string> error_;
  bool showing_ = false;
  std::unique_ptr<Gtk::Window> large_;
  Gtk::ScrolledWindow largeScroller_;
  std::unique_ptr<Gsv::View> largeView_;
};

}  // namespace sparkbench
