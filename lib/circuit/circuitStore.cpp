/*
 * Publishes state changes as new immutable states and decides on the way which of them need an
 * auto-save. update and updateLoading both end in commit, where noteEdit compares the lists before
 * and after and, for an edit, has the repository schedule runAutoSave. Settings pass through
 * update too, next to their copy in storage.
 */
#include "lib/circuit/circuitStore.hpp"

namespace sparkbench {

SolveResultPtr emptySolveResult() {
  static const SolveResultPtr EMPTY = std::make_shared<const SolveResult>(EMPTY_SOLVE_RESULT);
  return EMPTY;
}

CircuitStore::CircuitStore(StorePlatform platform)
    : platform_(platform), repository_(platform.storage, platform.timers, platform.clock) {
  const CircuitState& initial = store_.getState();
  loadedComponents_ = initial.components;
  loadedWires_ = initial.wires;
}

CircuitStore::~CircuitStore() = default;

void CircuitStore::commit(const Store<CircuitState>::Change& change, bool loading) {
  const std::shared_ptr<const CircuitState> previous = store_.getStatePtr();
  CircuitState next = *previous;
  change(next);
  auto published = std::make_shared<const CircuitState>(std::move(next));
  noteEdit(*published, *previous, loading);
  store_.setState(published);
}

void CircuitStore::noteEdit(const CircuitState& next, const CircuitState& previous, bool loading) {
  // Pointers are compared, not contents: a change of selection, outputs or settings keeps both
  // lists and ends here.
  if (next.components == previous.components && next.wires == previous.wires) return;
  // A load sets the markers to the very lists it installs; any other change is an edit.
  if (loading && next.components == loadedComponents_ && next.wires == loadedWires_) return;
  // An edit made while auto-save is off is not remembered; turning it on later schedules nothing
  // until the next edit.
  if (!next.settings.autoSaveEnabled) return;
  repository_.scheduleSave([this] { runAutoSave(); });
}

void CircuitStore::runAutoSave() {
  const CircuitState& state = getState();
  if (!state.activeProjectId || !state.activeCircuitId) return;
  ProjectList projects = repository_.withActiveCircuitSaved(state);
  repository_.save(projects);
  // Only the project list changes, so noteEdit returns at once and an auto-save does not schedule
  // another.
  update([&](CircuitState& next) { next.projects = projects; });
}

void CircuitStore::flushPendingSave() {
  if (!repository_.hasScheduledSave()) return;
  // Cancelled first, so the timer does not save the same work again.
  repository_.cancelScheduledSave();
  runAutoSave();
}

const CircuitView* CircuitStore::backgroundView(const std::string& circuitId) const {
  // The active circuit's view is the state itself; swapActive left only a placeholder in its
  // session.
  if (getState().activeCircuitId == circuitId) return nullptr;
  const CircuitSession* session = sessions_.find(circuitId);
  return session ? &session->view : nullptr;
}

void CircuitStore::initSettings() {
  std::optional<std::string> stored = platform_.storage.get(SETTINGS_KEY);
  Settings settings = stored ? parseSettings(*stored) : DEFAULT_SETTINGS;
  update([&](CircuitState& next) { next.settings = settings; });
  platform_.themes.applyTheme(settings.theme);
}

void CircuitStore::updateSettings(const SettingsChange& change) {
  Settings settings = applySettingsChange(getState().settings, change);
  platform_.storage.set(SETTINGS_KEY, serializeSettings(settings));
  update([&](CircuitState& next) { next.settings = settings; });
  if (change.theme && !change.theme->empty()) {
    // Also kept on its own so the next start shows these colours from the first frame.
    platform_.storage.set(THEME_KEY, *change.theme);
    platform_.themes.applyTheme(*change.theme);
  }
}

}  // namespace sparkbench
