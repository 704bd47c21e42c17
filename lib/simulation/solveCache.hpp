// What the solves of one circuit keep from one call to the next. The simulation tick solves every
// circuit many times a second, mostly with the same components and wires: the node of every
// terminal, the broken parts, the graph copies the boards read and the layout of the systems
// (node order, stamp positions, the sparse solver's ordering and factorizations) are worked out
// once and kept while the component and wire lists are the same objects. Records and lists are
// never changed in place, so the same list means the same circuit. The layout also depends on
// which terminals the pin drives name and which of them are held through a resistance, and is
// redone when that changes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/records/records.hpp"
#include "lib/simulation/linearSystem.hpp"
#include "lib/simulation/mnaLayout.hpp"
#include "lib/simulation/netlist.hpp"
#include "lib/simulation/partFacts.hpp"
#include "lib/simulation/solveResult.hpp"

namespace sparkbench {

class SolveCache {
 public:
  // Systems of more unknowns than this are solved by KLU, smaller ones by the dense elimination.
  // Changing it drops the kept layout.
  void setDenseLimit(std::size_t limit);
  std::size_t denseLimit() const { return denseLimit_; }

  // The node of every terminal of the circuit.
  const NodeMap& nodes(const Circuit& circuit);
  // Copies of the components whose terminals carry their node ids, as buildGraph gives them.
  const Graph& graph(const Circuit& circuit);
  // The broken parts, in circuit order.
  const std::vector<std::string>& brokenIds(const Circuit& circuit);
  // The systems' layout for these pin drives.
  MnaLayout& layout(const Circuit& circuit, const std::vector<PinDrive>& pinDrives);
  // "n" and the index, made once per node.
  const std::string& nodeName(std::size_t node);

 private:
  void use(const Circuit& circuit);

  // Held, not just compared: a freed list's address could come back for a different list.
  ComponentList components_;
  WireList wires_;
  bool filled_ = false;
  NodeMap nodes_;
  std::vector<PartFacts> parts_;
  std::vector<std::string> brokenIds_;
  std::vector<char> brokenFlags_;  // by component position
  std::optional<Graph> graph_;
  std::vector<std::string> nodeNames_;
  std::optional<MnaLayout> layout_;
  // What of each pin drive shapes the layout: the terminals it holds and whether a resistance
  // sits behind it.
  struct DriveShape {
    std::string terminalId;
    std::string groundTerminalId;
    bool resistive = false;
  };
  std::vector<DriveShape> driveTerminals_;
  std::size_t denseLimit_ = DENSE_LIMIT;
};

}  // namespace sparkbench
