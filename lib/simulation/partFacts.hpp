// What the solve reads of each component, gathered in one walk over the circuit's components.
// The components lie wherever they were allocated, so every walk over a large circuit waits on
// memory for each of them; the validity rules and the systems' layout read these facts instead,
// side by side in one array.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lib/records/records.hpp"
#include "lib/simulation/mnaLayout.hpp"
#include "lib/simulation/partValidity.hpp"

namespace sparkbench {

struct PartFacts {
  std::optional<Family> family;  // none for a part the solver leaves out (or a null component)
  bool led = false;              // of type "led"
  bool resistor = false;         // of type "resistor"
  bool voltmeter = false;
  bool ammeter = false;
  bool ground = false;
  const ResistanceRange* range = nullptr;  // its type's row of RESISTANCE_RANGES
  double resistance = 0;                   // of a ranged or resistance-based part
  // The number its family reads: ohms of a resistance-based part, volts of a source, amps of a
  // current source.
  double value = 0;
  bool closed = true;  // a switch-like part
  std::optional<double> forwardVoltage;
  double seriesResistance = 1;
  std::uint64_t idPrefix = 0;  // the id's first eight bytes, in the order the bytes sort
};

// One per component, in order.
std::vector<PartFacts> readPartFacts(const std::vector<ComponentPtr>& components);

// The first eight bytes of an id as a number that sorts as the bytes do (a shorter id padded
// with zeros, so it sorts no later than any id it begins).
std::uint64_t idPrefixOf(std::string_view id);

}  // namespace sparkbench
