#include "ui/workbenchLayout.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrollbar.h>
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

void SizedColumn::setWidth(int width) {
  if (width == width_) return;
  width_ = width;
  queue_resize();
}

void SizedColumn::release() {
  if (!held_) return;
  held_ = false;
  queue_resize();
}

void SizedColumn::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  if (held_) minimum = std::max(minimum, width_);
  natural = std::max(minimum, width_);
}

void SizedColumn::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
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
  toolbarRow_.get_style_context()->add_class("toolbar-row");
  toolbarRow_.pack_start(toolbarClip_, Gtk::PACK_EXPAND_WIDGET);
  more_.get_style_context()->add_class("toolbar-button");
  more_.get_style_context()->add_class("toolbar-more");
  more_.set_valign(Gtk::ALIGN_CENTER);
  more_.get_accessible()->set_name("More tools");
  more_.set_tooltip_text("More tools");
  more_.set_no_show_all(true);
  more_.signal_clicked().connect([this] { showMoreMenu(); });
  moreEnd_.get_style_context()->add_class("toolbar");
  moreEnd_.get_style_context()->add_class("toolbar-end");
  moreEnd_.set_no_show_all(true);
  moreEnd_.pack_start(more_, Gtk::PACK_SHRINK);
  toolbarRow_.pack_start(moreEnd_, Gtk::PACK_SHRINK);
  // Decided after the allocation that changed the toolbar's room: showing the button inside it
  // would take the room from under the allocation under way.
  toolbarClip_.get_hadjustment()->signal_changed().connect([this] {
    if (morePending_) return;
    morePending_ = true;
    moreIdle_ = Glib::signal_idle().connect([this] {
      morePending_ = false;
      updateMoreButton();
      return false;
    });
  });
  root_.pack_start(toolbarRow_, Gtk::PACK_SHRINK);

  root_.pack_start(tabStrip_, Gtk::PACK_SHRINK);

  // Fixed-width columns: set explicitly, so that stretchy content inside cannot widen them.
  palette_.set_size_request(PALETTE_NARROWEST, -1);
  palette_.set_hexpand(false);
  // The divider sets the inspector's width; this is as narrow as it gets.
  inspector_.set_size_request(INSPECTOR_NARROWEST, -1);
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

  paletteColumn_.setWidth(PALETTE_WIDTH);
  paletteColumn_.pack_start(palette_, Gtk::PACK_EXPAND_WIDGET);
  columns_.pack_start(paletteColumn_, Gtk::PACK_SHRINK);
  middle_.pack_start(canvasScroller_, Gtk::PACK_EXPAND_WIDGET);
  plotHide_.get_style_context()->add_class("toolbar-button");
  plotHide_.get_style_context()->add_class("plot-hide");
  plotHide_.get_accessible()->set_name("Hide the plot");
  plotHide_.set_halign(Gtk::ALIGN_END);
  plotHide_.set_valign(Gtk::ALIGN_START);
  plotHide_.set_margin_top(1);
  plotHide_.set_margin_end(4);
  plotHide_.set_no_show_all(true);
  // Hiding the plot takes every part off it; each part's "Plot" toggle brings it back.
  plotHide_.signal_clicked().connect(
      [this] { plots_.retain([](const std::string&) { return false; }); });
  plotHide_.set_visible(!plots_.ids().empty());
  plotsShown_ =
      plots_.signalChanged().connect([this] { plotHide_.set_visible(!plots_.ids().empty()); });
  plotStack_.add(plotPanel_);
  plotStack_.add_overlay(plotHide_);
  middle_.pack_start(plotStack_, Gtk::PACK_SHRINK);
  columns_.pack_start(middle_, Gtk::PACK_EXPAND_WIDGET);
  sidePanels_.get_style_context()->add_class("side-panels");
  sidePanels_.set_no_show_all(true);
  // A panel's stretchy content must not take width from the canvas.
  sidePanels_.set_hexpand(false);
  columns_.pack_start(sidePanels_, Gtk::PACK_SHRINK);
  // The inspector sits behind a divider the learner can drag; it keeps its width when the
  // window is resized, the canvas side takes the difference.
  divider_.get_style_context()->add_class("inspector-divider");
  divider_.pack1(columns_, true, false);
  inspectorColumn_.setWidth(INSPECTOR_WIDTH);
  inspectorColumn_.pack_start(inspector_, Gtk::PACK_EXPAND_WIDGET);
  divider_.pack2(inspectorColumn_, false, false);
  divider_.set_wide_handle(false);
  root_.pack_start(divider_, Gtk::PACK_EXPAND_WIDGET);
  root_.signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
    fitToWindow(allocation.get_width(), allocation.get_height());
  });
  canvasScroller_.signal_size_allocate().connect(
      [this](Gtk::Allocation&) { fitToWindow(fittedWidth_, fittedHeight_); });
  // A drag of the divider is the learner's choice of width, kept from then on.
  // Only a drag of the handle counts: the divider also moves by itself when the window is
  // resized.
  divider_.signal_button_press_event().connect(
      [this](GdkEventButton*) {
        draggingDivider_ = true;
        if (!divider_.property_position_set()) divider_.set_position(divider_.get_position());
        inspectorColumn_.release();
        return false;
      },
      false);
  divider_.signal_button_release_event().connect(
      [this](GdkEventButton*) {
        draggingDivider_ = false;
        return false;
      },
      false);
  divider_.property_position().signal_changed().connect([this] {
    if (placingDivider_ || !draggingDivider_) return;
    const int width = divider_.get_allocated_width() - divider_.get_position() - dividerHandle();
    if (width > 0) inspectorWidth_ = width;
  });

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
  fitIdle_.disconnect();
  moreIdle_.disconnect();
  plotsShown_.disconnect();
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

