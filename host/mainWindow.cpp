#include "host/mainWindow.hpp"

#include <memory>

#include "learn/learnDialog.hpp"
#include "ui/settingsDialog.hpp"

namespace sparkbench {

MainWindow::MainWindow(CircuitStore& store, WorkbenchServices& services,
                       Glib::RefPtr<Gdk::Pixbuf> icon, Glib::RefPtr<Gdk::Pixbuf> brandMark)
    : services_(services),
      themeInit_(services.storage),
      workbench_(store, services, std::move(brandMark)) {
  set_title(WINDOW_TITLE);
  set_default_size(WINDOW_WIDTH, WINDOW_HEIGHT);
  set_icon(icon);
  get_style_context()->add_class("sparkbench-main");
  Toolbar& toolbar = workbench_.toolbar();
  toolbar.addDialogButton(ToolbarDialog::Settings, "Settings",
                          [&store](std::function<void()> close) {
                            return std::make_unique<SettingsDialog>(store, std::move(close));
                          });
  toolbar.addDialogButton(ToolbarDialog::Learn, "Learn",
                          [&storage = services.storage](std::function<void()> close) {
                            return std::make_unique<LearnDialog>(storage, std::move(close));
                          });
  root_.add(workbench_);
  // Invisible, but mapped with the window so that it sees the first showing.
  themeInit_.set_halign(Gtk::ALIGN_START);
  themeInit_.set_valign(Gtk::ALIGN_START);
  root_.add_overlay(themeInit_);
  root_.set_overlay_pass_through(themeInit_, true);
  add(root_);
  root_.show_all();
}

}  // namespace sparkbench
