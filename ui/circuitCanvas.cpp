#include "ui/circuitCanvas.hpp"

#include <gdkmm/frameclock.h>
#include <gdkmm/rgba.h>
#include <gtk/gtk.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "lib/records/catalogue.hpp"
#include "ui/canvasPlacement.hpp"
#include "ui/wirePath.hpp"

namespace sparkbench {

CircuitCanvas::CircuitCanvas(CircuitStore& store, MonotonicClock& clock)
    : store_(store), dragTransaction_(store), simulationTimer_(store, clock) {
  set_size_request(CANVAS_WIDTH, CANVAS_HEIGHT);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  get_style_context()->add_class("circuit-canvas");
  // A press on the canvas takes the focus from a text field, so the next Ctrl+Z undoes the
  // circuit rather than the field's typing.
  set_can_focus(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
  drag_dest_set({Gtk::TargetEntry(COMPONENT_DRAG_TYPE, Gtk::TARGET_SAME_APP)},
                Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);

  // Every tick is recorded with the time it ran at and the store's outputs after it.
  recordTicks_ = simulationTimer_.signalTicked().connect(
      [this](double nowMs) { history_.pushSnapshot(snapshotInputOf(nowMs, store_.getState())); });
  // A chosen snapshot pauses the ticks; "live" resumes them.
  followScrub_ = history_.subscribe([this](const HistoryState& next, const HistoryState&) {
    simulationTimer_.setPaused(next.scrubIndex.has_value());
    sceneChanged();
  });
  // Time travel never mixes circuits: another active circuit starts a new history.
  followCircuit_ = store_.subscribe([this](const CircuitState& next, const CircuitState& previous) {
    if (next.activeCircuitId != previous.activeCircuitId) history_.clear();
  });
  redrawOnChange_ =
      store_.subscribe([this](const CircuitState&, const CircuitState&) { sceneChanged(); });
}

CircuitCanvas::~CircuitCanvas() {
  redrawOnChange_.reset();
  followCircuit_.reset();
  followScrub_.reset();
  recordTicks_.disconnect();
  disconnectWindow();
}

Rgba CircuitCanvas::readThemeColour(const std::string& variable,
                                    const std::string& fallback) const {
  // The theme's variables are named colours of the style sheets: "--canvas-bg" is @canvas_bg.
  std::string name = variable.starts_with("--") ? variable.substr(2) : variable;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  Gdk::RGBA colour;
  auto style = const_cast<CircuitCanvas*>(this)->get_style_context();
  if (!style->lookup_color(name, colour) && !colour.set(fallback)) return rgbHex(0xffffff);
  return Rgba{colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha()};
}

CanvasInks CircuitCanvas::themeCanvasInks(const Rgba& background) const {
  CanvasInks inks;
  inks.symbol = readThemeColour("--symbol-ink", "#1f2937");
  inks.selected = readThemeColour("--selected-ink", "#3b82f6");
  inks.minusPin = readThemeColour("--minus-pin", "#dc2626");
  inks.plusPin = readThemeColour("--plus-pin", "#059669");
  inks.broken = readThemeColour("--broken-ink", "#dc2626");
  inks.label = readThemeColour("--value-label", "#6b7280");
  inks.wire = readThemeColour("--wire-ink", "#374151");
  inks.background = background;
  updateCacheKey(inks);
  return inks;
}

CircuitCanvas::Displayed CircuitCanvas::displayed() const {
  // The live results; a past snapshot takes their place while the user scrubs back in time.
  if (const Snapshot* past = history_.getState().viewedSnapshot()) {
    return Displayed{past->solveResult, past->oledFramebuffers, past->rgbActivity, true};
  }
  const CircuitState& state = store_.getState();
  return Displayed{state.solveResult, state.oledFramebuffers, state.rgbActivity, false};
}

std::vector<CanvasBanner> CircuitCanvas::banners() const {
  const Displayed shown = displayed();
  std::vector<CanvasBanner> shownBanners = canvasBanners(shown.viewingPast, *shown.solveResult);
  if (pendingWire_) shownBanners.push_back(pendingWireBanner(CANVAS_HEIGHT));
  return shownBanners;
}

void CircuitCanvas::dropComponent(const std::string& type, double x, double y) {
  // Only the palette starts these drags; anything else names no part we could build.
  if (type.empty() || !isCatalogueType(type)) return;
  const CanvasPoint centre = keepOnCanvas(componentBounds(type, x, y, 0), x, y);
  store_.addComponent(type, centre.x, centre.y);
}

bool CircuitCanvas::cancelPendingWire() {
  if (!pendingWire_) return false;
  pendingWire_.reset();
  queue_draw();
  return true;
}

SceneState CircuitCanvas::scene() const {
  const CircuitState& state = store_.getState();
  const Displayed shown = displayed();
  SceneState scene;
  scene.components = state.components;
  scene.wires = state.wires;
  scene.selectedId = state.selectedId;
  // The wire being drawn starts where its terminal is now: an undo or a deletion while drawing
  // may have moved or removed it.
  if (pendingWire_) {
    if (auto from = findTerminalById(*state.components, pendingWire_->from.id)) {
      scene.pendingWire = PendingWire{*from, pendingWire_->toX, pendingWire_->toY};
    }
  }
  scene.solveResult = shown.solveResult;
  scene.oledFramebuffers = shown.oledFramebuffers;
  scene.rgbActivity = shown.rgbActivity;
  scene.gridVisible = state.settings.gridVisible;
  scene.canvasBackground = readThemeColour("--canvas-bg", "#ffffff");
  scene.gridLine = readThemeColour("--grid-line", "#e5e7eb");
  scene.inks = themeCanvasInks(scene.canvasBackground);
  scene.time = time_;
  return scene;
}

bool CircuitCanvas::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const SceneState drawn = scene();
  cache_.draw(cr, drawn, get_allocated_width(), get_allocated_height());
  drawOver_.emit(cr, drawn.inks);
  drawBanners(cr, CANVAS_WIDTH, banners());
  return true;
}

void CircuitCanvas::sceneChanged() {
  queue_draw();
  if (!get_mapped()) return;
  const bool moves = sceneMoves(scene());
  if (moves && tickId_ == 0) {
    // The dots go on from where they stopped.
    firstFrameUs_ = -1;
    tickId_ = add_tick_callback(sigc::mem_fun(*this, &CircuitCanvas::onFrame));
  } else if (!moves && tickId_ != 0) {
    remove_tick_callback(tickId_);
    tickId_ = 0;
  }
}

void CircuitCanvas::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  queue_draw();  // a theme change
}

