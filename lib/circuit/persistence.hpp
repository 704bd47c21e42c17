// The stored forms of projects: the project list under "circuit-simulator:projects" (current
// and single-circuit forms), the oldest single-circuit key, and the project export file.
// Readers never throw; hostile text gives "no result" and nothing else.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/circuit/projects.hpp"
#include "lib/records/circuitJson.hpp"

namespace sparkbench {

// The compact JSON array of the projects in their current stored form.
std::string serializeProjects(const std::vector<Project>& projects);

struct StoredProjects {
  std::vector<Project> projects;  // every readable element, in stored order
  // What could not be read, to be kept aside before a new list replaces it: the whole text
  // when it is not a JSON array, otherwise a compact JSON array of the elements in neither
  // accepted form. Nothing when every element was read.
  std::optional<std::string> unreadable;
};

// Reads a stored project list; absent or empty text gives no projects and nothing unreadable.
// One bad element costs only itself: the others load. Projects in the single-circuit form come
// back converted, with one circuit "Circuit 1" whose id is the project id followed by
// "-circuit-1".
StoredProjects readStoredProjects(const std::optional<std::string>& text);
// The same reading through a JSON value of the whole text, as every list took before the quick
// reader of the program's own form (which readStoredProjects tries first) and as lists in any
// other form still do.
StoredProjects readStoredProjectsThroughJson(const std::string& text);

// The circuit held under the oldest key, when it is JSON with arrays of readable components
// and wires; other stored fields are dropped.
std::optional<Circuit> readLegacyCircuit(const std::string& text);

// The export file: version 2, name, circuits and activeCircuitId, indented by two spaces.
std::string writeProjectExport(const Project& project);

struct ProjectExport {
  double version = 2;
  std::string name;
  std::vector<ProjectCircuit> circuits;  // ids as the file holds them
  std::string activeCircuitId;
};

// A valid export: an object with a numeric version, a string name, at least one circuit, each
// with a string id, a string name and readable circuit data, and a string activeCircuitId (which
// need not match a circuit; import then opens the first). Otherwise the error names the path of the
// first bad value, as in "circuits[1].circuit.components[0].x: expected a number, found a string".
// The window's import and the headless tool both read exports here. The circuits' parts
// become records as the text is read, so the file is never held as one parsed value beside
// them.
ReadResult<ProjectExport> readProjectExport(std::string_view text);
// An export already parsed; its circuits are read by `readCircuit` (circuitFromJson, or the
// records of a streamed document).
ReadResult<ProjectExport> projectExportFromJson(const Json& value,
                                                const CircuitReader& readCircuit = circuitFromJson);

// One element of an export's (or a stored project's) "circuits" array.
ReadResult<ProjectCircuit> projectCircuitFromJson(
    const Json& value, const std::string& path, const CircuitReader& readCircuit = circuitFromJson);

}  // namespace sparkbench
