// Which terminal, part or wire lies under the pointer, answered from a grid of buckets rather
// than by walking every part and wire: a press, a move of a wire being drawn, a hover over a
// circuit of 20,000 parts each look at a few neighbours. The answers are those of
// findTerminalAt, hitTestComponent (top-most part first) and findWireAt, exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/records/catalogue.hpp"
#include "lib/records/records.hpp"
#include "ui/wirePath.hpp"

namespace sparkbench {

class CanvasHitIndex {
 public:
  // Each question names the lists it asks about; the buckets are laid again only when those are
  // other lists than last time (records are immutable, so the same list holds the same parts).
  std::optional<TerminalHit> terminalAt(const ComponentList& components, double x, double y);
  // The top-most part whose box holds the point.
  ComponentPtr componentAt(const ComponentList& components, double x, double y);
  std::optional<std::string> wireAt(const ComponentList& components, const WireList& wires,
                                    double x, double y);

 private:
  using Cell = std::int64_t;
  using Buckets = std::unordered_map<Cell, std::vector<std::uint32_t>>;
  struct Box {
    double left, top, right, bottom;
  };
  static bool nearCanvas(double x, double y);
  static Cell cellOf(std::int64_t column, std::int64_t row);
  // Adds `item` to every cell the box touches; a box too large for that, or not finite, goes to
  // `everywhere`, which every question looks through.
  static void place(Buckets& buckets, std::vector<std::uint32_t>& everywhere, const Box& box,
                    std::uint32_t item);
  static const std::vector<std::uint32_t>* bucketAt(const Buckets& buckets, double x, double y);
  void indexParts(const ComponentList& components);
  void indexWires(const ComponentList& components, const WireList& wires);

  ComponentList parts_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> terminals_;  // part index, terminal index
  Buckets terminalCells_;                                           // items index terminals_
  std::vector<std::uint32_t> terminalsEverywhere_;
  Buckets partCells_;
  std::vector<std::uint32_t> partsEverywhere_;

  ComponentList wireParts_;
  WireList wires_;
  std::vector<WirePath> paths_;  // one per wire, empty when an end is missing
  Buckets wireCells_;
  std::vector<std::uint32_t> wiresEverywhere_;
};

}  // namespace sparkbench
