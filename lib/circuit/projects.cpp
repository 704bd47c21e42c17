/*
 * Finds circuits and projects by linear search; the first match wins, and the returned pointers
 * refer into the caller's data.
 */
#include "lib/circuit/projects.hpp"

namespace sparkbench {

const ProjectCircuit* activeCircuitOf(const Project& project) {
  for (const ProjectCircuit& circuit : project.circuits) {
    if (circuit.id == project.activeCircuitId) return &circuit;
  }
  return project.circuits.empty() ? nullptr : &project.circuits.front();
}

// The list pointer must not be null.
const Project* findProject(const ProjectList& projects, const std::string& id) {
  for (const Project& project : *projects) {
    if (project.id == id) return &project;
  }
  return nullptr;
}

}  // namespace sparkbench
