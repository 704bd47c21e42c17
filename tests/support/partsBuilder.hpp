// Builds small circuits for tests: parts by type with optional properties, wires by terminal
// index.
#pragma once

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/records/catalogue.hpp"
#include "lib/records/records.hpp"

namespace sparkbench::testing {

class PartsBuilder {
 public:
  // Adds a part with the type's defaults, overridden by the given properties; returns its id.
  std::string add(const std::string& type, const Json& properties = Json::object()) {
    const std::string id = type + "-" + std::to_string(components_.size() + 1);
    auto component = std::make_shared<Component>(
        *createComponent(id, type, 40.0 * static_cast<double>(components_.size()), 0));
    for (const auto& [key, value] : properties.items()) component->properties[key] = value;
    addComponent(component);
    return id;
  }

  void addComponent(ComponentPtr component) {
    indexOf_.try_emplace(component->id, components_.size());
    components_.push_back(std::move(component));
  }

  const Component& component(const std::string& id) const {
    auto it = indexOf_.find(id);
    if (it == indexOf_.end()) throw std::out_of_range("no component " + id);
    return *components_[it->second];
  }

  const std::string& terminal(const std::string& id, std::size_t index) const {
    return component(id).terminals.at(index).id;
  }

  // A terminal by pin label, for parts with labelled pins.
  const std::string& pin(const std::string& id, const std::string& label) const {
    for (const auto& terminal : component(id).terminals) {
      if (terminal.label == label) return terminal.id;
    }
    throw std::out_of_range("no pin " + label);
  }

  void wire(const std::string& fromTerminal, const std::string& toTerminal) {
    wires_.push_back(std::make_shared<Wire>(
        Wire{"w" + std::to_string(wires_.size() + 1), fromTerminal, toTerminal}));
  }

  void wire(const std::string& a, std::size_t ta, const std::string& b, std::size_t tb) {
    wire(terminal(a, ta), terminal(b, tb));
  }

  Circuit circuit() const { return Circuit{makeComponentList(components_), makeWireList(wires_)}; }

 private:
  std::vector<ComponentPtr> components_;
  std::unordered_map<std::string, std::size_t> indexOf_;
  std::vector<WirePtr> wires_;
};

}  // namespace sparkbench::testing
