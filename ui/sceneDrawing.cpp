#include "ui/sceneDrawing.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "lib/records/catalogue.hpp"
#include "lib/records/valueLabels.hpp"
#include "lib/simulation/meterReading.hpp"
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

// The owner of every terminal id (the first, as findTerminalOwner finds it), kept for the list it
// was made from: every frame looks up both ends of every wire, and a scan of the parts per end
// froze the window on a circuit of twenty thousand parts.
class TerminalIndex {
 public:
  const TerminalOwner* find(std::string_view id) const {
    auto it = owners_.find(id);
    return it == owners_.end() ? nullptr : &it->second;
  }

  static const TerminalIndex& of(const ComponentList& components) {
    static TerminalIndex index;
    if (index.components_ != components) {
      index.owners_.clear();
      index.components_ = components;
      for (const ComponentPtr& component : *components) {
        if (!component) continue;
        for (std::size_t i = 0; i < component->terminals.size(); ++i) {
          index.owners_.try_emplace(component->terminals[i].id, TerminalOwner{component, i});
        }
      }
    }
    return index;
  }

 private:
  ComponentList components_;  // held, so the ids viewed stay alive
  std::unordered_map<std::string_view, TerminalOwner> owners_;
};

double currentBetween(const TerminalOwner* from, const TerminalOwner* to,
                      const SolveResult& result) {
  if (!from || !to) return 0;
  if (auto current = terminalCurrent(*from, result)) return *current;
  if (auto current = terminalCurrent(*to, result)) return -*current;
  return 0;
}

}  // namespace

double wireCurrent(const Wire& wire, const std::vector<ComponentPtr>& components,
                   const SolveResult& result) {
  auto from = findTerminalOwner(components, wire.fromTerminal);
  auto to = findTerminalOwner(components, wire.toTerminal);
  return currentBetween(from ? &*from : nullptr, to ? &*to : nullptr, result);
}

void drawScene(const Cairo::RefPtr<Cairo::Context>& cr, const SceneState& scene) {
  cr->save();
  setColour(cr, scene.canvasBackground);
  cr->paint();
  if (scene.gridVisible) drawGrid(cr, scene.gridLine);

  const std::vector<ComponentPtr>& components = *scene.components;
  const SolveResult& result = *scene.solveResult;
  const TerminalIndex& terminals = TerminalIndex::of(scene.components);
  for (const WirePtr& wire : *scene.wires) {
    const TerminalOwner* from = terminals.find(wire->fromTerminal);
    const TerminalOwner* to = terminals.find(wire->toTerminal);
    if (!from || !to) continue;
    const Terminal& start = from->component->terminals[from->index];
    const Terminal& end = to->component->terminals[to->index];
    const CanvasPoint a{start.x, start.y};
    const CanvasPoint b{end.x, end.y};
    drawWire(cr, a, b, WireStyle::Solid, scene.inks.wire);
    drawCurrentFlow(cr, a, b, currentBetween(from, to, result), scene.time);
  }

  if (scene.pendingWire) {
    drawWire(cr, {scene.pendingWire->from.x, scene.pendingWire->from.y},
             {scene.pendingWire->toX, scene.pendingWire->toY}, WireStyle::Dashed, scene.inks.wire);
  }

  const std::unordered_set<std::string_view> broken(result.brokenComponentIds.begin(),
                                                    result.brokenComponentIds.end());
  for (const ComponentPtr& component : components) {
    DrawOptions options;
    options.selected = scene.selectedId && *scene.selectedId == component->id;
    options.broken = broken.contains(component->id);
    auto current = result.branchCurrents.find(component->id);
    options.activity = computeActivity(
        component->type, current == result.branchCurrents.end() ? 0 : current->second);
    options.time = scene.time;
    options.inks = &scene.inks;
    if (isMeter(component->type)) options.valueLabel = meterReadingLabel(*component, result);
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

bool sceneMoves(const SceneState& scene) {
  const SolveResult& result = *scene.solveResult;
  for (const ComponentPtr& component : *scene.components) {
    if (component->type != "motor") continue;
    auto current = result.branchCurrents.find(component->id);
    if (current != result.branchCurrents.end() && computeActivity("motor", current->second) > 0) {
      return true;
    }
  }
  if (result.branchCurrents.empty()) return false;
  const TerminalIndex& terminals = TerminalIndex::of(scene.components);
  for (const WirePtr& wire : *scene.wires) {
    const TerminalOwner* from = terminals.find(wire->fromTerminal);
    const TerminalOwner* to = terminals.find(wire->toTerminal);
    if (!from || !to) continue;
    const Terminal& start = from->component->terminals[from->index];
    const Terminal& end = to->component->terminals[to->index];
    if (currentFlowShows({start.x, start.y}, {end.x, end.y}, currentBetween(from, to, result))) {
      return true;
    }
  }
  return false;
}

}  // namespace sparkbench
