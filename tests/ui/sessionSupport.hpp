// The program as a test runs it: the real main window and workbench over a real storage file,
// with the host's timers, clock and file dialogs, so a session can be quit and started again.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host/fileDialogs.hpp"
#include "host/gtkTimers.hpp"
#include "host/mainWindow.hpp"
#include "host/resources.hpp"
#include "host/sqliteKeyValueStore.hpp"
#include "host/styleSheet.hpp"
#include "layoutTestSupport.hpp"
#include "ui/projectsDialog.hpp"
#include "ui/settingsDialog.hpp"

namespace sparkbench::testing {

inline std::unique_ptr<SqliteKeyValueStore> openStorage(const std::filesystem::path& file) {
  std::string error;
  auto storage = SqliteKeyValueStore::open(file, error);
  EXPECT_TRUE(storage) << error;
  return storage;
}

// The program as it runs: the main window with the workbench on a real storage file, timers on
// the main loop, and the start-up steps of the host (style sheet, light defaults, the early
// theme step) before the window exists.
struct Session {
  explicit Session(const std::filesystem::path& file) : storage(openStorage(file)) {
    installStyleSheet();
    applyTheme("light");
    runEarlyThemeStep(*storage);
    themes = std::make_unique<WindowThemeApplier>(*storage);
    store = std::make_unique<CircuitStore>(StorePlatform{*storage, timers, clock, *themes});
    window = std::make_unique<MainWindow>(*store, services, loadResourceImage(ICON_32),
                                          loadResourceImage(BRAND_MARK));
    files.setParent(window.get());  // as the host does: file dialogs are modal over the window
    window->show();
    EXPECT_TRUE(pumpUntil(
        [&] { return canvas().get_mapped() && canvas().get_allocated_width() == CANVAS_WIDTH; }));
    pumpFor(50);
  }
  ~Session() {
    window.reset();
    pumpFor(20);
    applyTheme("light");  // the theme is the process's; later tests start from the defaults
  }

  Toolbar& toolbar() { return window->workbench().toolbar(); }
  CircuitCanvas& canvas() { return window->workbench().canvas(); }
  const Settings& settings() const { return store->getState().settings; }

  SettingsDialog& openSettings() {
    Gtk::Button* button = toolbar().dialogButton(ToolbarDialog::Settings);
    EXPECT_NE(button, nullptr);
    if (button != nullptr) button->clicked();
    EXPECT_TRUE(pumpUntil([&] { return dialog() != nullptr && dialog()->get_mapped(); }));
    pumpFor(20);
    return *dialog();
  }
  SettingsDialog* dialog() {
    return findNamed<SettingsDialog>(window->workbench(), "settings-dialog");
  }

  // Opens "My Projects" with a real click on its toolbar button.
  ProjectsDialog& openProjects() {
    Gtk::Button* button = toolbar().dialogButton(ToolbarDialog::Projects);
    EXPECT_NE(button, nullptr);
    if (button != nullptr) clickAt(centreOf(*button));
    EXPECT_TRUE(pumpUntil([&] { return projects() != nullptr && projects()->get_mapped(); }));
    pumpFor(20);
    return *projects();
  }
  ProjectsDialog* projects() {
    return findNamed<ProjectsDialog>(window->workbench(), "projects-dialog");
  }

  std::unique_ptr<SqliteKeyValueStore> storage;
  GtkTimerScheduler timers;
  SystemClock clock;
  StillClock monotonicClock;
  GtkFileDialogs files;
  ScriptedConfirmation confirmation;
  UnansweredRequests requests;
  WorkbenchServices services{*storage, timers, clock,        monotonicClock,
                             files,    files,  confirmation, requests};
  std::unique_ptr<WindowThemeApplier> themes;
  std::unique_ptr<CircuitStore> store;
  std::unique_ptr<MainWindow> window;
};

}  // namespace sparkbench::testing