int WorkbenchLayout::dividerHandle() const {
  if (!columns_.get_mapped() || !inspectorColumn_.get_mapped()) return 1;
  return std::max(0, divider_.get_allocated_width() - columns_.get_allocated_width() -
                         inspectorColumn_.get_allocated_width());
}

void WorkbenchLayout::fitToWindow(int width, int height) {
  // The canvas area's height counts too: a vertical scroll bar takes width from it.
  const int areaHeight = canvasScroller_.get_allocated_height();
  if (width <= 1 ||
      (width == fittedWidth_ && height == fittedHeight_ && areaHeight == fittedAreaHeight_)) {
    return;
  }
  fittedWidth_ = width;
  fittedHeight_ = height;
  fittedAreaHeight_ = areaHeight;
  // Sizes are set once this allocation is over: setting them inside it would be lost.
  if (!fitPending_) {
    fitPending_ = true;
    fitIdle_ = Glib::signal_idle().connect([this] {
      fitPending_ = false;
      applyFit();
      return false;
    });
  }
}

void WorkbenchLayout::applyFit() {
  int minimum = 0;
  int canvasWidth = 0;
  canvasFrame_.get_preferred_width(minimum, canvasWidth);
  int canvasHeight = 0;
  canvasFrame_.get_preferred_height(minimum, canvasHeight);
  const int sideWidth = sidePanels_.get_visible() ? sidePanels_.get_allocated_width() : 0;
  // A canvas taller than its area takes a vertical scroll bar, which takes width too.
  int scrollBar = 0;
  if (canvasScroller_.get_allocated_height() < canvasHeight) {
    int natural = 0;
    canvasScroller_.get_vscrollbar()->get_preferred_width(scrollBar, natural);
  }
  const int room = fittedWidth_ - canvasWidth - sideWidth - scrollBar - dividerHandle();
  int palette = PALETTE_WIDTH;
  int inspector = std::max(inspectorWidth_, INSPECTOR_NARROWEST);
  int deficit = palette + inspector - room;
  auto narrow = [&deficit](int& column, int narrowest, int share) {
    const int cut = std::clamp(std::min(deficit, share), 0, std::max(0, column - narrowest));
    column -= cut;
    deficit -= cut;
  };
  if (deficit > 0) {
    narrow(palette, PALETTE_NARROWEST, (deficit + 1) / 2);
    narrow(inspector, INSPECTOR_NARROWEST, deficit);
    narrow(palette, PALETTE_NARROWEST, deficit);
  }
  // Where even the narrowest columns leave the canvas scrolling, they keep their widths:
  // narrower columns would only cost their text room.
  if (deficit > 0) {
    palette = PALETTE_WIDTH;
    inspector = std::max(inspectorWidth_, INSPECTOR_NARROWEST);
  }
  paletteColumn_.setWidth(palette);
  if (!divider_.property_position_set()) {
    inspectorColumn_.setWidth(inspector);
  } else {
    placingDivider_ = true;
    divider_.set_position(std::max(0, fittedWidth_ - inspector - dividerHandle()));
    placingDivider_ = false;
  }
  // The plot takes at most a quarter of the canvas area under the toolbar and the tabs.
  const int middleHeight = middle_.get_allocated_height();
  if (middleHeight > 1) {
    plotPanel_.set_size_request(-1, std::min(PLOT_PANEL_HEIGHT, middleHeight / 4));
  }
}

void WorkbenchLayout::updateMoreButton() {
  Glib::RefPtr<Gtk::Adjustment> sideways = toolbarClip_.get_hadjustment();
  const bool cut = sideways->get_upper() > sideways->get_page_size() + 0.5;
  // Shown while the toolbar is cut off; hidden again once the toolbar fits without it.
  if (cut && !more_.get_visible()) {
    more_.show();
    moreEnd_.show();
  }
  if (!cut && more_.get_visible()) {
    int minimum = 0;
    int natural = 0;
    moreEnd_.get_preferred_width(minimum, natural);
    if (sideways->get_upper() <= sideways->get_page_size() - natural) {
      more_.hide();
      moreEnd_.hide();
    }
  }
}

void WorkbenchLayout::showMoreMenu() {
  moreMenu_ = std::make_unique<Gtk::Menu>();
  moreMenu_->get_style_context()->add_class("toolbar-more-menu");
  const double shownFrom = toolbarClip_.get_hadjustment()->get_value();
  const double shownTo = shownFrom + toolbarClip_.get_allocated_width();
  for (Gtk::Button* button : toolbar_.commandButtons()) {
    if (!button->get_visible()) continue;
    int x = 0;
    int y = 0;
    if (!button->translate_coordinates(toolbar_, 0, 0, x, y)) continue;
    // Only what the toolbar does not show whole.
    if (x >= shownFrom && x + button->get_allocated_width() <= shownTo) continue;
    auto* item = Gtk::manage(new Gtk::MenuItem(button->get_label()));
    item->set_sensitive(button->is_sensitive());
    item->signal_activate().connect([button] { button->clicked(); });
    moreMenu_->append(*item);
  }
  moreMenu_->show_all();
  moreMenu_->popup_at_widget(&more_, Gdk::GRAVITY_SOUTH_EAST, Gdk::GRAVITY_NORTH_EAST, nullptr);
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
