#include "ui/canvasHitIndex.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace sparkbench {

namespace {

// A cell a little larger than a two-terminal part, so most boxes touch one to four cells.
constexpr double CELL = 64;
// A box that would fill more cells than this (a wire across a huge circuit) is looked at by
// every question instead.
constexpr double MOST_CELLS = 1024;
// Points farther out than this are answered by walking the lists: no pointer goes there, and
// cell numbers stay far from overflowing.
constexpr double FAR = 1e9;

}  // namespace

bool CanvasHitIndex::nearCanvas(double x, double y) {
  return std::abs(x) < FAR && std::abs(y) < FAR;
}

CanvasHitIndex::Cell CanvasHitIndex::cellOf(std::int64_t column, std::int64_t row) {
  return static_cast<Cell>(static_cast<std::uint64_t>(column) << 32 ^
                           static_cast<std::uint32_t>(row));
}

void CanvasHitIndex::place(Buckets& buckets, std::vector<std::uint32_t>& everywhere, const Box& box,
                           std::uint32_t item) {
  const double left = std::floor(box.left / CELL), right = std::floor(box.right / CELL);
  const double top = std::floor(box.top / CELL), bottom = std::floor(box.bottom / CELL);
  const bool bounded = std::isfinite(left) && std::isfinite(right) && std::isfinite(top) &&
                       std::isfinite(bottom) && std::abs(left) < FAR && std::abs(right) < FAR &&
                       std::abs(top) < FAR && std::abs(bottom) < FAR;
  if (!bounded || (right - left + 1) * (bottom - top + 1) > MOST_CELLS) {
    everywhere.push_back(item);
    return;
  }
  for (auto column = static_cast<std::int64_t>(left); column <= static_cast<std::int64_t>(right);
       ++column) {
    for (auto row = static_cast<std::int64_t>(top); row <= static_cast<std::int64_t>(bottom);
         ++row) {
      buckets[cellOf(column, row)].push_back(item);
    }
  }
}

const std::vector<std::uint32_t>* CanvasHitIndex::bucketAt(const Buckets& buckets, double x,
                                                           double y) {
  auto found = buckets.find(cellOf(static_cast<std::int64_t>(std::floor(x / CELL)),
                                   static_cast<std::int64_t>(std::floor(y / CELL))));
  return found == buckets.end() ? nullptr : &found->second;
}

void CanvasHitIndex::indexParts(const ComponentList& components) {
  if (parts_ == components) return;
  parts_ = components;
  terminals_.clear();
  terminalCells_.clear();
  terminalsEverywhere_.clear();
  partCells_.clear();
  partsEverywhere_.clear();
  if (!components) return;
  for (std::uint32_t p = 0; p < components->size(); ++p) {
    const ComponentPtr& component = (*components)[p];
    if (!component) continue;
    const Bounds b = componentBounds(*component);
    place(partCells_, partsEverywhere_, {b.left, b.top, b.left + b.width, b.top + b.height}, p);
    for (std::uint32_t t = 0; t < component->terminals.size(); ++t) {
      const Terminal& terminal = component->terminals[t];
      const auto item = static_cast<std::uint32_t>(terminals_.size());
      terminals_.emplace_back(p, t);
      place(terminalCells_, terminalsEverywhere_,
            {terminal.x - TERMINAL_HIT_RADIUS, terminal.y - TERMINAL_HIT_RADIUS,
             terminal.x + TERMINAL_HIT_RADIUS, terminal.y + TERMINAL_HIT_RADIUS},
            item);
    }
  }
}

std::optional<TerminalHit> CanvasHitIndex::terminalAt(const ComponentList& components, double x,
                                                      double y) {
  if (!components) return std::nullopt;
  if (!nearCanvas(x, y)) return findTerminalAt(*components, x, y);
  indexParts(components);
  // The top-most part wins, and within a part its first terminal, as findTerminalAt has it.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> best;
  auto consider = [&](const std::vector<std::uint32_t>& items) {
    for (std::uint32_t item : items) {
      const auto [p, t] = terminals_[item];
      const Terminal& terminal = (*components)[p]->terminals[t];
      const double dx = terminal.x - x;
      const double dy = terminal.y - y;
      // Written so that a terminal without a finite place is never near.
      if (!(dx * dx + dy * dy <= TERMINAL_HIT_RADIUS * TERMINAL_HIT_RADIUS)) continue;
      if (!best || p > best->first || (p == best->first && t < best->second)) best = {p, t};
    }
  };
  if (const auto* bucket = bucketAt(terminalCells_, x, y)) consider(*bucket);
  consider(terminalsEverywhere_);
  if (!best) return std::nullopt;
  const ComponentPtr& owner = (*components)[best->first];
  return TerminalHit{owner, &owner->terminals[best->second]};
}

