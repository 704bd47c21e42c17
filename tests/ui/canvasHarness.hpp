// A canvas on a real window, with a text field beside it, driven by synthesized pointer and key
// events that go through GTK's own event dispatch.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <functional>

#include "host/gtkTimers.hpp"
#include "lib/circuit/circuitStore.hpp"
#include "tests/support/fakePlatform.hpp"
#include "tests/support/guiPump.hpp"
#include "ui/circuitCanvas.hpp"

namespace sparkbench::testing {

using guitest::pumpFor;
using guitest::pumpPending;
using guitest::pumpUntil;

struct CanvasHarness {
  FakePlatform platform;
  CircuitStore store{platform.platform()};
  GtkMonotonicClock monotonicClock;
  Gtk::Window window;
  Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Entry field;
  CircuitCanvas canvas{store, monotonicClock};

  CanvasHarness();

  // Canvas-local points.
  void press(double x, double y, guint button = 1);
  void moveTo(double x, double y, bool buttonHeld = true);
  void release(double x, double y, guint button = 1);
  void click(double x, double y) {
    press(x, y);
    release(x, y);
  }
  // A key pressed on the window, with modifiers such as GDK_CONTROL_MASK.
  void key(guint keyval, guint modifiers);
  // A pointer move over the window outside the canvas, at window coordinates.
  void moveOverWindow(double x, double y);

  const CircuitState& state() const { return store.getState(); }
  std::size_t undoSteps() const { return state().past->size(); }
  ComponentPtr component(const std::string& id) const;

 private:
  void sendButton(GdkEventType type, double x, double y, guint button, guint state);
  void sendMotion(GdkWindow* target, double x, double y, guint state);
};

}  // namespace sparkbench::testing
