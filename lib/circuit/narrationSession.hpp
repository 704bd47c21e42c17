// The state of live narration while its dialog is open: the switch, the starting point of the
// comparison, the change sentences not yet sent, and the request that may be waiting. The dialog
// feeds it every new simulation result and sends the batches it hands out; the session decides
// when, on the window's monotonic clock, and keeps what the dialog shows.
//
// Requests start at least NARRATION_MIN_INTERVAL_MS apart and never overlap; sentences found in
// between wait and go out together with the next request. There is no timer: a batch leaves at
// the first evaluation that may send it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/circuit/circuitState.hpp"
#include "lib/circuit/workbenchServices.hpp"
#include "lib/simulation/findings.hpp"

namespace sparkbench {

inline constexpr double NARRATION_MIN_INTERVAL_MS = 4000;

inline constexpr const char* NARRATION_RATE_LIMITED_MESSAGE =
    "Narrating too fast -- I'll catch the next change instead.";
inline constexpr const char* NARRATION_FAILED_MESSAGE = "Could not narrate that change.";
inline constexpr const char* NARRATION_UNREADABLE_MESSAGE =
    "The AI assistant's answer could not be read. Please try again.";

enum class NarrationFailure {
  RateLimited,  // the service said "rate_limited"
  Unreadable,   // it answered, but without a narration to show
  Other,
};

class NarrationSession {
 public:
  using Batch = std::vector<std::string>;

  explicit NarrationSession(MonotonicClock& clock) : clock_(clock) {}

  // Sets the switch and evaluates. Turning it off forgets the starting point and the pending
  // sentences; the last narration and error stay, and a waiting request still completes.
  std::optional<Batch> setEnabled(bool enabled, const Circuit& circuit,
                                  const SolveResultPtr& solve);

  // A new simulation result of the live circuit. The first evaluation after the switch is
  // turned on only records the starting point. Returns the sentences to send now, if any: the
  // caller sends them and reports the outcome with narrationArrived or narrationFailed.
  std::optional<Batch> evaluate(const Circuit& circuit, const SolveResultPtr& solve);

  // The outcome of the request that is waiting. A failed batch is not sent again.
  void narrationArrived(std::string narration);
  void narrationFailed(NarrationFailure failure);

  bool enabled() const { return enabled_; }
  bool narrating() const { return inFlight_; }
  const std::optional<std::string>& narration() const { return narration_; }
  const std::optional<std::string>& error() const { return error_; }
  const Batch& pendingEvents() const { return pending_; }
  // The switch is on and nothing has been said yet.
  bool waiting() const { return enabled_ && !narration_ && !inFlight_ && !error_; }

 private:
  std::optional<Batch> sendIfDue();

  MonotonicClock& clock_;
  bool enabled_ = false;
  std::optional<std::string> narration_;
  std::optional<std::string> error_;
  SolveResultPtr previousSolve_;  // null until the starting point is recorded
  std::vector<Finding> previousFindings_;
  Batch pending_;
  std::optional<double> lastSentMs_;  // when the last request started; none before the first
  bool inFlight_ = false;
};

}  // namespace sparkbench
