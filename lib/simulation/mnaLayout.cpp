#include "lib/simulation/mnaLayout.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "lib/records/catalogue.hpp"
#include "lib/simulation/disjointSets.hpp"
#include "lib/simulation/partFacts.hpp"
#include "lib/simulation/solver.hpp"

namespace sparkbench {

std::optional<Family> familyOf(std::string_view type) {
  // One hash lookup instead of five ordered-set searches: this runs for every part.
  static const std::unordered_map<std::string_view, Family> FAMILIES = [] {
    // The keys are views that own no text, so the text behind the type sets must live as long as
    // this map. emplace keeps an existing entry, so a type found in two sets takes the family that
    // comes first in members.
    std::unordered_map<std::string_view, Family> families;
    const std::pair<const TypeSet*, Family> members[] = {
        {&RESISTANCE_BASED_TYPES, Family::Resistance},
        {&VOLTAGE_SOURCE_TYPES, Family::VoltageSource},
        {&SWITCH_LIKE_TYPES, Family::Switch},
        {&DIODE_FAMILY_TYPES, Family::Diode},
        {&CURRENT_BASED_TYPES, Family::CurrentSource}};
    for (const auto& [set, family] : members) {
      for (const auto& type : *set) families.emplace(type, family);
    }
    return families;
  }();
  auto it = FAMILIES.find(type);
  if (it == FAMILIES.end()) return std::nullopt;
  return it->second;
}

// Each number is followed by its tenfold while that is in range, else by its successor once
// the trailing nines (and numbers past the range) are dropped.
std::vector<std::size_t> textualOrder(std::size_t count) {
  std::vector<std::size_t> order;
  order.reserve(count);
  if (count == 0) return order;
  order.push_back(0);
  std::size_t number = 1;
  for (std::size_t i = 1; i < count; ++i) {
    order.push_back(number);
    if (number <= (count - 1) / 10) {
      number *= 10;
      continue;
    }
    while (number % 10 == 9 || number + 1 > count - 1) number /= 10;
    ++number;
  }
  return order;
}

namespace {

// A part with fewer terminals than asked for gives NO_INDEX, so callers can ask for terminal 1
// without checking the count.
std::size_t terminalNode(const NodeMap& nodes, std::size_t component, std::size_t terminal) {
  const auto list = nodes.terminalNodes(component);
  return terminal < list.size() ? list[terminal] : NO_INDEX;
}

// Node 0 of the first component: the only node a circuit without simulated parts can name.
std::size_t firstComponentNode(const std::vector<ComponentPtr>& components, const NodeMap& nodes) {
  for (std::size_t c = 0; c < components.size(); ++c) {
    if (components[c]) return terminalNode(nodes, c, 0);
  }
  return NO_INDEX;
}

// Each piece's reference, the first rule that yields a node among the piece's own parts: its first
// ground's terminal 0, its first source's negative side, the ground terminal of its first pin
// drive, its first simulated part's terminal 0, its first node. A part without the terminal a rule
// needs (a malformed file) is passed over, so the next part of the same kind is asked.
std::vector<std::size_t> pieceReferences(const MnaLayout& layout, std::size_t nodePieces,
                                         const std::vector<std::size_t>& pieceOfNode) {
  std::vector<std::size_t> ground(nodePieces, NO_INDEX);
  std::vector<std::size_t> source(nodePieces, NO_INDEX);
  std::vector<std::size_t> driveGround(nodePieces, NO_INDEX);
  std::vector<bool> driveSeen(nodePieces, false);
  std::vector<std::size_t> simulated(nodePieces, NO_INDEX);
  std::vector<std::size_t> anyNode(nodePieces, NO_INDEX);
  for (const Element& element : layout.elements) {
    if (element.nodeA == NO_INDEX) continue;
    const std::size_t p = element.piece;
    if (ground[p] == NO_INDEX && element.ground) ground[p] = element.nodeA;
    if (source[p] == NO_INDEX && element.family == Family::VoltageSource) {
      source[p] = element.nodeA;
    }
    if (simulated[p] == NO_INDEX) simulated[p] = element.nodeA;
  }
  for (const DriveSlot& drive : layout.drives) {
    if (drive.piece >= nodePieces || driveSeen[drive.piece]) continue;
    driveSeen[drive.piece] = true;
    driveGround[drive.piece] = drive.nodeG;
  }
  for (std::size_t node = 0; node < pieceOfNode.size(); ++node) {
    if (pieceOfNode[node] != NO_INDEX && anyNode[pieceOfNode[node]] == NO_INDEX) {
      anyNode[pieceOfNode[node]] = node;
    }
  }
  std::vector<std::size_t> references(nodePieces, NO_INDEX);
  for (std::size_t p = 0; p < nodePieces; ++p) {
    for (const std::size_t candidate :
         {ground[p], source[p], driveGround[p], simulated[p], anyNode[p]}) {
      if (candidate == NO_INDEX) continue;
      references[p] = candidate;
      break;
    }
  }
  return references;
}

Element readElement(const Component& component, const PartFacts& part) {
  Element element;
  element.component = &component;
  element.family = *part.family;
  element.ground = part.ground;
  element.value = part.value;
  element.closed = part.closed;
  element.forwardVoltage = part.forwardVoltage;
  element.seriesResistance = part.seriesResistance;
  element.idPrefix = part.idPrefix;
  return element;
}

// Whether a part puts a conductance between its nodes in some iteration.
bool stampsConductance(const Element& element) {
  if (element.broken) return false;
  switch (element.family) {
    case Family::Resistance:
      // A value of 0 or less (or NaN) is an open circuit.
      return element.value > 0;
    case Family::Switch:
      // The switch state was read once into the element, so an open switch has no slots in this
      // layout and closing it takes a new one.
      return element.closed;
    case Family::Diode:
      // Whether the diode conducts can change between iterations, so its entries are reserved even
      // if it ends up off.
      return element.forwardVoltage.has_value();
    case Family::VoltageSource:
    case Family::CurrentSource:
      return false;
  }
  return false;
}

// Hands out the positions of a piece's matrix entries: row * size + column when dense; when
// sparse, the entries are collected first and placed once the pattern is compressed.
class SlotMaker {
 public:
  explicit SlotMaker(Piece& piece) : piece_(piece) {}

