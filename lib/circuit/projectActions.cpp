// The project and circuit actions of the circuit store: loading, switching, saving and the
// export file. Undo does not cover any of them.
#include <algorithm>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/idGenerator.hpp"
#include "lib/circuit/persistence.hpp"

namespace sparkbench {
namespace {

std::vector<Project>::iterator findIn(std::vector<Project>& projects, const std::string& id) {
  return std::find_if(projects.begin(), projects.end(),
                      [&](const Project& project) { return project.id == id; });
}

// Writes the active circuit's current lists into its copy in the project.
void storeCircuit(Project& project, const std::string& circuitId, const CircuitState& state) {
  // Every circuit with the given id gets the lists; when none matches, the project stays as it
  // was.
  for (ProjectCircuit& circuit : project.circuits) {
    if (circuit.id == circuitId) circuit.circuit = Circuit{state.components, state.wires};
  }
}

}  // namespace

void CircuitStore::showCircuit(CircuitState& state, const Circuit& circuit, CircuitView view) {
  // The loaded lists are remembered next to the state, so right after a load both name the same
  // content.
  loadedComponents_ = circuit.components;
  loadedWires_ = circuit.wires;
  state.components = circuit.components;
  state.wires = circuit.wires;
  state.activeView() = std::move(view);
}

// Makes a project and its active circuit the current ones. An unknown id, or a project without an
// active circuit, returns before anything is stored or changed. The list is taken by value, which
// keeps the records behind project and circuit alive while the update replaces the state's own
// list.
void CircuitStore::openProject(ProjectList projects, const std::string& projectId) {
  const Project* project = findProject(projects, projectId);
  if (!project) return;
  const ProjectCircuit* circuit = activeCircuitOf(*project);
  if (!circuit) return;
  repository_.saveActiveProjectId(projectId);
  sessions_.forgetViews();
  updateLoading([&](CircuitState& state) {
    state.projects = projects;
    state.activeProjectId = projectId;
    state.activeCircuitId = circuit->id;
    showCircuit(state, circuit->circuit, CircuitView{});
  });
}

void CircuitStore::initProjects() {
  ProjectRepository::Loaded loaded = repository_.load();
  openProject(loaded.projects, loaded.activeProjectId);
}

// True means the stored list is readable, either because no failure stood or because this attempt
// cleared it and opened the result. On a failed attempt the work in memory stays as it is.
bool CircuitStore::retryReadingProjects() {
  if (!repository_.readFailure()) return true;
  // Flushed while the failure still stands: a save made here is refused and noted by
  // hasRefusedSaves() instead of reaching the stored list. That note has to be read before
  // retryLoad(), which clears it on success.
  flushPendingSave();
  const CircuitState& current = getState();
  // Work done on the fresh list, saved or not (auto-save may be off), is not dropped.
  const bool changedMeanwhile = repository_.hasRefusedSaves() || current.projects->size() > 1 ||
                                !current.components->empty() || !current.wires->empty();
  ProjectList meanwhile = repository_.withActiveCircuitSaved(current);
  std::optional<ProjectRepository::Loaded> loaded = repository_.retryLoad();
  if (!loaded) {
    update([](CircuitState&) {});  // the reason changed: views look again
    return false;
  }
  ProjectList projects = loaded->projects;
  if (changedMeanwhile) {
    // Stored projects come first and those from memory follow: three stored and one fresh give
    // four. The project opened afterwards is still the one retryLoad() chose.
    std::vector<Project> joined = *loaded->projects;
    joined.insert(joined.end(), meanwhile->begin(), meanwhile->end());
    projects = makeProjectList(std::move(joined));
    repository_.save(projects);
  }
  // Has to come before openProject, while current still lists the projects being left.
  for (const Project& left : *current.projects) sessions_.disposeProject(left);
  openProject(projects, loaded->activeProjectId);
  return true;
}

// False can mean two things: the stored text could not be set aside and the failure stands, or it
// was set aside but the save that followed did not succeed.
bool CircuitStore::continueWithFreshProjects() {
  if (!repository_.keepStoredListAside()) {
    update([](CircuitState&) {});
    return false;
  }
  const bool saved = saveActiveCircuit();
  // While the read failure stood, saveActiveProjectId wrote nothing, so the id is stored now.
  if (const auto& active = getState().activeProjectId) repository_.saveActiveProjectId(*active);
  return saved;
}

bool CircuitStore::saveActiveCircuit() {
  const CircuitState& current = getState();
  if (!current.activeProjectId || !current.activeCircuitId) return false;
  ProjectList projects = repository_.withActiveCircuitSaved(current);
  const bool saved = repository_.save(projects);
  // The state takes the new list even when storage refused it; only the return value tells the
  // difference.
  update([&](CircuitState& state) { state.projects = projects; });
  return saved;
}

std::string CircuitStore::createProject(std::string name) {
  // openProject replaces the state's components and wires, so the current circuit's edits must be
  // in the list before it runs.
  saveActiveCircuit();
  Project project = repository_.newProject(std::move(name));
  std::vector<Project> projects = *getState().projects;
  projects.push_back(project);
  ProjectList list = makeProjectList(std::move(projects));
  repository_.save(list);
  openProject(list, project.id);
  return project.id;
}

void CircuitStore::switchProject(std::string id) {
  // Reopening the current project would reset its view, so this case ends here.
  if (getState().activeProjectId == id) return;
  saveActiveCircuit();
  // Read after the save, which replaced the project list; the target must come from the new one.
  // An unknown id therefore returns with the save already done.
  const CircuitState& current = getState();
  const Project* target = findProject(current.projects, id);
  if (!target) return;
  if (current.activeProjectId) {
    if (const Project* left = findProject(current.projects, *current.activeProjectId)) {
      sessions_.disposeProject(*left);
    }
  }
  openProject(current.projects, id);
}

void CircuitStore::renameProject(std::string id, std::string name) {
  // Works on a copy of the list and leaves the components and wires being edited alone. updatedAt
  // does not change.
  std::vector<Project> projects = *getState().projects;
  auto project = findIn(projects, id);
  if (project == projects.end()) return;
  project->name = name;
  ProjectList list = makeProjectList(std::move(projects));
  repository_.save(list);
  update([&](CircuitState& state) { state.projects = list; });
}

void CircuitStore::deleteProject(std::string id) {
  const CircuitState& current = getState();
  const Project* doomed = findProject(current.projects, id);
  if (!doomed) return;
  // Done before any update, since doomed points into the list the state holds now.
  sessions_.disposeProject(*doomed);
  std::vector<Project> remaining;
  for (const Project& project : *current.projects) {
    if (project.id != id) remaining.push_back(project);
  }
  bool wasActive = current.activeProjectId == id;
  // The list may not become empty, so deleting the last project puts a new one in its place and
  // opens it, whether or not the deleted one was active. Otherwise only deleting the active
  // project opens another, the first one left.
  if (remaining.empty())
    remaining.push_back(repository_.newProject("Untitled Project"));
  else if (!wasActive) {
    ProjectList list = makeProjectList(std::move(remaining));
    repository_.save(list);
    update([&](CircuitState& state) { state.projects = list; });
    return;
  }
  ProjectList list = makeProjectList(std::move(remaining));
  repository_.save(list);
  openProject(list, list->front().id);
}

std::string CircuitStore::duplicateProject(std::string id) {
  // Puts unsaved edits into the list first, so a copy of the active project includes them.
  saveActiveCircuit();
  const Project* source = findProject(getState().projects, id);
  // For an unknown id the caller gets the same id back and no project is added.
  if (!source) return id;
  Project copy;
  copy.id = generateId();
  copy.name = source->name + " (copy)";
  // Circuits get new ids, so the active one is carried over by position: with circuits a, b, c and
  // b active, the index is 1 and the copy opens its own second circuit. Without a match, index 0
  // is used. Components and wires are copied with the ids they have.
  std::optional<std::size_t> activeIndex;
  for (std::size_t i = 0; i < source->circuits.size(); ++i) {
    const ProjectCircuit& circuit = source->circuits[i];
    if (circuit.id == source->activeCircuitId && !activeIndex) activeIndex = i;
    copy.circuits.push_back(ProjectCircuit{generateId(), circuit.name, circuit.circuit});
  }
  // Ensures that index 0 exists for the next line.
  if (copy.circuits.empty()) copy.circuits.push_back(repository_.newCircuit("Circuit 1"));
  copy.activeCircuitId = copy.circuits[activeIndex.value_or(0)].id;
  copy.updatedAt = repository_.now();
  std::vector<Project> projects = *getState().projects;
  projects.push_back(copy);
  ProjectList list = makeProjectList(std::move(projects));
  repository_.save(list);
  openProject(list, copy.id);
  return copy.id;
}

std::optional<std::string> CircuitStore::exportProject(std::string id) const {
  const CircuitState& state = getState();
  const Project* project = findProject(state.projects, id);
  if (!project) return std::nullopt;
  if (state.activeProjectId != id || !state.activeCircuitId) return writeProjectExport(*project);
  // The unsaved edits go into a local copy, so exporting neither stores anything nor changes the
  // state.
  Project current = *project;
  storeCircuit(current, *state.activeCircuitId, state);
  return writeProjectExport(current);
}

// Adds the project at the end of the list without opening it; the current circuit stays on screen.
// When the text cannot be read, the reason goes to whyNot, which may be null, and nothing changes.
std::optional<std::string> CircuitStore::importProject(const std::string& text,
                                                       std::string* whyNot) {
  ReadResult<ProjectExport> read = readProjectExport(text);
  if (!read) {
    if (whyNot) *whyNot = read.error;
    return std::nullopt;
  }
  ProjectExport* file = &*read.value;
  Project project;
  project.id = generateId();
  project.name = file->name;
  for (ProjectCircuit& circuit : file->circuits) {
    std::string newId = generateId();
    // Two circuits of one file may share an id; the first of them is the active one.
    if (circuit.id == file->activeCircuitId && project.activeCircuitId.empty()) {
      project.activeCircuitId = newId;
    }
    project.circuits.push_back(
        ProjectCircuit{std::move(newId), std::move(circuit.name), std::move(circuit.circuit)});
  }
  // No circuit had the id the file calls active, so the first one is taken.
  if (project.activeCircuitId.empty()) project.activeCircuitId = project.circuits.front().id;
  project.updatedAt = repository_.now();
  std::vector<Project> projects = *getState().projects;
  projects.push_back(project);
  ProjectList list = makeProjectList(std::move(projects));
  repository_.save(list);
  update([&](CircuitState& state) { state.projects = list; });
  return project.id;
}

}  // namespace sparkbench
