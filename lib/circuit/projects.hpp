// Projects: named sets of circuits, one of them active. Plain values; the store keeps the list
// behind a pointer and replaces it whole on every change.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/records/records.hpp"

namespace sparkbench {

struct ProjectCircuit {
  std::string id;
  std::string name;  // shown on the circuit's tab; not unique
  Circuit circuit;
};

struct Project {
  std::string id;
  std::string name;                      // not unique
  std::vector<ProjectCircuit> circuits;  // in tab order, never empty once loaded
  std::string activeCircuitId;
  // Milliseconds since the epoch of the last save of the active circuit, or of the project's
  // creation, import or migration.
  double updatedAt = 0;
};

using ProjectList = std::shared_ptr<const std::vector<Project>>;

inline ProjectList makeProjectList(std::vector<Project> projects) {
  return std::make_shared<const std::vector<Project>>(std::move(projects));
}

// The project's circuit named by its activeCircuitId, or its first circuit when none matches;
// null only for a project without circuits.
const ProjectCircuit* activeCircuitOf(const Project& project);

const Project* findProject(const ProjectList& projects, const std::string& id);

}  // namespace sparkbench
