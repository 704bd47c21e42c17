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

}  // namespace sparkbench
