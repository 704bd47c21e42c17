// What "Check my circuit" asks of the learner's circuit in each lesson that a circuit can show:
// the same kind of checks as a practice challenge (switch positions, currents and voltages of
// parts named by type and occurrence), kept as data beside the lessons so that the dialog, the
// headless tool and the tests judge with one table.
//
// Most lessons are decided by one solve of the circuit, as a challenge is. The lessons of the
// microcontroller level need their sketches running: their circuit is stepped with its boards
// for a few seconds of simulated time, as the window's timer steps it, and each expectation is
// compared on the highest or the lowest value it had over the run ("lit at some tick" is the
// highest LED current above a bound, "dark at some tick" the lowest below one). Only the steps
// from the first pass of loop() on count: before it, the pins show what setup() left, so a
// sketch that never writes LOW would otherwise blink by its first dark tick.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/simulation/challenge.hpp"

namespace sparkbench {

enum class LessonCheckKind {
  Solve,  // one solve without pin drives, exactly as a challenge is verified
  Run,    // the circuit stepped with its boards for LESSON_RUN_MS
};

// Which value of a measure over a run is compared with its bound.
enum class RunReduction { Highest, Lowest };

// How an expectation of a run is measured. With `pinsOfCheck` the check's circuit is solved,
// at each step, with the boards' pins as the run of that other check (by index) left them at
// the same time: "held, with the pins as when released" tells a board that follows the button
// from a button wired straight to the LED.
struct RunMeasure {
  RunReduction reduction = RunReduction::Highest;
  std::optional<std::size_t> pinsOfCheck;
};

inline constexpr double LESSON_RUN_MS = 4000;        // long enough for a one-second blink
inline constexpr double LESSON_RUN_PERIOD_MS = 100;  // the timer's "normal" speed

struct LessonCheck {
  std::string levelId;
  std::string lessonId;
  LessonCheckKind kind = LessonCheckKind::Solve;
  // Part types the lesson accepts in place of each other. The checks name the first; the first
  // of them that the learner's circuit holds is the one measured.
  std::vector<std::string> interchangeableTypes;
  Challenge challenge;
  // For a run: per check, per expectation, how it is measured over the run.
  std::vector<std::vector<RunMeasure>> measures;
};

// Every lesson with a check, in course order.
const std::vector<LessonCheck>& lessonChecks();

// The check of a lesson key ("basics:light-an-led"), or null when the lesson has none or the
// key names no lesson.
const LessonCheck* findLessonCheck(std::string_view key);
const LessonCheck* findLessonCheck(std::string_view levelId, std::string_view lessonId);

// The lesson's checks as they apply to this circuit: interchangeable types resolved.
Challenge lessonChallengeFor(const LessonCheck& lesson, const Circuit& circuit);

// The verdict on the circuit, in the form of a challenge's: each check with its expectations,
// the measured values (over a run: the compared highest or lowest) and whether they held. The
// circuit is never changed; boards run on copies of their sketches that start afresh.
ChallengeResult verifyLesson(const LessonCheck& lesson, const Circuit& circuit);
// The same with the run of a stepped check lasting `runMs` of simulated time instead of
// LESSON_RUN_MS (a sketch that needs longer to show what it does); a solved check ignores it.
ChallengeResult verifyLesson(const LessonCheck& lesson, const Circuit& circuit, double runMs);

}  // namespace sparkbench
