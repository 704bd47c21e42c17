#include "ui/canvasHitIndex.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace sparkbench {

namespace {

// A cell a little larger than a two-terminal part, so most boxes touch one to four cells.
constexpr double CELL = 64;
// A box that would fill more cells than this (a wire across a huge circuit) is looked at by
// every question instead.
constexpr double MOST_CELLS = 1024;
// The grid never has more cells than this: cells grow for circuits spread far apart.
constexpr double MOST_GRID_CELLS = 1 << 20;
// Points farther out than this are answered by walking the lists: no pointer goes there, and
// cell numbers stay far from overflowing.
constexpr double FAR = 1e9;

}  // namespace

bool CanvasHitIndex::nearCanvas(double x, double y) {
  return std::abs(x) < FAR && std::abs(y) < FAR;
}

void CanvasHitIndex::Grid::clear() {
  entries_.clear();
  offsets_.clear();
  items_.clear();
  everywhere_.clear();
  columns_ = rows_ = 0;
}

bool CanvasHitIndex::Grid::cellRange(const Box& box, std::int64_t& c0, std::int64_t& c1,
                                     std::int64_t& r0, std::int64_t& r1) const {
  const double left = std::floor(box.left / cell_), right = std::floor(box.right / cell_);
  const double top = std::floor(box.top / cell_), bottom = std::floor(box.bottom / cell_);
  // Written so that NaN fails too.
  if (!(std::abs(left) < FAR && std::abs(right) < FAR && std::abs(top) < FAR &&
        std::abs(bottom) < FAR)) {
    return false;
  }
  c0 = static_cast<std::int64_t>(left);
  c1 = static_cast<std::int64_t>(right);
  r0 = static_cast<std::int64_t>(top);
  r1 = static_cast<std::int64_t>(bottom);
  return static_cast<double>(c1 - c0 + 1) * static_cast<double>(r1 - r0 + 1) <= MOST_CELLS;
}

void CanvasHitIndex::Grid::build() {
  // The cells each box touches, at the finest cell size that keeps the grid of the boxes'
  // extent within MOST_GRID_CELLS: a circuit spread far apart gets coarser cells, never a huge
  // grid.
  struct Range {
    std::int64_t c0 = 0, c1 = -1, r0 = 0, r1 = -1;
    bool inCells() const { return c1 >= c0; }
  };
  std::vector<Range> ranges(entries_.size());
  cell_ = CELL;
  for (;;) {
    std::int64_t minColumn = 0, maxColumn = -1, minRow = 0, maxRow = -1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      Range& range = ranges[i];
      if (!cellRange(entries_[i].box, range.c0, range.c1, range.r0, range.r1)) {
        range = Range{};
        continue;
      }
      if (maxColumn < minColumn) {
        minColumn = range.c0, maxColumn = range.c1, minRow = range.r0, maxRow = range.r1;
        continue;
      }
      minColumn = std::min(minColumn, range.c0);
      maxColumn = std::max(maxColumn, range.c1);
      minRow = std::min(minRow, range.r0);
      maxRow = std::max(maxRow, range.r1);
    }
    firstColumn_ = minColumn;
    firstRow_ = minRow;
    columns_ = maxColumn - minColumn + 1;
    rows_ = maxRow - minRow + 1;
    if (static_cast<double>(columns_) * static_cast<double>(rows_) <= MOST_GRID_CELLS) break;
    cell_ *= 2;
  }
  auto cellIndex = [&](std::int64_t c, std::int64_t r) {
    return static_cast<std::size_t>((r - firstRow_) * columns_ + (c - firstColumn_));
  };
  // Counted, then filled in list order: every cell's items come out in ascending order.
  offsets_.assign(static_cast<std::size_t>(columns_ * rows_) + 1, 0);
  for (const Range& range : ranges) {
    for (std::int64_t r = range.r0; r <= range.r1 && range.inCells(); ++r) {
      for (std::int64_t c = range.c0; c <= range.c1; ++c) ++offsets_[cellIndex(c, r) + 1];
    }
  }
  for (std::size_t i = 1; i < offsets_.size(); ++i) offsets_[i] += offsets_[i - 1];
  items_.resize(offsets_.back());
  std::vector<std::uint32_t> next(offsets_.begin(), offsets_.end() - 1);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Range& range = ranges[i];
    if (!range.inCells()) {
      everywhere_.push_back(entries_[i].item);
      continue;
    }
    for (std::int64_t r = range.r0; r <= range.r1; ++r) {
      for (std::int64_t c = range.c0; c <= range.c1; ++c) {
        items_[next[cellIndex(c, r)]++] = entries_[i].item;
      }
    }
  }
  entries_.clear();
  entries_.shrink_to_fit();
}

