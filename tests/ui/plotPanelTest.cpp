// The plot of a blinking LED in the whole window: the inspector's "Plot" toggle brings the
// panel under the canvas with the LED's square wave, and a click on the plot pauses the canvas
// on the tick under the pointer.
#include <gdkmm/pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm/togglebutton.h>

#include <cmath>

#include "host/gtkTimers.hpp"
#include "host/mainWindow.hpp"
#include "host/resources.hpp"
#include "host/styleSheet.hpp"
#include "layoutTestSupport.hpp"
#include "simulation/tickCircuitBuilder.hpp"
#include "ui/theme.hpp"

namespace sparkbench {
namespace {

using testing::pumpEvents;
using testing::pumpUntil;

// The default sketch with shorter delays, so a few seconds show several edges.
const std::string QUICK_BLINK =
    "void setup() {\n  pinMode(D13, OUTPUT);\n}\n\nvoid loop() {\n  digitalWrite(D13, HIGH);\n"
    "  delay(400);\n  digitalWrite(D13, LOW);\n  delay(400);\n}\n";

class PlotPanelWindow : public ::testing::Test, public testing::WorkbenchFixture {
 protected:
  PlotPanelWindow() {
    installStyleSheet();
    applyTheme("light");
    window = std::make_unique<MainWindow>(store, liveServices, loadResourceImage(ICON_32),
                                          loadResourceImage(BRAND_MARK));
    window->show();
    EXPECT_TRUE(pumpUntil([&] { return layout().canvas().get_mapped(); }));
  }

  WorkbenchLayout& layout() { return window->workbench(); }
  const HistoryState& history() { return layout().canvas().history().getState(); }

  GtkMonotonicClock realClock;
  WorkbenchServices liveServices{platform.storage, platform.time, platform.time,
                                 realClock,        files,         files,
                                 confirmation,     requests};
  std::unique_ptr<MainWindow> window;
};

// Columns of the panel's pixels in which the colour runs down at least `rows` rows.
int tallColumns(const Glib::RefPtr<Gdk::Pixbuf>& shot, const Rgba& colour, int rows) {
  const int channels = shot->get_n_channels();
  int columns = 0;
  for (int x = 0; x < shot->get_width(); ++x) {
    int run = 0;
    for (int y = 0; y < shot->get_height(); ++y) {
      const guint8* p = shot->get_pixels() + y * shot->get_rowstride() + x * channels;
      const bool match = std::abs(p[0] - colour.r * 255) < 40 &&
                         std::abs(p[1] - colour.g * 255) < 40 &&
                         std::abs(p[2] - colour.b * 255) < 40;
      run += match ? 1 : 0;
    }
    if (run >= rows) ++columns;
  }
  return columns;
}

TEST_F(PlotPanelWindow, PlotTheBlinkingLedAndClickAPastEdge) {
  testing::BlinkCircuit blink(QUICK_BLINK);
  store.importCircuit(blink.builder.components(), blink.builder.wires());
  store.selectComponent(blink.led->id);
  pumpEvents();
  PlotPanel& panel = layout().plotPanel();
  EXPECT_FALSE(panel.get_visible());

  auto* toggle = testing::findNamed<Gtk::ToggleButton>(layout().inspector(), "plot-toggle");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->get_label(), "Plot");
  testing::clickAt(testing::centreOf(*toggle));
  ASSERT_TRUE(pumpUntil([&] { return toggle->get_active(); }));
  EXPECT_EQ(layout().plots().ids(), std::vector<std::string>{blink.led->id});
  ASSERT_TRUE(pumpUntil([&] { return panel.get_mapped() && panel.get_allocated_height() > 0; }));
  EXPECT_EQ(panel.get_allocated_height(), PLOT_PANEL_HEIGHT);