void CircuitCanvas::on_map() {
  Gtk::DrawingArea::on_map();
  if (!started_) {
    started_ = true;
    store_.initProjects();
    store_.initSettings();
    history_.clear();
  }
  connectWindow();
  sceneChanged();
  simulationTimer_.start();
}

void CircuitCanvas::on_unmap() {
  cache_.clear();
  simulationTimer_.stop();
  if (tickId_ != 0) remove_tick_callback(tickId_);
  tickId_ = 0;
  disconnectWindow();
  if (draggedId_) release(std::nullopt);
  pendingWire_.reset();
  Gtk::DrawingArea::on_unmap();
}

bool CircuitCanvas::onFrame(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (firstFrameUs_ < 0) firstFrameUs_ = now - static_cast<gint64>(time_ * 1e6);
  time_ = static_cast<double>(now - firstFrameUs_) / 1e6;
  queue_draw();
  return true;
}

void CircuitCanvas::connectWindow() {
  disconnectWindow();
  window_ = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window_) return;
  // Moves and releases anywhere in the window continue a drag or a wire preview; the window
  // only hears them when it asks for them.
  window_->add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_RELEASE_MASK);
  windowKey_ = window_->signal_key_press_event().connect(
      sigc::mem_fun(*this, &CircuitCanvas::onWindowKey), false);
  windowMotion_ = window_->signal_motion_notify_event().connect(
      sigc::mem_fun(*this, &CircuitCanvas::onWindowMotion), false);
  windowRelease_ = window_->signal_button_release_event().connect(
      sigc::mem_fun(*this, &CircuitCanvas::onWindowRelease), false);
}

void CircuitCanvas::disconnectWindow() {
  windowKey_.disconnect();
  windowMotion_.disconnect();
  windowRelease_.disconnect();
  window_ = nullptr;
}

bool CircuitCanvas::localPoint(double rootX, double rootY, double& x, double& y) const {
  auto window = get_window();
  if (!window) return false;
  int originX = 0, originY = 0;
  window->get_origin(originX, originY);
  x = rootX - originX;
  y = rootY - originY;
  return true;
}

bool CircuitCanvas::on_button_press_event(GdkEventButton* event) {
  // The second and third presses of a double or triple click arrive again as extra events.
  if (event->type != GDK_BUTTON_PRESS) return true;
  // The point is taken before the focus moves: taking the focus can scroll a canvas that is
  // wider than its area, and the press belongs where the pointer was.
  double x = 0, y = 0;
  const bool onCanvasWindow = localPoint(event->x_root, event->y_root, x, y);
  grab_focus();
  queue_draw();
  if (!onCanvasWindow) return true;
  pointerHeld_ = true;
  press(x, y);
  return true;
}

bool CircuitCanvas::on_motion_notify_event(GdkEventMotion* event) {
  queue_draw();
  double x = 0, y = 0;
  if (localPoint(event->x_root, event->y_root, x, y)) move(x, y);
  return true;
}

bool CircuitCanvas::on_button_release_event(GdkEventButton* event) {
  queue_draw();
  release(pointAt(event->x_root, event->y_root));
  return true;
}