  // A dense position is final at once: with size 3, row 1 and column 2 give 5. A sparse result is
  // only the entry's number in entries_, which has no meaning as a position until finish replaces
  // it. The same pair may be listed several times, as with parallel parts.
  std::size_t operator()(std::size_t row, std::size_t column) {
    if (row == NO_INDEX || column == NO_INDEX) return NO_INDEX;
    if (piece_.dense) return row * piece_.size + column;
    entries_.emplace_back(row, column);
    return entries_.size() - 1;
  }

  // Builds the sparse solver and turns collected entry numbers into value positions.
  void finish(std::vector<std::size_t*>& slotsToPlace) {
    if (piece_.dense) {
      piece_.valueCount = piece_.size * piece_.size;
      return;
    }
    std::vector<std::size_t> positions;
    SparsePattern pattern = compressPattern(piece_.size, entries_, positions);
    for (std::size_t* slot : slotsToPlace) {
      // A slot left at NO_INDEX is no entry number and would index far past the end of positions.
      if (*slot != NO_INDEX) *slot = positions[*slot];
    }
    piece_.lu = std::make_unique<SparseLu>(std::move(pattern));
    piece_.valueCount = piece_.lu->entryCount();
  }

 private:
  Piece& piece_;
  std::vector<std::pair<std::size_t, std::size_t>> entries_;
};

}  // namespace

MnaLayout buildMnaLayout(const std::vector<ComponentPtr>& components,
                         const std::vector<PartFacts>& parts, const NodeMap& nodes,
                         const std::vector<char>& broken, const std::vector<PinDrive>& pinDrives,
                         std::size_t denseLimit) {
  MnaLayout layout;
  layout.elements.reserve(components.size());
  // Terminal ids are looked up only for pin drives.
  std::unordered_map<std::string_view, std::size_t> nodeOfId;
  for (std::size_t c = 0; c < components.size() && !pinDrives.empty(); ++c) {
    if (!components[c]) continue;
    const auto& terminals = components[c]->terminals;
    for (std::size_t t = 0; t < terminals.size(); ++t) {
      nodeOfId.try_emplace(terminals[t].id, nodes.terminalNodes(c)[t]);
    }
  }

  // Simulated parts, and the pieces: nodes joined through any simulated part, whatever its state,
  // or through a pin drive.
  std::vector<bool> inSystem(nodes.nodeCount, false);
  DisjointSets sets(nodes.nodeCount);
  auto join = [&](std::size_t a, std::size_t b) {
    if (a != NO_INDEX && b != NO_INDEX) sets.join(a, b);
  };
  for (std::size_t c = 0; c < components.size(); ++c) {
    if (!components[c] || c >= parts.size() || !parts[c].family) continue;
    const auto terminalNodes = nodes.terminalNodes(c);
    for (const std::size_t node : terminalNodes) {
      inSystem[node] = true;
      join(terminalNodes.front(), node);
    }
    Element element = readElement(*components[c], parts[c]);
    element.nodeA = terminalNode(nodes, c, 0);
    element.nodeB = terminalNode(nodes, c, 1);
    element.broken = c < broken.size() && broken[c];
    layout.elements.push_back(std::move(element));
  }
  std::vector<bool> resistiveDrive;
  for (const auto& drive : pinDrives) {
    resistiveDrive.push_back(drive.seriesOhms > 0);
    DriveSlot slot;
    if (auto it = nodeOfId.find(drive.terminalId); it != nodeOfId.end()) slot.nodeD = it->second;
    if (auto it = nodeOfId.find(drive.groundTerminalId); it != nodeOfId.end()) {
      slot.nodeG = it->second;
    }
    if (slot.nodeD != NO_INDEX) inSystem[slot.nodeD] = true;
    if (slot.nodeG != NO_INDEX) inSystem[slot.nodeG] = true;
    join(slot.nodeD, slot.nodeG);
    layout.drives.push_back(slot);
  }

  // Pieces numbered as they are met; then one without nodes if anything has none.
  std::vector<std::size_t> pieceOfRoot(nodes.nodeCount, NO_INDEX);
  std::size_t pieceCount = 0;
  auto pieceOf = [&](std::size_t node) {
    std::size_t& piece = pieceOfRoot[sets.find(node)];
    if (piece == NO_INDEX) piece = pieceCount++;
    return piece;
  };
  std::vector<std::size_t> pieceOfNode(nodes.nodeCount, NO_INDEX);
  for (Element& element : layout.elements) {
    if (element.nodeA != NO_INDEX) element.piece = pieceOf(element.nodeA);
  }
  for (DriveSlot& drive : layout.drives) {
    const std::size_t node = drive.nodeD != NO_INDEX ? drive.nodeD : drive.nodeG;
    if (node != NO_INDEX) drive.piece = pieceOf(node);
  }
  for (std::size_t node = 0; node < nodes.nodeCount; ++node) {
    if (inSystem[node]) pieceOfNode[node] = pieceOf(node);
  }
  const std::size_t nodePieces = pieceCount;
  layout.hasNodes = nodePieces > 0;
  bool anyWithoutNodes = false;
  for (Element& element : layout.elements) {
    if (element.piece == NO_INDEX) {
      element.piece = nodePieces;
      anyWithoutNodes = true;
    }
  }
  for (DriveSlot& drive : layout.drives) {
    if (drive.piece == NO_INDEX) {
      drive.piece = nodePieces;
      anyWithoutNodes = true;
    }
  }
  layout.pieces.resize(nodePieces + (anyWithoutNodes ? 1 : 0));
  for (std::size_t e = 0; e < layout.elements.size(); ++e) {
    layout.pieces[layout.elements[e].piece].elements.push_back(e);
  }
  for (std::size_t j = 0; j < layout.drives.size(); ++j) {
    layout.pieces[layout.drives[j].piece].drives.push_back(j);
  }

  const std::vector<std::size_t> references = pieceReferences(layout, nodePieces, pieceOfNode);
  for (std::size_t p = 0; p < nodePieces; ++p) layout.pieces[p].reference = references[p];
  if (!layout.hasNodes) layout.fallbackReference = firstComponentNode(components, nodes);

  // Unknowns: each piece's nodes in textual order, then its sources, then its drives.
  std::vector<std::size_t> rowOf(nodes.nodeCount, NO_INDEX);
  for (const std::size_t node : textualOrder(nodes.nodeCount)) {
    if (!inSystem[node]) continue;
    layout.resultNodes.push_back(node);
    Piece& piece = layout.pieces[pieceOfNode[node]];
    if (node == piece.reference) continue;
    rowOf[node] = piece.nodeOrder.size();
    piece.nodeOrder.push_back(node);
  }
  auto row = [&](std::size_t node) { return node == NO_INDEX ? NO_INDEX : rowOf[node]; };
  for (Piece& piece : layout.pieces) piece.size = piece.nodeOrder.size();
  for (Element& element : layout.elements) {
    element.rowA = row(element.nodeA);
    element.rowB = row(element.nodeB);
    if (element.family == Family::VoltageSource) {
      element.sourceRow = layout.pieces[element.piece].size++;
    }
  }
  for (DriveSlot& drive : layout.drives) {
    drive.rowD = row(drive.nodeD);
    drive.rowG = row(drive.nodeG);
    drive.row = layout.pieces[drive.piece].size++;
  }

  // Stamp positions, in stamping order: parts in circuit order, then drives.
  for (std::size_t p = 0; p < layout.pieces.size(); ++p) {
    Piece& piece = layout.pieces[p];
    piece.dense = piece.size <= denseLimit;
    SlotMaker slot(piece);
    std::vector<std::size_t*> placed;
    for (const std::size_t e : piece.elements) {
      Element& element = layout.elements[e];
      const std::size_t a = element.rowA;
      const std::size_t b = element.rowB;
      if (element.family == Family::VoltageSource) {
        const std::size_t r = element.sourceRow;
        element.slots = {slot(b, r), slot(r, b), slot(a, r), slot(r, a)};
      } else if (stampsConductance(element)) {
        element.slots = {slot(a, a), slot(b, b), slot(a, b), slot(b, a)};
      }
      for (std::size_t& s : element.slots) placed.push_back(&s);
    }
    for (const std::size_t j : piece.drives) {
      DriveSlot& drive = layout.drives[j];
      const std::size_t r = drive.row;
      drive.slots = {slot(drive.rowD, r), slot(r, drive.rowD), slot(drive.rowG, r),
                     slot(r, drive.rowG)};
      for (std::size_t& s : drive.slots) placed.push_back(&s);
      if (resistiveDrive[j]) {
        drive.seriesSlot = slot(r, r);
        placed.push_back(&drive.seriesSlot);
      }
    }
    slot.finish(placed);
  }

  // Branch currents go into their map in id order.
  layout.currentOrder.resize(layout.elements.size());
  for (std::size_t e = 0; e < layout.elements.size(); ++e) layout.currentOrder[e] = e;
  auto idOf = [&](std::size_t e) -> const std::string& { return layout.elements[e].component->id; };
  // Compared on their first eight bytes first, kept beside the index: most ids differ there,
  // and the ids themselves lie scattered over the parts.
  std::vector<std::uint64_t> prefixOf(layout.elements.size());
  for (std::size_t e = 0; e < layout.elements.size(); ++e) {
    prefixOf[e] = layout.elements[e].idPrefix;
  }
  std::stable_sort(layout.currentOrder.begin(), layout.currentOrder.end(),
                   [&](std::size_t x, std::size_t y) {
                     if (prefixOf[x] != prefixOf[y]) return prefixOf[x] < prefixOf[y];
                     return idOf(x) < idOf(y);
                   });
  std::vector<std::size_t> lastOfEach;
  lastOfEach.reserve(layout.currentOrder.size());
  for (std::size_t i = 0; i < layout.currentOrder.size(); ++i) {
    const std::size_t x = layout.currentOrder[i];
    const bool last = i + 1 == layout.currentOrder.size() ||
                      prefixOf[x] != prefixOf[layout.currentOrder[i + 1]] ||
                      idOf(x) != idOf(layout.currentOrder[i + 1]);
    if (last) lastOfEach.push_back(x);
  }
  layout.currentOrder = std::move(lastOfEach);
  return layout;
}

}  // namespace sparkbench
