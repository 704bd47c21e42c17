// The drawing area in the middle of the workbench: the circuit on its grid with the live
// simulation, built with the mouse (drop parts from the palette, select, drag, draw wires), with
// the undo and redo keys and the two banners. It draws the store's latest state, the still layers
// from a cache, asks for frames only while something moves, and keeps only transient view state
// (a drag or a wire in progress) besides the cache and its hit grid.
#pragma once

#include <gdkmm/dragcontext.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/selectiondata.h>
#include <gtkmm/window.h>

#include <optional>
#include <string>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/historyStore.hpp"
#include "ui/canvasBanners.hpp"
#include "ui/canvasHitIndex.hpp"
#include "ui/editTransaction.hpp"
#include "ui/paint.hpp"
#include "ui/sceneCache.hpp"
#include "ui/sceneDrawing.hpp"
#include "ui/simulationTimer.hpp"
#include "ui/wireDrawing.hpp"

namespace sparkbench {

// The drag data type the palette offers and the canvas accepts: a component type key as text.
inline constexpr const char* COMPONENT_DRAG_TYPE = "application/x-component-type";
// A press on a terminal pulled further than this with the button held draws the wire by
// dragging: it ends where the button is let go.
inline constexpr double DRAG_TO_WIRE_DISTANCE = 8;

class CircuitCanvas : public Gtk::DrawingArea {
 public:
  // `clock` is the window's monotonic clock, which the simulation timer reads.
  CircuitCanvas(CircuitStore& store, MonotonicClock& clock);
  ~CircuitCanvas() override;
  CircuitCanvas(const CircuitCanvas&) = delete;
  CircuitCanvas& operator=(const CircuitCanvas&) = delete;

  // A theme variable ("--canvas-bg") of the current theme, or `fallback` when the theme does not
  // define it.
  Rgba readThemeColour(const std::string& variable, const std::string& fallback) const;
  // The symbol, marker, label and wire colours of the current theme, for parts drawn on
  // `background`.
  CanvasInks themeCanvasInks(const Rgba& background) const;

  // View state, as the user would see it.
  const std::optional<PendingWire>& pendingWire() const { return pendingWire_; }
  const std::optional<std::string>& draggedId() const { return draggedId_; }
  double animationTime() const { return time_; }
  // Whether frames are being drawn for moving current dots or turning motors; a still circuit
  // is drawn only when something about it changes.
  bool animating() const { return tickId_ != 0; }
  // Runs while the canvas is shown.
  SimulationTimer& simulationTimer() { return simulationTimer_; }
  // The last ticks of the active circuit, for time travel: every tick is recorded, and while
  // one of them is viewed the canvas draws its results and the timer pauses.
  HistoryStore& history() { return history_; }
  std::vector<CanvasBanner> banners() const;

  // Adds a part of `type` at the canvas point (snapped and selected by the store); empty and
  // unknown types are ignored. Drops from the palette end here.
  void dropComponent(const std::string& type, double x, double y);

  // Ends a wire being drawn with the mouse; true when there was one.
  bool cancelPendingWire();
  // Drawn over the scene, under the banners, with the theme's canvas inks: what the keyboard
  // shows of a wire being made with the keys.
  using DrawOver = sigc::signal<void(const Cairo::RefPtr<Cairo::Context>&, const CanvasInks&)>;
  DrawOver& signalDrawOver() { return drawOver_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;
  void on_style_updated() override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  void on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                             const Gtk::SelectionData& data, guint info, guint time) override;

 private:
  // The simulation results on show.
  struct Displayed {
    SolveResultPtr solveResult;
    OledFramebufferMap oledFramebuffers;
    RgbActivityMap rgbActivity;
    bool viewingPast = false;
  };
  Displayed displayed() const;
  // What on_draw draws: the circuit, its displayed results and the theme's colours.
  SceneState scene() const;
  // Redraws once, and starts or stops the frame loop as the scene moves or stands still.
  void sceneChanged();

  // Canvas-local point of a pointer event anywhere in the window.
  bool localPoint(double rootX, double rootY, double& x, double& y) const;
  void press(double x, double y);
  void move(double x, double y);
  // The button let go, at this canvas point when it is known.
  void release(std::optional<CanvasPoint> at);
  std::optional<CanvasPoint> pointAt(double rootX, double rootY) const;
  bool onWindowKey(GdkEventKey* event);
  bool onWindowMotion(GdkEventMotion* event);
  bool onWindowRelease(GdkEventButton* event);
  bool onFrame(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void connectWindow();
  void disconnectWindow();

  CircuitStore& store_;
  bool started_ = false;
  std::optional<PendingWire> pendingWire_;
  // Where the wire's terminal was pressed, and whether the pointer has since been pulled away
  // from it with the button held (a wire made by dragging) rather than clicked.
  double wirePressX_ = 0;
  double wirePressY_ = 0;
  bool wireDragged_ = false;
  bool pointerHeld_ = false;
  std::optional<std::string> draggedId_;
  double grabOffsetX_ = 0;
  double grabOffsetY_ = 0;
  EditTransaction dragTransaction_;

  SceneCache cache_;     // the still layers, drawn again only when they change
  CanvasHitIndex hits_;  // what lies under the pointer, without walking every part
  guint tickId_ = 0;
  gint64 firstFrameUs_ = -1;
  double time_ = 0;

  HistoryStore history_;
  SimulationTimer simulationTimer_;
  sigc::connection recordTicks_;
  Subscription followScrub_;
  Subscription followCircuit_;
  Subscription redrawOnChange_;

  DrawOver drawOver_;

  Gtk::Window* window_ = nullptr;
  sigc::connection windowKey_;
  sigc::connection windowMotion_;
  sigc::connection windowRelease_;
};

}  // namespace sparkbench
