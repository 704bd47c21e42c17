// Practice challenges: a goal in words with conditions a circuit must meet, and the verdict on a
// circuit. The assistant service may write a challenge, but only the program's own solver judges
// it: verification asks nobody and never changes the circuit it is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/records/records.hpp"
#include "lib/simulation/solveResult.hpp"

namespace sparkbench {

// The metric of an expectation that measures a part's branch current; every other metric
// measures the voltage across the part's first two terminals.
inline constexpr std::string_view CURRENT_METRIC = "current";

// The occurrence-th component of a type in circuit order, counted from 1.
struct ComponentRef {
  std::string type;
  double occurrence = 1;  // a number as written; only whole numbers from 1 up resolve
};

// A switch position applied to a working copy of the circuit for one check.
struct SwitchSetting {
  ComponentRef ref;
  bool closed = false;
};

// A measured magnitude compared with a bound: ">", "<", ">=" or "<=" (any other comparator never
// holds). The bound is in amperes for a current and in volts for a voltage.
struct Expectation {
  ComponentRef ref;
  std::string metric;
  std::string comparator;
  double thresholdAbs = 0;
  std::string description;
};

struct ChallengeCheck {
  std::string description;
  std::vector<SwitchSetting> switchSettings;
  std::vector<Expectation> expectations;
  // Parts the check asks only to be there: found or missing, never measured. Lessons use them;
  // a challenge file has none.
  std::vector<ComponentRef> requiredParts = {};
};

struct Challenge {
  std::string title;
  std::string goal;
  std::vector<ChallengeCheck> checks;  // all must hold
};

struct ExpectationResult {
  Expectation expectation;
  std::optional<double> actual;  // the measured magnitude; none when the part was not found
  bool passed = false;
  // When the part sits in a piece of the circuit that did not solve: that piece's error. Its
  // measure is then 0, compared like any other (an open loop reads as dark), and shown with why.
  std::optional<std::string> unsolved;
};

struct CheckResult {
  ChallengeCheck check;
  bool resolvedAllRefs = true;  // every switch setting, expectation and required part was found
  std::vector<ExpectationResult> expectationResults;
  bool passed = false;
  // Why nothing could be measured although the parts are there (a sketch that never reached
  // its loop while a lesson watched it).
  std::optional<std::string> notice = std::nullopt;
};

struct ChallengeResult {
  std::vector<CheckResult> checkResults;  // one per check, in order
  bool passed = true;                     // every check passed; true without checks
};

// The component the reference names, or null: occurrence 0, beyond the count of that type, or not
// a whole number.
ComponentPtr resolveRef(const std::vector<ComponentPtr>& components, const ComponentRef& ref);

// The pieces of a check, for callers that measure a circuit they solve themselves (a lesson that
// runs sketches over time measures every step this way).

// The circuit with each switch that a setting names put in the setting's position; every other
// part is shared with the original. A setting whose reference resolves to nothing clears
// resolvedAllRefs; one on a part that is not a switch changes nothing.
Circuit withSwitchSettings(const Circuit& circuit, const std::vector<SwitchSetting>& settings,
                           bool& resolvedAllRefs);

struct NodeMap;

// The magnitude the expectation measures in a solve of `circuit` whose terminal nodes are
// `nodes` (assignNodes of the same circuit); none when its part is not in the circuit.
std::optional<double> measureExpectation(const Expectation& expectation, const Circuit& circuit,
                                         const NodeMap& nodes, const SolveResult& solve);

// The error of the piece that did not solve where the expectation's part sits (its branch for a
// current, either terminal's node for a voltage); none when the part solved or is not found.
std::optional<std::string> unsolvedError(const Expectation& expectation, const Circuit& circuit,
                                         const NodeMap& nodes, const SolveResult& solve);

// Whether every required part of the check is in the circuit.
bool requiredPartsFound(const ChallengeCheck& check, const Circuit& circuit);

// Whether a measured magnitude meets the expectation's bound.
bool expectationHolds(const Expectation& expectation, double measure);

// Applies the check's switch settings to a copy of the circuit, solves the copy without pin
// drives (sketches have no say) and measures each expectation in it.
CheckResult evaluateCheck(const ChallengeCheck& check, const Circuit& circuit);

// Every check of the challenge against the circuit, in order.
ChallengeResult verifyChallenge(const Circuit& circuit, const Challenge& challenge);

}  // namespace sparkbench
