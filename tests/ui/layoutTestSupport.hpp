// Shared helpers of the workbench view tests: a store on the in-memory platform, a scripted
// confirmation box, main-loop pumping and finding widgets the way a user would (by their text).
#pragma once

#include <gtk/gtk.h>
#include <gtkmm/bin.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/widget.h>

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

}  // namespace sparkbench::testing
