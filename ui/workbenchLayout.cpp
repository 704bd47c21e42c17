#include "ui/workbenchLayout.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "lib/circuit/grid.hpp"
#include "lib/records/catalogue.hpp"

namespace sparkbench {

void SideColumn::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int width = 0;
  for (const Gtk::Widget* child : get_children()) {
    int requested = 0;
    int height = 0;
    child->get_size_request(requested, height);
    if (requested <= 0) {
      int natural = 0;
      child->get_preferred_width(requested, natural);
    }
    width = std::max(width, requested);
  }
  // The border and padding the style sheet gives the column come on top.
  Gtk::Border padding = get_style_context()->get_padding(get_state_flags());
  Gtk::Border border = get_style_context()->get_border(get_state_flags());
  minimum = natural =
      width + padding.get_left() + padding.get_right() + border.get_left() + border.get_right();
}

void SideColumn::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

WorkbenchLayout::WorkbenchLayout(CircuitStore& store, WorkbenchServices& services,
                                 Glib::RefPtr<Gdk::Pixbuf> brandMark)
    : store_(store),
      toolbar_(ToolbarServices{store, services.confirmation, services.timers, *this},
               std::move(brandMark)),
      tabStrip_(store, services.confirmation),
      canvas_(store, services.monotonicClock),
      plotPanel_(store, canvas_, plots_),
      inspector_(store, &plots_),
      keyboard_(store, services.confirmation) {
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
  canvasOverlay_.add(canvas_);
  liveButton_.get_style_context()->add_class("banner-live");
  liveButton_.set_halign(Gtk::ALIGN_START);
  liveButton_.set_valign(Gtk::ALIGN_START);
  liveButton_.set_no_show_all(true);
  liveButton_.signal_clicked().connect([this] {
    canvas_.history().setScrubIndex(std::nullopt);
    canvas_.grab_focus();  // the button goes away; the keyboard stays on the canvas
  });
  canvasOverlay_.add_overlay(liveButton_);
  inspector_.followHistory(canvas_.history());
  followHistory_ =
      canvas_.history().subscribe([this](const HistoryState& next, const HistoryState& previous) {
        if (next.scrubIndex.has_value() != previous.scrubIndex.has_value()) {
          showLiveButton(next.viewedSnapshot() != nullptr);
        }
      });
  canvasBorder_.add(canvasOverlay_);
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
  sidePanels_.get_style_context()->add_class("side-panels");
  sidePanels_.set_no_show_all(true);
  // A panel's stretchy content must not take width from the canvas.
  sidePanels_.set_hexpand(false);
  columns_.pack_start(sidePanels_, Gtk::PACK_SHRINK);
  columns_.pack_start(inspector_, Gtk::PACK_SHRINK);
  root_.pack_start(columns_, Gtk::PACK_EXPAND_WIDGET);

  // The keyboard's way of building: tiles place parts, the focused canvas edits them.
  palette_.signalPlace().connect([this](const std::string& type) { placeAtVisibleCentre(type); });
  canvas_.signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (!keyboard_.keyPressed(event->keyval, static_cast<GdkModifierType>(event->state))) {
          return false;
        }
        canvas_.queue_draw();
        return true;
      },
      false);
  canvas_.signalDrawOver().connect([this](const Cairo::RefPtr<Cairo::Context>& cr,
                                          const CanvasInks& inks) { keyboard_.draw(cr, inks); });
  // The canvas draws no focus of its own: its border shows the focus ring.
  canvas_.signal_focus_in_event().connect([this](GdkEventFocus*) {
    canvasBorder_.get_style_context()->add_class("focused");
    return false;
  });
  canvas_.signal_focus_out_event().connect([this](GdkEventFocus*) {
    canvasBorder_.get_style_context()->remove_class("focused");
    return false;
  });

  setContent(root_);
  root_.show_all();
}

WorkbenchLayout::~WorkbenchLayout() {
  // The side panels belong to their openers, which go after this column does.
  for (Gtk::Widget* panel : sidePanels_.get_children()) sidePanels_.remove(*panel);
  followHistory_.reset();
  windowKey_.disconnect();
}

void WorkbenchLayout::presentBeside(Gtk::Widget& panel, std::function<void()> close) {
  sideCloses_.emplace_back(&panel, std::move(close));
  // Nothing is covered, so nothing is made insensitive; the panel's own "Close" closes it.
  panel.get_style_context()->add_class("side-panel");
  panel.set_halign(Gtk::ALIGN_FILL);
  panel.set_valign(Gtk::ALIGN_FILL);
  sidePanels_.pack_start(panel, Gtk::PACK_EXPAND_WIDGET);
  panel.show();
  sidePanels_.show();
  panel.child_focus(Gtk::DIR_TAB_FORWARD);
}

void WorkbenchLayout::dismiss(Gtk::Widget& panel) {
  if (panel.get_parent() != &sidePanels_) {
    DialogLayer::dismiss(panel);
    return;
  }
  sidePanels_.remove(panel);
  std::erase_if(sideCloses_, [&](const auto& entry) { return entry.first == &panel; });
  if (sidePanels_.get_children().empty()) sidePanels_.hide();
}

