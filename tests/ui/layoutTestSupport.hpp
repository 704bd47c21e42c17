// Shared helpers of the workbench view tests: a store on the in-memory platform, a scripted
// confirmation box, main-loop pumping and finding widgets the way a user would (by their text).
#pragma once

#include <glibmm/main.h>
#include <glibmm/spawn.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/bin.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/workbenchServices.hpp"
#include "support/fakePlatform.hpp"
#include "tests/support/guiPump.hpp"

namespace sparkbench::testing {

using guitest::pumpFor;
using guitest::pumpPending;
using guitest::pumpUntil;

inline void pumpEvents() {
  pumpPending();
}

class ScriptedConfirmation : public ConfirmationBox {
 public:
  bool confirm(const std::string& message) override {
    questions.push_back(message);
    return answer;
  }
  bool answer = true;
  std::vector<std::string> questions;
};

// A circuit store with its projects loaded, as the workbench has it after start-up.
struct StoreFixture {
  StoreFixture() { store.initProjects(); }
  FakePlatform platform;
  CircuitStore store{platform.platform()};
};

// Desktop services the views under test do not reach: no files, no network, a still clock.
class NoFiles : public FileInput, public FileOutput {
 public:
  void chooseFile(const std::string&, const FileTypeFilter&, FileReadMode,
                  std::function<void(FileChoice)> done) override {
    done(FileChoice{});
  }
  void saveTextFile(const std::string&, const std::string&, const std::string&,
                    std::function<void(FileSaveOutcome)> done) override {
    done(FileSaveOutcome{});
  }
};

class StillClock : public MonotonicClock {
 public:
  double monotonicMs() override { return 0; }
};

class UnansweredRequests : public RequestBridge {
 public:
  RequestId send(HttpRequest, std::function<void(HttpOutcome)>) override { return ++lastId; }
  void cancel(RequestId) override {}
  RequestId lastId = 0;
};

// The store plus every service of the workbench, on the in-memory platform.
struct WorkbenchFixture : StoreFixture {
  ScriptedConfirmation confirmation;
  NoFiles files;
  StillClock monotonicClock;
  UnansweredRequests requests;
  WorkbenchServices services{platform.storage, platform.time, platform.time,
                             monotonicClock,   files,         files,
                             confirmation,     requests};
};

inline void collect(Gtk::Widget& widget, std::vector<Gtk::Widget*>& out) {
  out.push_back(&widget);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) collect(*child, out);
  }
}

inline std::vector<Gtk::Widget*> descendants(Gtk::Widget& root) {
  std::vector<Gtk::Widget*> all;
  collect(root, all);
  return all;
}

template <class W = Gtk::Widget>
W* findNamed(Gtk::Widget& root, const std::string& name) {
  for (Gtk::Widget* widget : descendants(root)) {
    if (widget->get_name() == name) return dynamic_cast<W*>(widget);
  }
  return nullptr;
}

// A widget counts as visible when it and all its ancestors up to `root` are.
inline bool shownWithin(Gtk::Widget& root, Gtk::Widget& widget) {
  for (Gtk::Widget* w = &widget; w != nullptr; w = w->get_parent()) {
    if (!w->get_visible()) return false;
    if (w == &root) return true;
  }
  return true;
}

inline Gtk::Label* findLabel(Gtk::Widget& root, const std::string& text) {
  for (Gtk::Widget* widget : descendants(root)) {
    auto* label = dynamic_cast<Gtk::Label*>(widget);
    if (label && label->get_text() == text && shownWithin(root, *label)) return label;
  }
  return nullptr;
}

inline Gtk::Button* findButton(Gtk::Widget& root, const std::string& text) {
  for (Gtk::Widget* widget : descendants(root)) {
    auto* button = dynamic_cast<Gtk::Button*>(widget);
    if (button && button->get_label() == text && shownWithin(root, *button)) return button;
  }
  return nullptr;
}

// The texts of all visible labels under root, in tree order.
inline std::vector<std::string> visibleTexts(Gtk::Widget& root) {
  std::vector<std::string> texts;
  for (Gtk::Widget* widget : descendants(root)) {
    auto* label = dynamic_cast<Gtk::Label*>(widget);
    if (label && shownWithin(root, *label)) texts.push_back(label->get_text());
  }
  return texts;
}

// What a focus change tells a widget when the user moves to another field.
inline void sendFocusOut(Gtk::Widget& widget) {
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.type = GDK_FOCUS_CHANGE;
  event->focus_change.in = FALSE;
  if (GdkWindow* window = widget.get_window() ? widget.get_window()->gobj() : nullptr) {
    event->focus_change.window = GDK_WINDOW(g_object_ref(window));
  }
  gtk_widget_send_focus_change(widget.gobj(), event);
  gdk_event_free(event);
}

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// Where a point of a widget is on the screen.
inline ScreenPoint onScreen(Gtk::Widget& widget, int x, int y) {
  Gtk::Widget* top = widget.get_toplevel();
  int inWindowX = 0;
  int inWindowY = 0;
  widget.translate_coordinates(*top, x, y, inWindowX, inWindowY);
  int originX = 0;
  int originY = 0;
  top->get_window()->get_origin(originX, originY);
  return {originX + inWindowX, originY + inWindowY};
}

inline ScreenPoint centreOf(Gtk::Widget& widget) {
  return onScreen(widget, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2);
}

// Runs xdotool with these words (real X input through XTEST) while the main loop keeps going,
// so the program under test sees the events as they come.
inline void runXdotool(const std::vector<std::string>& words) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), words.begin(), words.end());
  GPid pid = 0;
  Glib::spawn_async("", argv, Glib::SPAWN_SEARCH_PATH | Glib::SPAWN_DO_NOT_REAP_CHILD,
                    Glib::SlotSpawnChildSetup(), &pid);
  bool finished = false;
  int status = -1;
  Glib::signal_child_watch().connect(
      [&](GPid, int childStatus) {
        status = childStatus;
        finished = true;
      },
      pid);
  ASSERT_TRUE(pumpUntil([&] { return finished; }, 30000));
  Glib::spawn_close_pid(pid);
  ASSERT_EQ(status, 0) << "xdotool failed";
}

// A click of the left button at the point, with a short pause for the pointer to arrive.
inline void clickAt(ScreenPoint point) {
  runXdotool({"mousemove", std::to_string(point.x), std::to_string(point.y), "sleep", "0.05",
              "click", "1"});
}

}  // namespace sparkbench::testing