bool CircuitCanvas::onWindowMotion(GdkEventMotion* event) {
  if (pendingWire_ || draggedId_) queue_draw();
  double x = 0, y = 0;
  if (localPoint(event->x_root, event->y_root, x, y)) move(x, y);
  return false;
}

bool CircuitCanvas::onWindowRelease(GdkEventButton* event) {
  if (pendingWire_ || draggedId_) queue_draw();
  release(pointAt(event->x_root, event->y_root));
  return false;
}

std::optional<CanvasPoint> CircuitCanvas::pointAt(double rootX, double rootY) const {
  double x = 0, y = 0;
  if (!localPoint(rootX, rootY, x, y)) return std::nullopt;
  return CanvasPoint{x, y};
}

void CircuitCanvas::on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>&, int x, int y,
                                          const Gtk::SelectionData& data, guint, guint) {
  if (data.get_length() <= 0) return;
  dropComponent(data.get_data_as_string(), x, y);
}

void CircuitCanvas::press(double x, double y) {
  const CircuitState& state = store_.getState();
  auto hit = hits_.terminalAt(state.components, x, y);
  if (pendingWire_) {
    // The next press ends the wire: on another terminal it connects, anywhere else it cancels.
    const std::string from = pendingWire_->from.id;
    pendingWire_.reset();
    if (hit && hit->terminal->id != from && findTerminalById(*state.components, from)) {
      store_.addWire(from, hit->terminal->id);
    }
    return;
  }
  if (hit) {
    pendingWire_ = PendingWire{*hit->terminal, x, y};
    wirePressX_ = x;
    wirePressY_ = y;
    wireDragged_ = false;
    return;
  }
  if (const ComponentPtr component = hits_.componentAt(state.components, x, y)) {
    draggedId_ = component->id;
    grabOffsetX_ = x - component->x;
    grabOffsetY_ = y - component->y;
    store_.selectComponent(component->id);
    return;
  }
  // Wires lie under the parts, so a part's body wins over a wire that crosses it.
  if (auto wire = hits_.wireAt(state.components, state.wires, x, y)) {
    store_.selectWire(*wire);
    return;
  }
  store_.selectComponent(std::nullopt);
}

void CircuitCanvas::move(double x, double y) {
  if (pendingWire_) {
    // Pulled away from its terminal with the button held, the wire ends where the button is let
    // go rather than at the next press.
    if (pointerHeld_ && std::hypot(x - wirePressX_, y - wirePressY_) > DRAG_TO_WIRE_DISTANCE) {
      wireDragged_ = true;
    }
    auto hit = hits_.terminalAt(store_.getState().components, x, y);
    const bool snap = hit && hit->terminal->id != pendingWire_->from.id;
    pendingWire_->toX = snap ? hit->terminal->x : x;
    pendingWire_->toY = snap ? hit->terminal->y : y;
    return;
  }
  if (!draggedId_) return;
  // The first move of a drag opens the transaction, so the whole drag is one undo step and a
  // click without a move records none.
  const auto& components = *store_.getState().components;
  auto dragged = std::find_if(components.begin(), components.end(),
                              [&](const ComponentPtr& c) { return c->id == *draggedId_; });
  if (dragged == components.end()) return;
  dragTransaction_.begin();
  const CanvasPoint centre =
      keepOnCanvas(componentBounds(**dragged), x - grabOffsetX_, y - grabOffsetY_);
  store_.moveComponent(*draggedId_, centre.x, centre.y);
}

void CircuitCanvas::release(std::optional<CanvasPoint> at) {
  dragTransaction_.end();
  draggedId_.reset();
  pointerHeld_ = false;
  if (!pendingWire_ || !wireDragged_) return;
  // A wire dragged out of its terminal connects where it is dropped on another terminal; let go
  // anywhere else, it is given up.
  const CircuitState& state = store_.getState();
  const std::string from = pendingWire_->from.id;
  pendingWire_.reset();
  if (!at) return;
  auto hit = hits_.terminalAt(state.components, at->x, at->y);
  if (hit && hit->terminal->id != from && findTerminalById(*state.components, from)) {
    store_.addWire(from, hit->terminal->id);
  }
}

bool CircuitCanvas::onWindowKey(GdkEventKey* event) {
  if (!window_) return false;
  // Typing in a field keeps its own undo.
  if (Gtk::Widget* focus = window_->get_focus()) {
    if (GTK_IS_EDITABLE(focus->gobj()) || GTK_IS_TEXT_VIEW(focus->gobj())) return false;
  }
  const guint command = GDK_CONTROL_MASK | GDK_META_MASK | GDK_SUPER_MASK;
  if ((event->state & command) == 0) return false;
  const guint key = gdk_keyval_to_lower(event->keyval);
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  if (key == GDK_KEY_z && !shift) {
    store_.undo();
    return true;
  }
  if (key == GDK_KEY_y || key == GDK_KEY_z) {
    store_.redo();
    return true;
  }
  return false;
}

}  // namespace sparkbench
