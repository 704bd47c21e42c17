/*
 * Turns projects into stored and exported JSON text and back again. A stored list is offered to
 * readPlainProjectList first; only when that gives nothing is the whole text parsed and judged
 * element by element, with the rejected elements collected for the caller. An export is read more
 * strictly: the first bad value ends the read with a message that names its path. Both ways can
 * end in projectCircuitFromJson, which takes the circuit reader as an argument because a streamed
 * export brings its own. The functions share no state.
 */
#include "lib/circuit/persistence.hpp"

#include "lib/circuit/circuitText.hpp"
#include "lib/circuit/projectListReader.hpp"
#include "lib/records/circuitJson.hpp"
#include "lib/records/circuitStream.hpp"

namespace sparkbench {
namespace {

// The parser's error text is dropped here, because both callers only ask whether there is a value.
std::optional<Json> parseBounded(std::string_view text) {
  ReadResult<Json> parsed = parseJson(text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed.value);
}

// Callers index with value[key] only after this has returned true, since a const object cannot
// gain a missing key on access.
bool hasString(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string();
}

bool hasNumber(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_number();
}

// Two gates: isCircuitData judges the shape first, and circuitFromJson may still refuse. Either
// refusal gives nothing, without a reason.
std::optional<Circuit> readCircuitData(const Json& value) {
  if (!isCircuitData(value)) return std::nullopt;
  ReadResult<Circuit> circuit = circuitFromJson(value);
  if (!circuit) return std::nullopt;
  return std::move(*circuit.value);
}

// Only the value is kept, so the path "circuit" would show up in an error text that is discarded
// here.
std::optional<ProjectCircuit> readProjectCircuit(const Json& value) {
  return projectCircuitFromJson(value, "circuit").value;
}

// A non-empty array whose every element is a readable project circuit.
std::optional<std::vector<ProjectCircuit>> readCircuitArray(const Json& object) {
  auto it = object.find("circuits");
  if (it == object.end() || !it->is_array() || it->empty()) return std::nullopt;
  std::vector<ProjectCircuit> circuits;
  circuits.reserve(it->size());
  for (const Json& element : *it) {
    std::optional<ProjectCircuit> circuit = readProjectCircuit(element);
    // One unreadable circuit rejects the array, so a project never loads with some of its circuits
    // silently missing.
    if (!circuit) return std::nullopt;
    circuits.push_back(std::move(*circuit));
  }
  return circuits;
}

// Failing to read "circuits" does not yet reject the project: the "circuit" member is tried next.
// When both fail the result is nothing, and readStoredProjectsThroughJson then keeps the element
// aside.
std::optional<Project> readStoredProject(const Json& value) {
  if (!value.is_object() || !hasString(value, "id") || !hasString(value, "name") ||
      !hasNumber(value, "updatedAt")) {
    return std::nullopt;
  }
  Project project;
  project.id = value["id"].get<std::string>();
  project.name = value["name"].get<std::string>();
  project.updatedAt = value["updatedAt"].get<double>();
  if (hasString(value, "activeCircuitId")) {
    // The project is filled only once the whole array has been read, so after a failure
    // project.circuits is still empty for the single-circuit form below.
    if (auto circuits = readCircuitArray(value)) {
      project.circuits = std::move(*circuits);
      project.activeCircuitId = value["activeCircuitId"].get<std::string>();
      return project;
    }
  }
  // The single-circuit form of earlier versions.
  auto circuit = value.find("circuit");
  if (circuit == value.end()) return std::nullopt;
  std::optional<Circuit> data = readCircuitData(*circuit);
  if (!data) return std::nullopt;
  // Project "p7" gets the circuit id "p7-circuit-1". Because the id is derived and not generated,
  // reading the same text again gives the same id.
  std::string circuitId = project.id + "-circuit-1";
  project.circuits.push_back(ProjectCircuit{circuitId, "Circuit 1", std::move(*data)});
  project.activeCircuitId = circuitId;
  return project;
}

// The three keys are the ones projectCircuitFromJson demands, so the two must change together.
Json projectCircuitToJson(const ProjectCircuit& circuit) {
  Json json = Json::object();
  json["id"] = circuit.id;
  json["name"] = circuit.name;
  json["circuit"] = circuitToJson(circuit.circuit);
  return json;
}

Json circuitsToJson(const std::vector<ProjectCircuit>& circuits) {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  Json array = Json::array();
  for (const ProjectCircuit& circuit : circuits) array.push_back(projectCircuitToJson(circuit));
  return array;
}

}  // namespace

std::string serializeProjects(const std::vector<Project>& projects) {
  return ProjectListWriter().write(projects);
}

StoredProjects readStoredProjects(const std::optional<std::string>& text) {
  if (!text || text->empty()) return StoredProjects{};
  // The list as the program writes it is read straight into records; anything else, with all
  // that cannot be read, takes the general way.
  if (std::optional<std::vector<Project>> plain = readPlainProjectList(*text)) {
    // The quick reader gives a whole list or nothing, so there are no rejected elements to report
    // on this path.
    return StoredProjects{std::move(*plain), std::nullopt};
  }
  return readStoredProjectsThroughJson(*text);
}

StoredProjects readStoredProjectsThroughJson(const std::string& text) {
  StoredProjects result;
  // Without this test, empty text would fail to parse and be reported as unreadable.
  if (text.empty()) return result;
  std::optional<Json> parsed = parseBounded(text);
  if (!parsed || !parsed->is_array()) {
    // With no array to pick elements from, the text is kept exactly as it was, not rewritten as
    // JSON.
    result.unreadable = text;
    return result;
  }
  Json unreadable = Json::array();
  // Of three elements whose second lacks "id", the first and third become projects in that order,
  // and the second goes into the unreadable array.
  for (const Json& element : *parsed) {
    if (std::optional<Project> project = readStoredProject(element)) {
      result.projects.push_back(std::move(*project));
    } else {
      unreadable.push_back(element);
    }
  }
  // Set only when something was rejected, so that a present value always means there is data to
  // keep aside.
  if (!unreadable.empty()) result.unreadable = writeJson(unreadable);
  return result;
}

// The text is the circuit itself, with no project around it, so no id or name is looked for.
std::optional<Circuit> readLegacyCircuit(const std::string& text) {
  std::optional<Json> parsed = parseBounded(text);
  if (!parsed) return std::nullopt;
  return readCircuitData(*parsed);
}

// projectExportFromJson requires all four of these keys; renaming or dropping one would make the
// program refuse its own exports.
std::string writeProjectExport(const Project& project) {
  Json json = Json::object();
  json["version"] = 2;
  json["name"] = project.name;
  json["circuits"] = circuitsToJson(project.circuits);
  json["activeCircuitId"] = project.activeCircuitId;
  return writeJson(json, 2);
}

ReadResult<ProjectCircuit> projectCircuitFromJson(const Json& value, const std::string& path,
                                                  const CircuitReader& readCircuit) {
  using Result = ReadResult<ProjectCircuit>;
  if (!value.is_object()) return Result::failure(expectedMessage(path, "an object", &value));
  for (const char* key : {"id", "name"}) {
    if (!hasString(value, key)) {
      // A missing key is passed on as a null pointer and a value of the wrong type as itself, so
      // the message can tell the two apart.
      const auto it = value.find(key);
      return Result::failure(
          expectedMessage(path + "." + key, "a string", it == value.end() ? nullptr : &*it));
    }
  }
  const auto circuit = value.find("circuit");
  if (circuit == value.end())
    return Result::failure(path + ".circuit: expected an object, missing");
  // The path grows on the way down: "circuits[1]" becomes "circuits[1].circuit" here. The reader's
  // error is returned unchanged, so the reader must put that path into its message.
  ReadResult<Circuit> data = readCircuit(*circuit, path + ".circuit");
  if (!data) return Result::failure(std::move(data.error));
  return Result::success(ProjectCircuit{value["id"].get<std::string>(),
                                        value["name"].get<std::string>(), std::move(*data.value)});
}

ReadResult<ProjectExport> projectExportFromJson(const Json& value,
                                                const CircuitReader& readCircuit) {
  using Result = ReadResult<ProjectExport>;
  if (!value.is_object()) {
    return Result::failure(expectedMessage("project export", "an object", &value));
  }
  auto mismatch = [&](const char* key, const char* what) {
    const auto it = value.find(key);
    return Result::failure(expectedMessage(key, what, it == value.end() ? nullptr : &*it));
  };
  // Any number passes, 1 or 3 as well as 2; the value is handed on in the result.
  if (!hasNumber(value, "version")) return mismatch("version", "a number");
  if (!hasString(value, "name")) return mismatch("name", "a string");
  const auto circuits = value.find("circuits");
  if (circuits == value.end() || !circuits->is_array() || circuits->empty()) {
    return mismatch("circuits", "an array of at least one circuit");
  }
  if (!hasString(value, "activeCircuitId")) return mismatch("activeCircuitId", "a string");
  ProjectExport result;
  result.version = value["version"].get<double>();
  result.name = value["name"].get<std::string>();
  result.activeCircuitId = value["activeCircuitId"].get<std::string>();
  result.circuits.reserve(circuits->size());
  for (std::size_t i = 0; i < circuits->size(); ++i) {
    ReadResult<ProjectCircuit> circuit =
        projectCircuitFromJson((*circuits)[i], "circuits[" + std::to_string(i) + "]", readCircuit);
    // Unlike in the stored list, one bad circuit refuses the whole export.
    if (!circuit) return Result::failure(std::move(circuit.error));
    result.circuits.push_back(std::move(*circuit.value));
  }
  return Result::success(std::move(result));
}

ReadResult<ProjectExport> readProjectExport(std::string_view text) {
  ReadResult<StreamedDocument> document = readStreamedDocument(text);
  if (!document) return ReadResult<ProjectExport>::failure(std::move(document.error));
  // The document must stay alive during this call, because the outline is passed by reference and
  // the reader is obtained from the same document.
  return projectExportFromJson(document.value->outline, document.value->reader());
}

}  // namespace sparkbench
