/*
 * Turns key presses on the focused canvas into changes to the circuit store and draws the
 * highlight for a wire in progress. keyPressed is the entry point: while wire_ is empty, keys act
 * on the store's selection, and once W fills it they go to wireKey instead. wire_ holds only ids
 * and an index, never pointers to parts, so each method looks the part up again in the store's
 * current list and copes with one that moved or disappeared. The store learns of a wire only when
 * its second end is picked, so giving up leaves nothing to undo.
 */
#include "ui/canvasKeyboard.hpp"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cmath>

#include "lib/records/catalogue.hpp"
#include "ui/canvasPlacement.hpp"
#include "ui/deleteSelection.hpp"
#include "ui/sceneDrawing.hpp"
#include "ui/toolbar.hpp"
#include "ui/wireDrawing.hpp"

namespace sparkbench {

namespace {

constexpr double HIGHLIGHT_RADIUS = 8;  // the terminal hit radius, so the ring shows the target
constexpr double HIGHLIGHT_WIDTH = 2;

// Space picks a terminal just as Enter does.
bool isEnter(guint keyval) {
  return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter ||
         keyval == GDK_KEY_space || keyval == GDK_KEY_KP_Space;
}

bool isTab(guint keyval) {
  return keyval == GDK_KEY_Tab || keyval == GDK_KEY_ISO_Left_Tab || keyval == GDK_KEY_KP_Tab;
}

}  // namespace

// Both arguments are kept as references, so the store and the confirmation box must outlive this
// object.
CanvasKeyboard::CanvasKeyboard(CircuitStore& store, ConfirmationBox& confirmation)
    : store_(store), confirmation_(confirmation) {}

// The pointer is borrowed from the store's list: look the part up again after a change to the
// store rather than keeping it. Null means no part has that id.
const Component* CanvasKeyboard::part(const std::string& id) const {
  for (const ComponentPtr& component : *store_.getState().components) {
    if (component->id == id) return component.get();
  }
  return nullptr;
}

// The stored index is clamped to the part's last terminal, so it cannot run past the end: index 3
// on a part with two terminals gives terminal 1. The empty check must come first, since size() - 1
// would wrap round at zero.
std::optional<Terminal> CanvasKeyboard::highlightedTerminal() const {
  if (!wire_) return std::nullopt;
  const Component* owner = part(wire_->partId);
  if (!owner || owner->terminals.empty()) return std::nullopt;
  return owner->terminals[std::min(wire_->terminal, owner->terminals.size() - 1)];
}

bool CanvasKeyboard::cancelWire() {
  if (!wire_) return false;
  wire_.reset();
  return true;
}

bool CanvasKeyboard::keyPressed(guint keyval, GdkModifierType state) {
  // Commands with Ctrl, Alt or Super belong to the window (undo, redo, mnemonics).
  const guint command = GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_META_MASK | GDK_SUPER_MASK;
  if ((state & command) != 0) return false;
  // Shift+Tab can arrive as its own key, ISO_Left_Tab, which counts as shifted whatever the
  // modifier state says.
  const bool shift = (state & GDK_SHIFT_MASK) != 0 || keyval == GDK_KEY_ISO_Left_Tab;
  // A part removed meanwhile (undo, delete) ends the wire that started at it.
  if (wire_ && !part(wire_->partId)) wire_.reset();
  if (wire_) return wireKey(keyval, shift);

  switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      moveSelected(-GRID_SIZE, 0);
      return true;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      moveSelected(GRID_SIZE, 0);
      return true;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      moveSelected(0, -GRID_SIZE);
      return true;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      moveSelected(0, GRID_SIZE);
      return true;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      deleteSelected();
      return true;
    case GDK_KEY_r:
    case GDK_KEY_R:
      if (const auto& id = store_.getState().selectedId) store_.rotateComponent(*id);
      return true;
    case GDK_KEY_w:
    case GDK_KEY_W: {
      const auto& id = store_.getState().selectedId;
      const Component* selected = id ? part(*id) : nullptr;
      // W counts as used even when there is nothing to start a wire from.
      if (!selected || selected->terminals.empty()) return true;
      wire_ = KeyWire{KeyWirePhase::ChoosingStart, selected->id, 0, {}};
      return true;
    }
    default:
      break;
  }
  if (isTab(keyval)) return cycleSelection(shift);
  return false;
}

bool CanvasKeyboard::wireKey(guint keyval, bool shift) {
  switch (keyval) {
    case GDK_KEY_Escape:
      wire_.reset();
      return true;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      cycleTerminal(-1);
      return true;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      cycleTerminal(1);
      return true;
    default:
      break;
  }
  if (isTab(keyval)) {
    cyclePart(shift);
    return true;
  }
  if (!isEnter(keyval)) return true;  // other keys wait until the wire is made or given up
  std::optional<Terminal> picked = highlightedTerminal();
  if (!picked) {
    wire_.reset();
    return true;
  }
  if (wire_->phase == KeyWirePhase::ChoosingStart) {
    wire_->fromTerminalId = picked->id;
    wire_->phase = KeyWirePhase::ChoosingEnd;
    // The other end is most often on another part: offer the next one first.
    cyclePart(false);
    return true;
  }
  // Picking the start terminal again is no wire; the choice stays open.
  if (picked->id == wire_->fromTerminalId) return true;
  // Copied first, because the reset destroys the string along with the rest of the wire.
  const std::string from = wire_->fromTerminalId;
  wire_.reset();
  // The start may have been deleted while the highlight stood on another part, which the check in
  // keyPressed does not notice. The wire is then dropped without reaching the store.
  if (findTerminalById(*store_.getState().components, from)) store_.addWire(from, picked->id);
  return true;
}

