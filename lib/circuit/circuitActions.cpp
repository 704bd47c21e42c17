// The circuit actions of the circuit store: the tabs of the active project. Switching keeps
// each circuit's selection, undo stacks and simulation outputs while another one is open.
#include <algorithm>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/idGenerator.hpp"

namespace sparkbench {
namespace {

// The pointer leads into the caller's own vector, so it is good only until that vector is moved or
// resized; null when no project is active or the list lacks it.
Project* activeProjectIn(std::vector<Project>& projects, const CircuitState& state) {
  if (!state.activeProjectId) return nullptr;
  for (Project& project : projects) {
    if (project.id == *state.activeProjectId) return &project;
  }
  return nullptr;
}

const ProjectCircuit* circuitIn(const Project& project, const std::string& id) {
  for (const ProjectCircuit& circuit : project.circuits) {
    if (circuit.id == id) return &circuit;
  }
  return nullptr;
}

}  // namespace

std::string CircuitStore::addCircuit(std::string name) {
  if (!getState().activeProjectId ||
      !findProject(getState().projects, *getState().activeProjectId)) {
    return "";
  }
  saveActiveCircuit();
  std::vector<Project> projects = *getState().projects;
  Project* project = activeProjectIn(projects, getState());
  std::string id = generateId();
  project->circuits.push_back(ProjectCircuit{id, name, Circuit{}});
  ProjectList list = makeProjectList(std::move(projects));
  repository_.save(list);
  update([&](CircuitState& state) { state.projects = list; });
  // Has to follow the update above: switchCircuit looks the id up in the state's list and returns
  // without effect when it is not there.
  switchCircuit(id);
  return id;
}

void CircuitStore::switchCircuit(std::string id) {
  const CircuitState& current = getState();
  if (current.activeCircuitId == id) return;
  std::vector<Project> projects = *current.projects;
  Project* project = activeProjectIn(projects, current);
  if (!project) return;
  const ProjectCircuit* target = circuitIn(*project, id);
  if (!target) return;
  // A copy, because `target` points into `projects`, which is moved away before the circuit is
  // shown.
  Circuit circuit = target->circuit;
  project->activeCircuitId = id;
  // The live lists go back into the circuit being left; the state is about to take the other
  // circuit's lists, so edits not yet saved would otherwise be lost.
  if (current.activeCircuitId) {
    for (ProjectCircuit& left : project->circuits) {
      if (left.id == *current.activeCircuitId) {
        left.circuit = Circuit{current.components, current.wires};
      }
    }
  }
  ProjectList list = makeProjectList(std::move(projects));
  repository_.save(list);
  // The leaving view is read through `current`, so this comes before updateLoading publishes the
  // next state.
  CircuitView remembered = sessions_.swapActive(current.activeCircuitId, current.activeView(), id);
  updateLoading([&](CircuitState& state) {
    state.projects = list;
    state.activeCircuitId = id;
    showCircuit(state, circuit, std::move(remembered));
  });
}

void CircuitStore::renameCircuit(std::string id, std::string name) {
  std::vector<Project> projects = *getState().projects;
  Project* project = activeProjectIn(projects, getState());
  if (!project) return;
  auto circuit = std::find_if(project->circuits.begin(), project->circuits.end(),
                              [&](const ProjectCircuit& c) { return c.id == id; });
  if (circuit == project->circuits.end()) return;
  circuit->name = name;
  ProjectList list = makeProjectList(std::move(projects));
  repository_.save(list);
  // Components and wires keep their pointers here, so noteEdit sees no edit and schedules no
  // auto-save; the list was already saved above.
  update([&](CircuitState& state) { state.projects = list; });
}

void CircuitStore::deleteCircuit(std::string id) {
  const CircuitState& current = getState();
  std::vector<Project> projects = *current.projects;
  Project* project = activeProjectIn(projects, current);
  // Refusing to delete the last circuit leaves one for front() below, as long as ids are distinct.
  if (!project || project->circuits.size() <= 1 || !circuitIn(*project, id)) return;
  sessions_.dispose(id);
  std::erase_if(project->circuits, [&](const ProjectCircuit& c) { return c.id == id; });
  // With another circuit open only the list changes; the shown circuit and its view stay.
  if (current.activeCircuitId != id) {
    ProjectList list = makeProjectList(std::move(projects));
    repository_.save(list);
    update([&](CircuitState& state) { state.projects = list; });
    return;
  }
  ProjectCircuit next = project->circuits.front();
  project->activeCircuitId = next.id;
  ProjectList list = makeProjectList(std::move(projects));
  repository_.save(list);
  // No leaving id is given, because swapActive would open a session for it and so bring back the
  // one just disposed of.
  CircuitView remembered = sessions_.swapActive(std::nullopt, CircuitView{}, next.id);
  updateLoading([&](CircuitState& state) {
    state.projects = list;
    state.activeCircuitId = next.id;
    showCircuit(state, next.circuit, std::move(remembered));
  });
}

}  // namespace sparkbench
