#include "ui/sceneDrawing.hpp"

#include <algorithm>

#include "lib/circuit/records/catalogue.hpp"
#include "lib/circuit/records/valueLabels.hpp"
#include "ui/symbols.hpp"
#include "ui/wireDrawing.hpp"

namespace sparkbench {

namespace {

// The current leaving a part at one of its terminals: its branch current flows inside it from
// terminal 0 to terminal 1, so it leaves at terminal 1 and enters at terminal 0. Parts without a
// branch current (boards, displays, sensors) have none.
std::optional<double> terminalCurrent(const TerminalOwner& owner, const SolveResult& result) {
  auto it = result.branchCurrents.find(owner.component->id);
  if (it == result.branchCurrents.end()) return std::nullopt;
  return owner.index == 1 ? it->second : -it->second;
}

void drawGrid(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& colour) {
  setColour(cr, colour);
  cr->set_line_width(1);
  cr->begin_new_path();
  for (double x = 0; x <= CANVAS_WIDTH; x += GRID_SIZE) {
    cr->move_to(x + 0.5, 0);
    cr->line_to(x + 0.5, CANVAS_HEIGHT);
  }
  for (double y = 0; y <= CANVAS_HEIGHT; y += GRID_SIZE) {
    cr->move_to(0, y + 0.5);
    cr->line_to(CANVAS_WIDTH, y + 0.5);
  }
  cr->stroke();
}

}  // namespace

double wireCurrent(const Wire& wire, const std::vector<ComponentPtr>& components,
                   const SolveResult& result) {
  auto from = findTerminalOwner(components, wire.fromTerminal);
  auto to = findTerminalOwner(components, wire.toTerminal);
  if (!from || !to) return 0;
  if (auto current = terminalCurrent(*from, result)) return *current;
  if (auto current = terminalCurrent(*to, result)) return -*current;
  return 0;
}

void drawScene(const Cairo::RefPtr<Cairo::Context>& cr, const SceneState& scene) {
  cr->save();
  setColour(cr, scene.canvasBackground);
  cr->paint();
  if (scene.gridVisible) drawGrid(cr, scene.gridLine);

  const std::vector<ComponentPtr>& components = *scene.components;
  const SolveResult& result = *scene.solveResult;
  for (const WirePtr& wire : *scene.wires) {
    auto from = findTerminalById(components, wire->fromTerminal);
    auto to = findTerminalById(components, wire->toTerminal);
    if (!from || !to) continue;
    const CanvasPoint a{from->x, from->y};
    const CanvasPoint b{to->x, to->y};
    drawWire(cr, a, b, WireStyle::Solid, scene.inks.wire);
    drawCurrentFlow(cr, a, b, wireCurrent(*wire, components, result), scene.time);
  }

  if (scene.pendingWire) {
    drawWire(cr, {scene.pendingWire->from.x, scene.pendingWire->from.y},
             {scene.pendingWire->toX, scene.pendingWire->toY}, WireStyle::Dashed, scene.inks.wire);
  }

  const auto& broken = result.brokenComponentIds;
  for (const ComponentPtr& component : components) {
    DrawOptions options;
    options.selected = scene.selectedId && *scene.selectedId == component->id;
    options.broken = std::find(broken.begin(), broken.end(), component->id) != broken.end();
    auto current = result.branchCurrents.find(component->id);
    options.activity = computeActivity(
        component->type, current == result.branchCurrents.end() ? 0 : current->second);
    options.time = scene.time;
    options.inks = &scene.inks;
    if (component->type == "oled96") {
      auto frame = scene.oledFramebuffers->find(component->id);
      if (frame != scene.oledFramebuffers->end()) options.oledFramebuffer = frame->second;
    } else if (component->type == "rgbled") {
      auto levels = scene.rgbActivity->find(component->id);
      if (levels != scene.rgbActivity->end()) options.rgbActivity = levels->second;
    }
    drawComponent(cr, *component, options);
  }
  cr->restore();
}

}  // namespace sparkbench
