// The one main window: "Sparkbench", 1280 x 800, decorated and resizable, placed by the window
// manager, with the workbench in it. It accepts no file drops of its own, so drags inside the
// window reach the workbench unchanged.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/overlay.h>

#include "lib/circuit/workbenchServices.hpp"
#include "ui/theme.hpp"
#include "ui/workbenchLayout.hpp"

namespace sparkbench {

inline constexpr const char* WINDOW_TITLE = "Sparkbench";
inline constexpr int WINDOW_WIDTH = 1280;
inline constexpr int WINDOW_HEIGHT = 800;

class MainWindow : public Gtk::ApplicationWindow {
 public:
  MainWindow(CircuitStore& store, WorkbenchServices& services, Glib::RefPtr<Gdk::Pixbuf> icon,
             Glib::RefPtr<Gdk::Pixbuf> brandMark);

  WorkbenchLayout& workbench() { return workbench_; }
  WorkbenchServices& services() { return services_; }

 private:
  WorkbenchServices& services_;
  Gtk::Overlay root_;
  ThemeInit themeInit_;
  WorkbenchLayout workbench_;  // its dialogs are layers over the whole of it
};

}  // namespace sparkbench
