// What changed between two consecutive simulation results, told in short sentences: narrated
// parts turning on or off, diagnostics findings appearing or clearing, and the solver failing or
// recovering. Live narration sends only these sentences to the assistant service, which words
// them for the learner; the service never decides what happened.
#pragma once

#include <string>
#include <vector>

#include "lib/records/catalogue.hpp"
#include "lib/records/records.hpp"
#include "lib/simulation/findings.hpp"
#include "lib/simulation/solveResult.hpp"

namespace sparkbench {

// A part counts as on when its activity (computeActivity) is above this: an LED above 0.4 mA, a
// motor above 1 mA, a buzzer above 0.6 mA.
inline constexpr double ACTIVITY_ON_THRESHOLD = 0.02;

inline const TypeSet NARRATED_TYPES = {"led", "motor", "buzzer"};

// In this order: each narrated part of `components` whose on state differs between the two
// solves ("LED (led-1) turned on."; a part missing from the previous solve was off), each current
// finding whose message is new ("New error: ..."), each previous finding whose message is gone
// ("Resolved: ..."), and the solver stopping or starting again. Findings are compared by message
// only, so a finding that keeps its wording while its part changes is not announced.
std::vector<std::string> collectNarrationEvents(const std::vector<ComponentPtr>& components,
                                                const SolveResult& previousSolve,
                                                const SolveResult& currentSolve,
                                                const std::vector<Finding>& previousFindings,
                                                const std::vector<Finding>& currentFindings);

}  // namespace sparkbench
