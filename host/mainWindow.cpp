#include "host/mainWindow.hpp"

namespace sparkbench {

MainWindow::MainWindow(KeyValueStore& store, Glib::RefPtr<Gdk::Pixbuf> icon,
                       Glib::RefPtr<Gdk::Pixbuf> brandMark)
    : themeInit_(store), frame_(std::move(brandMark)) {
  set_title(WINDOW_TITLE);
  set_default_size(WINDOW_WIDTH, WINDOW_HEIGHT);
  set_icon(icon);
  get_style_context()->add_class("sparkbench-main");
  root_.pack_start(themeInit_, Gtk::PACK_SHRINK);
  root_.pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);
  add(root_);
  root_.show_all();
}

}  // namespace sparkbench
