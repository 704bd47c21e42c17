#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>

#include "learn/course/lessonChecks.hpp"
#include "lib/simulation/circuitStep.hpp"
#include "lib/simulation/netlist.hpp"

namespace sparkbench {
namespace {

// Said of a check whose parts are there but were never measured: their boards were still in
// setup() when the run ended.
std::string loopNeverRanText(double runMs) {
  char seconds[32];
  const auto end = std::to_chars(seconds, seconds + sizeof seconds, runMs / 1000);
  return "The sketch had not reached loop() after " + std::string(seconds, end.ptr) +
         " s of running, so nothing could be measured: make sure setup() ends.";
}

bool hasType(const Circuit& circuit, const std::string& type) {
  const std::vector<ComponentPtr>& parts = componentsOf(circuit);
  return std::any_of(parts.begin(), parts.end(),
                     [&](const ComponentPtr& part) { return part && part->type == type; });
}

// What one check's run keeps from step to step: its circuit with the check's switch settings,
// its boards' sketches (started afresh), the voltages they read and the step just taken.
struct Run {
  Circuit working;
  NodeMap nodes;
  bool resolvedAllRefs = true;
  BoardRuntimes runtimes;
  NodeVoltages voltages;
  SolveCache cache;
  CircuitStepResult step;
  bool counting = false;  // every board of the run has begun its loop (or never will)
};

// What one expectation keeps over the counted steps.
struct Kept {
  std::optional<double> value;
  std::optional<std::string> unsolved;  // the last failure of its piece while it never solved
  bool solvedOnce = false;
  SolveCache cache;  // for a solve with another run's pins
};

bool boardsInLoop(const Run& run) {
  return std::none_of(run.runtimes.begin(), run.runtimes.end(),
                      [](const auto& entry) { return entry.second.beforeFirstLoop(); });
}

void keep(Kept& kept, const Expectation& expectation, RunReduction reduction, const Run& run,
          const SolveResult& solve) {
  if (auto error = unsolvedError(expectation, run.working, run.nodes, solve)) {
    if (!kept.solvedOnce) kept.unsolved = std::move(error);
  } else {
    kept.solvedOnce = true;
    kept.unsolved.reset();
  }
  const std::optional<double> measure =
      measureExpectation(expectation, run.working, run.nodes, solve);
  if (!measure) return;
  const bool lowest = reduction == RunReduction::Lowest;
  if (!kept.value || (lowest ? *measure < *kept.value : *measure > *kept.value)) {
    kept.value = measure;
  }
}

RunMeasure measureOf(const LessonCheck& lesson, std::size_t check, std::size_t expectation) {
  if (check >= lesson.measures.size() || expectation >= lesson.measures[check].size()) return {};
  return lesson.measures[check][expectation];
}

// Every check of a stepped lesson: each check's circuit, with its switch settings, stepped from
// a fresh start at 0, P, 2P, ... up to `runMs`, all in step so that an expectation can take the
// pins of another check's run at the same time. Each expectation keeps its highest or lowest
// measure over the steps from its boards' first loop pass on and is judged on that.
ChallengeResult runChecks(const LessonCheck& lesson, const Challenge& challenge,
                          const Circuit& circuit, double runMs) {
  const std::size_t checks = challenge.checks.size();
  // Runs hold their caches by address, so they stay where they are made.
  std::vector<std::unique_ptr<Run>> runs;
  std::vector<std::vector<Kept>> kept(checks);
  for (std::size_t c = 0; c < checks; ++c) {
    auto run = std::make_unique<Run>();
    run->working =
        withSwitchSettings(circuit, challenge.checks[c].switchSettings, run->resolvedAllRefs);
    run->nodes = assignNodes(run->working);
    runs.push_back(std::move(run));
    kept[c] = std::vector<Kept>(challenge.checks[c].expectations.size());
  }

  for (double nowMs = 0; nowMs <= runMs; nowMs += LESSON_RUN_PERIOD_MS) {
    for (const auto& run : runs) {
      run->step = stepCircuit(run->working, nowMs, run->runtimes, run->voltages, run->cache);
      run->counting = run->counting || boardsInLoop(*run);
    }
    for (std::size_t c = 0; c < checks; ++c) {
      const Run& run = *runs[c];
      const std::vector<Expectation>& expectations = challenge.checks[c].expectations;
      for (std::size_t e = 0; e < expectations.size(); ++e) {
        const RunMeasure how = measureOf(lesson, c, e);
        if (!how.pinsOfCheck) {
          if (run.counting)
            keep(kept[c][e], expectations[e], how.reduction, run, run.step.solveResult);
          continue;
        }
        if (*how.pinsOfCheck >= checks) continue;
        const Run& other = *runs[*how.pinsOfCheck];
        if (!run.counting || !other.counting) continue;
        const SolveResult solve = solveWithBoardPins(run.working, other.step.pinDriveVolts,
                                                     other.step.pullUpPins, kept[c][e].cache);
        keep(kept[c][e], expectations[e], how.reduction, run, solve);
      }
    }
  }

  ChallengeResult result;
  for (std::size_t c = 0; c < checks; ++c) {
    const ChallengeCheck& check = challenge.checks[c];
    const Run& run = *runs[c];
    CheckResult checked;
    checked.check = check;
    checked.resolvedAllRefs = run.resolvedAllRefs && requiredPartsFound(check, run.working);
    bool allPassed = true;
    bool unmeasured = false;
    for (std::size_t e = 0; e < check.expectations.size(); ++e) {
      Kept& measured = kept[c][e];
      ExpectationResult entry{check.expectations[e], measured.value, false, measured.unsolved};
      if (measured.value) {
        entry.passed = expectationHolds(check.expectations[e], *measured.value);
      } else if (!resolveRef(componentsOf(run.working), check.expectations[e].ref)) {
        checked.resolvedAllRefs = false;
      } else {
        unmeasured = true;
      }
      allPassed = allPassed && entry.passed;
      checked.expectationResults.push_back(std::move(entry));
    }
    if (unmeasured) checked.notice = loopNeverRanText(runMs);
    checked.passed = checked.resolvedAllRefs && allPassed;
    result.passed = result.passed && checked.passed;
    result.checkResults.push_back(std::move(checked));
  }
  return result;
}

}  // namespace

// Works on a copy, so the shared lesson table keeps its original type names for the next circuit.
Challenge lessonChallengeFor(const LessonCheck& lesson, const Circuit& circuit) {
  Challenge challenge = lesson.challenge;
  if (lesson.interchangeableTypes.empty()) return challenge;
  const std::string& written = lesson.interchangeableTypes.front();
  // Stays so when the circuit has none of the types; the checks then look for the first type.
  std::string used = written;
  for (const std::string& type : lesson.interchangeableTypes) {
    // The lesson's order decides, not the circuit's: for switch, pushbutton, toggle, rocker, a
    // circuit with a rocker and a toggle uses the toggle.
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
  return runChecks(lesson, challenge, circuit, runMs);
}

}  // namespace sparkbench
