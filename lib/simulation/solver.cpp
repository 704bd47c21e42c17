#include "lib/simulation/solver.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "lib/simulation/linearSystem.hpp"
#include "lib/simulation/mnaLayout.hpp"
#include "lib/simulation/netlist.hpp"
#include "lib/simulation/prefetch.hpp"
#include "lib/simulation/solveCache.hpp"

namespace sparkbench {

std::optional<double> forwardVoltage(const Component& component) {
  if (component.type == "led") {
    auto it = LED_FORWARD_VOLTAGES.find(stringProperty(component, "color", "red"));
    if (it == LED_FORWARD_VOLTAGES.end()) return std::nullopt;
    return it->second;
  }
  return numberProperty(component, "voltage", DEFAULT_DIODE_FORWARD_VOLTAGE);
}

double diodeSeriesResistance(const Component& component) {
  return component.type == "led" ? LED_SERIES_RESISTANCE : DIODE_SERIES_RESISTANCE;
}

namespace {

// What an off diode carries while its state is decided from a system that off diodes alone make
// singular (two LEDs in series: the node between them touches nothing else). Far below every
// resistance the workbench accepts (10 Mohm is 1e-7 S), far above the singularity threshold.
constexpr double OFF_DIODE_CONDUCTANCE = 1e-9;

enum class Outcome { Converged, Singular, NotConverged };

double voltageAt(const std::vector<double>& voltages, std::size_t node) {
  return node == NO_INDEX || std::isnan(voltages[node]) ? 0 : voltages[node];
}

// Adds to a matrix entry that exists; a missing one is the reference or outside the system.
void addAt(std::vector<double>& values, std::size_t slot, double value) {
  if (slot != NO_INDEX) values[slot] += value;
}

void addRhs(std::vector<double>& rhs, std::size_t row, double value) {
  if (row != NO_INDEX) rhs[row] += value;
}

void conductance(std::vector<double>& values, const std::array<std::size_t, 4>& slots, double g) {
  addAt(values, slots[0], g);
  addAt(values, slots[1], g);
  addAt(values, slots[2], -g);
  addAt(values, slots[3], -g);
}

// An extra row r forcing V(plus) - V(minus) = volts; its unknown is the current through it.
void voltageConstraint(Piece& piece, const std::array<std::size_t, 4>& slots, std::size_t r,
                       double volts) {
  addAt(piece.values, slots[0], 1);
  addAt(piece.values, slots[1], 1);
  addAt(piece.values, slots[2], -1);
  addAt(piece.values, slots[3], -1);
  piece.rhs[r] = volts;
}

// Stamps and solves one piece for the given diode states; `relaxed` gives off diodes a tiny
// conductance. The solution lands in piece.solution; false when the system is singular.
bool solvePieceSystem(const MnaLayout& layout, Piece& piece, const std::vector<char>& diodeOn,
                      const std::vector<double>& driveVolts, const std::vector<PinDrive>& pinDrives,
                      bool relaxed) {
  piece.values.assign(piece.valueCount, 0);
  piece.rhs.assign(piece.size, 0);
  for (const std::size_t e : piece.elements) {
    const Element& element = layout.elements[e];
    if (element.broken) continue;
    switch (element.family) {
      case Family::Resistance:
        if (element.value > 0) conductance(piece.values, element.slots, 1 / element.value);
        break;
      case Family::Switch:
        if (element.closed) {
          conductance(piece.values, element.slots, 1 / CLOSED_SWITCH_RESISTANCE);
        }
        break;
      case Family::VoltageSource:
        voltageConstraint(piece, element.slots, element.sourceRow, element.value);
        break;
      case Family::Diode:
        // Norton form of the forward voltage in series with the series resistance.
        if (diodeOn[e]) {
          const double g = 1 / element.seriesResistance;
          conductance(piece.values, element.slots, g);
          addRhs(piece.rhs, element.rowA, g * *element.forwardVoltage);
          addRhs(piece.rhs, element.rowB, -g * *element.forwardVoltage);
        } else if (relaxed && element.decides()) {
          conductance(piece.values, element.slots, OFF_DIODE_CONDUCTANCE);
        }
        break;
      case Family::CurrentSource:
        addRhs(piece.rhs, element.rowB, element.value);
        addRhs(piece.rhs, element.rowA, -element.value);
        break;
    }
  }
  for (const std::size_t j : piece.drives) {
    const DriveSlot& drive = layout.drives[j];
    voltageConstraint(piece, drive.slots, drive.row, driveVolts[j]);
    // Behind a resistance R the row reads V(d) - V(g) - R * I = volts, I being the current that
    // flows from the pin's node into the drive.
    addAt(piece.values, drive.seriesSlot, -pinDrives[j].seriesOhms);
  }
  if (piece.dense) {
    piece.solution.resize(piece.size);
    return solveDenseInPlace(piece.values, piece.rhs, piece.solution);
  }
  if (!piece.lu->solve(piece.values, piece.rhs)) return false;
  piece.solution.swap(piece.rhs);
  return true;
}

// The diode iteration of one piece: every diode starts off; after each solve all of them decide
// from the same voltages and the new states apply together, until none changes. A system made
// singular by off diodes alone is decided from the relaxed system instead; when that changes no
// state, or the states it leads to never settle, the singularity is real.
Outcome solvePiece(const MnaLayout& layout, Piece& piece, const std::vector<double>& driveVolts,
                   const std::vector<PinDrive>& pinDrives, std::vector<double>& voltages,
                   std::vector<char>& diodeOn) {
  bool hasDiodes = false;
  for (const std::size_t e : piece.elements) hasDiodes = hasDiodes || layout.elements[e].decides();
  std::vector<std::size_t> flips;
  bool everRelaxed = false;
  for (int iteration = 0; iteration < MAX_DIODE_ITERATIONS; ++iteration) {
    bool relaxed = false;
    if (!solvePieceSystem(layout, piece, diodeOn, driveVolts, pinDrives, false)) {
      if (!hasDiodes || !solvePieceSystem(layout, piece, diodeOn, driveVolts, pinDrives, true)) {
        return Outcome::Singular;
      }
      relaxed = everRelaxed = true;
    }
    if (piece.reference != NO_INDEX) voltages[piece.reference] = 0;
    for (std::size_t i = 0; i < piece.nodeOrder.size(); ++i) {
      voltages[piece.nodeOrder[i]] = piece.solution[i];
    }

    flips.clear();
    for (const std::size_t e : piece.elements) {
      const Element& element = layout.elements[e];
      if (!element.decides()) continue;
      const double vd = voltageAt(voltages, element.nodeA) - voltageAt(voltages, element.nodeB);
      const double vf = *element.forwardVoltage;
      const bool on = diodeOn[e] != 0;
      if ((on && (vd - vf) / element.seriesResistance < 0) || (!on && vd > vf)) flips.push_back(e);
    }
    if (flips.empty()) return relaxed ? Outcome::Singular : Outcome::Converged;
    for (const std::size_t e : flips) diodeOn[e] = !diodeOn[e];
  }
  return everRelaxed ? Outcome::Singular : Outcome::NotConverged;
}

}  // namespace

SolveResult solveCircuit(const Circuit& circuit, const std::vector<PinDrive>& pinDrives) {
  SolveCache cache;
  return solveCircuit(circuit, pinDrives, cache);
}

SolveResult solveCircuit(const Circuit& circuit, const std::vector<PinDrive>& pinDrives,
                         SolveCache& cache) {
  if (componentsOf(circuit).empty()) return EMPTY_SOLVE_RESULT;
  MnaLayout& layout = cache.layout(circuit, pinDrives);
  const std::size_t nodeCount = cache.nodes(circuit).nodeCount;

  // A level that is not a finite number (a sketch that wrote text) drives 0 V.
  std::vector<double> driveVolts(pinDrives.size());
  for (std::size_t j = 0; j < pinDrives.size(); ++j) {
    driveVolts[j] = std::isfinite(pinDrives[j].volts) ? pinDrives[j].volts : 0;
  }

  // Each piece is solved on its own and keeps its readings when another fails. The circuit's error
  // is the singular failure when any piece is singular, otherwise the non-convergence one.
  std::vector<double> voltages(nodeCount, std::numeric_limits<double>::quiet_NaN());
  std::vector<char> diodeOn(layout.elements.size(), 0);
  std::vector<const std::string_view*> pieceError(layout.pieces.size(), nullptr);
  bool anySingular = false;
  bool anyNotConverged = false;
  for (std::size_t p = 0; p < layout.pieces.size(); ++p) {
    const Outcome outcome =
        solvePiece(layout, layout.pieces[p], driveVolts, pinDrives, voltages, diodeOn);
    if (outcome == Outcome::Singular) {
      pieceError[p] = &SINGULAR_MATRIX_ERROR;
      anySingular = true;
    } else if (outcome == Outcome::NotConverged) {
      pieceError[p] = &DIODE_NOT_CONVERGED_ERROR;
      anyNotConverged = true;
    }
  }

  SolveResult result;
  if (anySingular || anyNotConverged) {
    result.converged = false;
    result.error = std::string(anySingular ? SINGULAR_MATRIX_ERROR : DIODE_NOT_CONVERGED_ERROR);
  }
  // The piece of every node, to leave out the nodes of failed pieces.
  std::vector<std::size_t> pieceOfNode(nodeCount, NO_INDEX);
  for (std::size_t p = 0; p < layout.pieces.size(); ++p) {
    const Piece& piece = layout.pieces[p];
    if (piece.reference != NO_INDEX) pieceOfNode[piece.reference] = p;
    for (const std::size_t node : piece.nodeOrder) pieceOfNode[node] = p;
  }
  // resultNodes is in the map's order, so each insertion lands at the end.
  for (const std::size_t node : layout.resultNodes) {
    const std::size_t p = pieceOfNode[node];
    if (p != NO_INDEX && pieceError[p]) {
      result.unsolvedNodes.emplace_hint(result.unsolvedNodes.end(), cache.nodeName(node),
                                        std::string(*pieceError[p]));
      continue;
    }
    result.nodeVoltages.emplace_hint(result.nodeVoltages.end(), cache.nodeName(node),
                                     voltages[node]);
  }
  if (!layout.hasNodes && layout.fallbackReference != NO_INDEX && result.converged) {
    result.nodeVoltages[cache.nodeName(layout.fallbackReference)] = 0;
  }
  const std::vector<std::size_t>& order = layout.currentOrder;
  // The ids are read from the components, met here in the order of their ids, not of memory; a
  // small circuit's parts are in the cache already, a large one's are asked for ahead.
  const std::size_t prefetchUpTo = order.size() >= PREFETCH_FROM ? order.size() : 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + PREFETCH_DISTANCE < prefetchUpTo) {
      __builtin_prefetch(layout.elements[order[i + PREFETCH_DISTANCE]].component);
    }
    if (i + PREFETCH_DISTANCE / 2 < prefetchUpTo) {
      __builtin_prefetch(layout.elements[order[i + PREFETCH_DISTANCE / 2]].component->id.data());
    }
    const std::size_t e = order[i];
    const Element& element = layout.elements[e];
    if (element.piece != NO_INDEX && pieceError[element.piece]) {
      result.unsolvedComponents.emplace_hint(result.unsolvedComponents.end(), element.component->id,
                                             std::string(*pieceError[element.piece]));
      continue;
    }
    const double v0 = voltageAt(voltages, element.nodeA);
    const double v1 = voltageAt(voltages, element.nodeB);
    double current = 0;
    if (!element.broken) {
      switch (element.family) {
        case Family::Resistance:
          current = element.value > 0 ? (v0 - v1) / element.value : 0;
          break;
        case Family::VoltageSource:
          current = -layout.pieces[element.piece].solution[element.sourceRow];
          break;
        case Family::Switch:
          current = element.closed ? (v0 - v1) / CLOSED_SWITCH_RESISTANCE : 0;
          break;
        case Family::Diode:
          current = diodeOn[e] ? (v0 - v1 - *element.forwardVoltage) / element.seriesResistance : 0;
          break;
        case Family::CurrentSource:
          current = element.value;
          break;
      }
    }
    result.branchCurrents.emplace_hint(result.branchCurrents.end(), element.component->id, current);
  }
  result.brokenComponentIds = cache.brokenIds(circuit);
  return result;
}

}  // namespace sparkbench
