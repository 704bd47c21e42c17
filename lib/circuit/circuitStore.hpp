// The one place where the workbench keeps its document state. Views read the state (and
// subscribe to changes) and change it only through the actions below, which run synchronously
// on the user-interface thread; listeners run inside the action.
//
// The store itself is a thin layer over three pieces: EditHistory (undo, redo, transactions),
// ProjectRepository (everything stored about projects, and when auto-save runs) and
// CircuitSessions (everything that belongs to one open circuit). Its actions live in
// editing.cpp (editing and undo), projectActions.cpp (projects and the export file),
// circuitActions.cpp (the circuit tabs), circuitStore.cpp (settings and auto-save) and
// simulationTick.cpp (the tick).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/circuit/circuitSessions.hpp"
#include "lib/circuit/circuitState.hpp"
#include "lib/circuit/editHistory.hpp"
#include "lib/circuit/platform.hpp"
#include "lib/circuit/projectRepository.hpp"
#include "lib/circuit/store.hpp"

namespace sparkbench {

struct StorePlatform {
  KeyValueStore& storage;
  TimerScheduler& timers;
  Clock& clock;
  ThemeApplier& themes;
};

// Storage keys of the settings (the project keys are ProjectRepository's).
inline constexpr const char* SETTINGS_KEY = "circuit-simulator:settings";
inline constexpr const char* THEME_KEY = "circuit-simulator:theme";

class CircuitStore {
 public:
  using Listener = Store<CircuitState>::Listener;

  explicit CircuitStore(StorePlatform platform);
  ~CircuitStore();
  CircuitStore(const CircuitStore&) = delete;
  CircuitStore& operator=(const CircuitStore&) = delete;

  const CircuitState& getState() const { return store_.getState(); }
  std::shared_ptr<const CircuitState> getStatePtr() const { return store_.getStatePtr(); }
  [[nodiscard]] Subscription subscribe(Listener listener) {
    return store_.subscribe(std::move(listener));
  }

  // Ids and names are taken by value, so a caller may pass a field of the current state,
  // which the action itself replaces.

  // Editing the active circuit, with undo (editing.cpp).
  std::string addComponent(std::string type, double x, double y);
  void importCircuit(std::vector<ComponentPtr> components, std::vector<WirePtr> wires);
  void moveComponent(std::string id, double x, double y);
  void rotateComponent(std::string id);
  void deleteComponent(std::string id);
  void selectComponent(std::optional<std::string> id);
  // The selection is one id: a part's or a wire's (ids of both come from one generator).
  void selectWire(std::string id);
  void addWire(std::string fromTerminal, std::string toTerminal);
  // Removes the wire with that id as one undo step; nothing happens when there is none.
  void deleteWire(std::string id);
  void toggleClosed(std::string id);
  void setProperty(std::string id, std::string key, Json value);
  Circuit getCircuit() const;
  void beginTransaction();
  void endTransaction();
  bool inTransaction() const { return history_.inTransaction(); }
  void undo();
  void redo();

  // Projects (projectActions.cpp) and their circuits (circuitActions.cpp).
  void initProjects();
  std::string createProject(std::string name);
  void switchProject(std::string id);
  void renameProject(std::string id, std::string name);
  void deleteProject(std::string id);
  // The id of the copy; the argument itself when no project has that id.
  std::string duplicateProject(std::string id);
  // The export file's text, or nothing when no project has that id.
  std::optional<std::string> exportProject(std::string id) const;
  // The new project's id, or nothing when the text is not a valid export; then `whyNot`, when
  // given, says where the file is wrong ("project.circuits: expected ...", as the headless tool
  // says it).
  std::optional<std::string> importProject(const std::string& text, std::string* whyNot = nullptr);
  // The new circuit's id, or "" when no project is active.
  std::string addCircuit(std::string name);
  void switchCircuit(std::string id);
  void renameCircuit(std::string id, std::string name);
  void deleteCircuit(std::string id);
  // Writes the active circuit into its project and stores the list; false when there is no
  // active circuit or the storage refused the write.
  bool saveActiveCircuit();

  // Settings (circuitStore.cpp).
  void initSettings();
  void updateSettings(const SettingsChange& change);

  // Why the stored projects could not be read at start-up, if they could not: the window says
  // so, and the stored list is left as it is for the whole run.
  const std::optional<std::string>& projectsReadFailure() const {
    return repository_.readFailure();
  }
  // After a failed read: reads the stored projects again and opens them; projects made or
  // changed in the meantime are added to them, so nothing is lost. False while the read still
  // fails (projectsReadFailure() says why).
  bool retryReadingProjects();
  // After a failed read: keeps the stored text aside and stores the list in memory from now
  // on. False while the stored text still cannot be read or kept aside.
  bool continueWithFreshProjects();
  // Work on the projects that is stored nowhere because the stored list could not be read.
  bool hasUnsavedProjects() const { return repository_.hasRefusedSaves(); }

  // Writes a pending auto-save at once; the host calls it when the window closes.
  void flushPendingSave();
  bool hasPendingSave() const { return repository_.hasScheduledSave(); }

  // One simulation step of every circuit of the active project; nowMs is the tick's time
  // (simulationTick.cpp).
  void tickSimulation(double nowMs);
  // Text typed into the serial monitor of a board of the active circuit, for its sketch to read
  // (simulationTick.cpp). Nothing happens for a board that has no running sketch.
  void sendSerialInput(const std::string& boardId, const std::string& text);

  // The remembered view of a circuit of the active project while another one is shown; null
  // for the active circuit and for circuits never shown or stepped.
  const CircuitView* backgroundView(const std::string& circuitId) const;
  // How many circuits hold a session (sketch runtimes, solve cache, remembered view).
  std::size_t openSessionCount() const { return sessions_.size(); }

 private:
  // Runs an action's state change.
  void update(const Store<CircuitState>::Change& change) { commit(change, false); }
  // Runs a change that loads a circuit (its lists become the load markers): not an edit.
  void updateLoading(const Store<CircuitState>::Change& change) { commit(change, true); }
  // Builds the next state, notes an edit for auto-save, then publishes it. The note is taken
  // here rather than in a listener, so a change made from inside another listener (which the
  // store tells its listeners later) is still judged as the load or edit it was.
  void commit(const Store<CircuitState>::Change& change, bool loading);

  // Makes `circuit` the active one with the given view; its lists become the load markers.
  void showCircuit(CircuitState& state, const Circuit& circuit, CircuitView view);
  // Makes the project of `projects` active with its active circuit loaded afresh and no other
  // circuit open, stores its id, and installs `projects` as the list.
  void openProject(ProjectList projects, const std::string& projectId);
  void noteEdit(const CircuitState& next, const CircuitState& previous, bool loading);
  void runAutoSave();

  StorePlatform platform_;
  Store<CircuitState> store_;
  EditHistory history_;
  ProjectRepository repository_;
  CircuitSessions sessions_;
  // The two lists of the circuit most recently loaded; a change to exactly these is a load,
  // not an edit, and is not auto-saved.
  ComponentList loadedComponents_;
  WireList loadedWires_;
};

}  // namespace sparkbench
