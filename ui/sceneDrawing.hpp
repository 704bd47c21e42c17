// One frame of the canvas: background, grid, wires with their current-flow dots, the wire being
// drawn and every part. A pure function of the state it is given, so the widget, the tests and
// the benchmark draw exactly the same picture.
#pragma once

#include <cairomm/context.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/circuit/circuitState.hpp"
#include "lib/records/records.hpp"
#include "ui/paint.hpp"
#include "ui/wireDrawing.hpp"

namespace sparkbench {

inline constexpr int CANVAS_WIDTH = 960;
inline constexpr int CANVAS_HEIGHT = 640;

// The wire the user is drawing: from a terminal to the free end under the pointer.
struct PendingWire {
  Terminal from;
  double toX = 0;
  double toY = 0;
};

// Everything a frame shows. When a field is added here, say in sameBackdrop / sameStillParts
// (sceneDrawing.cpp) whether the still layers depend on it, or the canvas's cache shows stale
// pictures.
struct SceneState {
  ComponentList components = makeComponentList({});
  WireList wires = makeWireList({});
  std::optional<std::string> selectedId;
  std::optional<PendingWire> pendingWire;
  // The displayed simulation results: the live ones, or a snapshot's while time travelling.
  SolveResultPtr solveResult = emptySolveResult();
  OledFramebufferMap oledFramebuffers = makeIdMap<OledFramebufferPtr>();
  RgbActivityMap rgbActivity = makeIdMap<RgbLevel>();
  bool gridVisible = true;
  Rgba canvasBackground = rgbHex(0xffffff);
  Rgba gridLine = rgbHex(0xe5e7eb);
  CanvasInks inks;  // symbols, markers, labels and wires in the theme's colours
  double time = 0;  // seconds since the frame loop started
};

void drawScene(const Cairo::RefPtr<Cairo::Context>& cr, const SceneState& scene);

// The layers of a frame, bottom up, as drawScene draws them: the backdrop (background, grid and
// wires), the flow (current dots and the wire being drawn) and the parts. The still layers
// (backdrop, and the parts that do not move) change only with the circuit and its results, so
// the canvas keeps them in surfaces and draws only the moving rest at each frame. Each layer
// draws only what reaches the clip.
void drawSceneBackdrop(const Cairo::RefPtr<Cairo::Context>& cr, const SceneState& scene);

// A wire that shows current dots: its ends and the current from `from` to `to`.
struct FlowSegment {
  double fromX = 0, fromY = 0, toX = 0, toY = 0;
  double current = 0;
  std::vector<CanvasPoint> arc;  // the path of a wire that bows out beside its part; else empty
};
std::vector<FlowSegment> flowSegments(const SceneState& scene);
void drawSceneFlow(const Cairo::RefPtr<Cairo::Context>& cr, const SceneState& scene,
                   const std::vector<FlowSegment>& segments);

enum class PartsLayer { All, Still, Moving };
// The parts that move (turning motors), in drawing order.
std::vector<ComponentPtr> movingParts(const SceneState& scene);
void drawSceneParts(const Cairo::RefPtr<Cairo::Context>& cr, const SceneState& scene,
                    PartsLayer layer);

// Whether the two scenes give the same backdrop, and the same still parts.
bool sameBackdrop(const SceneState& a, const SceneState& b);
bool sameStillParts(const SceneState& a, const SceneState& b);

// Whether the scene changes with `time` alone: some wire shows current dots or some motor turns.
// A scene that does not can be drawn once and left until its state changes.
bool sceneMoves(const SceneState& scene);

// The current along a wire from its fromTerminal to its toTerminal, taken from the part at one
// end: the part at the start when it has a branch current, else the negated current of the part
// at the other end, else 0.
double wireCurrent(const Wire& wire, const std::vector<ComponentPtr>& components,
                   const SolveResult& result);

}  // namespace sparkbench
