/*
 * Paints a scene in three steps that drawScene runs in order, each over the last: the backdrop
 * with its wires, the current dots with the wire being drawn, then the parts. Wires know their
 * ends only by terminal id, so the first two steps look up the owners in one shared index, built
 * again when the component list is another one. One test splits the parts into still and moving,
 * so a caller can keep the still ones as a picture and redraw the rest. The comparisons near the
 * end tell such a caller whether a kept picture still matches; they compare lists and results by
 * handle, so a change must arrive as a new object.
 */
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
#include "ui/wirePath.hpp"

namespace sparkbench {

namespace {

// A selected wire is drawn wider, in the selection colour.
constexpr double SELECTED_WIRE_WIDTH = 4;

// The current leaving a part at one of its terminals: its branch current flows inside it from
// terminal 0 to terminal 1, so it leaves at terminal 1 and enters at terminal 0. Parts without a
// branch current (boards, displays, sensors) have none.
std::optional<double> terminalCurrent(const TerminalOwner& owner, const SolveResult& result) {
  auto it = result.branchCurrents.find(owner.component->id);
  if (it == result.branchCurrents.end()) return std::nullopt;
  // With 0.02 in the branch, terminal 1 gives 0.02 and terminal 0 gives -0.02. An index other than
  // 1 is treated like 0.
  return owner.index == 1 ? it->second : -it->second;
}

void drawGrid(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& colour) {
  setColour(cr, colour);
  cr->set_line_width(1);
  cr->begin_new_path();
  // The half unit centres a line of width 1 on one pixel column when the canvas is unscaled; on a
  // whole coordinate it would blur over two.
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
  // The pointer leads into the map, so it holds until of() is called with a different list.
  const TerminalOwner* find(std::string_view id) const {
    auto it = owners_.find(id);
    return it == owners_.end() ? nullptr : &it->second;
  }

  // One index serves every caller and is refilled in place, so calls have to stay on one thread.
  static const TerminalIndex& of(const ComponentList& components) {
    static TerminalIndex index;
    // Compares handles, not contents. Because the index holds its list, a new list cannot turn up
    // at the same address and pass for the old one.
    if (index.components_ != components) {
      // The keys view ids inside the old list's parts, so they go before that list is let go.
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

// Positive means flowing from `from` to `to`. What leaves `to` runs against that direction, hence
// the minus: if `from` is a board and `to` is terminal 0 of a resistor carrying 0.01,
// terminalCurrent gives -0.01 and the wire gets 0.01. It is the terminal's whole current, also
// where several wires meet.
double currentBetween(const TerminalOwner* from, const TerminalOwner* to,
                      const SolveResult& result) {
  if (!from || !to) return 0;
  if (auto current = terminalCurrent(*from, result)) return *current;
  if (auto current = terminalCurrent(*to, result)) return -*current;
  return 0;
}

}  // namespace

// Scans the parts for each end, since the shared index is keyed by a list handle and a plain
// vector has none.
double wireCurrent(const Wire& wire, const std::vector<ComponentPtr>& components,
                   const SolveResult& result) {
  auto from = findTerminalOwner(components, wire.fromTerminal);
  auto to = findTerminalOwner(components, wire.toTerminal);
  return currentBetween(from ? &*from : nullptr, to ? &*to : nullptr, result);
}

namespace {

// How far a part's drawing reaches past its bounds: glow, the warning sign above, the value
// label below.
constexpr double PART_INK_MARGIN = 40;

struct ClipBox {
  double left = 0, top = 0, right = 0, bottom = 0;

  static ClipBox of(const Cairo::RefPtr<Cairo::Context>& cr) {
    ClipBox box;
    cr->get_clip_extents(box.left, box.top, box.right, box.bottom);
    return box;
  }
  // Corners may come in either order, and touching counts. With a clip from 0 to 800 and a margin
  // of 40, a box starting at x = 810 still meets it (770), one starting at 845 does not (805).
  bool meets(double x0, double y0, double x1, double y1, double margin) const {
    return std::max(x0, x1) + margin >= left && std::min(x0, x1) - margin <= right &&
           std::max(y0, y1) + margin >= top && std::min(y0, y1) - margin <= bottom;
  }
};

// The box around a wire's path.
double pathLeft(const WirePath& path) {
  // Starts from the first point, so the path must not be empty; the three functions below need the
  // same.
  double v = path.front().x;
  for (const CanvasPoint& p : path) v = std::min(v, p.x);
  return v;
}
double pathRight(const WirePath& path) {
  double v = path.front().x;
  for (const CanvasPoint& p : path) v = std::max(v, p.x);
  return v;
}
double pathTop(const WirePath& path) {
  double v = path.front().y;
  for (const CanvasPoint& p : path) v = std::min(v, p.y);
  return v;
}
double pathBottom(const WirePath& path) {
  double v = path.front().y;
  for (const CanvasPoint& p : path) v = std::max(v, p.y);
  return v;
}

// A motor turning: its rotor is drawn anew at every frame.
bool partMoves(const Component& component, const SolveResult& result) {
  if (component.type != "motor") return false;
  auto current = result.branchCurrents.find(component.id);
  return current != result.branchCurrents.end() && computeActivity("motor", current->second) > 0;
}

}  // namespace

void drawSceneBackdrop(const Cairo::RefPtr<Cairo::Context>& cr, const SceneState& scene) {
  cr->save();
  setColour(cr, scene.canvasBackground);
  cr->paint();
  if (scene.gridVisible) drawGrid(cr, scene.gridLine);
  const ClipBox clip = ClipBox::of(cr);
  const TerminalIndex& terminals = TerminalIndex::of(scene.components);
  for (const WirePtr& wire : *scene.wires) {
    const TerminalOwner* from = terminals.find(wire->fromTerminal);
    const TerminalOwner* to = terminals.find(wire->toTerminal);
    if (!from || !to) continue;
    const Terminal& start = from->component->terminals[from->index];
    const Terminal& end = to->component->terminals[to->index];
    // Set only when both ends sit on the same part, which makes the path an arc; otherwise null.
    const Component* owner = from->component == to->component ? from->component.get() : nullptr;
    const WirePath path = wirePath(start, end, owner);
    // The margin of 2 is half the width of a selected wire, the part of its stroke that lies
    // outside the path.
    if (!clip.meets(pathLeft(path), pathTop(path), pathRight(path), pathBottom(path), 2)) continue;
    if (scene.selectedId && *scene.selectedId == wire->id) {
      drawWire(cr, path, WireStyle::Solid, scene.inks.selected, SELECTED_WIRE_WIDTH);
    } else {
      drawWire(cr, path, WireStyle::Solid, scene.inks.wire);
    }
  }
  cr->restore();
}

// The result does not depend on the scene's time, so it can be kept and drawn again at later times
// while the parts, wires and solve stay the same.
std::vector<FlowSegment> flowSegments(const SceneState& scene) {
  std::vector<FlowSegment> segments;
  const SolveResult& result = *scene.solveResult;
  if (result.branchCurrents.empty()) return segments;
  const TerminalIndex& terminals = TerminalIndex::of(scene.components);
  for (const WirePtr& wire : *scene.wires) {
    const TerminalOwner* from = terminals.find(wire->fromTerminal);
    const TerminalOwner* to = terminals.find(wire->toTerminal);
    if (!from || !to) continue;
    const Terminal& start = from->component->terminals[from->index];
    const Terminal& end = to->component->terminals[to->index];
    const double current = currentBetween(from, to, result);
    // Judged on the straight line between the ends, even for a wire that gets an arc below.
    if (!currentFlowShows({start.x, start.y}, {end.x, end.y}, current)) continue;
    FlowSegment segment{start.x, start.y, end.x, end.y, current, {}};
    // A wire between two ends of one part runs along its arc.
    if (from->component == to->component) segment.arc = wirePath(start, end, from->component.get());
    segments.push_back(std::move(segment));
  }
  return segments;
}

void drawSceneFlow(const Cairo::RefPtr<Cairo::Context>& cr, const SceneState& scene,
                   const std::vector<FlowSegment>& segments) {
  for (const FlowSegment& segment : segments) {
    // An empty arc marks a straight wire.
    if (!segment.arc.empty()) {
      drawCurrentFlow(cr, segment.arc, segment.current, scene.time);
      continue;
    }
    drawCurrentFlow(cr, {segment.fromX, segment.fromY}, {segment.toX, segment.toY}, segment.current,
                    scene.time);
  }
  if (scene.pendingWire) {
    drawWire(cr, {scene.pendingWire->from.x, scene.pendingWire->from.y},
             {scene.pendingWire->toX, scene.pendingWire->toY}, WireStyle::Dashed, scene.inks.wire);
  }
}

std::vector<ComponentPtr> movingParts(const SceneState& scene) {
  std::vector<ComponentPtr> moving;
  for (const ComponentPtr& component : *scene.components) {
    if (partMoves(*component, *scene.solveResult)) moving.push_back(component);
  }
  return moving;
}

void drawSceneParts(const Cairo::RefPtr<Cairo::Context>& cr, const SceneState& scene,
                    PartsLayer layer) {
  const SolveResult& result = *scene.solveResult;
  const ClipBox clip = ClipBox::of(cr);
  // Views of ids owned by the solve result, which the scene holds throughout; the set spares a
  // scan of the broken ids for each part.
  const std::unordered_set<std::string_view> broken(result.brokenComponentIds.begin(),
                                                    result.brokenComponentIds.end());
  for (const ComponentPtr& component : *scene.components) {
    // Still and Moving together draw what All draws, but in two passes a turning motor lands above
    // still parts that follow it in the list.
    if (layer != PartsLayer::All &&
        partMoves(*component, result) != (layer == PartsLayer::Moving)) {
      continue;
    }
    const Bounds bounds = componentBounds(*component);
    if (!clip.meets(bounds.left, bounds.top, bounds.left + bounds.width, bounds.top + bounds.height,
                    PART_INK_MARGIN)) {
      continue;
    }
    DrawOptions options;
    options.selected = scene.selectedId && *scene.selectedId == component->id;
    options.broken = broken.contains(component->id);
    auto current = result.branchCurrents.find(component->id);
    // A part without a branch current is drawn with the activity of zero current.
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
}

void drawScene(const Cairo::RefPtr<Cairo::Context>& cr, const SceneState& scene) {
  cr->save();
  drawSceneBackdrop(cr, scene);
  drawSceneFlow(cr, scene, flowSegments(scene));
  drawSceneParts(cr, scene, PartsLayer::All);
  cr->restore();
}

namespace {

bool sameColour(const Rgba& a, const Rgba& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Compares the key and the background, not each ink, so an ink neither of them reflects needs a
// test of its own, as sameBackdrop has for the wire colour.
bool sameInks(const SceneState& a, const SceneState& b) {
  return a.inks.cacheKey == b.inks.cacheKey && sameColour(a.inks.background, b.inks.background);
}

}  // namespace

// The solve result and time are left out because the backdrop reads neither; otherwise each new
// solve would redraw every wire.
bool sameBackdrop(const SceneState& a, const SceneState& b) {
  // The selection counts: a selected wire is drawn highlighted on the backdrop.
  return a.components == b.components && a.wires == b.wires && a.selectedId == b.selectedId &&
         a.gridVisible == b.gridVisible && sameColour(a.canvasBackground, b.canvasBackground) &&
         sameColour(a.gridLine, b.gridLine) && sameColour(a.inks.wire, b.inks.wire) &&
         sameInks(a, b);
}

// The solve result counts, since it decides activity, broken parts, meter labels and which motors
// are still. Time does not, or the kept picture would be stale at every frame.
bool sameStillParts(const SceneState& a, const SceneState& b) {
  return a.components == b.components && a.selectedId == b.selectedId &&
         a.solveResult == b.solveResult && a.oledFramebuffers == b.oledFramebuffers &&
         a.rgbActivity == b.rgbActivity && sameInks(a, b);
}

// Looks for a turning motor first, which avoids building the flow segments when one is found. A
// wire being drawn does not count as movement.
bool sceneMoves(const SceneState& scene) {
  const SolveResult& result = *scene.solveResult;
  for (const ComponentPtr& component : *scene.components) {
    if (partMoves(*component, result)) return true;
  }
  return !flowSegments(scene).empty();
}

}  // namespace sparkbench
