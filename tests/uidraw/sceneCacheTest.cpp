// The canvas's cached layers draw the same picture as drawing the whole scene, and are drawn
// anew exactly when something they show changes.
#include <gtest/gtest.h>

#include "tests/uidraw/drawingFixture.hpp"
#include "ui/circuitPicture.hpp"
#include "ui/sceneCache.hpp"

namespace sparkbench {
namespace {

using testing::Canvas;
using testing::differingPixels;

// A lit loop with a turning motor, a glowing LED, a selected part, an OLED picture, a pending
// wire and a part far off the canvas.
SceneState busyScene() {
  std::vector<ComponentPtr> parts = {
      createComponent("battery", "battery", 200, 200),
      createComponent("resistor", "resistor", 400, 200),
      createComponent("led", "led", 400, 400),
      createComponent("motor", "motor", 600, 200),
      createComponent("oled", "oled96", 760, 480),
      createComponent("far", "resistor", 40000, 200),
  };
  const auto pin = [&](int part, int index) { return parts[part]->terminals[index].id; };
  std::vector<WirePtr> wires = {
      std::make_shared<const Wire>(Wire{"a", pin(0, 1), pin(1, 0)}),
      std::make_shared<const Wire>(Wire{"b", pin(1, 1), pin(3, 0)}),
      std::make_shared<const Wire>(Wire{"c", pin(3, 1), pin(2, 0)}),
      std::make_shared<const Wire>(Wire{"d", pin(2, 1), pin(0, 0)}),
      std::make_shared<const Wire>(Wire{"e", pin(1, 1), pin(5, 0)}),
  };
  auto result = std::make_shared<SolveResult>();
  result->branchCurrents = {{"battery", 0.02}, {"resistor", 0.02}, {"motor", 0.02}, {"led", 0.02}};
  auto frame = std::make_shared<OledFramebuffer>();
  frame->pixels.fill(1);
  SceneState scene = pictureScene(makeComponentList(std::move(parts)),
                                  makeWireList(std::move(wires)), PictureOptions{});
  scene.gridVisible = true;
  scene.selectedId = "resistor";
  scene.solveResult = result;
  scene.oledFramebuffers = makeIdMap<OledFramebufferPtr>({{"oled", frame}});
  scene.pendingWire = PendingWire{scene.components->at(2)->terminals[0], 300, 500};
  scene.time = 0.25;
  return scene;
}

// The same frame drawn whole and through the cache differ by at most a level of rounding where
// the cached parts are laid over the dots.
void expectSamePicture(SceneCache& cache, const SceneState& scene, bool rebuilt) {
  Canvas direct(CANVAS_WIDTH, CANVAS_HEIGHT);
  drawScene(direct.cr, scene);
  Canvas cached(CANVAS_WIDTH, CANVAS_HEIGHT);
  cache.draw(cached.cr, scene, CANVAS_WIDTH, CANVAS_HEIGHT);
  EXPECT_EQ(cache.lastDrawRebuilt(), rebuilt);
  EXPECT_EQ(differingPixels(direct, cached, 1), 0);
}

TEST(SceneCache, DrawsWhatTheWholeSceneDrawsAndRebuildsOnlyForChanges) {
  SceneCache cache;
  SceneState scene = busyScene();
  {
    SCOPED_TRACE("cold");
    expectSamePicture(cache, scene, true);
  }
  {
    SCOPED_TRACE("a later frame: dots and the motor move, nothing else is drawn");
    scene.time = 0.9;
    expectSamePicture(cache, scene, false);
  }
  {
    SCOPED_TRACE("the wire being drawn follows the pointer");
    scene.pendingWire->toX = 500;
    expectSamePicture(cache, scene, false);
  }
  struct Change {
    const char* name;
    void (*apply)(SceneState& scene);
  };
  const Change changes[] = {
      {"selection", [](SceneState& s) { s.selectedId = "led"; }},
      {"results", [](SceneState& s) { s.solveResult = std::make_shared<SolveResult>(); }},
      {"grid", [](SceneState& s) { s.gridVisible = false; }},
      {"theme",
       [](SceneState& s) {
         PictureOptions options;
         options.theme = "dark";
         const SceneState dark = pictureScene(s.components, s.wires, options);
         s.canvasBackground = dark.canvasBackground;
         s.gridLine = dark.gridLine;
         s.inks = dark.inks;
       }},
      {"parts", [](SceneState& s) { s.components = makeComponentList({s.components->front()}); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.apply(scene);
    expectSamePicture(cache, scene, true);
    scene.time += 0.1;
    expectSamePicture(cache, scene, false);
  }
}

// On a window (any target but an image) the dots and the wire being drawn are stamped into a
// picture of the canvas's size; with nothing moving there is none to make, send or keep.
TEST(SceneCache, AStillSceneOnAWindowHoldsNoMovingPicture) {
  const auto onWindow = [](SceneCache& cache, const SceneState& scene) {
    auto recording = Cairo::RecordingSurface::create(Cairo::CONTENT_COLOR_ALPHA);
    cache.draw(Cairo::Context::create(recording), scene, CANVAS_WIDTH, CANVAS_HEIGHT);
    Canvas shown(CANVAS_WIDTH, CANVAS_HEIGHT);
    shown.cr->set_source(recording, 0, 0);
    shown.cr->paint();
    return shown;
  };
  SceneCache cache;
  SceneState scene = busyScene();
  scene.solveResult = std::make_shared<SolveResult>();  // no current: no dots
  scene.pendingWire.reset();
  Canvas direct(CANVAS_WIDTH, CANVAS_HEIGHT);
  drawScene(direct.cr, scene);
  EXPECT_EQ(differingPixels(direct, onWindow(cache, scene), 1), 0);
  EXPECT_FALSE(cache.holdsMovingPicture());

  scene.pendingWire = busyScene().pendingWire;
  Canvas drawing(CANVAS_WIDTH, CANVAS_HEIGHT);
  drawScene(drawing.cr, scene);
  EXPECT_EQ(differingPixels(drawing, onWindow(cache, scene), 1), 0);
  EXPECT_TRUE(cache.holdsMovingPicture());

  scene.pendingWire.reset();
  EXPECT_EQ(differingPixels(direct, onWindow(cache, scene), 1), 0);
  EXPECT_FALSE(cache.holdsMovingPicture());
}

}  // namespace
}  // namespace sparkbench