ComponentPtr CanvasHitIndex::componentAt(const ComponentList& components, double x, double y) {
  if (!components) return nullptr;
  if (!nearCanvas(x, y)) {
    for (auto it = components->rbegin(); it != components->rend(); ++it) {
      if (*it && hitTestComponent(**it, x, y)) return *it;
    }
    return nullptr;
  }
  indexParts(components);
  std::optional<std::uint32_t> best;
  auto consider = [&](const std::vector<std::uint32_t>& items) {
    for (std::uint32_t p : items) {
      if ((!best || p > *best) && hitTestComponent(*(*components)[p], x, y)) best = p;
    }
  };
  if (const auto* bucket = bucketAt(partCells_, x, y)) consider(*bucket);
  consider(partsEverywhere_);
  return best ? (*components)[*best] : nullptr;
}

void CanvasHitIndex::indexWires(const ComponentList& components, const WireList& wires) {
  if (wireParts_ == components && wires_ == wires) return;
  wireParts_ = components;
  wires_ = wires;
  paths_.clear();
  wireCells_.clear();
  wiresEverywhere_.clear();
  // The owner of every terminal id, the first as findTerminalOwner finds it.
  std::unordered_map<std::string_view, TerminalOwner> owners;
  for (const ComponentPtr& component : *components) {
    if (!component) continue;
    for (std::size_t i = 0; i < component->terminals.size(); ++i) {
      owners.try_emplace(component->terminals[i].id, TerminalOwner{component, i});
    }
  }
  paths_.resize(wires->size());
  for (std::uint32_t w = 0; w < wires->size(); ++w) {
    const WirePtr& wire = (*wires)[w];
    if (!wire) continue;
    auto from = owners.find(wire->fromTerminal);
    auto to = owners.find(wire->toTerminal);
    if (from == owners.end() || to == owners.end()) continue;
    const Component* owner =
        from->second.component == to->second.component ? from->second.component.get() : nullptr;
    WirePath& path = paths_[w];
    path = wirePath(from->second.component->terminals[from->second.index],
                    to->second.component->terminals[to->second.index], owner);
    Box box{path.front().x, path.front().y, path.front().x, path.front().y};
    for (const CanvasPoint& point : path) {
      box.left = std::min(box.left, point.x);
      box.right = std::max(box.right, point.x);
      box.top = std::min(box.top, point.y);
      box.bottom = std::max(box.bottom, point.y);
    }
    // A NaN end makes the box NaN too: such a wire goes everywhere and is never near.
    if (std::isnan(path.front().x) || std::isnan(path.front().y) || std::isnan(path.back().x) ||
        std::isnan(path.back().y)) {
      box = Box{NAN, NAN, NAN, NAN};
    }
    place(wireCells_, wiresEverywhere_,
          {box.left - WIRE_HIT_DISTANCE, box.top - WIRE_HIT_DISTANCE, box.right + WIRE_HIT_DISTANCE,
           box.bottom + WIRE_HIT_DISTANCE},
          w);
  }
}

std::optional<std::string> CanvasHitIndex::wireAt(const ComponentList& components,
                                                  const WireList& wires, double x, double y) {
  if (!components || !wires) return std::nullopt;
  if (!nearCanvas(x, y)) return findWireAt(*components, *wires, x, y);
  indexWires(components, wires);
  std::vector<std::uint32_t> candidates = wiresEverywhere_;
  if (const auto* bucket = bucketAt(wireCells_, x, y)) {
    candidates.insert(candidates.end(), bucket->begin(), bucket->end());
  }
  // In list order, so of equally near wires the later one wins, as findWireAt has it.
  std::sort(candidates.begin(), candidates.end());
  std::optional<std::string> hit;
  double nearest = WIRE_HIT_DISTANCE;
  for (std::uint32_t w : candidates) {
    if (paths_[w].empty()) continue;
    const double distance = distanceToPath(paths_[w], {x, y});
    if (distance <= nearest) {
      nearest = distance;
      hit = (*wires)[w]->id;
    }
  }
  return hit;
}

}  // namespace sparkbench