void CanvasKeyboard::moveSelected(double dx, double dy) {
  const auto& id = store_.getState().selectedId;
  const Component* selected = id ? part(*id) : nullptr;
  if (!selected) return;
  // The whole part stays on the canvas, as it does for a drag with the mouse.
  const CanvasPoint to =
      keepOnCanvas(componentBounds(*selected), selected->x + dx, selected->y + dy);
  // At the canvas edge the clamped place equals the present one, so the store is not called.
  if (to.x == selected->x && to.y == selected->y) return;
  store_.moveComponent(selected->id, to.x, to.y);  // one undo step per key press
}

bool CanvasKeyboard::cycleSelection(bool backwards) {
  const auto& components = *store_.getState().components;
  if (components.empty()) return false;
  const auto& id = store_.getState().selectedId;
  auto it = std::find_if(components.begin(), components.end(),
                         [&](const ComponentPtr& c) { return id && c->id == *id; });
  // With no part selected, Tab enters at the first part and Shift+Tab at the last.
  if (it == components.end()) {
    store_.selectComponent(backwards ? components.back()->id : components.front()->id);
    return true;
  }
  const auto index = static_cast<std::size_t>(it - components.begin());
  // With three parts, Tab at index 2 gives 2 + 1 == 3 and leaves the list, as Shift+Tab does at
  // index 0.
  const bool pastTheEnd = backwards ? index == 0 : index + 1 == components.size();
  if (pastTheEnd) {
    // Past the last part the focus moves on, so Tab never traps the keyboard in the canvas.
    store_.selectComponent(std::nullopt);
    return false;
  }
  store_.selectComponent(components[backwards ? index - 1 : index + 1]->id);
  return true;
}

// Unlike cycleSelection this wraps round, and parts without terminals are passed over. If only one
// part qualifies, the highlight stays on it and returns to its first terminal.
void CanvasKeyboard::cyclePart(bool backwards) {
  const auto& components = *store_.getState().components;
  std::vector<const Component*> candidates;
  for (const ComponentPtr& c : components) {
    if (!c->terminals.empty()) candidates.push_back(c.get());
  }
  if (candidates.empty()) return;
  auto it = std::find_if(candidates.begin(), candidates.end(),
                         [&](const Component* c) { return c->id == wire_->partId; });
  std::size_t index =
      it == candidates.end() ? 0 : static_cast<std::size_t>(it - candidates.begin());
  const std::size_t n = candidates.size();
  // Adding n before subtracting keeps the unsigned index from wrapping below zero: from 0 of 3,
  // backwards gives (0 + 3 - 1) % 3 = 2.
  index = backwards ? (index + n - 1) % n : (index + 1) % n;
  wire_->partId = candidates[index]->id;
  wire_->terminal = 0;
}

void CanvasKeyboard::cycleTerminal(int step) {
  const Component* owner = part(wire_->partId);
  if (!owner || owner->terminals.empty()) return;
  const std::size_t n = owner->terminals.size();
  // Clamped as in highlightedTerminal, so the step starts from the terminal the user sees.
  const std::size_t current = std::min(wire_->terminal, n - 1);
  wire_->terminal = step < 0 ? (current + n - 1) % n : (current + 1) % n;
}

void CanvasKeyboard::deleteSelected() {
  deleteSelection(store_, confirmation_);
}

void CanvasKeyboard::draw(const Cairo::RefPtr<Cairo::Context>& cr, const CanvasInks& inks) const {
  std::optional<Terminal> target = highlightedTerminal();
  if (!target) return;
  cr->save();
  if (wire_->phase == KeyWirePhase::ChoosingEnd) {
    // The start is looked up by id at each draw, so the dashed line follows a part that moved. If
    // the start is gone, only the ring is drawn.
    if (auto from = findTerminalById(*store_.getState().components, wire_->fromTerminalId)) {
      drawWire(cr, {from->x, from->y}, {target->x, target->y}, WireStyle::Dashed, inks.wire);
    }
  }
  cr->set_source_rgba(inks.selected.r, inks.selected.g, inks.selected.b, inks.selected.a);
  cr->set_line_width(HIGHLIGHT_WIDTH);
  // Without a new sub-path, cairo would join any current point to the ring with a straight line.
  cr->begin_new_sub_path();
  cr->arc(target->x, target->y, HIGHLIGHT_RADIUS, 0, 2 * M_PI);
  cr->stroke();
  cr->restore();
}

}  // namespace sparkbench