template <typename Visit>
void CanvasHitIndex::Grid::visitAt(double x, double y, Visit visit) const {
  const std::int64_t c = static_cast<std::int64_t>(std::floor(x / cell_)) - firstColumn_;
  const std::int64_t r = static_cast<std::int64_t>(std::floor(y / cell_)) - firstRow_;
  if (c >= 0 && r >= 0 && c < columns_ && r < rows_) {
    const auto at = static_cast<std::size_t>(r * columns_ + c);
    for (std::uint32_t i = offsets_[at]; i < offsets_[at + 1]; ++i) visit(items_[i]);
  }
  for (std::uint32_t item : everywhere_) visit(item);
}

void CanvasHitIndex::indexParts(const ComponentList& components) {
  if (parts_ == components) return;
  parts_ = components;
  terminals_.clear();
  terminalCells_.clear();
  partCells_.clear();
  if (!components) return;
  for (std::uint32_t p = 0; p < components->size(); ++p) {
    const ComponentPtr& component = (*components)[p];
    if (!component) continue;
    const Bounds b = componentBounds(*component);
    partCells_.add({b.left, b.top, b.left + b.width, b.top + b.height}, p);
    for (std::uint32_t t = 0; t < component->terminals.size(); ++t) {
      const Terminal& terminal = component->terminals[t];
      const auto item = static_cast<std::uint32_t>(terminals_.size());
      terminals_.emplace_back(p, t);
      terminalCells_.add({terminal.x - TERMINAL_HIT_RADIUS, terminal.y - TERMINAL_HIT_RADIUS,
                          terminal.x + TERMINAL_HIT_RADIUS, terminal.y + TERMINAL_HIT_RADIUS},
                         item);
    }
  }
  partCells_.build();
  terminalCells_.build();
}

std::optional<TerminalHit> CanvasHitIndex::terminalAt(const ComponentList& components, double x,
                                                      double y) {
  if (!components) return std::nullopt;
  if (!nearCanvas(x, y)) return findTerminalAt(*components, x, y);
  indexParts(components);
  // The top-most part wins, and within a part its first terminal, as findTerminalAt has it.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> best;
  terminalCells_.visitAt(x, y, [&](std::uint32_t item) {
    const auto [p, t] = terminals_[item];
    const Terminal& terminal = (*components)[p]->terminals[t];
    const double dx = terminal.x - x;
    const double dy = terminal.y - y;
    // Written so that a terminal without a finite place is never near.
    if (!(dx * dx + dy * dy <= TERMINAL_HIT_RADIUS * TERMINAL_HIT_RADIUS)) return;
    if (!best || p > best->first || (p == best->first && t < best->second)) best = {p, t};
  });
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
  partCells_.visitAt(x, y, [&](std::uint32_t p) {
    if ((!best || p > *best) && hitTestComponent(*(*components)[p], x, y)) best = p;
  });
  return best ? (*components)[*best] : nullptr;
}

void CanvasHitIndex::indexWires(const ComponentList& components, const WireList& wires) {
  if (wireParts_ == components && wires_ == wires) return;
  wireParts_ = components;
  wires_ = wires;
  paths_.clear();
  wireCells_.clear();
  // The owner of every terminal id, the first as findTerminalOwner finds it.
  struct Owner {
    const Component* component;
    std::size_t index;
  };
  std::unordered_map<std::string_view, Owner> owners;
  owners.reserve(2 * components->size());
  for (const ComponentPtr& component : *components) {
    if (!component) continue;
    for (std::size_t i = 0; i < component->terminals.size(); ++i) {
      owners.try_emplace(component->terminals[i].id, Owner{component.get(), i});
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
        from->second.component == to->second.component ? from->second.component : nullptr;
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
    wireCells_.add({box.left - WIRE_HIT_DISTANCE, box.top - WIRE_HIT_DISTANCE,
                    box.right + WIRE_HIT_DISTANCE, box.bottom + WIRE_HIT_DISTANCE},
                   w);
  }
  wireCells_.build();
}

std::optional<std::string> CanvasHitIndex::wireAt(const ComponentList& components,
                                                  const WireList& wires, double x, double y) {
  if (!components || !wires) return std::nullopt;
  if (!nearCanvas(x, y)) return findWireAt(*components, *wires, x, y);
  indexWires(components, wires);
  std::vector<std::uint32_t> candidates;
  wireCells_.visitAt(x, y, [&](std::uint32_t w) { candidates.push_back(w); });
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
