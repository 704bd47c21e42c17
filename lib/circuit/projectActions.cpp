// The project and circuit actions of the circuit store: loading, switching, saving and the
// export file. Undo does not cover any of them.
#include <algorithm>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/idGenerator.hpp"
#include "lib/circuit/persistence.hpp"
#include "lib/circuit/unreadableText.hpp"

namespace sparkbench {
namespace {

ProjectCircuit emptyCircuit(const std::string& name) {
  return ProjectCircuit{generateId(), name, Circuit{}};
}

// The iterator points into the caller's own copy of the list, and is its end when no project has
// the id. The actions change such a copy and then publish it as a new list.
std::vector<Project>::iterator findIn(std::vector<Project>& projects, const std::string& id) {
  return std::find_if(projects.begin(), projects.end(),
                      [&](const Project& project) { return project.id == id; });
}

// Writes the active circuit's current lists into its copy in the project.
void storeCircuit(Project& project, const std::string& circuitId, const CircuitState& state) {
  // When no circuit has the id, the project stays as it was.
  for (ProjectCircuit& circuit : project.circuits) {
    if (circuit.id == circuitId) circuit.circuit = Circuit{state.components, state.wires};
  }
}

}  // namespace

void CircuitStore::showCircuit(CircuitState& state, const Circuit& circuit,
                               CircuitRuntime runtime) {
  // The lists as loaded are remembered beside the state's, so the two are equal right after a
  // circuit is shown.
  loadedComponents_ = circuit.components;
  loadedWires_ = circuit.wires;
  state.components = circuit.components;
  state.wires = circuit.wires;
  state.activeRuntime() = std::move(runtime);
}

void CircuitStore::loadCircuit(CircuitState& state, const Circuit& circuit) {
  showCircuit(state, circuit, CircuitRuntime{});
}

// Hands the runtime over and removes it from the map, so a second call for the same circuit gives
// a default one. It is moved out before the erase, which destroys the entry.
CircuitRuntime CircuitStore::takeRuntime(std::map<std::string, CircuitRuntime>& runtimes,
                                         const std::string& circuitId) {
  auto it = runtimes.find(circuitId);
  if (it == runtimes.end()) return CircuitRuntime{};
  CircuitRuntime runtime = std::move(it->second);
  runtimes.erase(it);
  return runtime;
}

// The list is taken by value because project and circuit point into it: this handle keeps them
// valid while the update replaces the state's own list.
void CircuitStore::openProject(ProjectList projects, const std::string& projectId) {
  const Project* project = findProject(projects, projectId);
  if (!project) return;
  const ProjectCircuit* circuit = activeCircuitOf(*project);
  if (!circuit) return;
  // Reached only when both the project and its active circuit are found, so a failed opening
  // leaves the stored id and the state untouched.
  saveActiveProjectId(projectId);
  updateLoading([&](CircuitState& state) {
    state.projects = projects;
    state.activeProjectId = projectId;
    state.activeCircuitId = circuit->id;
    // Runtimes of the project shown before are dropped. The ids and this map are set before
    // loadCircuit, which writes to the active runtime.
    state.circuitRuntimes = makeIdMap<CircuitRuntime>();
    loadCircuit(state, circuit->circuit);
  });
}

bool CircuitStore::saveProjects(const ProjectList& projects) {
  // Until the unreadable list is safe under its own key, it is not overwritten.
  if (!keepUnreadableProjects()) return false;
  return platform_.storage.set(PROJECTS_KEY, projectWriter_.write(*projects));
}

// Copies a project list that could not be read to a key of its own before the first save
// replaces it, never over an earlier copy.
bool CircuitStore::keepUnreadableProjects() {
  if (!unreadableProjects_) return true;
  if (!keepUnreadableText(platform_.storage, PROJECTS_KEY, *unreadableProjects_)) return false;
  // Cleared only after the copy has succeeded. Until then each save tries the copy again;
  // afterwards saves go straight to the list.
  unreadableProjects_.reset();
  return true;
}

void CircuitStore::saveActiveProjectId(const std::string& id) {
  platform_.storage.set(ACTIVE_PROJECT_ID_KEY, id);
}

Project CircuitStore::createDefaultProject() {
  ProjectCircuit circuit = emptyCircuit("Circuit 1");
  // Copied now because the circuit is moved into the project before the project's activeCircuitId
  // is filled in.
  std::string circuitId = circuit.id;
  return Project{
      generateId(), "Untitled Project", {std::move(circuit)}, circuitId, platform_.clock.nowMs()};
}

// The project list with the active project touched and holding the store's current lists.
ProjectList CircuitStore::withActiveCircuitSaved(const CircuitState& state) const {
  // Works on a copy, so the list held by the state does not change until a caller puts the new one
  // there.
  std::vector<Project> projects = *state.projects;
  if (!state.activeProjectId || !state.activeCircuitId) return makeProjectList(projects);
  auto project = findIn(projects, *state.activeProjectId);
  if (project != projects.end()) {
    project->updatedAt = platform_.clock.nowMs();
    storeCircuit(*project, *state.activeCircuitId, state);
  }
  return makeProjectList(std::move(projects));
}

// Looks for something to open in a fixed order: the stored list, then the circuit under the oldest
// key, then a new default project. The oldest key is consulted only when the list gave no project
// at all.
void CircuitStore::initProjects() {
  StoredProjects stored = readStoredProjects(platform_.storage.get(PROJECTS_KEY));
  // Must be set before the first saveProjects below, which looks here to learn whether the old
  // text has to be copied aside before it is overwritten.
  unreadableProjects_ = std::move(stored.unreadable);
  std::vector<Project> projects = std::move(stored.projects);
  if (projects.empty()) {
    if (std::optional<std::string> legacy = platform_.storage.get(LEGACY_CIRCUIT_KEY)) {
      if (std::optional<Circuit> circuit = readLegacyCircuit(*legacy)) {
        Project project = createDefaultProject();
        project.circuits.front().circuit = std::move(*circuit);
        projects.push_back(std::move(project));
        // The old key goes only once its circuit is safely in the new list.
        if (saveProjects(makeProjectList(projects))) platform_.storage.remove(LEGACY_CIRCUIT_KEY);
      }
    }
  }
  // Also reached when the oldest key holds text that cannot be read; that key is then left alone.
  // From here on the list has at least one project, which the fallback to the first one needs.
  if (projects.empty()) {
    projects.push_back(createDefaultProject());
    saveProjects(makeProjectList(projects));
  }
  ProjectList list = makeProjectList(std::move(projects));
  const Project* active = nullptr;
  if (std::optional<std::string> storedId = platform_.storage.get(ACTIVE_PROJECT_ID_KEY)) {
    active = findProject(list, *storedId);
  }
  // A stored id can be absent or name a project that is no longer in the list; either way the
  // first project opens.
  if (!active) active = &list->front();
  openProject(list, active->id);
}

bool CircuitStore::saveActiveCircuit() {
  const CircuitState& current = getState();
  if (!current.activeProjectId || !current.activeCircuitId) return false;
  ProjectList projects = withActiveCircuitSaved(current);
  const bool saved = saveProjects(projects);
  // The state takes the new list even when the write failed, so the edits remain in memory for a
  // later save. The return value tells the caller whether they reached storage.
  update([&](CircuitState& state) { state.projects = projects; });
  return saved;
}

std::string CircuitStore::createProject(std::string name) {
  // Opening the new project replaces the component and wire lists in the state, so current edits
  // must go into their project first. The list is read from the state after this call, since the
  // call replaces it.
  saveActiveCircuit();
  ProjectCircuit circuit = emptyCircuit("Circuit 1");
  Project project{generateId(), name, {circuit}, circuit.id, platform_.clock.nowMs()};
  std::vector<Project> projects = *getState().projects;
  projects.push_back(project);
  ProjectList list = makeProjectList(std::move(projects));
  saveProjects(list);
  openProject(list, project.id);
  return project.id;
}

void CircuitStore::switchProject(std::string id) {
  // Choosing the project already open does nothing, not even a save.
  if (getState().activeProjectId == id) return;
  saveActiveCircuit();
  // Taken after the save, so the target is looked up in the list that holds the latest edits. If
  // the id is unknown, that save is the only effect.
  const CircuitState& current = getState();
  const Project* target = findProject(current.projects, id);
  if (!target) return;
  if (current.activeProjectId) {
    if (const Project* left = findProject(current.projects, *current.activeProjectId)) {
      // Every circuit of the project being left has its simulation disposed of, not just the
      // visible one, before openProject discards the runtimes.
      for (const ProjectCircuit& circuit : left->circuits) disposeCircuitSimulation(circuit.id);
    }
  }
  openProject(current.projects, id);
}

// Leaves updatedAt alone and does not reopen anything, so the canvas keeps its lists. Edits not
// yet saved stay in those lists and are not part of this write.
void CircuitStore::renameProject(std::string id, std::string name) {
  std::vector<Project> projects = *getState().projects;
  auto project = findIn(projects, id);
  if (project == projects.end()) return;
  project->name = name;
  ProjectList list = makeProjectList(std::move(projects));
  saveProjects(list);
  update([&](CircuitState& state) { state.projects = list; });
}

void CircuitStore::deleteProject(std::string id) {
  const CircuitState& current = getState();
  const Project* doomed = findProject(current.projects, id);
  if (!doomed) return;
  for (const ProjectCircuit& circuit : doomed->circuits) disposeCircuitSimulation(circuit.id);
  std::vector<Project> remaining;
  for (const Project& project : *current.projects) {
    if (project.id != id) remaining.push_back(project);
  }
  // Decides what is shown afterwards. With projects A, B and C and B active, deleting C changes
  // only the list, while deleting B opens A. Deleting the last project puts a new default one in
  // its place and opens that.
  bool wasActive = current.activeProjectId == id;
  if (remaining.empty())
    remaining.push_back(createDefaultProject());
  else if (!wasActive) {
    ProjectList list = makeProjectList(std::move(remaining));
    saveProjects(list);
    update([&](CircuitState& state) { state.projects = list; });
    return;
  }
  ProjectList list = makeProjectList(std::move(remaining));
  saveProjects(list);
  openProject(list, list->front().id);
}

std::string CircuitStore::duplicateProject(std::string id) {
  // Makes the copy include current edits when the source is the open project.
  saveActiveCircuit();
  const Project* source = findProject(getState().projects, id);
  // An unknown id comes back unchanged and no project is made.
  if (!source) return id;
  Project copy;
  copy.id = generateId();
  copy.name = source->name + " (copy)";
  // The copied circuits get new ids, so the active one is remembered by position. With the second
  // of three active, the index is 1 and the copy opens on its own second circuit. If no id
  // matches, the first is used.
  std::optional<std::size_t> activeIndex;
  for (std::size_t i = 0; i < source->circuits.size(); ++i) {
    const ProjectCircuit& circuit = source->circuits[i];
    if (circuit.id == source->activeCircuitId && !activeIndex) activeIndex = i;
    copy.circuits.push_back(ProjectCircuit{generateId(), circuit.name, circuit.circuit});
  }
  // Comes before the lookup below, so that index 0 exists even for a source without circuits.
  if (copy.circuits.empty()) copy.circuits.push_back(emptyCircuit("Circuit 1"));
  copy.activeCircuitId = copy.circuits[activeIndex.value_or(0)].id;
  copy.updatedAt = platform_.clock.nowMs();
  std::vector<Project> projects = *getState().projects;
  projects.push_back(copy);
  ProjectList list = makeProjectList(std::move(projects));
  saveProjects(list);
  openProject(list, copy.id);
  return copy.id;
}

std::optional<std::string> CircuitStore::exportProject(std::string id) const {
  const CircuitState& state = getState();
  const Project* project = findProject(state.projects, id);
  if (!project) return std::nullopt;
  // Only the open circuit can have edits that its project does not hold yet, so any other project
  // is written as it stands. For the open one the edits go into a local copy: exporting neither
  // saves nor changes updatedAt.
  if (state.activeProjectId != id || !state.activeCircuitId) return writeProjectExport(*project);
  Project current = *project;
  storeCircuit(current, *state.activeCircuitId, state);
  return writeProjectExport(current);
}

// Adds the project to the list and returns its id without opening it. Text that is not a valid
// export changes nothing, and the reader's error message is dropped.
std::optional<std::string> CircuitStore::importProject(const std::string& text) {
  ReadResult<ProjectExport> read = readProjectExport(text);
  if (!read) return std::nullopt;
  ProjectExport* file = &*read.value;
  Project project;
  project.id = generateId();
  project.name = file->name;
  for (ProjectCircuit& circuit : file->circuits) {
    // Ids are replaced on the way in, so importing the same file twice gives two separate
    // projects.
    std::string newId = generateId();
    // Two circuits of one file may share an id; the first of them is the active one.
    if (circuit.id == file->activeCircuitId && project.activeCircuitId.empty()) {
      project.activeCircuitId = newId;
    }
    project.circuits.push_back(
        ProjectCircuit{std::move(newId), std::move(circuit.name), std::move(circuit.circuit)});
  }
  // Still empty when the file's active id matches none of its circuits. The first circuit exists
  // because the reader refuses an export without any.
  if (project.activeCircuitId.empty()) project.activeCircuitId = project.circuits.front().id;
  project.updatedAt = platform_.clock.nowMs();
  std::vector<Project> projects = *getState().projects;
  projects.push_back(project);
  ProjectList list = makeProjectList(std::move(projects));
  saveProjects(list);
  update([&](CircuitState& state) { state.projects = list; });
  return project.id;
}

}  // namespace sparkbench
