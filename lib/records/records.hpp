// The circuit document: components, their terminals, wires and circuits. Records are immutable
// values shared by pointer; an edit builds new records and lists for what changed and shares the
// rest, so "the same list" means the same pointer.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sparkbench {

// Property objects keep whatever a file held, in its key order, so files round-trip unchanged.
using Json = nlohmann::ordered_json;

struct Terminal {
  std::string id;
  std::string componentId;
  double x = 0;
  double y = 0;
  // Only the copies returned by the netlist builder carry a node id.
  std::optional<std::string> nodeId;
  // Pin name on parts with labelled pins; absent on two-terminal parts.
  std::optional<std::string> label;

  bool operator==(const Terminal&) const = default;
};

struct Component {
  std::string id;
  std::string type;
  double x = 0;
  double y = 0;
  double rotation = 0;
  std::vector<Terminal> terminals;
  Json properties = Json::object();
};

struct Wire {
  std::string id;
  std::string fromTerminal;
  std::string toTerminal;

  bool operator==(const Wire&) const = default;
};

using ComponentPtr = std::shared_ptr<const Component>;
using WirePtr = std::shared_ptr<const Wire>;
using ComponentList = std::shared_ptr<const std::vector<ComponentPtr>>;
using WireList = std::shared_ptr<const std::vector<WirePtr>>;

struct Circuit {
  ComponentList components = std::make_shared<const std::vector<ComponentPtr>>();
  WireList wires = std::make_shared<const std::vector<WirePtr>>();
};

inline ComponentList makeComponentList(std::vector<ComponentPtr> items) {
  return std::make_shared<const std::vector<ComponentPtr>>(std::move(items));
}

inline WireList makeWireList(std::vector<WirePtr> items) {
  return std::make_shared<const std::vector<WirePtr>>(std::move(items));
}

// Readers of properties: the value when it has the expected kind, the documented default
// otherwise (absent, or a file that holds something else under the key).
inline double numberProperty(const Component& component, const char* key, double fallback) {
  auto it = component.properties.find(key);
  return it != component.properties.end() && it->is_number() ? it->get<double>() : fallback;
}

inline bool boolProperty(const Component& component, const char* key, bool fallback) {
  auto it = component.properties.find(key);
  return it != component.properties.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

inline std::string stringProperty(const Component& component, const char* key,
                                  const std::string& fallback) {
  auto it = component.properties.find(key);
  return it != component.properties.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace sparkbench
