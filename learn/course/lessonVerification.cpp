#include <algorithm>
#include <optional>

#include "learn/course/lessonChecks.hpp"
#include "lib/simulation/circuitStep.hpp"
#include "lib/simulation/netlist.hpp"

namespace sparkbench {
namespace {

bool hasType(const Circuit& circuit, const std::string& type) {
  const std::vector<ComponentPtr>& parts = componentsOf(circuit);
  return std::any_of(parts.begin(), parts.end(),
                     [&](const ComponentPtr& part) { return part && part->type == type; });
}

// One check over a run: the circuit, with the check's switch settings, stepped from a fresh
// start at 0, P, 2P, ... up to `runMs`; each expectation keeps its highest or lowest
// measure and is judged on that.
CheckResult runCheck(const ChallengeCheck& check, const std::vector<RunReduction>& reductions,
                     const Circuit& circuit, double runMs) {
  CheckResult result;
  result.check = check;
  const Circuit working = withSwitchSettings(circuit, check.switchSettings, result.resolvedAllRefs);
  const NodeMap nodes = assignNodes(working);
  const std::size_t count = check.expectations.size();
  std::vector<std::optional<double>> kept(count);
  // The last failure of each part's piece, kept while the part never solved.
  std::vector<std::optional<std::string>> unsolved(count);
  std::vector<char> solvedOnce(count, 0);

  BoardRuntimes runtimes;
  NodeVoltages voltages;
  SolveCache cache;
  for (double nowMs = 0; nowMs <= runMs; nowMs += LESSON_RUN_PERIOD_MS) {
    const CircuitStepResult step = stepCircuit(working, nowMs, runtimes, voltages, cache);
    for (std::size_t i = 0; i < count; ++i) {
      if (auto error = unsolvedError(check.expectations[i], working, nodes, step.solveResult)) {
        if (!solvedOnce[i]) unsolved[i] = std::move(error);
      } else {
        solvedOnce[i] = 1;
        unsolved[i].reset();
      }
      const std::optional<double> measure =
          measureExpectation(check.expectations[i], working, nodes, step.solveResult);
      if (!measure) continue;
      const bool lowest = i < reductions.size() && reductions[i] == RunReduction::Lowest;
      if (!kept[i] || (lowest ? *measure < *kept[i] : *measure > *kept[i])) kept[i] = measure;
    }
  }

  bool allPassed = true;
  for (std::size_t i = 0; i < count; ++i) {
    ExpectationResult measured{check.expectations[i], kept[i], false, unsolved[i]};
    if (kept[i]) {
      measured.passed = expectationHolds(check.expectations[i], *kept[i]);
    } else {
      result.resolvedAllRefs = false;
    }
    allPassed = allPassed && measured.passed;
    result.expectationResults.push_back(std::move(measured));
  }
  result.passed = result.resolvedAllRefs && allPassed;
  return result;
}

}  // namespace

Challenge lessonChallengeFor(const LessonCheck& lesson, const Circuit& circuit) {
  Challenge challenge = lesson.challenge;
  if (lesson.interchangeableTypes.empty()) return challenge;
  const std::string& written = lesson.interchangeableTypes.front();
  std::string used = written;
  for (const std::string& type : lesson.interchangeableTypes) {
    if (hasType(circuit, type)) {
      used = type;
      break;
    }
  }
  if (used == written) return challenge;
  const auto replace = [&](ComponentRef& ref) {
    if (ref.type == written) ref.type = used;
  };
  for (ChallengeCheck& check : challenge.checks) {
    for (SwitchSetting& setting : check.switchSettings) replace(setting.ref);
    for (Expectation& expectation : check.expectations) replace(expectation.ref);
  }
  return challenge;
}

ChallengeResult verifyLesson(const LessonCheck& lesson, const Circuit& circuit) {
  return verifyLesson(lesson, circuit, LESSON_RUN_MS);
}

ChallengeResult verifyLesson(const LessonCheck& lesson, const Circuit& circuit, double runMs) {
  const Challenge challenge = lessonChallengeFor(lesson, circuit);
  if (lesson.kind == LessonCheckKind::Solve) return verifyChallenge(circuit, challenge);
  ChallengeResult result;
  for (std::size_t i = 0; i < challenge.checks.size(); ++i) {
    result.checkResults.push_back(
        runCheck(challenge.checks[i],
                 i < lesson.reductions.size() ? lesson.reductions[i] : std::vector<RunReduction>{},
                 circuit, runMs));
    result.passed = result.passed && result.checkResults.back().passed;
  }
  return result;
}

}  // namespace sparkbench
