#include "lib/circuit/projectRepository.hpp"

#include <algorithm>
#include <utility>

#include "lib/circuit/idGenerator.hpp"
#include "lib/circuit/persistence.hpp"
#include "lib/circuit/unreadableText.hpp"

namespace sparkbench {

ProjectRepository::ProjectRepository(KeyValueStore& storage, TimerScheduler& timers, Clock& clock)
    : storage_(storage), timers_(timers), clock_(clock) {}

ProjectRepository::~ProjectRepository() {
  cancelScheduledSave();
}

namespace {

std::string readFailureOf(const StoredRead& read) {
  return read.error.empty() ? "the stored projects could not be read" : read.error;
}

}  // namespace

ProjectRepository::Loaded ProjectRepository::load() {
  return loadFrom(storage_.read(PROJECTS_KEY));
}

std::optional<ProjectRepository::Loaded> ProjectRepository::retryLoad() {
  StoredRead read = storage_.read(PROJECTS_KEY);
  if (read.status == StoredRead::Status::Failed) {
    readFailure_ = readFailureOf(read);
    return std::nullopt;
  }
  readFailure_.reset();
  refusedSaves_ = false;
  return loadFrom(std::move(read));
}

bool ProjectRepository::keepStoredListAside() {
  if (!readFailure_) return true;
  StoredRead read = storage_.read(PROJECTS_KEY);
  if (read.status == StoredRead::Status::Failed) {
    readFailure_ = readFailureOf(read);
    return false;
  }
  // Whatever the text is, readable or not, the list in memory replaces it: it is kept first.
  if (read.status == StoredRead::Status::Value &&
      !keepUnreadableText(storage_, PROJECTS_KEY, read.value)) {
    return false;
  }
  readFailure_.reset();
  refusedSaves_ = false;
  return true;
}

ProjectRepository::Loaded ProjectRepository::loadFrom(StoredRead read) {
  std::vector<Project> projects;
  if (read.status == StoredRead::Status::Failed) {
    // What the key holds is unknown, so nothing may replace it in this run; the program goes
    // on with a fresh list in memory and says so.
    readFailure_ = readFailureOf(read);
  } else {
    StoredProjects stored = readStoredProjects(read.status == StoredRead::Status::Value
                                                   ? std::optional(std::move(read.value))
                                                   : std::nullopt);
    unreadableProjects_ = std::move(stored.unreadable);
    projects = std::move(stored.projects);
  }
  if (projects.empty() && !readFailure_) {
    if (std::optional<std::string> legacy = storage_.get(LEGACY_CIRCUIT_KEY)) {
      if (std::optional<Circuit> circuit = readLegacyCircuit(*legacy)) {
        Project project = newProject("Untitled Project");
        project.circuits.front().circuit = std::move(*circuit);
        projects.push_back(std::move(project));
        // The old key goes only once its circuit is safely in the new list.
        if (save(makeProjectList(projects))) storage_.remove(LEGACY_CIRCUIT_KEY);
      }
    }
  }
  if (projects.empty()) {
    projects.push_back(newProject("Untitled Project"));
    if (!readFailure_) save(makeProjectList(projects));
  }
  ProjectList list = makeProjectList(std::move(projects));
  const Project* active = nullptr;
  if (std::optional<std::string> storedId = storage_.get(ACTIVE_PROJECT_ID_KEY)) {
    active = findProject(list, *storedId);
  }
  if (!active) active = &list->front();
  std::string activeId = active->id;
  return Loaded{std::move(list), std::move(activeId)};
}

bool ProjectRepository::save(const ProjectList& projects) {
  if (readFailure_) {
    refusedSaves_ = true;
    return false;
  }
  // Until the unreadable list is safe under its own key, it is not overwritten.
  if (!keepUnreadableProjects()) return false;
  return storage_.set(PROJECTS_KEY, writer_.write(*projects));
}

// Copies a project list that could not be read to a key of its own before the first save
// replaces it, never over an earlier copy.
bool ProjectRepository::keepUnreadableProjects() {
  if (!unreadableProjects_) return true;
  if (!keepUnreadableText(storage_, PROJECTS_KEY, *unreadableProjects_)) return false;
  unreadableProjects_.reset();
  return true;
}

void ProjectRepository::saveActiveProjectId(const std::string& id) {
  if (readFailure_) return;
  storage_.set(ACTIVE_PROJECT_ID_KEY, id);
}

Project ProjectRepository::newProject(std::string name) const {
  ProjectCircuit circuit = newCircuit("Circuit 1");
  std::string circuitId = circuit.id;
  return Project{
      generateId(), std::move(name), {std::move(circuit)}, std::move(circuitId), clock_.nowMs()};
}

ProjectCircuit ProjectRepository::newCircuit(std::string name) const {
  return ProjectCircuit{generateId(), std::move(name), Circuit{}};
}

ProjectList ProjectRepository::withActiveCircuitSaved(const CircuitState& state) const {
  std::vector<Project> projects = *state.projects;
  if (!state.activeProjectId || !state.activeCircuitId) return makeProjectList(projects);
  auto project = std::find_if(projects.begin(), projects.end(),
                              [&](const Project& p) { return p.id == *state.activeProjectId; });
  if (project != projects.end()) {
    project->updatedAt = clock_.nowMs();
    for (ProjectCircuit& circuit : project->circuits) {
      if (circuit.id == *state.activeCircuitId) {
        circuit.circuit = Circuit{state.components, state.wires};
      }
    }
  }
  return makeProjectList(std::move(projects));
}

void ProjectRepository::scheduleSave(std::function<void()> save) {
  cancelScheduledSave();
  saveTimer_ = timers_.schedule(AUTO_SAVE_DELAY_MS, [this, save = std::move(save)] {
    saveTimer_ = 0;
    save();
  });
}

void ProjectRepository::cancelScheduledSave() {
  if (saveTimer_ == 0) return;
  timers_.cancel(saveTimer_);
  saveTimer_ = 0;
}

}  // namespace sparkbench
