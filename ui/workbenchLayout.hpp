// The single view of the main window: the toolbar, the circuit tab strip, and a row of the
// parts palette, the canvas area and the inspector. Dialogs open as layers over all of it.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/frame.h>
#include <gtkmm/menu.h>
#include <gtkmm/overlay.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/platform.hpp"
#include "lib/circuit/workbenchServices.hpp"
#include "ui/canvasKeyboard.hpp"
#include "ui/circuitCanvas.hpp"
#include "ui/circuitTabs.hpp"
#include "ui/componentPalette.hpp"
#include "ui/dialogLayer.hpp"
#include "ui/plotPanel.hpp"
#include "ui/plotSelection.hpp"
#include "ui/propertiesPanel.hpp"
#include "ui/toolbar.hpp"

namespace sparkbench {

inline constexpr int PALETTE_WIDTH = 192;       // 12 rem
inline constexpr int INSPECTOR_WIDTH = 224;     // 14 rem
inline constexpr int CANVAS_AREA_PADDING = 24;  // 1.5 rem
// How far the palette and the inspector narrow in a window too small for the whole canvas.
inline constexpr int PALETTE_NARROWEST = 168;
inline constexpr int INSPECTOR_NARROWEST = 172;

// The column beside the canvas: as wide as the widest width its panels ask for, never the
// natural width of their text, so a long line wraps instead of taking the canvas's room.
class SideColumn : public Gtk::Box {
 public:
  SideColumn() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {}

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  // The row beside it asks for widths at its height: the same fixed width.
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
};

// A column of the width it is given, whatever its content would like: the palette, and the
// inspector beside the divider. Until the divider is first dragged (`release`), the inspector's
// column asks for exactly its width, so GTK places the divider in the same allocation as the
// rest; once dragged, the divider's position decides.
class SizedColumn : public Gtk::Box {
 public:
  SizedColumn() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {}
  void setWidth(int width);
  void release();

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

 private:
  int width_ = 0;
  bool held_ = true;
};

class WorkbenchLayout : public DialogLayer {
 public:
  WorkbenchLayout(CircuitStore& store, WorkbenchServices& services,
                  Glib::RefPtr<Gdk::Pixbuf> brandMark);
  ~WorkbenchLayout() override;

  Toolbar& toolbar() { return toolbar_; }
  CircuitTabStrip& tabStrip() { return tabStrip_; }
  ComponentPalette& palette() { return palette_; }
  CircuitCanvas& canvas() { return canvas_; }
  Gtk::ScrolledWindow& canvasArea() { return canvasScroller_; }
  PropertiesPanel& inspector() { return inspector_; }
  PlotSelection& plots() { return plots_; }
  PlotPanel& plotPanel() { return plotPanel_; }
  Gtk::Button& plotHideButton() { return plotHide_; }
  CanvasKeyboard& canvasKeyboard() { return keyboard_; }
  // "● Live" at the end of the time-travel banner: shown while a past moment is viewed.
  Gtk::Button& liveButton() { return liveButton_; }

  void presentBeside(Gtk::Widget& panel, std::function<void()> close) override;
  void dismiss(Gtk::Widget& panel) override;
  // The column beside the canvas that holds the open side panels.
  Gtk::Box& sidePanels() { return sidePanels_; }

  // Adds a part of `type` at the centre of the canvas's visible part (or the nearest free grid
  // point there), selected, and gives the canvas the focus: what Enter on a palette tile does.
  void placeAtVisibleCentre(const std::string& type);

  // The smallest size at which everything shows without scrolling: both columns, the whole
  // canvas with its margin and border, the whole toolbar and the tab strip.
  Gtk::Requisition wholeLayoutSize();

  // The clipped row that holds the toolbar; it scrolls sideways when the window is narrower.
  Gtk::ScrolledWindow& toolbarArea() { return toolbarClip_; }
  // "⋯" at the toolbar's right end, shown while some of it is cut off: its menu offers the
  // commands that are out of sight.
  Gtk::Button& moreButton() { return more_; }
  Gtk::Menu* moreMenu() { return moreMenu_.get(); }
  // The divider between the canvas side and the inspector, which the learner can drag to
  // widen the inspector and its sketch editor.
  Gtk::Paned& inspectorDivider() { return divider_; }

 private:
  bool scrollToolbar(GdkEventScroll* event);
  void scrollToolbarTo(Gtk::Widget& item);
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  bool onWindowKey(GdkEventKey* event);
  // F6 and Shift+F6 move the focus between the toolbar, palette, canvas and inspector.
  void cyclePanes(bool backwards);
  void showLiveButton(bool viewingPast);
  void showMoreMenu();
  void updateMoreButton();
  // Narrows the palette and the inspector as far as needed (and allowed) for the canvas to fit
  // the width, and keeps the plot within a quarter of the canvas area's height.
  void fitToWindow(int width, int height);
  void applyFit();
  // The width of the divider's handle between the two sides.
  int dividerHandle() const;

  CircuitStore& store_;
  Gtk::Box root_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box toolbarRow_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::ScrolledWindow toolbarClip_;
  Gtk::Box moreEnd_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Button more_{"\u22ef"};
  std::unique_ptr<Gtk::Menu> moreMenu_;
  Gtk::Widget* toolbarNews_ = nullptr;  // shown at the toolbar's end, to scroll to once placed
  Toolbar toolbar_;
  CircuitTabStrip tabStrip_;
  Gtk::Paned divider_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box columns_{Gtk::ORIENTATION_HORIZONTAL, 0};
  int fittedWidth_ = 0;
  int fittedHeight_ = 0;
  int fittedAreaHeight_ = 0;
  int inspectorWidth_ = INSPECTOR_WIDTH;  // the width wanted: the default or the dragged one
  bool placingDivider_ = false;
  bool draggingDivider_ = false;
  bool fitPending_ = false;
  bool morePending_ = false;
  sigc::connection fitIdle_;
  sigc::connection moreIdle_;
  SizedColumn paletteColumn_;
  ComponentPalette palette_;
  PlotSelection plots_;
  // The canvas area over the plot panel: the plot stays in sight while the canvas scrolls.
  Gtk::Box middle_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::ScrolledWindow canvasScroller_;
  Gtk::Box canvasFrame_{Gtk::ORIENTATION_VERTICAL, 0};
  // Draws the canvas's border and shadow around it and keeps room for them.
  Gtk::Frame canvasBorder_;
  // The canvas with what stands on it: the button that brings the view back to live.
  Gtk::Overlay canvasOverlay_;
  CircuitCanvas canvas_;
  Gtk::Button liveButton_{"\u25cf Live"};
  Subscription followHistory_;
  PlotPanel plotPanel_;
  Gtk::Overlay plotStack_;  // the plot with its "Hide" button
  Gtk::Button plotHide_{"Hide"};
  sigc::connection plotsShown_;
  SideColumn sidePanels_;
  std::vector<std::pair<Gtk::Widget*, std::function<void()>>> sideCloses_;
  SizedColumn inspectorColumn_;
  PropertiesPanel inspector_;
  CanvasKeyboard keyboard_;
  sigc::connection windowKey_;
};

}  // namespace sparkbench
