#include "ui/dialogPanel.hpp"

#include <glibmm/main.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace sparkbench {

DialogPanel::DialogPanel(int width, double maxWindowShare)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, DIALOG_PANEL_GAP),
      width_(width),
      maxWindowShare_(maxWindowShare) {
  get_style_context()->add_class("dialog-panel");
}

DialogPanel::~DialogPanel() {
  windowResized_.disconnect();
  pendingResize_.disconnect();
}

Gtk::SizeRequestMode DialogPanel::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

// The width is fixed: wrapped text inside must not widen the panel.
void DialogPanel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = width_;
}

int DialogPanel::heightLimit() const {
  const Gtk::Widget* toplevel = get_toplevel();
  if (!toplevel || !toplevel->get_is_toplevel()) return -1;
  return static_cast<int>(maxWindowShare_ * toplevel->get_allocated_height());
}

void DialogPanel::get_preferred_height_vfunc(int& minimum, int& natural) const {
  get_preferred_height_for_width_vfunc(width_, minimum, natural);
}

void DialogPanel::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                       int& natural) const {
  Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
  // Asking for less than the content's natural height makes the box shrink its scrolling part.
  const int limit = heightLimit();
  if (limit > 0) natural = std::max(minimum, std::min(natural, limit));
}

void DialogPanel::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Box::on_hierarchy_changed(previousToplevel);
  windowResized_.disconnect();
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window) return;
  // Sizes are measured once and kept; a new window height must measure the panel again.
  windowResized_ = window->signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
    if (allocation.get_height() == lastWindowHeight_) return;
    lastWindowHeight_ = allocation.get_height();
    // Not inside the window's own allocation: measure again once it is done, before the next
    // frame (an idle callback would wait while the window is busy redrawing).
    pendingResize_.disconnect();
    pendingResize_ = Glib::signal_idle().connect(
        [this] {
          queue_resize();
          return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
  });
}

PanelScroller::PanelScroller() {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
}

// A scrolled window asks for a constant size by default, so it would never be asked for its
// height at a given width.
Gtk::SizeRequestMode PanelScroller::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void PanelScroller::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                         int& natural) const {
  Gtk::ScrolledWindow::get_preferred_height_for_width_vfunc(width, minimum, natural);
  // The stock measure takes the content's height without a width, one line per wrapped label,
  // and a viewport passes the width on no better; so the content inside it is asked directly.
  const Gtk::Widget* content = get_child();
  if (const auto* viewport = dynamic_cast<const Gtk::Viewport*>(content)) {
    content = viewport->get_child();
  }
  if (!content) return;
  int contentMinimum = 0;
  int contentNatural = 0;
  content->get_preferred_height_for_width(width, contentMinimum, contentNatural);
  // Content shorter than the scroll bar's own minimum needs no scroll bar: no empty space under it.
  minimum = std::min(minimum, contentNatural);
  natural = std::max(minimum, contentNatural);
}

void buildDialogHeader(Gtk::Box& header, Gtk::Label& title, Gtk::Button& closeButton,
                       std::function<void()> close) {
  title.get_style_context()->add_class("dialog-title");
  title.set_xalign(0);
  closeButton.get_style_context()->add_class("dialog-close");
  closeButton.set_relief(Gtk::RELIEF_NONE);
  closeButton.signal_clicked().connect([close = std::move(close)] {
    if (close) close();
  });
  header.pack_start(title, Gtk::PACK_EXPAND_WIDGET);
  header.pack_end(closeButton, Gtk::PACK_SHRINK);
}

}  // namespace sparkbench
