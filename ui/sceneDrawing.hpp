// One frame of the canvas: background, grid, wires with their current-flow dots, the wire being
// drawn and every part. A pure function of the state it is given, so the widget, the tests and
// the benchmark draw exactly the same picture.
#pragma once

#include <cairomm/context.h>

#include <optional>
#include <string>

#include "lib/circuit/circuitState.hpp"
#include "lib/records/records.hpp"
#include "ui/paint.hpp"

namespace sparkbench {

inline constexpr int CANVAS_WIDTH = 960;
inline constexpr int CANVAS_HEIGHT = 640;

// The wire the user is drawing: from a terminal to the free end under the pointer.
struct PendingWire {
  Terminal from;
  double toX = 0;
  double toY = 0;
};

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

// Whether the scene changes with `time` alone: some wire shows current dots or some motor turns.
// A scene that does not can be drawn once and left until its state changes.
bool sceneMoves(const SceneState& scene);

// The current along a wire from its fromTerminal to its toTerminal, taken from the part at one
// end: the part at the start when it has a branch current, else the negated current of the part
// at the other end, else 0.
double wireCurrent(const Wire& wire, const std::vector<ComponentPtr>& components,
                   const SolveResult& result);

}  // namespace sparkbench
