// The one main window: "Sparkbench", decorated and resizable, placed by the window manager,
// with the workbench in it. It opens just large enough to show the whole workbench when the
// screen has room, otherwise as large as the screen's work area. It accepts no file drops of
// its own, so drags inside the window reach the workbench unchanged.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <optional>

#include "assistant/client/assistantStore.hpp"
#include "host/storageBanner.hpp"
#include "lib/circuit/workbenchServices.hpp"
#include "ui/theme.hpp"
#include "ui/workbenchLayout.hpp"

namespace sparkbench {

inline constexpr const char* WINDOW_TITLE = "Sparkbench";
// The window is never opened smaller than this when the work area has room for it.
inline constexpr int WINDOW_WIDTH = 1280;
inline constexpr int WINDOW_HEIGHT = 800;

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// The size the window opens at: what the layout needs, at least WINDOW_WIDTH x WINDOW_HEIGHT,
// and no larger than the work area (the screen less panels and docks) when that is known.
WindowSize initialWindowSize(WindowSize layout, std::optional<WindowSize> workArea);

class MainWindow : public Gtk::ApplicationWindow {
 public:
  // The assistant service is reached at `apiBaseUrl` (the build's API_BASE_URL unless a test
  // points it elsewhere).
  MainWindow(CircuitStore& store, WorkbenchServices& services, Glib::RefPtr<Gdk::Pixbuf> icon,
             Glib::RefPtr<Gdk::Pixbuf> brandMark, std::string apiBaseUrl = defaultApiBaseUrl());

  WorkbenchLayout& workbench() { return workbench_; }
  WorkbenchServices& services() { return services_; }
  AssistantStore& assistant() { return assistant_; }

  // Shows above the workbench when the work in `storage` is not being kept (StorageBanner).
  void watchStorage(CircuitStore& store, PendingWriteStore& storage);
  StorageBanner* storageBanner() { return storageBanner_.get(); }

 private:
  WorkbenchServices& services_;
  // Before the workbench: its dialogs and panels use the assistant store to the end.
  AssistantApi assistantApi_;
  AssistantStore assistant_;
  Gtk::Overlay root_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  ThemeInit themeInit_;
  WorkbenchLayout workbench_;  // its dialogs are layers over the whole of it
  std::unique_ptr<StorageBanner> storageBanner_;
};

}  // namespace sparkbench
