#include "ui/workbenchLayout.hpp"

#include <gtkmm/viewport.h>

#include <algorithm>
#include <cmath>

namespace sparkbench {

WorkbenchLayout::WorkbenchLayout(CircuitStore& store, WorkbenchServices& services,
                                 Glib::RefPtr<Gdk::Pixbuf> brandMark)
    : toolbar_(ToolbarServices{store, services.confirmation, services.timers, *this},
               std::move(brandMark)),
      tabStrip_(store, services.confirmation),
      canvas_(store, services.monotonicClock),
      plotPanel_(store, canvas_, plots_),
      inspector_(store, &plots_) {
  root_.get_style_context()->add_class("workbench");

  // A toolbar wider than the window is cut off at the right instead of widening the window.
  // What is cut off stays within reach: the mouse wheel over the toolbar scrolls it sideways,
  // and a button that gets the keyboard focus (Tab) is scrolled into sight.
  toolbarClip_.get_style_context()->add_class("toolbar-clip");
  toolbarClip_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  toolbarClip_.set_shadow_type(Gtk::SHADOW_NONE);
  toolbarClip_.add(toolbar_);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(toolbarClip_.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  toolbar_.set_focus_hadjustment(toolbarClip_.get_hadjustment());
  // "Save" appearing and its note are news at the right end: scrolled into sight.
  // An item is mapped before it has its place, so it is scrolled to once it is placed.
  for (Gtk::Widget* end : {static_cast<Gtk::Widget*>(&toolbar_.saveButton()),
                           static_cast<Gtk::Widget*>(&toolbar_.saveNoteLabel())}) {
    end->signal_map().connect([this, end] { toolbarNews_ = end; });
    end->signal_size_allocate().connect([this, end](Gtk::Allocation&) {
      if (toolbarNews_ != end) return;
      toolbarNews_ = nullptr;
      scrollToolbarTo(*end);
    });
  }
  toolbarClip_.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  toolbarClip_.signal_scroll_event().connect(
      [this](GdkEventScroll* event) { return scrollToolbar(event); }, false);
  root_.pack_start(toolbarClip_, Gtk::PACK_SHRINK);

  root_.pack_start(tabStrip_, Gtk::PACK_SHRINK);

  // Fixed-width columns: set explicitly, so that stretchy content inside cannot widen them.
  palette_.set_size_request(PALETTE_WIDTH, -1);
  palette_.set_hexpand(false);
  inspector_.set_size_request(INSPECTOR_WIDTH, -1);
  inspector_.set_hexpand(false);

  canvasBorder_.set_shadow_type(Gtk::SHADOW_IN);
  canvasBorder_.get_style_context()->add_class("canvas-border");
  canvasBorder_.add(canvas_);
  canvasBorder_.set_halign(Gtk::ALIGN_CENTER);
  canvasBorder_.set_valign(Gtk::ALIGN_CENTER);
  canvasBorder_.set_hexpand(true);
  canvasBorder_.set_vexpand(true);
  canvasFrame_.get_style_context()->add_class("canvas-area");
  canvasFrame_.get_style_context()->add_class("canvas-frame");  // 1.5 rem around the canvas
  canvasFrame_.pack_start(canvasBorder_, Gtk::PACK_EXPAND_WIDGET);
  canvasScroller_.get_style_context()->add_class("canvas-area");
  canvasScroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  // Scroll bars that stay in sight, so a window smaller than the canvas shows it can scroll.
  canvasScroller_.set_overlay_scrolling(false);
  canvasScroller_.set_shadow_type(Gtk::SHADOW_NONE);
  canvasScroller_.add(canvasFrame_);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(canvasScroller_.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
    viewport->get_style_context()->add_class("canvas-area");
  }

  columns_.pack_start(palette_, Gtk::PACK_SHRINK);
  middle_.pack_start(canvasScroller_, Gtk::PACK_EXPAND_WIDGET);
  middle_.pack_start(plotPanel_, Gtk::PACK_SHRINK);
  columns_.pack_start(middle_, Gtk::PACK_EXPAND_WIDGET);
  columns_.pack_start(inspector_, Gtk::PACK_SHRINK);
  root_.pack_start(columns_, Gtk::PACK_EXPAND_WIDGET);

  setContent(root_);
  root_.show_all();
}

Gtk::Requisition WorkbenchLayout::wholeLayoutSize() {
  // The scrolled canvas area asks for little of its own, so the canvas frame inside it is
  // measured instead.
  Gtk::Requisition minimum, canvas, toolbar, tabs;
  canvasFrame_.get_preferred_size(minimum, canvas);
  toolbarClip_.get_preferred_size(minimum, toolbar);
  tabStrip_.get_preferred_size(minimum, tabs);
  // Whatever the clipping row adds around the toolbar's items counts too.
  int itemsMinimum = 0;
  int itemsWidth = 0;
  toolbar_.get_preferred_width(itemsMinimum, itemsWidth);
  const int toolbarWidth = toolbar_.widthWithSaveShown() + std::max(0, toolbar.width - itemsWidth);
  Gtk::Requisition whole;
  whole.width = std::max(PALETTE_WIDTH + canvas.width + INSPECTOR_WIDTH, toolbarWidth);
  whole.height = toolbar.height + tabs.height + canvas.height;
  return whole;
}

void WorkbenchLayout::scrollToolbarTo(Gtk::Widget& item) {
  int x = 0;
  int y = 0;
  if (!item.translate_coordinates(toolbar_, 0, 0, x, y)) return;
  toolbarClip_.get_hadjustment()->clamp_page(x, x + item.get_allocated_width());
}

bool WorkbenchLayout::scrollToolbar(GdkEventScroll* event) {
  // Both wheel directions move the toolbar sideways, a notch about one button's width.
  constexpr double NOTCH = 80;
  double delta = 0;
  switch (event->direction) {
    case GDK_SCROLL_UP:
    case GDK_SCROLL_LEFT:
      delta = -NOTCH;
      break;
    case GDK_SCROLL_DOWN:
    case GDK_SCROLL_RIGHT:
      delta = NOTCH;
      break;
    case GDK_SCROLL_SMOOTH:
      delta =
          (std::abs(event->delta_x) > std::abs(event->delta_y) ? event->delta_x : event->delta_y) *
          NOTCH;
      break;
  }
  Glib::RefPtr<Gtk::Adjustment> adjustment = toolbarClip_.get_hadjustment();
  const double last = adjustment->get_upper() - adjustment->get_page_size();
  if (last <= 0) return false;  // the whole toolbar shows: nothing to scroll
  adjustment->set_value(std::clamp(adjustment->get_value() + delta, 0.0, last));
  return true;
}

}  // namespace sparkbench
