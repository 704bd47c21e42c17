// Which terminal, part or wire lies under the pointer, answered from a grid of buckets rather
// than by walking every part and wire: a press, a move of a wire being drawn, a hover over a
// circuit of 20,000 parts each look at a few neighbours. The answers are those of
// findTerminalAt, hitTestComponent (top-most part first) and findWireAt, exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
  struct Box {
    double left, top, right, bottom;
  };
  // Items (indices into a list) in square cells over the boxes' extent, all in two flat arrays:
  // a cell's items are items[offsets[cell] .. offsets[cell + 1]), in list order. A box that is
  // not finite, lies far out or would fill too many cells is in `everywhere` instead, which
  // every question looks through.
  class Grid {
   public:
    void clear();
    void add(const Box& box, std::uint32_t item) { entries_.push_back({box, item}); }
    // Lays the added boxes into cells; adding more afterwards needs another build.
    void build();
    // Calls `visit` with every item whose box may hold the point.
    template <typename Visit>
    void visitAt(double x, double y, Visit visit) const;

   private:
    struct Entry {
      Box box;
      std::uint32_t item;
    };
    bool cellRange(const Box& box, std::int64_t& c0, std::int64_t& c1, std::int64_t& r0,
                   std::int64_t& r1) const;

    std::vector<Entry> entries_;
    double cell_ = 64;
    std::int64_t firstColumn_ = 0, firstRow_ = 0, columns_ = 0, rows_ = 0;
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint32_t> items_;
    std::vector<std::uint32_t> everywhere_;
  };
  static bool nearCanvas(double x, double y);
  void indexParts(const ComponentList& components);
  void indexWires(const ComponentList& components, const WireList& wires);

  ComponentList parts_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> terminals_;  // part index, terminal index
  Grid terminalCells_;                                              // items index terminals_
  Grid partCells_;

  ComponentList wireParts_;
  WireList wires_;
  std::vector<WirePath> paths_;  // one per wire, empty when an end is missing
  Grid wireCells_;
};

}  // namespace sparkbench
