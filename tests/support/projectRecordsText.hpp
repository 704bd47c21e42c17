// A text of every bit of project records, for comparing two readings of the same stored list.
#pragma once

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "lib/circuit/projects.hpp"

namespace sparkbench::testing {

// Every bit of the records, numbers with their sign of zero and property values with their kind
// of number, so any difference between the two readers shows.
inline std::string bits(double value) {
  return std::to_string(std::bit_cast<std::uint64_t>(value));
}

inline std::string describeProjects(const std::vector<Project>& projects) {
  std::ostringstream out;
  for (const Project& project : projects) {
    out << "project " << project.id << '|' << project.name << '|' << project.activeCircuitId << '|'
        << bits(project.updatedAt) << '\n';
    for (const ProjectCircuit& circuit : project.circuits) {
      out << " circuit " << circuit.id << '|' << circuit.name << '\n';
      for (const ComponentPtr& component : *circuit.circuit.components) {
        out << "  component " << component->id << '|' << component->type << '|'
            << bits(component->x) << '|' << bits(component->y) << '|' << bits(component->rotation)
            << '|' << component->properties.dump() << '\n';
        for (const Terminal& terminal : component->terminals) {
          out << "   terminal " << terminal.id << '|' << terminal.componentId << '|'
              << bits(terminal.x) << '|' << bits(terminal.y) << '|'
              << terminal.nodeId.value_or("<none>") << '|' << terminal.label.value_or("<none>")
              << '\n';
        }
      }
      for (const WirePtr& wire : *circuit.circuit.wires) {
        out << "  wire " << wire->id << '|' << wire->fromTerminal << '|' << wire->toTerminal
            << '\n';
      }
    }
  }
  return out.str();
}

}  // namespace sparkbench::testing
