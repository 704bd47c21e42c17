// Building a circuit without a mouse. With the canvas focused: the arrow keys move the selected
// part one grid step, Tab and Shift+Tab walk the selection through the parts, Delete deletes,
// R rotates, and W starts a wire. While a wire is being made the arrow keys choose a terminal
// of the highlighted part, Tab and Shift+Tab choose another part, Enter picks the terminal (the
// start first, then the other end) and Escape gives up.
#pragma once

#include <cairomm/context.h>
#include <gdk/gdk.h>

#include <optional>
#include <string>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/workbenchServices.hpp"
#include "ui/paint.hpp"

namespace sparkbench {

// Where a wire made with the keys stands: choosing its start, or its other end.
enum class KeyWirePhase { ChoosingStart, ChoosingEnd };

struct KeyWire {
  KeyWirePhase phase = KeyWirePhase::ChoosingStart;
  std::string partId;          // the part whose terminal is highlighted
  std::size_t terminal = 0;    // index among that part's terminals
  std::string fromTerminalId;  // set once the start is picked
};

class CanvasKeyboard {
 public:
  CanvasKeyboard(CircuitStore& store, ConfirmationBox& confirmation);

  // A key pressed while the canvas has the focus; true when it was used. Tab past the last
  // part (Shift+Tab before the first) clears the selection and is not used, so the focus can
  // leave the canvas.
  bool keyPressed(guint keyval, GdkModifierType state);

  // Ends a wire being made with the keys; true when there was one.
  bool cancelWire();

  const std::optional<KeyWire>& wire() const { return wire_; }
  // The highlighted terminal of a wire being made, as it stands now.
  std::optional<Terminal> highlightedTerminal() const;

  // The highlighted terminal and, once the start is picked, the dashed line to the other end.
  void draw(const Cairo::RefPtr<Cairo::Context>& cr, const CanvasInks& inks) const;

 private:
  bool wireKey(guint keyval, bool shift);
  void moveSelected(double dx, double dy);
  bool cycleSelection(bool backwards);
  void cyclePart(bool backwards);
  void cycleTerminal(int step);
  void deleteSelected();
  const Component* part(const std::string& id) const;

  CircuitStore& store_;
  ConfirmationBox& confirmation_;
  std::optional<KeyWire> wire_;
};

}  // namespace sparkbench