  // Two lit phases: at least four edges between 0 and 1.5 / 230 A.
  ASSERT_TRUE(pumpUntil([&] { return history().snapshots->size() >= 24; }, 10000));
  PlotModel model = panel.currentModel();
  ASSERT_EQ(model.parts.size(), 1u);
  const PlotReadings& current = model.parts[0].current;
  std::vector<std::size_t> edges;
  for (std::size_t i = 1; i < current.size(); ++i) {
    const bool lit = current[i] && *current[i] > 0.003;
    const bool wasLit = current[i - 1] && *current[i - 1] > 0.003;
    if (lit != wasLit) edges.push_back(i);
  }
  ASSERT_GE(edges.size(), 4u);

  // On screen: the edges are tall strokes of the lane's colour.
  pumpEvents();
  const int width = panel.get_allocated_width();
  const Glib::RefPtr<Gdk::Pixbuf> shot = Gdk::Pixbuf::create(
      Glib::RefPtr<Gdk::Window>(panel.get_window()), 0, 0, width, PLOT_PANEL_HEIGHT);
  ASSERT_TRUE(shot);
  EXPECT_GE(tallColumns(shot, plotPartColour(0), PLOT_PANEL_HEIGHT / 2), 4);

  // Click the second edge: the canvas pauses on the tick nearest to that time.
  model = panel.currentModel();
  const double edgeMs = model.tMs[edges[1]];
  const PlotArea area = plotArea(width, PLOT_PANEL_HEIGHT);
  const double x = plotXOfTime(area, panel.spanMs(), model.tMs.back(), edgeMs);
  testing::clickAt(testing::onScreen(panel, int(std::lround(x)), PLOT_PANEL_HEIGHT / 2));
  ASSERT_TRUE(pumpUntil([&] { return history().scrubIndex.has_value(); }));
  const Snapshot* viewed = history().viewedSnapshot();
  ASSERT_NE(viewed, nullptr);
  // The pointer lands within a tick of the edge, and the ticks that ran while xdotool moved the
  // pointer shifted the plot by a few pixels at most.
  EXPECT_NEAR(viewed->tMs, edgeMs, 400);
  EXPECT_TRUE(layout().canvas().simulationTimer().paused());
  // Paused: ticks the timer would have run in the next 300 ms, whenever they are dispatched,
  // record nothing.
  const std::size_t paused = history().snapshots->size();
  guitest::pumpPastTimers(300);
  EXPECT_EQ(history().snapshots->size(), paused);
  EXPECT_EQ(panel.currentModel().scrubTMs, viewed->tMs);

  // Turning the toggle off hides the panel again.
  toggle->clicked();
  pumpEvents();
  EXPECT_FALSE(panel.get_visible());
  EXPECT_TRUE(layout().plots().ids().empty());
}

// Three parts at most: a fourth waits until one of them is turned off; a deleted part leaves.
TEST_F(PlotPanelWindow, AtMostThreePartsAndDeletedPartsLeave) {
  testing::BlinkCircuit blink;
  ComponentPtr extra = blink.builder.add("resistor", {{"resistance", 220}});
  store.importCircuit(blink.builder.components(), blink.builder.wires());
  PlotSelection& plots = layout().plots();
  for (const ComponentPtr& part : {blink.board, blink.resistor, blink.led}) {
    EXPECT_TRUE(plots.set(part->id, true));
  }
  store.selectComponent(extra->id);
  pumpEvents();
  auto* toggle = testing::findNamed<Gtk::ToggleButton>(layout().inspector(), "plot-toggle");
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->get_sensitive());
  EXPECT_FALSE(plots.set(extra->id, true));
  plots.set(blink.led->id, false);
  EXPECT_TRUE(toggle->get_sensitive());
  toggle->clicked();
  EXPECT_TRUE(plots.contains(extra->id));

  store.deleteComponent(blink.resistor->id);
  pumpEvents();
  EXPECT_EQ(plots.ids(), (std::vector<std::string>{blink.board->id, extra->id}));
}

}  // namespace
}  // namespace sparkbench
