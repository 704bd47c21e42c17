#include "lib/simulation/partFacts.hpp"

#include <string_view>
#include <unordered_map>

#include "lib/records/catalogue.hpp"
#include "lib/simulation/prefetch.hpp"
#include "lib/simulation/solver.hpp"

namespace sparkbench {
namespace {

// What the type alone says.
struct TypeFacts {
  std::optional<Family> family;
  const ResistanceRange* range = nullptr;
  bool led = false;
  bool resistor = false;
  bool voltmeter = false;
  bool ammeter = false;
  bool ground = false;
};

TypeFacts typeFactsOf(std::string_view type) {
  TypeFacts facts;
  facts.family = familyOf(type);
  facts.led = type == "led";
  facts.resistor = type == "resistor";
  facts.voltmeter = type == "voltmeter";
  facts.ammeter = type == "ammeter";
  facts.ground = type == "ground";
  if (auto it = RESISTANCE_RANGES.find(type); it != RESISTANCE_RANGES.end()) {
    facts.range = &it->second;
  }
  return facts;
}

// A part's properties are two allocations away from it: the object, then its entries (the first
// one is the one its number is usually under). Each is asked for once the step before it has
// arrived. An id too long to be kept inside its string (the workbench's own ids) is one
// allocation away, asked for with the object.
[[gnu::always_inline]] inline void prefetchPropertyObject(const Component& component) {
  if (const auto* object = component.properties.get_ptr<const Json::object_t*>()) {
    __builtin_prefetch(object);
  }
  __builtin_prefetch(component.id.data());
}
[[gnu::always_inline]] inline void prefetchPropertyEntries(const Component& component) {
  const auto* object = component.properties.get_ptr<const Json::object_t*>();
  if (object && !object->empty()) __builtin_prefetch(&*object->begin());
}

}  // namespace

std::uint64_t idPrefixOf(std::string_view id) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const auto byte = i < id.size() ? static_cast<unsigned char>(id[i]) : 0u;
    prefix = (prefix << 8) | byte;
  }
  return prefix;
}

std::vector<PartFacts> readPartFacts(const std::vector<ComponentPtr>& components) {
  std::vector<PartFacts> parts(components.size());
  // Neighbours mostly share a type: the last one's facts are kept rather than looked up again.
  std::string_view lastType;
  TypeFacts lastFacts;
  bool haveLast = false;
  for (std::size_t c = 0; c < components.size(); ++c) {
    if (c + 2 * PREFETCH_DISTANCE < components.size() && components[c + 2 * PREFETCH_DISTANCE]) {
      prefetchBytes(components[c + 2 * PREFETCH_DISTANCE].get());
    }
    if (c + PREFETCH_DISTANCE < components.size() && components[c + PREFETCH_DISTANCE]) {
      prefetchPropertyObject(*components[c + PREFETCH_DISTANCE]);
    }
    if (c + PREFETCH_DISTANCE / 2 < components.size() && components[c + PREFETCH_DISTANCE / 2]) {
      prefetchPropertyEntries(*components[c + PREFETCH_DISTANCE / 2]);
    }
    if (!components[c]) continue;
    const Component& component = *components[c];
    PartFacts& part = parts[c];
    if (!haveLast || component.type != lastType) {
      lastType = component.type;
      lastFacts = typeFactsOf(component.type);
      haveLast = true;
    }
    part.family = lastFacts.family;
    part.range = lastFacts.range;
    part.led = lastFacts.led;
    part.resistor = lastFacts.resistor;
    part.voltmeter = lastFacts.voltmeter;
    part.ammeter = lastFacts.ammeter;
    part.ground = lastFacts.ground;
    part.idPrefix = idPrefixOf(component.id);
    if (part.range || part.family == Family::Resistance) {
      part.resistance = numberProperty(component, "resistance", 0);
    }
    if (!part.family) continue;
    switch (*part.family) {
      case Family::Resistance:
        part.value = part.resistance;
        break;
      case Family::VoltageSource:
        part.value = numberProperty(component, "voltage", 0);
        break;
      case Family::Switch:
        part.closed = isClosed(component);
        break;
      case Family::Diode:
        part.forwardVoltage = forwardVoltage(component);
        part.seriesResistance = diodeSeriesResistance(component);
        break;
      case Family::CurrentSource:
        part.value = numberProperty(component, "current", 0);
        break;
    }
  }
  return parts;
}

}  // namespace sparkbench
