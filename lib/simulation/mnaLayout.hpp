// How a circuit becomes modified nodal systems, worked out once while the circuit and the
// structure of its pin drives (which terminals are driven, not how high) stay the same: the
// simulated parts with their values, the connected pieces of the circuit, each solved on its own
// with its own reference node, the order of each piece's unknowns, and where every stamp lands
// in its piece's matrix.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "lib/records/records.hpp"
#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solveResult.hpp"
#include "lib/simulation/sparseLu.hpp"

namespace sparkbench {

inline constexpr std::size_t NO_INDEX = std::numeric_limits<std::size_t>::max();

enum class Family { Resistance, VoltageSource, Switch, Diode, CurrentSource };

// The family that models a type, or nothing for a part the solver leaves out.
std::optional<Family> familyOf(std::string_view type);

// The node indices 0 to count - 1 in the order their ids sort as text ("n10" before "n2"),
// without sorting.
std::vector<std::size_t> textualOrder(std::size_t count);

// One simulated part, with its values read once.
struct Element {
  const Component* component = nullptr;
  Family family = Family::Resistance;
  std::size_t nodeA = NO_INDEX;  // node of terminal 0
  std::size_t nodeB = NO_INDEX;  // node of terminal 1
  bool broken = false;
  bool ground = false;  // of type "ground"
  double value = 0;     // ohms, volts of a source, or amps of a current source
  bool closed = true;
  std::optional<double> forwardVoltage;
  double seriesResistance = 1;
  std::uint64_t idPrefix = 0;  // the component id's first eight bytes (idPrefixOf)

  std::size_t piece = NO_INDEX;
  std::size_t rowA = NO_INDEX;       // unknown of nodeA in its piece; none for the reference
  std::size_t rowB = NO_INDEX;       // unknown of nodeB
  std::size_t sourceRow = NO_INDEX;  // a voltage source's current unknown
  // Where its matrix entries land among the piece's values: for a conductance [a][a], [b][b],
  // [a][b], [b][a]; for a voltage source [b][r], [r][b], [a][r], [r][a]. NO_INDEX for an entry
  // left out (the reference, or a part that stamps no matrix entries).
  std::array<std::size_t, 4> slots{NO_INDEX, NO_INDEX, NO_INDEX, NO_INDEX};

  // A diode that takes part in the on/off iteration.
  bool decides() const { return family == Family::Diode && !broken && forwardVoltage.has_value(); }
};

// One pin drive: a voltage source from its ground terminal's node (g) to its pin's node (d).
struct DriveSlot {
  std::size_t nodeD = NO_INDEX;
  std::size_t nodeG = NO_INDEX;
  std::size_t piece = NO_INDEX;
  std::size_t row = NO_INDEX;  // its current unknown
  std::size_t rowD = NO_INDEX;
  std::size_t rowG = NO_INDEX;
  std::array<std::size_t, 4> slots{NO_INDEX, NO_INDEX, NO_INDEX,
                                   NO_INDEX};  // [d][r] [r][d] [g][r] [r][g]
  // [r][r], for a drive held through a resistance; NO_INDEX for an ideal one.
  std::size_t seriesSlot = NO_INDEX;
};

// A connected piece: nodes joined through simulated parts and pin drives. Parts and drives with
// no node at all form one more piece without nodes, which has no reference.
struct Piece {
  std::size_t reference = NO_INDEX;
  std::vector<std::size_t> nodeOrder;  // the other nodes, in the textual order of their ids
  std::size_t size = 0;                // unknowns: nodes, then sources, then drives
  std::vector<std::size_t> elements;   // in circuit order
  std::vector<std::size_t> drives;     // in list order
  bool dense = true;
  std::size_t valueCount = 0;  // size * size when dense, the pattern's entries otherwise
  std::unique_ptr<SparseLu> lu;

  // Scratch of the solves, kept to spare allocations.
  std::vector<double> values;
  std::vector<double> rhs;
  std::vector<double> solution;
};

struct MnaLayout {
  std::vector<Element> elements;  // simulated parts in circuit order
  std::vector<DriveSlot> drives;  // in list order
  std::vector<Piece> pieces;
  bool hasNodes = false;  // whether any piece has nodes
  // The reference of a circuit whose pieces have no nodes (a lone board): its only voltage.
  std::size_t fallbackReference = NO_INDEX;
  // Every node with a voltage in a result (pieces' references included), in textual order.
  std::vector<std::size_t> resultNodes;
  // Elements in the order of their component ids; of several with one id only the last.
  std::vector<std::size_t> currentOrder;
};

struct PartFacts;

// Systems of more than `denseLimit` unknowns are solved sparsely. `parts` are the components'
// facts (readPartFacts) and `broken` is by component position (computeBrokenFlags).
MnaLayout buildMnaLayout(const std::vector<ComponentPtr>& components,
                         const std::vector<PartFacts>& parts, const NodeMap& nodes,
                         const std::vector<char>& broken, const std::vector<PinDrive>& pinDrives,
                         std::size_t denseLimit);

}  // namespace sparkbench
