/*
 * Ticks the store's simulation at a fixed period on the GLib main loop. start() subscribes to the
 * settings and calls schedule(), which arms the timeout; each firing runs fire(), which hands one
 * clock reading to both the store and the signal's listeners. periodMs_ doubles as the running
 * flag, so schedule() and stop() must keep it in step with timeout_.
 */
#include "ui/simulationTimer.hpp"

#include <glibmm/main.h>

#include <cmath>

#include "lib/simulation/circuitStep.hpp"

namespace sparkbench {

double simulationPeriodMs(const std::string& simSpeed) {
  auto it = SIM_SPEED_INTERVALS.find(simSpeed);
  return it != SIM_SPEED_INTERVALS.end() ? it->second : SIM_SPEED_INTERVALS.at("normal");
}

SimulationTimer::SimulationTimer(CircuitStore& store, MonotonicClock& clock)
    : store_(store), clock_(clock) {}

SimulationTimer::~SimulationTimer() {
  stop();
}

void SimulationTimer::start() {
  if (running()) return;
  settingsWatch_ = store_.subscribe([this](const CircuitState& next, const CircuitState& previous) {
    if (next.settings.simSpeed == previous.settings.simSpeed) return;
    // A new speed replaces the timer at once rather than after the pending firing.
    if (running()) schedule(simulationPeriodMs(next.settings.simSpeed));
  });
  schedule(simulationPeriodMs(store_.getState().settings.simSpeed));
}

void SimulationTimer::stop() {
  timeout_.disconnect();
  settingsWatch_.reset();
  periodMs_ = 0;
}

void SimulationTimer::schedule(double periodMs) {
  timeout_.disconnect();
  periodMs_ = periodMs;
  timeout_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &SimulationTimer::fire),
                                            static_cast<unsigned>(std::lround(periodMs)));
}

bool SimulationTimer::fire() {
  // Returning true keeps the GLib timeout connected, so unpausing needs no new schedule().
  if (paused_) return true;
  const double nowMs = clock_.monotonicMs();
  store_.tickSimulation(nowMs);
  ticked_.emit(nowMs);
  return true;
}

}  // namespace sparkbench
