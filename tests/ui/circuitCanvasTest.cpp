#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include "lib/records/catalogue.hpp"
#include "tests/ui/canvasHarness.hpp"
#include "ui/editTransaction.hpp"
#include "ui/theme.hpp"

namespace sparkbench {
namespace {

using testing::CanvasHarness;

TEST(CircuitCanvas, StartsTheDocumentWhenShown) {
  CanvasHarness h;
  EXPECT_TRUE(h.state().activeProjectId.has_value());
  EXPECT_FALSE(h.state().projects->empty());
  // initSettings runs after initProjects and applies the stored theme.
  EXPECT_FALSE(h.platform.themes.applied.empty());
  EXPECT_EQ(h.canvas.get_allocated_width(), CANVAS_WIDTH);
  EXPECT_EQ(h.canvas.get_allocated_height(), CANVAS_HEIGHT);
}

// Frames are drawn one after another only while current dots move; a still circuit asks for
// none, so an idle window costs nothing.
TEST(CircuitCanvas, TheFrameLoopRunsOnlyWhileCurrentFlows) {
  CanvasHarness h;
  testing::pumpFor(200);
  EXPECT_FALSE(h.canvas.animating());
  EXPECT_EQ(h.canvas.animationTime(), 0);

  const std::string battery = h.store.addComponent("battery", 200, 200);
  const std::string resistor = h.store.addComponent("resistor", 400, 200);
  h.store.addWire(h.component(battery)->terminals[1].id, h.component(resistor)->terminals[0].id);
  h.store.addWire(h.component(resistor)->terminals[1].id, h.component(battery)->terminals[0].id);
  EXPECT_TRUE(testing::pumpUntil([&] { return h.canvas.animationTime() > 0.05; }));
  EXPECT_TRUE(h.canvas.animating());

  h.store.undo();  // the loop is open again: no current, no frames
  EXPECT_TRUE(testing::pumpUntil([&] { return !h.canvas.animating(); }));
  const double stopped = h.canvas.animationTime();
  testing::pumpFor(200);
  EXPECT_EQ(h.canvas.animationTime(), stopped);
}

TEST(CircuitCanvas, DropAddsThePartSnappedAndSelected) {
  CanvasHarness h;
  h.canvas.dropComponent("battery", 213, 97);
  ASSERT_EQ(h.state().components->size(), 1u);
  const ComponentPtr& battery = h.state().components->front();
  EXPECT_EQ(battery->type, "battery");
  EXPECT_EQ(battery->x, 200);
  EXPECT_EQ(battery->y, 80);
  EXPECT_EQ(h.state().selectedId, battery->id);

  // Empty or unknown drag texts add nothing.
  h.canvas.dropComponent("", 300, 300);
  h.canvas.dropComponent("flux-capacitor", 300, 300);
  EXPECT_EQ(h.state().components->size(), 1u);
}

TEST(CircuitCanvas, PressSelectsTheTopMostPartAndEmptyCanvasClearsTheSelection) {
  CanvasHarness h;
  const std::string below = h.store.addComponent("resistor", 200, 200);
  const std::string above = h.store.addComponent("lightbulb", 200, 200);
  h.store.selectComponent(std::nullopt);

  h.click(205, 190);
  EXPECT_EQ(h.state().selectedId, above);
  h.click(600, 500);
  EXPECT_EQ(h.state().selectedId, std::nullopt);
  // Any button counts.
  h.press(205, 215, 3);
  h.release(205, 215, 3);
  EXPECT_EQ(h.state().selectedId, above);
  EXPECT_NE(below, above);
}

TEST(CircuitCanvas, DraggingAPartIsOneUndoStepAndSnapsToTheGrid) {
  CanvasHarness h;
  const std::string id = h.store.addComponent("resistor", 200, 200);
  const std::size_t before = h.undoSteps();

  // A press and release without a move records nothing.
  h.click(205, 195);
  EXPECT_EQ(h.undoSteps(), before);

  // Grabbed 5 px right of and 5 px above the centre; 120 px to the right is three grid steps.
  h.press(205, 195);
  for (double x = 215; x <= 325; x += 10) h.moveTo(x, 195);
  h.release(325, 195);
  EXPECT_EQ(h.component(id)->x, 320);
  EXPECT_EQ(h.component(id)->y, 200);
  EXPECT_EQ(h.component(id)->terminals[0].x, 280);
  EXPECT_EQ(h.undoSteps(), before + 1);
  EXPECT_EQ(h.canvas.draggedId(), std::nullopt);

  h.key(GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_EQ(h.component(id)->x, 200);

  // Between grid points the centre goes to the nearest one, an exact half step to the larger.
  h.press(200, 200);
  h.moveTo(219, 200);
  EXPECT_EQ(h.component(id)->x, 200);
  h.moveTo(220, 221);
  EXPECT_EQ(h.component(id)->x, 240);
  EXPECT_EQ(h.component(id)->y, 240);
  // Moves and releases outside the canvas still belong to the drag.
  h.moveTo(1100, 221);
  EXPECT_EQ(h.component(id)->x, CANVAS_WIDTH - 40);  // its whole body still on the canvas
  h.release(1100, 221);
  EXPECT_EQ(h.undoSteps(), before + 1);
}

TEST(CircuitCanvas, APartDraggedOrDroppedPastAnEdgeStaysWhollyOnTheCanvas) {
  // A battery's body is 80 by 40: its centre stops on the last grid point that keeps all of it
  // on the 960 by 640 canvas.
  struct Case {
    const char* name;
    double toX, toY;          // where the pointer ends, canvas-local
    double centreX, centreY;  // where the part's centre ends
  };
  const Case cases[] = {
      {"past the right edge", 1500, 320, 920, 320}, {"past the bottom edge", 400, 900, 400, 600},
      {"past the left edge", -400, 320, 40, 320},   {"past the top edge", 400, -250, 400, 40},
      {"past a corner", 2000, 2000, 920, 600},      {"to the edge itself", 958, 320, 920, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CanvasHarness h;
    const std::string id = h.store.addComponent("battery", 400, 320);
    h.press(400, 320);
    // A drag in several steps, as a hand would move; the last steps lie outside the canvas.
    for (int step = 1; step <= 4; ++step) {
      h.moveTo(400 + (c.toX - 400) * step / 4, 320 + (c.toY - 320) * step / 4);
    }
    h.release(c.toX, c.toY);
    EXPECT_EQ(h.component(id)->x, c.centreX);
    EXPECT_EQ(h.component(id)->y, c.centreY);
    // It can be grabbed where it is and brought back.
    h.press(c.centreX, c.centreY);
    h.moveTo(400, 320);
    h.release(400, 320);
    EXPECT_EQ(h.component(id)->x, 400);
    EXPECT_EQ(h.component(id)->y, 320);
  }

  // Dropped past an edge: the board's 140 by 320 body fits from (80, 160), the LED's from 40.
  CanvasHarness h;
  h.canvas.dropComponent("led", 2000, -50);
  EXPECT_EQ(h.state().components->back()->x, 920);
  EXPECT_EQ(h.state().components->back()->y, 40);
  h.canvas.dropComponent("esp32", -30, 700);
  const ComponentPtr board = h.state().components->back();
  EXPECT_EQ(board->x, 80);
  EXPECT_EQ(board->y, 480);
  const Bounds box = componentBounds(*board);
  EXPECT_GE(box.left, 0);
  EXPECT_LE(box.top + box.height, CANVAS_HEIGHT);
}

// An inspector field keeps the focus while the user works on the canvas; the canvas's clicks
// and drags must not close the field's transaction, only the one of a drag of its own.
TEST(CircuitCanvas, ReleasesEndOnlyTheTransactionOfTheCanvasOwnDrag) {
  CanvasHarness h;
  const std::string id = h.store.addComponent("resistor", 200, 200);
  {
    EditTransaction typing(h.store);
    typing.begin();
    h.click(205, 195);
    h.click(600, 500);
    h.press(205, 195);
    h.moveTo(325, 195);
    h.release(325, 195);
    EXPECT_TRUE(h.store.inTransaction());
    EXPECT_EQ(h.component(id)->x, 320);
  }
  EXPECT_FALSE(h.store.inTransaction());
  const std::size_t before = h.undoSteps();
  h.press(325, 195);
  h.moveTo(405, 195);
  EXPECT_TRUE(h.store.inTransaction());
  h.release(405, 195);
  EXPECT_FALSE(h.store.inTransaction());
  EXPECT_EQ(h.undoSteps(), before + 1);
}

TEST(CircuitCanvas, DrawingAWireSnapsToOtherTerminalsAndEndsWithTheNextPress) {
  CanvasHarness h;
  const std::string battery = h.store.addComponent("battery", 200, 200);    // terminals 160, 240
  const std::string resistor = h.store.addComponent("resistor", 400, 200);  // terminals 360, 440
  h.store.selectComponent(resistor);
  const std::string start = h.component(battery)->terminals[1].id;
  const std::string end = h.component(resistor)->terminals[0].id;

  h.press(242, 201);
  h.release(242, 201);
  ASSERT_TRUE(h.canvas.pendingWire());
  EXPECT_EQ(h.canvas.pendingWire()->from.id, start);
  EXPECT_EQ(h.state().selectedId, resistor);

  struct Case {
    const char* name;
    double x, y;
    double expectedX, expectedY;
  };
  const Case moves[] = {
      {"follows the pointer", 300, 250, 300, 250},
      {"snaps within 8 px of a terminal", 365, 204, 360, 200},
      {"9 px away it does not", 369, 200, 369, 200},
      {"never snaps to its own start", 243, 203, 243, 203},
  };
  for (const Case& c : moves) {
    SCOPED_TRACE(c.name);
    h.moveTo(c.x, c.y, false);
    EXPECT_EQ(h.canvas.pendingWire()->toX, c.expectedX);
    EXPECT_EQ(h.canvas.pendingWire()->toY, c.expectedY);
  }
  // Over the rest of the window the preview keeps following.
  h.moveOverWindow(10, 5);
  EXPECT_NE(h.canvas.pendingWire()->toY, 203);

  h.click(361, 199);
  EXPECT_FALSE(h.canvas.pendingWire());
  ASSERT_EQ(h.state().wires->size(), 1u);
  EXPECT_EQ(h.state().wires->front()->fromTerminal, start);
  EXPECT_EQ(h.state().wires->front()->toTerminal, end);

  // Pressing the start terminal again cancels; so does empty canvas, leaving the selection.
  h.click(240, 200);
  ASSERT_TRUE(h.canvas.pendingWire());
  h.click(240, 200);
  EXPECT_FALSE(h.canvas.pendingWire());
  h.click(440, 200);
  h.click(700, 500);
  EXPECT_FALSE(h.canvas.pendingWire());
  EXPECT_EQ(h.state().selectedId, resistor);
  EXPECT_EQ(h.state().wires->size(), 1u);
}

TEST(CircuitCanvas, DraggingFromATerminalToAnotherMakesAWire) {
  CanvasHarness h;
  const std::string battery = h.store.addComponent("battery", 200, 200);    // terminals 160, 240
  const std::string resistor = h.store.addComponent("resistor", 400, 200);  // terminals 360, 440
  const std::string start = h.component(battery)->terminals[1].id;
  const std::string end = h.component(resistor)->terminals[0].id;
  auto dragFrom240To = [&](double x, double y) {
    h.press(241, 200);
    for (int step = 1; step <= 4; ++step)
      h.moveTo(241 + (x - 241) * step / 4, 200 + (y - 200) * step / 4);
    h.release(x, y);
  };

  // Let go on nothing: given up, and the next press does not finish it by surprise.
  dragFrom240To(300, 300);
  EXPECT_FALSE(h.canvas.pendingWire());
  EXPECT_TRUE(h.state().wires->empty());

  dragFrom240To(362, 203);
  EXPECT_FALSE(h.canvas.pendingWire());
  ASSERT_EQ(h.state().wires->size(), 1u);
  EXPECT_EQ(h.state().wires->front()->fromTerminal, start);
  EXPECT_EQ(h.state().wires->front()->toTerminal, end);
  EXPECT_EQ(h.undoSteps(), 3u);  // two parts and the wire

  // Pulled away and dropped back on its own terminal: no wire, nothing pending.
  h.press(241, 200);
  h.moveTo(280, 240);
  h.moveTo(241, 201);
  h.release(241, 201);
  EXPECT_FALSE(h.canvas.pendingWire());
  EXPECT_EQ(h.state().wires->size(), 1u);

  // A press and release without a drag still waits for the other end, and says so.
  h.click(240, 200);
  ASSERT_TRUE(h.canvas.pendingWire());
  const std::vector<CanvasBanner> banners = h.canvas.banners();
  ASSERT_FALSE(banners.empty());
  EXPECT_EQ(banners.back().text, "Click a terminal to finish the wire, Esc to cancel");
  h.click(440, 200);
  EXPECT_FALSE(h.canvas.pendingWire());
  EXPECT_EQ(h.state().wires->size(), 2u);
  EXPECT_TRUE(h.canvas.banners().empty());
}

TEST(CircuitCanvas, AClickNearAWireSelectsIt) {
  CanvasHarness h;
  const std::string battery = h.store.addComponent("battery", 200, 200);
  const std::string resistor = h.store.addComponent("resistor", 400, 400);
  h.store.addWire(h.component(battery)->terminals[1].id, h.component(resistor)->terminals[0].id);
  const std::string wire = h.state().wires->front()->id;
  // The wire runs from (240, 200) to (360, 400).
  struct Case {
    const char* name;
    double x, y;
    bool selects;
  };
  const Case cases[] = {
      {"on its line", 300, 300, true},
      {"4 px beside it", 300 + 4 * 0.857, 300 - 4 * 0.514, true},
      {"7 px beside it", 300 + 7 * 0.857, 300 - 7 * 0.514, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.click(100, 600);  // empty canvas first
    h.click(c.x, c.y);
    EXPECT_EQ(h.state().selectedId == wire, c.selects);
  }
  // A part's body over the wire wins: it is drawn on top.
  h.store.addComponent("lightbulb", 280, 280);
  const std::string bulb = h.state().components->back()->id;
  h.click(300, 300);
  EXPECT_EQ(h.state().selectedId, bulb);
}

TEST(CircuitCanvas, AWireWhoseStartWasUndoneAwayIsNotAdded) {
  CanvasHarness h;
  const std::string resistor = h.store.addComponent("resistor", 400, 200);
  h.store.addComponent("battery", 200, 200);
  h.click(240, 200);  // the battery's plus end
  ASSERT_TRUE(h.canvas.pendingWire());
  h.key(GDK_KEY_z, GDK_CONTROL_MASK);  // the battery goes away
  h.click(360, 200);
  EXPECT_FALSE(h.canvas.pendingWire());
  EXPECT_TRUE(h.state().wires->empty());
  EXPECT_TRUE(h.component(resistor));
}

TEST(CircuitCanvas, ATerminalOverAnotherPartsBodyStartsAWire) {
  CanvasHarness h;
  const std::string left = h.store.addComponent("resistor", 200, 320);
  h.store.addComponent("lightbulb", 240, 320);  // its body covers the resistor's terminal 1
  h.store.selectComponent(std::nullopt);
  h.click(240, 320);
  ASSERT_TRUE(h.canvas.pendingWire());
  EXPECT_EQ(h.canvas.pendingWire()->from.id, h.component(left)->terminals[1].id);
  EXPECT_EQ(h.state().selectedId, std::nullopt);
}

TEST(CircuitCanvas, UndoAndRedoKeysUnlessATextFieldHasTheFocus) {
  CanvasHarness h;
  h.store.addComponent("resistor", 200, 200);
  h.store.addComponent("battery", 400, 200);

  struct Case {
    const char* name;
    guint keyval;
    guint modifiers;
    std::size_t parts;
  };
  const Case cases[] = {
      {"Ctrl+Z undoes", GDK_KEY_z, GDK_CONTROL_MASK, 1},
      {"Ctrl+Z again", GDK_KEY_z, GDK_CONTROL_MASK, 0},
      {"Ctrl+Y redoes", GDK_KEY_y, GDK_CONTROL_MASK, 1},
      {"Ctrl+Shift+Z redoes", GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK, 2},
      {"Meta+Z undoes", GDK_KEY_z, GDK_META_MASK, 1},
      {"Z alone does nothing", GDK_KEY_z, 0, 1},
      {"Ctrl+X does nothing", GDK_KEY_x, GDK_CONTROL_MASK, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.key(c.keyval, c.modifiers);
    EXPECT_EQ(h.state().components->size(), c.parts);
  }

  h.field.grab_focus();
  testing::pumpPending();
  ASSERT_EQ(h.window.get_focus(), &h.field);
  h.key(GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_EQ(h.state().components->size(), 1u);

  // A press on the canvas takes the focus from the field: the keys are the circuit's again.
  h.click(600, 500);
  EXPECT_EQ(h.window.get_focus(), &h.canvas);
  h.key(GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_EQ(h.state().components->size(), 0u);
}

TEST(CircuitCanvas, ThemeColoursReachTheNextFrame) {
  CanvasHarness h;
  auto frame = [&] {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, CANVAS_WIDTH, CANVAS_HEIGHT);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(h.canvas.gobj()), cr->cobj());
    surface->flush();
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(surface->get_data() + 100 * surface->get_stride());
    return std::pair<std::uint32_t, std::uint32_t>{row[101] & 0xffffff, row[120] & 0xffffff};
  };
  applyTheme("dark");
  EXPECT_EQ(h.canvas.readThemeColour("--canvas-bg", "#ffffff").r, 0x11 / 255.0);
  EXPECT_EQ(frame(), (std::pair<std::uint32_t, std::uint32_t>{0x111111, 0x262626}));
  // The parts take the theme's own colours; the light ones again after switching back.
  const CanvasInks dark = h.canvas.themeCanvasInks(rgbHex(0x111111));
  EXPECT_EQ(dark.symbol.r, 0xd1 / 255.0);
  EXPECT_EQ(dark.wire.g, 0x72 / 255.0);
  EXPECT_FALSE(dark.cacheKey.empty());
  applyTheme("light");
  EXPECT_TRUE(h.canvas.themeCanvasInks(rgbHex(0xffffff)).cacheKey.empty());
  EXPECT_EQ(frame(), (std::pair<std::uint32_t, std::uint32_t>{0xffffff, 0xe5e7eb}));
  // A variable the theme does not define falls back.
  const Rgba fallback = h.canvas.readThemeColour("--no-such-colour", "#123456");
  EXPECT_EQ(fallback.g, 0x34 / 255.0);

  h.store.updateSettings(SettingsChange{.gridVisible = false});
  EXPECT_EQ(frame(), (std::pair<std::uint32_t, std::uint32_t>{0xffffff, 0xffffff}));
}

// One frame of the canvas as the user sees it.
Cairo::RefPtr<Cairo::ImageSurface> renderFrame(CircuitCanvas& canvas) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, CANVAS_WIDTH, CANVAS_HEIGHT);
  gtk_widget_draw(GTK_WIDGET(canvas.gobj()), Cairo::Context::create(surface)->cobj());
  surface->flush();
  return surface;
}

std::uint32_t pixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  const auto* row =
      reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
  return row[x] & 0xffffff;
}

TEST(CircuitCanvas, TheRunningSimulationLightsTheLedAndMovesCurrentDots) {
  CanvasHarness h;
  EXPECT_TRUE(h.canvas.simulationTimer().running());
  const std::string battery = h.store.addComponent("battery", 200, 400);
  const std::string resistor = h.store.addComponent("resistor", 400, 280);
  const std::string led = h.store.addComponent("led", 600, 400);
  auto pin = [&](const std::string& id, int i) { return h.component(id)->terminals[i].id; };
  h.store.addWire(pin(battery, 1), pin(resistor, 0));
  h.store.addWire(pin(resistor, 1), pin(led, 0));
  h.store.addWire(pin(led, 1), pin(battery, 0));
  ASSERT_TRUE(testing::pumpUntil([&] {
    return h.state().solveResult->branchCurrents.count(led) > 0 &&
           h.state().solveResult->branchCurrents.at(led) > 0.005;
  }));
  EXPECT_TRUE(h.canvas.banners().empty());
  auto frame = renderFrame(h.canvas);
  // The filled triangle, left of the cathode bar at x = 612.
  const std::uint32_t fill = pixelAt(frame, 594, 400);
  EXPECT_GT(fill >> 16 & 0xff, (fill >> 8 & 0xff) + 80) << std::hex << fill;
  // Dots on the wire from the battery's plus end (240, 400) to the resistor (360, 280).
  int orange = 0;
  for (int t = 0; t <= 120; ++t) {
    const std::uint32_t p = pixelAt(frame, 240 + t, 400 - t);
    if ((p >> 16 & 0xff) > 200 && (p >> 8 & 0xff) > 80 && (p >> 8 & 0xff) < 160 &&
        (p & 0xff) < 80) {
      ++orange;
    }
  }
  EXPECT_GT(orange, 3);
}

TEST(CircuitCanvas, AnUnsolvableCircuitShowsTheErrorBanner) {
  CanvasHarness h;
  EXPECT_TRUE(h.canvas.banners().empty());
  const std::string battery = h.store.addComponent("battery", 200, 400);
  h.store.addWire(h.component(battery)->terminals[0].id, h.component(battery)->terminals[1].id);
  ASSERT_TRUE(testing::pumpUntil([&] { return !h.state().solveResult->converged; }));
  const auto banners = h.canvas.banners();
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0].text, "\u26a0 " + *h.state().solveResult->error);
  EXPECT_EQ(pixelAt(renderFrame(h.canvas), 480, 15), 0xffe2e2u);
}

}  // namespace
}  // namespace sparkbench
