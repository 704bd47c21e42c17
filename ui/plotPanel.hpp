// The plot panel under the canvas: the chosen parts' readings over the time-travel history,
// redrawn with every recorded tick. A click pauses the canvas on the tick nearest the clicked
// time, as the Time Travel dialog's slider does; the panel shows only while a part is plotted.
#pragma once

#include <gtkmm/drawingarea.h>

#include "lib/circuit/circuitStore.hpp"
#include "lib/simulation/netlist.hpp"
#include "ui/circuitCanvas.hpp"
#include "ui/plotModel.hpp"
#include "ui/plotSelection.hpp"

namespace sparkbench {

inline constexpr int PLOT_PANEL_HEIGHT = 176;  // 11 rem: three lanes and the time axis

class PlotPanel : public Gtk::DrawingArea {
 public:
  PlotPanel(CircuitStore& store, CircuitCanvas& canvas, PlotSelection& plots);
  ~PlotPanel() override;

  // What the panel draws now (for tests).
  PlotModel currentModel();
  // The width the plot spans: the whole history at the current speed.
  double spanMs() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;

 private:
  const Graph& graph();
  void follow(const CircuitState& next, const CircuitState& previous);

  CircuitStore& store_;
  CircuitCanvas& canvas_;
  PlotSelection& plots_;
  // The graph of the drawn lists, built again only when they change.
  ComponentList graphComponents_;
  WireList graphWires_;
  Graph graph_;
  Subscription storeWatch_;
  Subscription historyWatch_;
  sigc::connection plotsWatch_;
};

}  // namespace sparkbench
