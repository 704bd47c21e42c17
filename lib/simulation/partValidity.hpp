// Which resistive parts have a resistance outside the range the workbench accepts for their type.
// Such a part is broken: the solver leaves it out as open and the views point it out.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/records/records.hpp"
#include "lib/simulation/netlist.hpp"

namespace sparkbench {

struct PartFacts;  // partFacts.hpp

// Inclusive bounds in ohms.
struct ResistanceRange {
  double min = 0;
  double max = 0;

  bool operator==(const ResistanceRange&) const = default;
};

// The accepted range by type; a type without a row is never broken.
inline const std::map<std::string, ResistanceRange, std::less<>> RESISTANCE_RANGES = {
    {"resistor", {1, 10000000}},    {"potentiometer", {1, 1000000}},
    {"rheostat", {1, 100000}},      {"photoresistor", {50, 1000000}},
    {"thermistor", {100, 1000000}}, {"forcesensor", {200, 10000000}},
    {"varistor", {1, 1000000}},     {"photodiode", {1000, 10000000}},
    {"lightbulb", {1, 1000}},       {"motor", {1, 500}},
    {"buzzer", {1, 500}},           {"soundsensor", {100, 1000000}},
    {"gassensor", {100, 1000000}},
};

// Replaces the resistor's own row when it is the only other part on an LED's node.
inline constexpr ResistanceRange LED_SERIES_RESISTOR_RANGE{110, 400};

using IdSet = std::set<std::string, std::less<>>;

// Ids of the resistors (type "resistor" only) that are the single other terminal on a node of an
// LED. Expects the components of buildGraph; a terminal without a node id shares no node.
IdSet findLedSeriesResistorIds(const std::vector<ComponentPtr>& components);
// The same from the node map of the circuit's own components.
IdSet findLedSeriesResistorIds(const std::vector<ComponentPtr>& components, const NodeMap& nodes);

// Per node: the node standing for it once ammeters count as plain wire, so that the nodes on an
// ammeter's two sides are one. Nodes without an ammeter stand for themselves.
std::vector<std::size_t> nodesThroughAmmeters(const std::vector<ComponentPtr>& components,
                                              const NodeMap& nodes);
// The same from the facts of the components (readPartFacts).
std::vector<std::size_t> nodesThroughAmmeters(const std::vector<PartFacts>& parts,
                                              const NodeMap& nodes);

std::optional<ResistanceRange> getEffectiveRange(const Component& component,
                                                 const IdSet& seriesResistorIds);

// Ids of the broken parts in component order. A missing resistance counts as 0 ohms; one that is
// not a number at all (NaN) is outside every range.
std::vector<std::string> computeBrokenResistanceIds(const std::vector<ComponentPtr>& components);
std::vector<std::string> computeBrokenResistanceIds(const std::vector<ComponentPtr>& components,
                                                    const NodeMap& nodes);
// Per component, in order: whether it is broken.
std::vector<char> computeBrokenFlags(const std::vector<ComponentPtr>& components,
                                     const NodeMap& nodes);
// The same from the facts of the components (readPartFacts).
std::vector<char> computeBrokenFlags(const std::vector<PartFacts>& parts, const NodeMap& nodes);

}  // namespace sparkbench
