// The repeating timer that drives the live simulation: while it runs it calls the store's
// tickSimulation every 200, 100 or 50 ms, as the simSpeed setting says, and follows a change of
// that setting at once. The canvas runs it while it is shown.
#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/workbenchServices.hpp"

namespace sparkbench {

// The timer period of a simSpeed value; a value the settings dialog never writes (a hand-edited
// settings record) runs at the "normal" period.
double simulationPeriodMs(const std::string& simSpeed);

class SimulationTimer {
 public:
  // Each tick reads the time from `clock`, the window's monotonic clock.
  SimulationTimer(CircuitStore& store, MonotonicClock& clock);
  ~SimulationTimer();
  SimulationTimer(const SimulationTimer&) = delete;
  SimulationTimer& operator=(const SimulationTimer&) = delete;

  void start();  // does nothing while running
  void stop();
  bool running() const { return periodMs_ > 0; }
  // The period of the running timer, 0 while stopped.
  double periodMs() const { return periodMs_; }

  // While paused the firings go on but do nothing: no tick, no signal. The clock keeps
  // running, so the first tick after the pause finds the paused time has passed.
  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }

  // Emitted after each tick with the time that was passed to tickSimulation.
  sigc::signal<void(double)>& signalTicked() { return ticked_; }

 private:
  void schedule(double periodMs);
  bool fire();

  CircuitStore& store_;
  MonotonicClock& clock_;
  sigc::connection timeout_;
  Subscription settingsWatch_;
  double periodMs_ = 0;
  bool paused_ = false;
  sigc::signal<void(double)> ticked_;
};

}  // namespace sparkbench
