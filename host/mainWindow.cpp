/*
 * Builds the main window around the workbench and works out how large it opens. The constructor
 * first gives the toolbar and the inspector factories for their dialogs and sections, then puts
 * the workbench and the theme widget into one overlay, and measures the layout last. That
 * measurement and the monitor's work area go through initialWindowSize to become the default size.
 * The storage banner is added separately by watchStorage. The factories keep references to the
 * circuit store, the services and this window's members, so the store and services must outlive
 * the window.
 */
#include "host/mainWindow.hpp"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>

#include <algorithm>
#include <memory>

#include "assistant/assistantChatDialog.hpp"
#include "assistant/challengeDialog.hpp"
#include "assistant/codeReviewSection.hpp"
#include "assistant/diagnosisFooter.hpp"
#include "assistant/narrationDialog.hpp"
#include "assistant/photoImportDialog.hpp"
#include "learn/learnDialog.hpp"
#include "ui/diagnosticsDialog.hpp"
#include "ui/projectsDialog.hpp"
#include "ui/settingsDialog.hpp"
#include "ui/timeTravelDialog.hpp"

namespace sparkbench {
namespace {

// The work area of the monitor the window will most likely open on: the primary one, or the
// first when none is marked primary.
std::optional<WindowSize> workAreaOf(const Glib::RefPtr<Gdk::Screen>& screen) {
  // Each step can come back empty, and none is an error: the caller then gets no work area and
  // leaves the size unclamped.
  if (!screen) return std::nullopt;
  Glib::RefPtr<Gdk::Display> display = screen->get_display();
  if (!display) return std::nullopt;
  Glib::RefPtr<Gdk::Monitor> monitor = display->get_primary_monitor();
  if (!monitor && display->get_n_monitors() > 0) monitor = display->get_monitor(0);
  if (!monitor) return std::nullopt;
  Gdk::Rectangle area;
  monitor->get_workarea(area);
  // An empty area counts as unknown. Passed on, it would make initialWindowSize clamp the window
  // to zero.
  if (area.get_width() <= 0 || area.get_height() <= 0) return std::nullopt;
  return WindowSize{area.get_width(), area.get_height()};
}

}  // namespace

// The minimum is applied before the work area, so a small screen wins over the minimum. A layout
// of 1500 x 700 is first raised to 1500 x 800; on a work area of 1366 x 768 it then opens at 1366
// x 768.
WindowSize initialWindowSize(WindowSize layout, std::optional<WindowSize> workArea) {
  WindowSize size{std::max(layout.width, WINDOW_WIDTH), std::max(layout.height, WINDOW_HEIGHT)};
  if (!workArea) return size;
  return WindowSize{std::min(size.width, workArea->width), std::min(size.height, workArea->height)};
}

MainWindow::MainWindow(CircuitStore& store, WorkbenchServices& services,
                       Glib::RefPtr<Gdk::Pixbuf> icon, Glib::RefPtr<Gdk::Pixbuf> brandMark,
                       std::string apiBaseUrl)
    : services_(services),
      assistantApi_(services.requests, std::move(apiBaseUrl)),
      assistant_(assistantApi_),
      themeInit_(services.storage),
      workbench_(store, services, std::move(brandMark)) {
  set_title(WINDOW_TITLE);
  set_icon(icon);
  get_style_context()->add_class("sparkbench-main");
  Toolbar& toolbar = workbench_.toolbar();
  // A button is given a factory, not a finished dialog: each run builds a new dialog and hands it
  // the close callback it was called with.
  toolbar.addDialogButton(
      ToolbarDialog::Projects, "My Projects", [&store, &services](std::function<void()> close) {
        return std::make_unique<ProjectsDialog>(store, services, std::move(close));
      });
  toolbar.addDialogButton(ToolbarDialog::Settings, "Settings",
                          [&store](std::function<void()> close) {
                            return std::make_unique<SettingsDialog>(store, std::move(close));
                          });
  toolbar.addDialogButton(
      ToolbarDialog::Diagnostics, "Diagnostics", [this, &store](std::function<void()> close) {
        auto dialog = std::make_unique<DiagnosticsDialog>(store, std::move(close));
        // The footer lives inside the dialog, so the dialog outlives it.
        DiagnosticsDialog* shown = dialog.get();
        dialog->setFooter(std::make_unique<DiagnosisFooter>(assistant_, store,
                                                            [shown] { return shown->findings(); }));
        return dialog;
      });
  toolbar.addDialogButton(
      ToolbarDialog::Assistant, "AI Assistant", [this, &store](std::function<void()> close) {
        return std::make_unique<AssistantChatDialog>(assistant_, store, std::move(close));
      });
  // The section is built for the board id passed in at the call, so nothing about a particular
  // board is captured here.
  workbench_.inspector().setBoardSectionFactory(
      [this, &store](const std::string& boardId) -> std::unique_ptr<Gtk::Widget> {
        return std::make_unique<CodeReviewSection>(assistant_, store, boardId);
      });
  toolbar.addDialogButton(
      ToolbarDialog::Challenge, "Challenge", [this, &store](std::function<void()> close) {
        return std::make_unique<ChallengeDialog>(assistantApi_, store, std::move(close));
      });
  toolbar.addDialogButton(
      ToolbarDialog::Narration, "Live Narration",
      [this, &store](std::function<void()> close) {
        return std::make_unique<NarrationDialog>(assistantApi_, store, services_.monotonicClock,
                                                 std::move(close));
      },
      DialogPlacement::Beside);
  toolbar.addDialogButton(ToolbarDialog::PhotoImport, PHOTO_IMPORT_TITLE,
                          [this, &store](std::function<void()> close) {
                            return std::make_unique<PhotoImportDialog>(
                                assistantApi_, store, services_.fileInput, std::move(close));
                          });
  // "Check my circuit" judges the circuit on the canvas at the moment it is pressed.
  // The course stands beside the canvas, so a lesson's circuit is built with the lesson in
  // sight; the lesson chosen last is shown again at the next opening.
  toolbar.addDialogButton(
      ToolbarDialog::Learn, "Learn",
      [&storage = services.storage, &store,
       chosen = std::make_shared<std::string>()](std::function<void()> close) {
        // The string behind `chosen` is made once, when the button is registered, and every dialog
        // built here shares it. Creating it inside the factory would forget the lesson each time
        // the dialog closes.
        return std::make_unique<LearnDialog>(
            storage, std::move(close),
            [&store] {
              // The state is fetched inside the callback. Captured outside it, the check would
              // judge the circuit as it was when the dialog opened.
              const CircuitState& state = store.getState();
              return Circuit{state.components, state.wires};
            },
            chosen);
      },
      DialogPlacement::Beside);
  // The history belongs to the canvas inside workbench_, a member of this window, so the reference
  // holds for as long as the workbench does.
  toolbar.addDialogButton(ToolbarDialog::TimeTravel, "Time Travel",
                          [&history = workbench_.canvas().history()](std::function<void()> close) {
                            return std::make_unique<TimeTravelDialog>(history, std::move(close));
                          });
  // Packed from the end so that the banner, packed from the start much later, still lands above
  // the workbench.
  column_.pack_end(workbench_, Gtk::PACK_EXPAND_WIDGET);
  root_.add(column_);
  // Invisible, but mapped with the window so that it sees the first showing.
  themeInit_.set_halign(Gtk::ALIGN_START);
  themeInit_.set_valign(Gtk::ALIGN_START);
  root_.add_overlay(themeInit_);
  // Lets pointer events through to the workbench underneath the overlay child.
  root_.set_overlay_pass_through(themeInit_, true);
  add(root_);
  // Shows the contents only; the window itself stays hidden until it is shown by its owner.
  root_.show_all();
  // Measured once the workbench is in the window, so its style sheet applies.
  const Gtk::Requisition whole = workbench_.wholeLayoutSize();
  const WindowSize size =
      initialWindowSize(WindowSize{whole.width, whole.height}, workAreaOf(get_screen()));
  // Only a starting size: the user can still resize the window.
  set_default_size(size.width, size.height);
}

// Makes the banner, so storageBanner() gives null until this has been called. The banner keeps
// references to both arguments, which must outlive it. It comes after the constructor's show_all
// and decides for itself when to be visible.
void MainWindow::watchStorage(CircuitStore& store, PendingWriteStore& storage) {
  storageBanner_ = std::make_unique<StorageBanner>(store, storage);
  // Takes just its own height; the workbench gets the rest of the column.
  column_.pack_start(*storageBanner_, Gtk::PACK_SHRINK);
}

}  // namespace sparkbench
