/*
 * Draws the plot as a widget that keeps no samples of its own: each draw builds a new model from
 * the history, the circuit and the selection. The three watches set up in the constructor only
 * queue redraws, switch the visibility or drop ids from the selection. A click takes the opposite
 * path, from a position to a time to a snapshot index, and hands that index to the history store.
 */
#include "ui/plotPanel.hpp"

#include "lib/simulation/circuitStep.hpp"

namespace sparkbench {

PlotPanel::PlotPanel(CircuitStore& store, CircuitCanvas& canvas, PlotSelection& plots)
    : store_(store), canvas_(canvas), plots_(plots) {
  get_style_context()->add_class("plot-panel");
  set_name("plot-panel");
  get_accessible()->set_name("Plot over time");
  set_size_request(-1, PLOT_PANEL_HEIGHT);
  add_events(Gdk::BUTTON_PRESS_MASK);
  // Keeps a show_all() on a parent from revealing the panel while nothing is plotted; only
  // set_visible decides.
  set_no_show_all(true);
  set_visible(!plots_.ids().empty());

  plotsWatch_ = plots_.signalChanged().connect([this] {
    set_visible(!plots_.ids().empty());
    queue_draw();
  });
  // Every recorded tick and every scrub moves the plot; nothing is drawn while it is hidden.
  historyWatch_ = canvas_.history().subscribe([this](const HistoryState&, const HistoryState&) {
    if (get_visible()) queue_draw();
  });
  storeWatch_ = store_.subscribe(
      [this](const CircuitState& next, const CircuitState& previous) { follow(next, previous); });
}

// The watches' callbacks capture `this`, so they are ended before the members they use are
// destroyed.
PlotPanel::~PlotPanel() {
  storeWatch_.reset();
  historyWatch_.reset();
  plotsWatch_.disconnect();
}

void PlotPanel::follow(const CircuitState& next, const CircuitState& previous) {
  if (next.components != previous.components) {
    // A part that left the circuit (deleted, undone, another circuit shown) leaves the plot.
    plots_.retain([&](const std::string& id) {
      return std::any_of(next.components->begin(), next.components->end(),
                         [&](const ComponentPtr& part) { return part->id == id; });
    });
  }
  // The speed counts here because spanMs() depends on it, and with it the scale of the time axis.
  const bool redraw = next.components != previous.components || next.wires != previous.wires ||
                      next.settings.simSpeed != previous.settings.simSpeed;
  if (redraw && get_visible()) queue_draw();
}

// Rebuilds the graph only when the store's lists differ from those it was built from. The
// reference stays valid, but a later call may replace what it refers to.
const Graph& PlotPanel::graph() {
  const CircuitState& state = store_.getState();
  if (state.components != graphComponents_ || state.wires != graphWires_) {
    graphComponents_ = state.components;
    graphWires_ = state.wires;
    graph_ = buildGraph(Circuit{graphComponents_, graphWires_});
  }
  return graph_;
}

double PlotPanel::spanMs() const {
  const auto period = SIM_SPEED_INTERVALS.find(store_.getState().settings.simSpeed);
  // A speed missing from the table counts as 100 ms per tick.
  const double periodMs = period != SIM_SPEED_INTERVALS.end() ? period->second : 100;
  return periodMs * static_cast<double>(SNAPSHOT_LIMIT);
}

PlotModel PlotPanel::currentModel() {
  const HistoryState& history = canvas_.history().getState();
  return buildPlotModel(*history.snapshots, history.scrubIndex, graph(), plots_.ids(), spanMs());
}

bool PlotPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  PlotInks inks;
  inks.background = canvas_.readThemeColour("--canvas-bg", "#ffffff");
  inks.grid = canvas_.readThemeColour("--grid-line", "#e5e7eb");
  inks.text = canvas_.readThemeColour("--value-label", "#6b7280");
  inks.marker = canvas_.readThemeColour("--symbol-ink", "#1f2937");
  inks.parts = {canvas_.readThemeColour("--plot-part-1", "#2563eb"),
                canvas_.readThemeColour("--plot-part-2", "#d97706"),
                canvas_.readThemeColour("--plot-part-3", "#059669")};
  drawPlot(cr, currentModel(), get_allocated_width(), get_allocated_height(), inks);
  return true;
}

bool PlotPanel::on_button_press_event(GdkEventButton* event) {
  HistoryStore& history = canvas_.history();
  const std::vector<SnapshotPtr>& snapshots = *history.getState().snapshots;
  // With fewer than two snapshots there is no moment to choose between, and the click is simply
  // taken.
  if (snapshots.size() < 2) return true;
  const PlotArea area = plotArea(get_allocated_width(), get_allocated_height());
  const double tMs = plotTimeOfX(area, spanMs(), snapshots.back()->tMs, event->x);
  // A time before the first or after the last snapshot gives that end one, so a click beside the
  // samples still selects something.
  history.setScrubIndex(nearestSnapshot(snapshots, tMs));
  return true;
}

}  // namespace sparkbench
