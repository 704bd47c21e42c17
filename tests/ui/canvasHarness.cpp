/*
 * Builds GDK button, motion and key events by hand and feeds them to GTK's main dispatcher, so
 * widgets handle them as they would real input. The constructor maps the window first, because the
 * senders need its GdkWindow. Each sender fills in an event, attaches the seat's pointer or
 * keyboard and passes it to one dispatch helper, which also runs pending work. A test can
 * therefore check the store right after a call returns.
 */
#include "tests/ui/canvasHarness.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <chrono>
#include <thread>

namespace sparkbench::testing {

namespace {

GdkDevice* pointerDevice(GdkWindow* window) {
  return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
}

// Takes ownership of the event: gtk_main_do_event does not free it, so it is freed here.
void dispatch(GdkEvent* event) {
  gtk_main_do_event(event);
  gdk_event_free(event);
  pumpPending();
}

}  // namespace

CanvasHarness::CanvasHarness() {
  column.pack_start(field, Gtk::PACK_SHRINK);
  column.pack_start(canvas, Gtk::PACK_SHRINK);
  window.add(column);
  window.show_all();
  pumpUntil([&] { return canvas.get_mapped() && canvas.get_window(); });
  pumpPending();
  // Showing a window may give the focus to the text field, which would then receive the keys meant
  // for the canvas.
  window.unset_focus();
}

void CanvasHarness::press(double x, double y, guint button) {
  sendButton(GDK_BUTTON_PRESS, x, y, button, 0);
}

void CanvasHarness::release(double x, double y, guint button) {
  sendButton(GDK_BUTTON_RELEASE, x, y, button, GDK_BUTTON1_MASK);
}

void CanvasHarness::sendButton(GdkEventType type, double x, double y, guint button, guint state) {
  GdkWindow* target = canvas.get_window()->gobj();
  GdkEvent* event = gdk_event_new(type);
  // gdk_event_free drops a reference to the event's window, so the event needs one of its own.
  event->button.window = GDK_WINDOW(g_object_ref(target));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  int originX = 0, originY = 0;
  gdk_window_get_origin(target, &originX, &originY);
  event->button.x = x;
  event->button.y = y;
  event->button.x_root = originX + x;
  event->button.y_root = originY + y;
  event->button.button = button;
  event->button.state = state;
  gdk_event_set_device(event, pointerDevice(target));
  dispatch(event);
}

void CanvasHarness::moveTo(double x, double y, bool buttonHeld) {
  // The target stays the canvas window even for points outside it, as when a held button grabs the
  // pointer; x and y may be negative or exceed its size.
  sendMotion(canvas.get_window()->gobj(), x, y, buttonHeld ? GDK_BUTTON1_MASK : 0);
}

void CanvasHarness::moveOverWindow(double x, double y) {
  sendMotion(window.get_window()->gobj(), x, y, 0);
}

void CanvasHarness::sendMotion(GdkWindow* target, double x, double y, guint state) {
  GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
  event->motion.window = GDK_WINDOW(g_object_ref(target));
  event->motion.send_event = TRUE;
  event->motion.time = GDK_CURRENT_TIME;
  int originX = 0, originY = 0;
  gdk_window_get_origin(target, &originX, &originY);
  event->motion.x = x;
  event->motion.y = y;
  event->motion.x_root = originX + x;
  event->motion.y_root = originY + y;
  event->motion.state = state;
  gdk_event_set_device(event, pointerDevice(target));
  dispatch(event);
}

void CanvasHarness::key(guint keyval, guint modifiers) {
  GdkWindow* target = window.get_window()->gobj();
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(target));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.state = modifiers;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // GTK's key bindings are matched through the hardware keycode, so the first key producing this
  // keyval is looked up. If there is none, the code stays 0.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(target)),
                                        keyval, &keys, &count) &&
      count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  GdkDisplay* display = gdk_window_get_display(target);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  dispatch(event);
}

// Gives nullptr for an id not in the current circuit, for example after its creation was undone.
ComponentPtr CanvasHarness::component(const std::string& id) const {
  for (const ComponentPtr& c : *state().components) {
    if (c->id == id) return c;
  }
  return nullptr;
}

}  // namespace sparkbench::testing