void WorkbenchLayout::showLiveButton(bool viewingPast) {
  if (!viewingPast) {
    liveButton_.hide();
    return;
  }
  // Just right of the banner's box, as tall as it and on the same line.
  constexpr int GAP = 4;
  const CanvasBanner banner = canvasBanners(true, SolveResult{})[0];
  const BannerBox box = bannerBox(banner, CANVAS_WIDTH);
  liveButton_.set_margin_start(static_cast<int>(std::round(box.left + box.width)) + GAP);
  liveButton_.set_margin_top(static_cast<int>(std::round(box.top)));
  liveButton_.set_size_request(-1, static_cast<int>(std::round(box.height)));
  liveButton_.show();
}

void WorkbenchLayout::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  DialogLayer::on_hierarchy_changed(previousToplevel);
  windowKey_.disconnect();
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window) return;
  windowKey_ = window->signal_key_press_event().connect(
      sigc::mem_fun(*this, &WorkbenchLayout::onWindowKey), false);
}

bool WorkbenchLayout::onWindowKey(GdkEventKey* event) {
  const guint modifiers = GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK;
  if ((event->state & modifiers) != 0) return false;
  if (event->keyval == GDK_KEY_Escape) {
    // The topmost dialog first; with none open, a wire being drawn.
    if (closeTopmost()) return true;
    // In a panel beside the canvas, Escape closes that panel.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    for (const auto& [panel, close] : sideCloses_) {
      if (focus && (focus == panel || focus->is_ancestor(*panel)) && close) {
        std::function<void()> closing = close;
        closing();
        return true;
      }
    }
    const bool cancelled = keyboard_.cancelWire() | canvas_.cancelPendingWire();
    if (cancelled) canvas_.queue_draw();
    return cancelled;
  }
  if (event->keyval == GDK_KEY_F6) {
    if (openCount() > 0) return false;
    cyclePanes((event->state & GDK_SHIFT_MASK) != 0);
    return true;
  }
  return false;
}

void WorkbenchLayout::cyclePanes(bool backwards) {
  enum Pane { ToolbarPane, PalettePane, CanvasPane, InspectorPane, PANE_COUNT };
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  auto within = [window](Gtk::Widget& pane) {
    Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    return focus && (focus == &pane || focus->is_ancestor(pane));
  };
  int current = -1;
  if (within(toolbarClip_)) current = ToolbarPane;
  if (within(palette_)) current = PalettePane;
  if (within(canvas_)) current = CanvasPane;
  if (within(inspector_)) current = InspectorPane;
  // From anywhere else (the tab strip, no focus) F6 starts at the palette.
  int next = current < 0 ? (backwards ? ToolbarPane : PalettePane)
                         : (current + (backwards ? PANE_COUNT - 1 : 1)) % PANE_COUNT;
  for (int tries = 0; tries < PANE_COUNT; ++tries) {
    switch (next) {
      case ToolbarPane:
        if (toolbar_.child_focus(Gtk::DIR_TAB_FORWARD)) return;
        break;
      case PalettePane:
        palette_.focusTile();
        if (within(palette_)) return;
        break;
      case CanvasPane:
        canvas_.grab_focus();
        return;
      case InspectorPane:
        if (inspector_.child_focus(Gtk::DIR_TAB_FORWARD)) return;
        break;
    }
    next = (next + (backwards ? PANE_COUNT - 1 : 1)) % PANE_COUNT;
  }
}

void WorkbenchLayout::placeAtVisibleCentre(const std::string& type) {
  // The middle of what the canvas area shows, in canvas pixels.
  double x = CANVAS_WIDTH / 2.0;
  double y = CANVAS_HEIGHT / 2.0;
  int canvasX = 0;
  int canvasY = 0;
  if (canvas_.get_mapped() && canvas_.translate_coordinates(canvasFrame_, 0, 0, canvasX, canvasY)) {
    Glib::RefPtr<Gtk::Adjustment> h = canvasScroller_.get_hadjustment();
    Glib::RefPtr<Gtk::Adjustment> v = canvasScroller_.get_vadjustment();
    x = h->get_value() + h->get_page_size() / 2 - canvasX;
    y = v->get_value() + v->get_page_size() / 2 - canvasY;
  }
  x = std::clamp(snapToGrid(x), 0.0, static_cast<double>(CANVAS_WIDTH));
  y = std::clamp(snapToGrid(y), 0.0, static_cast<double>(CANVAS_HEIGHT));
  // A second part placed the same way does not land on the first: the nearest grid point,
  // two steps apart, where no part has its centre.
  const auto& components = *store_.getState().components;
  auto taken = [&](double px, double py) {
    return std::any_of(components.begin(), components.end(), [&](const ComponentPtr& c) {
      return std::abs(c->x - px) < 2 * GRID_SIZE && std::abs(c->y - py) < 2 * GRID_SIZE;
    });
  };
  constexpr int RINGS = 6;
  double bestX = x;
  double bestY = y;
  bool found = !taken(x, y);
  for (int ring = 1; ring <= RINGS && !found; ++ring) {
    for (int dy = -ring; dy <= ring && !found; ++dy) {
      for (int dx = -ring; dx <= ring && !found; ++dx) {
        if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
        const double px = x + dx * 2 * GRID_SIZE;
        const double py = y + dy * 2 * GRID_SIZE;
        if (px < 0 || py < 0 || px > CANVAS_WIDTH || py > CANVAS_HEIGHT || taken(px, py)) continue;
        bestX = px;
        bestY = py;
        found = true;
      }
    }
  }
  canvas_.dropComponent(type, bestX, bestY);
  canvas_.grab_focus();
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
