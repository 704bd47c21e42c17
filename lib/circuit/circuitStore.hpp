// The one place where the workbench keeps its document state. Views read the state (and
// subscribe to changes) and change it only through the actions below, which run synchronously
// on the user-interface thread; listeners run inside the action.
//
// Where the actions live: editing and undo in editing.cpp; projects, saving and the export file
// in projectActions.cpp; the circuit tabs in circuitActions.cpp; settings and auto-save in
// circuitStore.cpp; the simulation tick in simulationTick.cpp.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/circuit/circuitState.hpp"
#include "lib/circuit/circuitText.hpp"
#include "lib/circuit/platform.hpp"
#include "lib/circuit/store.hpp"

namespace sparkbench {

struct StorePlatform {
  KeyValueStore& storage;
  TimerScheduler& timers;
  Clock& clock;
  ThemeApplier& themes;
};

// Storage keys.
inline constexpr const char* PROJECTS_KEY = "circuit-simulator:projects";
inline constexpr const char* ACTIVE_PROJECT_ID_KEY = "circuit-simulator:activeProjectId";
inline constexpr const char* SETTINGS_KEY = "circuit-simulator:settings";
inline constexpr const char* LEGACY_CIRCUIT_KEY = "circuit-simulator:circuit";
inline constexpr const char* THEME_KEY = "circuit-simulator:theme";
// Where an unreadable project list is kept before a new list replaces it; older copies move to
// the same key with ":2", ":3", ... appended.
inline constexpr const char* UNREADABLE_PROJECTS_KEY = "circuit-simulator:projects:unreadable";

inline constexpr double AUTO_SAVE_DELAY_MS = 500;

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
  void addWire(std::string fromTerminal, std::string toTerminal);
  void toggleClosed(std::string id);
  void setProperty(std::string id, std::string key, Json value);
  Circuit getCircuit() const;
  void beginTransaction();
  void endTransaction();
  bool inTransaction() const { return inTransaction_; }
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
  // The new project's id, or nothing when the text is not a valid export.
  std::optional<std::string> importProject(const std::string& text);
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

  // Writes a pending auto-save at once; the host calls it when the window closes.
  void flushPendingSave();
  bool hasPendingSave() const { return autoSaveTimer_ != 0; }

  // One simulation step of every circuit of the active project; nowMs is the tick's time
  // (simulationTick.cpp).
  void tickSimulation(double nowMs);

 private:
  struct SimulationState;  // sketch runtimes and remembered node voltages, per circuit

  // Runs an action's state change.
  void update(const Store<CircuitState>::Change& change) { store_.setState(change); }
  // Runs a change that loads a circuit (its lists become the load markers): not an edit.
  void updateLoading(const Store<CircuitState>::Change& change);
  void pushUndo(CircuitState& state) const;
  void restoreEntry(CircuitState& state, const UndoEntry& entry) const;

  // Makes `circuit` the active one with the given per-circuit state; its lists become the load
  // markers.
  void showCircuit(CircuitState& state, const Circuit& circuit, CircuitRuntime runtime);
  // showCircuit with a fresh per-circuit state: no selection, no undo, no simulation outputs.
  void loadCircuit(CircuitState& state, const Circuit& circuit);
  // The remembered state of a circuit, taken out of `runtimes`, or a fresh one.
  static CircuitRuntime takeRuntime(std::map<std::string, CircuitRuntime>& runtimes,
                                    const std::string& circuitId);
  // Makes the project of `projects` active with its active circuit loaded afresh and no
  // remembered circuits, stores its id, and installs `projects` as the list.
  void openProject(ProjectList projects, const std::string& projectId);
  bool saveProjects(const ProjectList& projects);
  void saveActiveProjectId(const std::string& id);
  bool keepUnreadableProjects();
  Project createDefaultProject();
  ProjectList withActiveCircuitSaved(const CircuitState& state) const;
  void onStateChanged(const CircuitState& next, const CircuitState& previous);
  void runAutoSave();
  void cancelAutoSave();

  // Forgets the sketch runtimes and node voltages of one circuit, so its boards start afresh.
  void disposeCircuitSimulation(const std::string& circuitId);
  static std::shared_ptr<SimulationState> makeSimulationState();

  StorePlatform platform_;
  Store<CircuitState> store_;
  bool inTransaction_ = false;
  // The two lists of the circuit most recently loaded; a change to exactly these is a load,
  // not an edit, and is not auto-saved.
  ComponentList loadedComponents_;
  WireList loadedWires_;
  bool loadingCircuit_ = false;
  TimerScheduler::TimerId autoSaveTimer_ = 0;
  // The stored project list text when it could not be read, until it is kept aside.
  std::optional<std::string> unreadableProjects_;
  ProjectListWriter projectWriter_;
  std::shared_ptr<SimulationState> simulation_;
  Subscription autoSave_;
};

}  // namespace sparkbench
