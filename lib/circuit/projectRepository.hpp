// Where projects are kept between runs: the project list and the active project's id in the
// key-value store, the unreadable text kept aside before a new list replaces it, the migration
// of the oldest single-circuit key, and the timing of auto-save. This is the only code that
// reads or writes the project keys.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "lib/circuit/circuitState.hpp"
#include "lib/circuit/circuitText.hpp"
#include "lib/circuit/platform.hpp"

namespace sparkbench {

// Storage keys of the projects.
inline constexpr const char* PROJECTS_KEY = "circuit-simulator:projects";
inline constexpr const char* ACTIVE_PROJECT_ID_KEY = "circuit-simulator:activeProjectId";
inline constexpr const char* LEGACY_CIRCUIT_KEY = "circuit-simulator:circuit";
// Where an unreadable project list is kept before a new list replaces it; older copies move to
// the same key with ":2", ":3", ... appended.
inline constexpr const char* UNREADABLE_PROJECTS_KEY = "circuit-simulator:projects:unreadable";

inline constexpr double AUTO_SAVE_DELAY_MS = 500;

class ProjectRepository {
 public:
  ProjectRepository(KeyValueStore& storage, TimerScheduler& timers, Clock& clock);
  ~ProjectRepository();
  ProjectRepository(const ProjectRepository&) = delete;
  ProjectRepository& operator=(const ProjectRepository&) = delete;

  struct Loaded {
    ProjectList projects;  // never empty
    std::string activeProjectId;
  };
  // The stored projects and the one to open. An empty or missing list becomes the circuit of
  // the oldest key, or a new "Untitled Project", which is stored at once. A failed read gives
  // a fresh "Untitled Project" that is never stored (see readFailure).
  Loaded load();
  // After a failed read: reads the stored list again. Nothing while it still fails
  // (readFailure() then holds the new reason); otherwise what load() gives, and the stored list
  // is written again from now on.
  std::optional<Loaded> retryLoad();
  // After a failed read, when the user would rather go on with the list in memory: the stored
  // text is kept aside (under UNREADABLE_PROJECTS_KEY), and saves write again. False, and
  // still nothing written over the stored list, while its text cannot be read or kept.
  bool keepStoredListAside();
  // A save was refused because the stored list could not be read: the list in memory holds
  // work that is stored nowhere.
  bool hasRefusedSaves() const { return refusedSaves_; }

  // Stores the list; false when the storage refused it (or refused to keep the unreadable
  // text aside first, in which case the old text stays where it is).
  // Nothing is stored in a run whose first read of the list failed.
  bool save(const ProjectList& projects);
  // Why the stored list could not be read at load; nothing while it was read (or absent).
  const std::optional<std::string>& readFailure() const { return readFailure_; }
  void saveActiveProjectId(const std::string& id);

  // New records, stamped with the clock.
  Project newProject(std::string name) const;
  ProjectCircuit newCircuit(std::string name) const;
  double now() const { return clock_.nowMs(); }
  // The list with the active project touched and holding the state's current circuit.
  ProjectList withActiveCircuitSaved(const CircuitState& state) const;

  // Runs `save` once the edits have rested for AUTO_SAVE_DELAY_MS; a new call restarts the wait.
  void scheduleSave(std::function<void()> save);
  void cancelScheduledSave();
  bool hasScheduledSave() const { return saveTimer_ != 0; }

 private:
  bool keepUnreadableProjects();
  Loaded loadFrom(StoredRead read);

  KeyValueStore& storage_;
  TimerScheduler& timers_;
  Clock& clock_;
  TimerScheduler::TimerId saveTimer_ = 0;
  // The stored project list text when it could not be read, until it is kept aside.
  std::optional<std::string> unreadableProjects_;
  std::optional<std::string> readFailure_;
  bool refusedSaves_ = false;
  ProjectListWriter writer_;
};

}  // namespace sparkbench
