#include "ui/wirePath.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "lib/records/catalogue.hpp"

namespace sparkbench {

namespace {

constexpr int ARC_SEGMENTS = 16;

// How far from `from` along the unit direction (dx, dy) the box's edge lies; 0 when `from` is
// already outside the box.
double distanceToLeave(const Bounds& box, CanvasPoint from, double dx, double dy) {
  const double right = box.left + box.width;
  const double bottom = box.top + box.height;
  if (from.x < box.left || from.x > right || from.y < box.top || from.y > bottom) return 0;
  double t = std::numeric_limits<double>::infinity();
  if (dx > 0) t = std::min(t, (right - from.x) / dx);
  if (dx < 0) t = std::min(t, (box.left - from.x) / dx);
  if (dy > 0) t = std::min(t, (bottom - from.y) / dy);
  if (dy < 0) t = std::min(t, (box.top - from.y) / dy);
  return std::isfinite(t) ? t : 0;
}

}  // namespace

WirePath wirePath(const Terminal& from, const Terminal& to, const Component* owner) {
  const CanvasPoint a{from.x, from.y};
  const CanvasPoint b{to.x, to.y};
  if (!owner) return {a, b};
  // The arc leaves the part on the side of the two ends away from the part's centre; with the
  // centre between them (the two leads of a battery), above the part, or to its left.
  const CanvasPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  double nx = 0, ny = -1;
  if (length > 1e-9) {
    nx = -(b.y - a.y) / length;
    ny = (b.x - a.x) / length;
  }
  const double away = (middle.x - owner->x) * nx + (middle.y - owner->y) * ny;
  const bool flip =
      std::abs(away) > 1e-9 ? away < 0 : (ny > 1e-9 || (std::abs(ny) <= 1e-9 && nx > 0));
  if (flip) {
    nx = -nx;
    ny = -ny;
  }
  // A quadratic curve's crest lies halfway to its control point.
  const double crest =
      distanceToLeave(componentBounds(*owner), middle, nx, ny) + WIRE_ARC_CLEARANCE;
  const CanvasPoint control{middle.x + 2 * crest * nx, middle.y + 2 * crest * ny};
  WirePath path;
  path.reserve(ARC_SEGMENTS + 1);
  for (int i = 0; i <= ARC_SEGMENTS; ++i) {
    const double s = static_cast<double>(i) / ARC_SEGMENTS;
    const double u = 1 - s;
    path.push_back({u * u * a.x + 2 * u * s * control.x + s * s * b.x,
                    u * u * a.y + 2 * u * s * control.y + s * s * b.y});
  }
  return path;
}

double distanceToPath(const WirePath& path, CanvasPoint point) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const CanvasPoint& p = path[i];
    const CanvasPoint& q = path[i + 1];
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    const double squared = dx * dx + dy * dy;
    double s = squared > 0 ? ((point.x - p.x) * dx + (point.y - p.y) * dy) / squared : 0;
    s = std::clamp(s, 0.0, 1.0);
    best = std::min(best, std::hypot(point.x - (p.x + s * dx), point.y - (p.y + s * dy)));
  }
  if (path.size() == 1) best = std::hypot(point.x - path[0].x, point.y - path[0].y);
  return best;
}

std::optional<std::string> findWireAt(const std::vector<ComponentPtr>& components,
                                      const std::vector<WirePtr>& wires, double x, double y) {
  // The owner of every terminal id, the first as findTerminalOwner finds it.
  std::unordered_map<std::string_view, TerminalOwner> owners;
  for (const ComponentPtr& component : components) {
    if (!component) continue;
    for (std::size_t i = 0; i < component->terminals.size(); ++i) {
      owners.try_emplace(component->terminals[i].id, TerminalOwner{component, i});
    }
  }
  std::optional<std::string> hit;
  double nearest = WIRE_HIT_DISTANCE;
  for (const WirePtr& wire : wires) {
    if (!wire) continue;
    auto from = owners.find(wire->fromTerminal);
    auto to = owners.find(wire->toTerminal);
    if (from == owners.end() || to == owners.end()) continue;
    const Component* owner =
        from->second.component == to->second.component ? from->second.component.get() : nullptr;
    const WirePath path = wirePath(from->second.component->terminals[from->second.index],
                                   to->second.component->terminals[to->second.index], owner);
    const double distance = distanceToPath(path, {x, y});
    if (distance <= nearest) {
      nearest = distance;
      hit = wire->id;
    }
  }
  return hit;
}

}  // namespace sparkbench
