/*
 * Turns successive simulation results into batches of change sentences. While enabled, each
 * evaluation compares its result and findings with the previous ones, queues what changed, and
 * hands out the queue if no request is waiting and the interval has passed. The caller must answer
 * a batch with narrationArrived or narrationFailed, because no other batch leaves until then.
 */
#include "lib/circuit/narrationSession.hpp"

#include "lib/simulation/narrationEvents.hpp"
#include "lib/simulation/netlist.hpp"

namespace sparkbench {

std::optional<NarrationSession::Batch> NarrationSession::setEnabled(bool enabled,
                                                                    const Circuit& circuit,
                                                                    const SolveResultPtr& solve) {
  enabled_ = enabled;
  return evaluate(circuit, solve);
}

std::optional<NarrationSession::Batch> NarrationSession::evaluate(const Circuit& circuit,
                                                                  const SolveResultPtr& solve) {
  if (!enabled_) {
    previousSolve_.reset();
    previousFindings_.clear();
    pending_.clear();
    return std::nullopt;
  }
  const SolveResultPtr current = solve ? solve : emptySolveResult();
  std::vector<Finding> findings = computeFindings(buildGraph(circuit), *current);
  if (previousSolve_) {
    Batch events = collectNarrationEvents(componentsOf(circuit), *previousSolve_, *current,
                                          previousFindings_, findings);
    pending_.insert(pending_.end(), std::make_move_iterator(events.begin()),
                    std::make_move_iterator(events.end()));
  }
  // The starting point moves on even when nothing is sent; otherwise the next evaluation would
  // queue the same change again.
  previousSolve_ = current;
  previousFindings_ = std::move(findings);
  return sendIfDue();
}

std::optional<NarrationSession::Batch> NarrationSession::sendIfDue() {
  if (pending_.empty() || inFlight_) return std::nullopt;
  const double now = clock_.monotonicMs();
  // Measured from the start of the last request: after one at 10000 ms, 13999 still waits and
  // 14000 sends.
  if (lastSentMs_ && now - *lastSentMs_ < NARRATION_MIN_INTERVAL_MS) return std::nullopt;
  lastSentMs_ = now;
  inFlight_ = true;
  error_.reset();
  Batch batch;
  batch.swap(pending_);
  return batch;
}

void NarrationSession::narrationArrived(std::string narration) {
  narration_ = std::move(narration);
  inFlight_ = false;
}

void NarrationSession::narrationFailed(NarrationFailure failure) {
  switch (failure) {
    case NarrationFailure::RateLimited:
      error_ = NARRATION_RATE_LIMITED_MESSAGE;
      break;
    case NarrationFailure::Unreadable:
      error_ = NARRATION_UNREADABLE_MESSAGE;
      break;
    case NarrationFailure::Other:
      error_ = NARRATION_FAILED_MESSAGE;
      break;
  }
  // Lets the next batch go, but lastSentMs_ stands, so a failure does not shorten the interval.
  inFlight_ = false;
}

}  // namespace sparkbench
